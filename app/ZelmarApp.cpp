#include "app/ZelmarApp.h"

#include "app/AppParts.h"
#include "app/ProgramMenuActions.h"
#include "app/ProgramMessages.h"
#include "app/ProgramSettingsApplyLinks.h"
#include "app/SplashWnd.h"
#include "app/ZelDrawThread.h"
#include "app/ZelTargetThread.h"
#include "config/commands/CommandTables.h"
#include "config/commands/gui/CommandIcons.h"
#include "config/settings/DataFiles.h"
#include "config/settings/LanguageFiles.h"
#include "config/settings/ProgramPath.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsStartup.h"
#include "config/store/ProfileFile.h"
#include "config/store/ZelRegConfig.h"
#include "config/store/ZelXmlConfig.h"
#include "config/symbols/Symbols.h"
#include "config/xml/ZelXmlDoc.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/base/ZelCS.h"
#include "core/base/ZelList.h"
#include "core/codec/Unicode.h"
#include "core/geo/DisplayMetrics.h"
#include "core/geo/Units.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/StrList.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/computer/FlightStat.h"
#include "live/computer/FlightState.h"
#include "live/computer/FltOpt.h"
#include "live/computer/HistBuf.h"
#include "live/computer/PlaneUpdate.h"
#include "live/computer/Thermals.h"
#include "live/computer/WindContainer.h"
#include "live/devices/ZelHardware.h"
#include "live/readers/ReaderSettings.h"
#include "live/readers/ReaderThread.h"
#include "live/readers/gui/QueueNotifyPoster.h"
#include "live/terrain/TerrainContainer.h"
#include "navdata/igc/Loger.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/target/TargetContainer.h"
#include "navdata/task/Task.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Window.h"
#include "platform/os/Clock.h"
#include "platform/os/File.h"
#include "platform/os/Folders.h"
#include "platform/os/Registry.h"
#include "ui/TimeoutDialog.h"
#include "ui/files/ProgramFileLinks.h"

#include <QWidget>
#include <cmath>
#include <mutex>
#include <numbers>

namespace {

CZelmarApp* g_app = nullptr;

constexpr wchar_t kCaption[] = L"mZelmar";

// A process-wide object the application makes, registered under its name while it lives.
template <class T> class Held {
public:
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { Reset(); }

    template <class... Args> T* Make(Args&&... args) {
        Reset();
        m_object = std::make_unique<T>(std::forward<Args>(args)...);
        RegisterGlobal(*m_object);
        return m_object.get();
    }
    void Reset() {
        if (m_object != nullptr) {
            UnregisterGlobal(*m_object);
            m_object.reset();
        }
    }
    T* get() const { return m_object.get(); }
    T* operator->() const { return m_object.get(); }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    std::unique_ptr<T> m_object;
};

void SetSplash(unsigned id, const wchar_t* text) {
    SetSplashText(id, text);
}

// Every dialog reads the live settings' time-out and full-screen choice from what it was
// handed last.
void HandOverDialogSettings(const CSettings* settings) {
    if (settings == nullptr) {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        return;
    }
    CTimeoutDialog::SetDialogSettings(
        DialogSettings{settings->system.dialogTimeout, settings->system.dialogFullScreen});
}

bool EndsWithNoCase(const std::wstring& text, std::wstring_view ending) {
    return text.size() >= ending.size() &&
           CStrList::EqualNoCase(std::wstring_view(text).substr(text.size() - ending.size()),
                                 ending);
}

} // namespace

// The reader settings the reader thread reads when it makes a reader: a copy taken on the
// user-interface thread, so that the thread never reads the settings object while it changes.
struct CZelmarApp::ReaderSettingsHolder {
    std::mutex mx;
    ReaderSettings values;

    ReaderSettings Get() {
        std::lock_guard lock(mx);
        return values;
    }
    void Set(const ReaderSettings& settings) {
        std::lock_guard lock(mx);
        values = settings;
    }
};

