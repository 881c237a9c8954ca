#include "app/ProgramParts.h"

#include "app/MainFrame.h"
#include "app/MainFrameLinks.h"
#include "app/ProgramActions.h"
#include "app/ProgramDialogs.h"
#include "app/ProgramMenuActions.h"
#include "app/ZelmarApp.h"
#include "app/map/MapWnd.h"
#include "config/settings/LanguageFiles.h"
#include "config/settings/SettingsChanges.h"
#include "config/store/ZelConfig.h"
#include "config/store/ZelRegConfig.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "live/drivers/DevDriverList.h"
#include "platform/os/Registry.h"
#include "ui/DlgSelectProfile.h"
#include "ui/info/DsaNotice.h"
#include "ui/info/InfoStrip.h"
#include "ui/languages/DlgLanguages.h"
#include "ui/languages/LanguageSwitch.h"

#include <QCoreApplication>

// What the frame asks of the application: answered by the running application object, and
// by the frame's own fall-backs while there is none (start-up before it exists, tests).
namespace {

// The map window's questions about start-up, answered by the running application object;
// without one there is nothing to wait for and no thread to let go.
struct AppStartup : MapWndHost {
    bool IsStartupComplete() override {
        const CZelmarApp* app = GetApp();
        return app == nullptr || app->IsInitialized();
    }
    bool AreThreadsResumed() override {
        const CZelmarApp* app = GetApp();
        return app == nullptr || app->AreThreadsResumed();
    }
    void ResumeMapThreads() override {
        if (CZelmarApp* app = GetApp()) {
            app->ResumeMapThreads();
        }
    }
    // Only when the application profile asks for it ("Languages"/"Popup" not 0, as an
    // installation leaves it) is the languages dialog offered.
    void OfferLanguages() override {
        CZelConfig* registry = FindGlobal<CZelConfig>(L"RegConfig");
        if (registry != nullptr && registry->GetInt(L"Languages", L"Popup", 0) != 0) {
            CDlgLanguages dialog(AppMapWindow());
            dialog.DoModal();
        }
    }
    // The one-time notices over the main frame; the map window keeps the settings' DSAFlags.
    int ShowNotice(unsigned textId, const wchar_t* defaultText, bool& dontShowAgain) override {
        const CZelmarApp* app = GetApp();
        DsaNotice notice;
        notice.Init(app != nullptr ? app->GetMainFrame() : nullptr, textId, defaultText,
                    DsaNotice::BitOf(textId));
        const int result = notice.DoModal();
        dontShowAgain = notice.IsDontShowChecked();
        return result;
    }
    // The strip sits at the map window's top edge and gives it the keys back when it hides.
    void CreateInfoStrip() override {
        const CZelmarApp* app = GetApp();
        SetInfoMapWindow(app != nullptr ? app->GetMapWnd() : nullptr);
        ::CreateInfoStrip();
        // A language file with lines it could not use is named as soon as there is a strip.
        ShowPendingLanguageNotice(app != nullptr ? app->GetMapWnd() : nullptr);
    }
    void ShowInfo(int id, const std::wstring& title, const std::wstring& text,
                  int percent) override {
        const CZelmarApp* app = GetApp();
        ::ShowInfo(id, app != nullptr ? app->GetMapWnd() : nullptr, title, text, percent);
    }
    // "Yes" to the question after no data came, and the flight properties of a serial start,
    // run as the actions that open them, with the worker threads paused.
    void RunSettings(int page) override { RunAction(CProgramActions::kCmdSettings, page); }
    void RunFlightProperties() override { RunAction(CProgramActions::kCmdFlightProperties, 0); }
    // The warning over the map window; the window plays the alarm around it.
    void ShowAirspaceWarning(int airspace, const CPlaneData& plane) override {
        CProgramDialogs::RunAirspaceWarning(AppMapWindow(), airspace, plane);
    }
    // Task editing on the map opens its dialogs where the frame's actions open theirs.
    ActionDialogs& TaskEditDialogs() override {
        auto* actions = FindGlobal<CProgramActions>(L"ProgramActions");
        return actions != nullptr ? actions->Dialogs() : MapWndHost::TaskEditDialogs();
    }
    // The task point dialog on a point the pilot picked on the map, over the map window.
    bool EditTaskPoint(CTask& task, int index) override {
        const CZelmarApp* app = GetApp();
        return CProgramDialogs::RunTaskPoint(app != nullptr ? app->GetMapWnd() : nullptr, task,
                                             index);
    }
    static plat::Window* AppMapWindow() {
        const CZelmarApp* app = GetApp();
        return app != nullptr ? app->GetMapWnd() : nullptr;
    }
    static void RunAction(int command, int parameter) {
        const CZelmarApp* app = GetApp();
        if (auto* map = dynamic_cast<CMapWnd*>(app != nullptr ? app->GetMapWnd() : nullptr)) {
            map->PostCommand(command, parameter);
        }
    }
};

CMapWnd* AppMapWnd() {
    const CZelmarApp* app = GetApp();
    return app != nullptr ? dynamic_cast<CMapWnd*>(app->GetMapWnd()) : nullptr;
}

} // namespace

struct CProgramParts::FrameLinks : MainFrameLinks {
    FrameLinks() { actions.SetDialogs(&dialogs); }

    std::unique_ptr<plat::Window> MakeMapWindow() override {
        auto map = std::make_unique<CMapWnd>();
        map->SetHost(&startup);
        return map;
    }
    bool IsTaskEditing() override {
        const CMapWnd* map = AppMapWnd();
        return map != nullptr && map->IsTaskEditing();
    }
    std::uint32_t PendingRedrawMask() override { return GetRedrawRequest(); }
    void PauseThreads() override {
        if (CZelmarApp* app = GetApp()) {
            app->PauseThreads();
        }
    }
    void ResumeThreads() override {
        if (CZelmarApp* app = GetApp()) {
            app->ResumeThreads();
        }
    }
    bool KeepSettings() override {
        CZelmarApp* app = GetApp();
        return app != nullptr ? app->GetKeepSettings() : MainFrameLinks::KeepSettings();
    }
    std::wstring ProfilePath() override {
        CZelmarApp* app = GetApp();
        if (app == nullptr || app->GetProfileFile().empty()) {
            return MainFrameLinks::ProfilePath();
        }
        if (!app->MayWriteProfile()) {
            return {}; // the settings go to the registry store instead
        }
        return app->GetProfileFolder() + app->GetProfileFile();
    }
    void BuildUserMenu() override { BuildMenuActions(); }
    void FreeUserMenu() override { FreeMenuActions(); }
    bool OnFrameCommand(plat::Window& frame, int id, std::intptr_t parameter) override {
        return actions.OnCommand(frame, id, static_cast<int>(parameter));
    }
    void CheckInfoTimeout() override { ::CheckInfoTimeout(); }
    void DestroyInfoStrip() override { ::DestroyInfoStrip(); }
    void FrameDestroyed() override {
        // The end of the main window ends the message loop (a no-op while none runs, as when
        // the application destroys the frame of a failed start).
        QCoreApplication::exit(0);
    }

    AppStartup startup;
    // The actions' dialogs, also those of task editing on the map (TaskEditDialogs); they
    // outlive the actions that point at them.
    CProgramDialogs dialogs;
    CProgramActions actions;
    ScopedGlobal actionsRegistered{actions};
    ScopedInstall<MainFrameLinks> installed{*this};
};

// The usable driver plug-ins, found once at start-up, for the dialogs that talk to devices.
struct CProgramParts::Drivers {
    explicit Drivers(std::wstring folder) : folder(std::move(folder)) {}

    std::wstring folder;
    CDevDriverList list{L"DevDriverList"};
    ScopedGlobal registered{list};
};

CProgramParts::CProgramParts(std::wstring driverFolder)
    : m_frameLinks(std::make_unique<FrameLinks>()),
      m_drivers(std::make_unique<Drivers>(std::move(driverFolder))) {}

CProgramParts::~CProgramParts() = default;

std::unique_ptr<plat::Window> CProgramParts::CreateMainFrame() {
    auto frame = std::make_unique<CMainFrame>();
    if (!frame->CreateFrame()) {
        return nullptr;
    }
    return frame;
}

plat::Window* CProgramParts::MapWindow(plat::Window& frame) {
    auto* mainFrame = dynamic_cast<CMainFrame*>(&frame);
    return mainFrame != nullptr ? mainFrame->MapWindow() : nullptr;
}

bool CProgramParts::GiveMapThreads(plat::Window* map, CZelTargetThread* target,
                                   CZelDrawThread* draw) {
    auto* mapWnd = dynamic_cast<CMapWnd*>(map);
    if (mapWnd == nullptr) {
        return false;
    }
    mapWnd->SetTargetThread(target);
    mapWnd->SetDrawThread(draw);
    return target != nullptr || draw != nullptr;
}

int CProgramParts::LocateProfile(plat::Window* parent, std::wstring& folder, std::wstring& file) {
    // Without a working XML parser no profile can be read, and none is offered.
    if (const CZelmarApp* app = GetApp()) {
        CDlgSelectProfile::SetXmlUsable(app->IsXmlUsable());
    }
    CDlgSelectProfile dialog(parent);
    return dialog.LocateProfile(folder, file);
}

std::wstring CProgramParts::LoadLanguage(std::wstring& helpFile) {
    const lang::LanguageScan scan = lang::ProgramLanguageScan();
    std::wstring setting;
    (void)scan.registry->GetString(CZelRegConfig::SectionKey(lang::kLanguageSection),
                                   lang::kLanguageValue, setting);
    lang::LoadedLanguage language;
    std::wstring chosen;
    if (lang::ChooseStartupLanguage(scan, setting, language, helpFile, chosen)) {
        (void)ActivateLanguage(language);
    } else {
        ActivateBuiltInTexts();
        if (!chosen.empty()) {
            (void)ActivateLanguage(language); // not used: only its notice is kept
        }
    }
    return chosen;
}

void CProgramParts::FreeLanguage() {
    ActivateBuiltInTexts();
}

void CProgramParts::ScanDrivers() {
    m_drivers->list.Scan(m_drivers->folder);
}

void CProgramParts::DestroyInfoStrip() {
    ::DestroyInfoStrip();
}