struct CZelmarApp::Globals {
    Held<CZelCS> mapCS;
    Held<CZelCS> taskCS;
    // The navigation data and the flight computer's stores.
    Held<CWpContainer> waypoints;
    Held<CRteContainer> routes;
    Held<CTask> task;
    Held<CTask> editTask;
    Held<CTargetContainer> targets;
    Held<CTerrainContainer> terrain;
    Held<CAirspaceContainer> airspace;
    Held<CThermals> thermals;
    Held<CFlightStat> flightStat;
    Held<CWindContainer> wind;
    Held<CWindContainer> editWind;
    Held<CHistBuf> history;
    Held<CFltOpt> fltOpt;
    // Symbol sets, stores and settings.
    Held<CSymbols> symbols;
    Held<CZelRegConfig> regConfig;
    Held<CZelXmlConfig> xmlConfig;
    Held<CSettings> settings;
    Held<CSettings> dlgSettings;
    Held<CLoger> loger;
    Held<CZelHardware> hardware;
    bool profileOpen = false;
};

// The links through which an applied settings change reaches the reader thread and the map
// window, installed while the application lives. The waits for the reader, a fix and the map
// keep all the application's threads running: the fix notices come from the target thread
// and the map from the draw thread.
struct CZelmarApp::AppliedSettingsLinks : ProgramSettingsApplyLinks {
    void ResumeThreads() override {
        if (CZelmarApp* app = GetApp()) {
            app->ResumeThreads();
        } else {
            ProgramSettingsApplyLinks::ResumeThreads();
        }
    }
    // Every applied change passes here once, the dialogs' settings among them.
    void RelayoutSymbols(std::uint32_t mask) override {
        HandOverDialogSettings(GetAppSettings());
        ProgramSettingsApplyLinks::RelayoutSymbols(mask);
    }
    ScopedInstall<SettingsApplyLinks> installed{*this};

    // The profile in use and the start-up switches, for the files and misc pages.
    struct FileLinks : ProgramFileLinks {
        std::wstring ProfileFolder() override {
            const CZelmarApp* app = GetApp();
            return app != nullptr ? app->GetProfileFolder() : std::wstring();
        }
        std::wstring ProfileFile() override {
            const CZelmarApp* app = GetApp();
            return app != nullptr ? app->GetProfileFile() : std::wstring();
        }
        bool KeepSettings() override {
            const CZelmarApp* app = GetApp();
            return app == nullptr || app->GetKeepSettings();
        }
        void SetKeepSettings(bool keep) override {
            if (CZelmarApp* app = GetApp()) {
                app->SetKeepSettings(keep);
            }
        }
        bool XmlUsable() override {
            const CZelmarApp* app = GetApp();
            return app != nullptr && app->IsXmlUsable();
        }
    };
    FileLinks fileLinks;
    ScopedInstall<ProgramFileLinks> fileLinksInstalled{fileLinks};
};

CZelmarApp::CZelmarApp(AppParts& parts)
    : CZelBase(L"ZelmarApp"), m_parts(parts), m_globals(std::make_unique<Globals>()),
      m_windows(std::make_shared<CQueueNotifyPoster>()),
      m_readerSettings(std::make_shared<ReaderSettingsHolder>()),
      m_applyLinks(std::make_unique<AppliedSettingsLinks>()) {
    g_app = this;
}

CZelmarApp::~CZelmarApp() {
    StopThreads(false);
    FreeGlobals();
    m_parts.FreeLanguage();
    m_frame.reset();
    if (g_app == this) {
        g_app = nullptr;
    }
}

CZelmarApp* GetApp() {
    return g_app;
}

plat::Window* CZelmarApp::GetMapWnd() const {
    return m_frame != nullptr ? m_parts.MapWindow(*m_frame) : nullptr;
}

plat::WindowHandle CZelmarApp::GetMapWindowHandle() const {
    return m_windows->GetMapWindow();
}

void CZelmarApp::Fail(const wchar_t* text, int exitCode) {
    if (text != nullptr) {
        plat::ShowMessageBox(text, kCaption, plat::MB_OK | plat::MB_ICONSTOP);
    }
    m_exitCode = exitCode;
}

void CZelmarApp::CreateGlobals() {
    Globals& g = *m_globals;
    g.mapCS.Make(L"MapCS");
    g.taskCS.Make(L"TaskCS");
    g.waypoints.Make(L"WpContainer");
    g.routes.Make(L"RteContainer");
    g.task.Make(L"Task");
    g.editTask.Make(L"EditTask");
    g.targets.Make(L"TargetContainer");
    g.terrain.Make(L"TerrainContainer");
    g.airspace.Make(L"AirspaceContainer");
    g.thermals.Make(L"Thermals");
    g.flightStat.Make(L"FlightStat");
    g.wind.Make(L"WindContainer");
    g.editWind.Make(L"EditWindContainer");
    g.history.Make(L"HistBuf");
    g.fltOpt.Make(L"FltOpt");
}

bool CZelmarApp::InitInstance() {
    Globals& g = *m_globals;
    m_exitCode = 0;

    // 1-3. The registry root is the maker's folder of the registry store; there is no COM and
    // no window class to register on this platform.
    // 4. Globals.
    InitScreenMetrics();
    ClearGlobalLists();
    CreateGlobals();
    // 5. Where the program is, for the Today item.
    RegisterProgramPath();
    // 6. Module strings.
    m_languagePattern = LoadStr(kLanguagePatternId, lang::kDefaultPattern);
    m_languageFolder = LoadStr(kLanguageFolderId, lang::kDefaultFolder);
    m_helpFile = LoadStr(kHelpFileId, lang::kBuiltInHelp);
    // 7. The language; later starts use the built-in texts without searching when none was
    // chosen.
    const std::wstring library = m_parts.LoadLanguage(m_helpFile);
    (void)plat::Registry::Root(plat::RegRoot::CurrentUser)
        .SetString(CZelRegConfig::SectionKey(L"Language"), L"DLL",
                   library.empty() ? std::wstring(L"EXE") : library);
    // 8. Images and keys.
    m_initialized = false;
    CommandIcons().CreateWaypointStyleImages();
    CommandIcons().LoadHardwareKeys(CommandTables());
    (void)LoadMenuActionIcons();

    // 9. The main frame.
    m_frame = m_parts.CreateMainFrame();
    if (m_frame == nullptr) {
        Fail(L"Failed to create main window. Terminating...", kExitNoFrame);
        return false;
    }
    // 10. Shown at once, with the splash window over the map.
    m_frame->Show(true);
    m_frame->Update();
    if (GetAppSplash() == nullptr) {
        plat::Window* map = GetMapWnd();
        ShowAppSplash(map != nullptr ? map : m_frame.get());
    }
    // 11. Whether the XML parser works.
    m_keepSettings = true;
    m_xmlUsable = false;
    {
        CZelXmlDoc test(L"TestXml");
        m_xmlUsable = test.Create(L"CONFIG");
    }
    // 12. Symbol sets and stores.
    g.symbols.Make();
    g.regConfig.Make(L"RegConfig");
    g.regConfig->Open(L"");
    ReportUnreadableStore();
    g.xmlConfig.Make(L"XmlConfig");

    // 13. The profile.
    const int choice = m_parts.LocateProfile(m_frame.get(), m_profileFolder, m_profileFile);
    m_frame->Update();
    if (m_profileFolder.empty() || m_profileFile.empty()) {
        m_profileFolder.clear();
        m_profileFile.clear();
        Fail(choice != plat::IDCANCEL ? L"No configuration file. Terminating..." : nullptr,
             kExitNoProfile);
        return false;
    }
    // 14. The profile's place in the registry, then the profile itself.
    ReportPassedOverProfile();
    (void)g.regConfig->WriteString(L"Config", L"ConfigFolder", m_profileFolder);
    (void)g.regConfig->WriteString(L"Config", L"ConfigFile", m_profileFile);
    const CProfileFile profile = CProfileFile::Open(*g.xmlConfig, m_profileFolder + m_profileFile);
    g.profileOpen = profile.GetState() == CProfileFile::State::Read;
    // A profile that was there but did not read is never written over: the settings of this
    // run go to the registry store at exit.
    m_profileWritable = profile.MayWrite();
    if (!g.profileOpen) {
        (void)g.xmlConfig->Create(L"CONFIG");
    }
    if (!profile.MayWrite()) {
        plat::ShowMessageBox(profile.Message(), kCaption, plat::MB_OK | plat::MB_ICONEXCLAMATION);
    }

    // 15. The settings.
    g.settings.Make(L"Settings");
    g.dlgSettings.Make(L"DlgSettings");
    if (!g.symbols || !g.settings || !g.dlgSettings) {
        Fail(L"Not enough memory for settings. Terminating...", kExitNoMemory);
        return false;
    }
    // 16-24. Settings from the profile and the registry with the crash markers' questions.
    SetSplash(45145, L"Loading settings...");
    CSettings& settings = *g.settings;
    settings.SetConfig(g.regConfig.get());
    g.symbols->Load(*g.regConfig);
    const SettingsStartupResult started =
        LoadSettingsAtStartup(settings, *g.regConfig, g.profileOpen ? g.xmlConfig.get() : nullptr);
    if (started.resetToDefaults) {
        KeepProfileBeforeReset();
    }
    ReportStoreProblem();
    settings.helpFile = m_helpFile;
    HandOverDialogSettings(&settings);
    settings.SetConfig(m_xmlUsable ? static_cast<CZelConfig*>(g.xmlConfig.get())
                                   : static_cast<CZelConfig*>(g.regConfig.get()));
    m_recovered = started.recover;
    if (started.recover) {
        RecoverFlightState();
    } else {
        ResetFlightState();
    }

    // 25. The logger (it may take up an unfinished flight).
    g.loger.Make(L"Loger");
    // 26. The ports were enumerated with the settings.
    SetSplash(45569, L"Enumerating ports...");
    // 27. Driver plug-ins.
    SetSplash(45570, L"Loading devices...");
    m_parts.ScanDrivers();
    // 28. Terrain, waypoints, airspace.
    LoadNavData();
    // 29. The simulator's start.
    PlaceSimulatorStart();
    // 30. Instruments.
    g.hardware.Make(L"Hardware", m_windows);
    // 31. Threads.
    StartThreads(false);
    // 32. Over to the frame.
    m_initialized = true;
    plat::PostMessage(m_frame->Handle(), msg::kNotice, 0, 0);
    return true;
}

void CZelmarApp::PlaceSimulatorStart() {
    CSettings* settings = m_globals->settings.get();
    CTerrainContainer* terrain = m_globals->terrain.get();
    if (settings == nullptr || terrain == nullptr) {
        return;
    }
    const double lat = settings->simReader.lat;
    const double lon = settings->simReader.lon;
    const double pi = std::numbers::pi;
    const bool lonOk = std::isfinite(lon) && lon >= -pi && lon <= pi;
    const bool latOk = std::isfinite(lat) && lat > -pi / 2 && lat < pi / 2;
    double centreLon = 0.0;
    double centreLat = 0.0;
    if ((!lonOk || !latOk) && terrain->GetCenter(centreLon, centreLat)) {
        settings->simReader.lat = centreLat;
        settings->simReader.lon = centreLon;
    }
}

void CZelmarApp::ReportUnreadableStore() {
    const std::filesystem::path store = plat::Registry::RootFile(plat::RegRoot::CurrentUser);
    std::error_code ec;
    if (store.empty() || !std::filesystem::exists(std::filesystem::symlink_status(store, ec))) {
        return; // none yet: a first start
    }
    // Something is there that cannot be read (a link that loops, a FIFO, a folder): every
    // setting it holds would be back at its default without a word.
    plat::File probe;
    if (probe.Open(store, plat::File::Mode::Read)) {
        return;
    }
    const int error = probe.LastError() != 0 ? probe.LastError() : EIO;
    plat::ShowMessageBox(StrPrintf(L"Error loading file %s (%d)", PathText(store), error), kCaption,
                         plat::MB_OK | plat::MB_ICONSTOP);
}

void CZelmarApp::ReportStoreProblem() {
    // The store keeps a damaged file's bytes and reads on as defaults; without a word the pilot
    // would fly on settings that silently went back to their defaults.
    const std::string problem = m_globals->regConfig->StartupProblem();
    std::wstring text;
    if (problem.empty() || !codec::Utf8ToWide(problem, text)) {
        return;
    }
    plat::ShowMessageBox(text, kCaption, plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void CZelmarApp::ReportPassedOverProfile() {
    // The profile of the last run, while the registry still names it.
    CZelRegConfig& registry = *m_globals->regConfig;
    const std::wstring file = registry.GetString(L"Config", L"ConfigFile", {});
    if (file.empty()) {
        return;
    }
    std::wstring folder = registry.GetString(L"Config", L"ConfigFolder", {});
    if (folder.empty()) {
        folder = m_profileFolder;
    }
    if (folder + file == m_profileFolder + m_profileFile) {
        return;
    }
    // The choice lists only files that read as profiles: one that no longer does was passed
    // over without a word, though it is the pilot's.
    const CProfileFile passed = CProfileFile::Inspect(folder + file);
    if (passed.GetState() == CProfileFile::State::Damaged) {
        plat::ShowMessageBox(passed.Message(m_profileFolder + m_profileFile), kCaption,
                             plat::MB_OK | plat::MB_ICONEXCLAMATION);
    }
}

void CZelmarApp::KeepProfileBeforeReset() {
    if (!m_profileWritable) {
        return; // nothing will be written over it
    }
    const std::wstring path = m_profileFolder + m_profileFile;
    std::wstring copy;
    int error = 0;
    if (CProfileFile::KeepBeforeReset(path, copy, error)) {
        return;
    }
    // Without its copy the old profile is not given up: the reset settings go to the
    // registry store at exit.
    m_profileWritable = false;
    plat::ShowMessageBox(
        StrPrintf(L"The settings profile \"%s\" could not be copied before the reset (%d). It "
                  L"is left as it is; the settings of this run are kept in the program's own "
                  L"store.",
                  path, error),
        kCaption, plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void CZelmarApp::ShowLoadError(int errorId, const std::wstring& file, std::wstring_view demoName) {
    if (IsAbsentDemoFile(file, demoName)) {
        return;
    }
    const std::wstring format =
        LoadStr(static_cast<unsigned>(errorId), L"Error loading file %s (%d)");
    plat::ShowMessageBox(StrPrintf(format, file, errorId), kCaption,
                         plat::MB_OK | plat::MB_ICONSTOP);
}

bool CZelmarApp::NormalizeWaypointFileName(std::wstring& name) {
    if (name.empty()) {
        return false;
    }
    constexpr std::wstring_view kXmlEnding = L"_WP.XML";
    if (EndsWithNoCase(name, kXmlEnding)) {
        name.resize(name.size() - kXmlEnding.size());
        name += L".zmp";
        return true;
    }
    // The extension: from the last point after the last folder separator.
    const std::size_t slash = name.find_last_of(L"/\\:");
    const std::size_t dot = name.find_last_of(L'.');
    const bool hasExt = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
    if (hasExt && CStrList::EqualNoCase(std::wstring_view(name).substr(dot), L".ZMP")) {
        return false;
    }
    if (hasExt) {
        name.resize(dot);
    }
    name += L".zmp";
    return true;
}

void CZelmarApp::LoadNavData() {
    Globals& g = *m_globals;
    CSettings* settings = g.settings.get();
    if (settings == nullptr || !g.waypoints || !g.routes) {
        return;
    }
    // 1. The containers know each other before anything loads.
    g.waypoints->SetRteContainer(g.routes.get());
    g.routes->SetWpContainer(g.waypoints.get());
    // 2. Terrain.
    SetSplash(45146, L"Loading terrain...");
    int error = 0;
    const std::wstring terrainFile = settings->system.fileTerrain;
    if (!terrainFile.empty() && !g.terrain->Open(std::filesystem::path(terrainFile), error)) {
        ShowLoadError(error, terrainFile, kDemoTerrainFile);
    }
    // 3. Waypoints, and 4. the task's points linked to them.
    SetSplash(45147, L"Loading waypoints...");
    std::wstring waypointFile = settings->system.fileWaypoints;
    error = 0;
    if (!waypointFile.empty() && !g.waypoints->Load(waypointFile, error)) {
        ShowLoadError(error, waypointFile, kDemoWaypointFile);
    }
    if (g.task) {
        g.task->LinkWaypoints(g.waypoints.get());
    }
    // 5. Saved in the zmp form from now on.
    if (NormalizeWaypointFileName(waypointFile)) {
        g.waypoints->SetModified(true);
    }
    // 6.
    m_waypointFile = waypointFile;
    // 7. Airspace.
    SetSplash(45148, L"Loading airspace...");
    const std::wstring airspaceFile = settings->system.fileAirspace;
    error = 0;
    if (!airspaceFile.empty() && !g.airspace->Open(std::filesystem::path(airspaceFile), error)) {
        ShowLoadError(error, airspaceFile, kDemoAirspaceFile);
    }
}

void CZelmarApp::UnloadNavData() {
    Globals& g = *m_globals;
    if (g.airspace) {
        g.airspace->Close();
    }
    if (g.task) {
        g.task->LinkWaypoints(nullptr);
    }
    if (g.terrain) {
        g.terrain->Close();
    }
    if (g.routes) {
        g.routes->FreeAll();
        g.routes->Reset();
    }
    if (g.waypoints) {
        g.waypoints->FreeAll();
        g.waypoints->Reset();
    }
}

void CZelmarApp::ReloadNavData() {
    StopThreads(true);
    UnloadNavData();
    LoadNavData();
    StartThreads(true);
    if (plat::Window* map = GetMapWnd()) {
        plat::PostMessage(map->Handle(), msg::kNotice, 0, 1);
    }
}

void CZelmarApp::SetReaderSettings() {
    if (const CSettings* settings = m_globals->settings.get()) {
        m_readerSettings->Set(ReaderSettingsFrom(*settings));
    }
}

void CZelmarApp::StartThreads(bool keepReader) {
    Globals& g = *m_globals;
    // 1. Target and draw thread, suspended.
    m_target = std::make_unique<CZelTargetThread>();
    m_draw = std::make_unique<CZelDrawThread>();
    // 2. The reader.
    SetReaderSettings();
    if (!keepReader || m_reader == nullptr) {
        if (m_reader != nullptr) {
            if (g.hardware) {
                g.hardware->AttachReaderThread(nullptr);
            }
            UnregisterGlobal(*m_reader);
            m_reader.reset();
        }
        ReaderServices services;
        services.settings = [holder = m_readerSettings] { return holder->Get(); };
        services.windows = m_windows;
        UseFlightComputer(services);
        if (g.hardware) {
            services.onSentence = g.hardware->SentenceSink();
        }
        m_reader = std::make_unique<CReaderThread>(L"ReaderThread", 0, 3, std::move(services));
        // The lists and dialogs that show live figures find it by name.
        RegisterGlobal(*m_reader);
        if (g.hardware) {
            g.hardware->AttachReaderThread(m_reader.get());
        }
    }
    // 3. The per-fix update runs again.
    m_reader->ClearFlags(CReaderThread::kFlagFreeze);
    // 4. Consumers.
    m_reader->AddConsumer(m_target.get());
    m_reader->AddConsumer(m_draw.get());
    // 5. Their messages go to the map window.
    plat::Window* map = GetMapWnd();
    const plat::WindowHandle mapHandle = map != nullptr ? map->Handle() : plat::kNoWindow;
    m_windows->SetMapWindow(mapHandle);
    m_applyLinks->SetReaderThread(m_reader.get());
    m_applyLinks->SetMapWindow(mapHandle);
    m_target->SetNotifyWnd(mapHandle);
    m_draw->SetNotifyWnd(mapHandle);
    if (g.hardware) {
        g.hardware->SetNotifyWindow(mapHandle);
    }
    // 6. The map window takes the threads; its first sizing lets them go.
    m_resumed = false;
    const bool mapTookThem = m_parts.GiveMapThreads(map, m_target.get(), m_draw.get());
    // 7. The reader runs.
    m_reader->Resume();
    // Without a map window nobody else would let them go.
    if (!mapTookThem) {
        ResumeMapThreads();
    }
}

void CZelmarApp::ResumeMapThreads() {
    if (m_resumed) {
        return;
    }
    m_resumed = true;
    if (m_target != nullptr) {
        m_target->Resume();
    }
    if (m_draw != nullptr) {
        m_draw->Resume();
    }
}

void CZelmarApp::StopThreads(bool keepReader) {
    Globals& g = *m_globals;
    // 1. No paused thread may hold up the stop.
    ResumeThreads();
    // 2. The map window forgets the threads.
    if (m_target != nullptr || m_draw != nullptr) {
        m_parts.GiveMapThreads(GetMapWnd(), nullptr, nullptr);
    }
    // 3. Detached from each other and from the windows.
    if (m_reader != nullptr) {
        m_reader->RemoveAllConsumers();
    }
    if (m_target != nullptr) {
        m_target->SetNotifyWnd(plat::kNoWindow);
    }
    if (m_draw != nullptr) {
        m_draw->SetNotifyWnd(plat::kNoWindow);
    }
    if (g.hardware) {
        g.hardware->SetNotifyWindow(plat::kNoWindow);
    }
    // 4.
    m_resumed = true;
    // 5. Every registered thread is stopped, the last registered first (a kept reader goes
    // on). Stop never kills: a thread that does not end in time is reported and left to the
    // process exit. Only the threads this object made are deleted; the others belong to
    // whoever made them.
    CZelList& threads = ThreadList();
    for (int i = threads.GetCount() - 1; i >= 0; --i) {
        auto* thread = static_cast<CZelThread*>(threads.GetAt(i));
        if (thread == nullptr || (keepReader && thread == m_reader.get())) {
            continue;
        }
        thread->Stop();
    }
    m_target.reset();
    m_draw.reset();
    // 6. A kept reader is frozen: its per-fix update stops until StartThreads.
    if (keepReader && m_reader != nullptr) {
        m_reader->Freeze(kFreezeWaitMs);
    } else if (m_reader != nullptr) {
        if (g.hardware) {
            g.hardware->AttachReaderThread(nullptr);
        }
        m_applyLinks->SetReaderThread(nullptr);
        UnregisterGlobal(*m_reader);
        m_reader.reset();
    }
    // 7. An orderly stop leaves nothing to recover.
    if (!keepReader && g.settings) {
        DeleteRecoveryFiles();
        CSettings::WriteRecoverFlag(0);
    }
}

void CZelmarApp::PauseThreads() {
    m_paused = true;
    if (m_reader != nullptr) {
        m_reader->Pause();
    }
    if (m_target != nullptr) {
        m_target->Pause();
    }
    if (m_draw != nullptr) {
        m_draw->Pause();
    }
}

void CZelmarApp::ResumeThreads() {
    if (m_target != nullptr) {
        m_target->Continue();
    }
    if (m_draw != nullptr) {
        m_draw->Continue();
    }
    if (m_reader != nullptr) {
        m_reader->Continue();
    }
    m_paused = false;
}

void CZelmarApp::FreeGlobals() {
    Globals& g = *m_globals;
    // 2. Instruments, zoom tables, locks and the flight computer's stores.
    g.hardware.Reset();
    FreeZoomTables();
    g.fltOpt.Reset();
    g.history.Reset();
    g.editWind.Reset();
    g.wind.Reset();
    g.flightStat.Reset();
    g.thermals.Reset();
    g.airspace.Reset();
    g.terrain.Reset();
    g.targets.Reset();
    g.editTask.Reset();
    g.task.Reset();
    g.routes.Reset();
    g.waypoints.Reset();
    g.mapCS.Reset();
    g.taskCS.Reset();
    GlobalListsDone();
    // 3. Logger, settings and stores.
    g.loger.Reset();
    g.dlgSettings.Reset();
    g.settings.Reset();
    HandOverDialogSettings(nullptr);
    g.xmlConfig.Reset();
    g.regConfig.Reset();
    g.profileOpen = false;
    // 4. Command texts and icons, symbol sets.
    CommandTables().FreeCommandTexts();
    CommandIcons().FreeCommandIcons();
    g.symbols.Reset();
    // 5. Windows left over.
    CloseAppSplash();
    m_parts.DestroyInfoStrip();
}

int CZelmarApp::ExitInstance() {
    // 1. Threads stopped, recovery files deleted, "Recover" = 0.
    StopThreads(false);
    // 2-5.
    FreeGlobals();
    if (m_frame != nullptr) {
        m_frame->Destroy();
    }
    return m_exitCode;
}

void CZelmarApp::BringToFront() {
    if (m_frame == nullptr || !m_frame->IsCreated()) {
        return;
    }
    m_frame->Show(true);
    if (QWidget* widget = m_frame->Widget()) {
        widget->setWindowState((widget->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        widget->raise();
        widget->activateWindow();
    }
}
