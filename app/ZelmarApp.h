#pragma once

#include "core/base/ZelBase.h"
#include "platform/gui/window/Messages.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace plat {
class Window;
}
class AppParts;
class CAirspaceContainer;
class CFlightStat;
class CFltOpt;
class CHistBuf;
class CLoger;
class CNotifyPoster;
class CQueueNotifyPoster;
class CReaderThread;
class CRteContainer;
class CSettings;
class CSymbols;
class CTargetContainer;
class CTask;
class CTerrainContainer;
class CThermals;
class CWindContainer;
class CWpContainer;
class CZelCS;
class CZelDrawThread;
class CZelHardware;
class CZelRegConfig;
class CZelTargetThread;
class CZelXmlConfig;
struct ReaderSettings;

// The one application object of the program. It creates the process-wide objects in a fixed
// order, chooses the settings profile, loads settings and navigation data, starts the worker
// threads and hands over to the main frame (WM_USER+112 (0, 0)); at exit it stops the threads
// and deletes the process-wide objects in a fixed order. It owns the three worker threads
// (target, draw, reader) and pauses, resumes, stops and restarts them for the frame, the map
// window and the settings pages.
//
// Every process-wide object it makes is registered under its object name (core/base/Globals.h)
// for as long as it lives. Windows and dialogs built elsewhere are reached through AppParts.
//
// User-interface thread only.
class CZelmarApp : public CZelBase {
public:
    // Exit codes of the three fatal start-up failures.
    static constexpr int kExitNoFrame = -4;
    static constexpr int kExitNoProfile = -3;
    static constexpr int kExitNoMemory = -2;

    // String ids of the module strings and their built-in values.
    static constexpr unsigned kLanguagePatternId = 45565;
    static constexpr unsigned kLanguageFolderId = 45566;
    static constexpr unsigned kHelpFileId = 45567;

    static constexpr std::uint32_t kFreezeWaitMs = 2000;

    // parts must outlive the application object.
    explicit CZelmarApp(AppParts& parts);
    // Stops the threads (a full stop), frees what is left and gives the resource source back
    // to the program.
    ~CZelmarApp() override;
    CZelmarApp(const CZelmarApp&) = delete;
    CZelmarApp& operator=(const CZelmarApp&) = delete;

    // The start-up sequence. False ends the program with GetExitCode.
    bool InitInstance();
    // The shut-down sequence; returns the exit code.
    int ExitInstance();
    // The exit code a failed start-up asked for (0 otherwise).
    int GetExitCode() const { return m_exitCode; }

    // Creates and links the worker threads; the reader only when keepReader is false or no
    // reader exists. The target and draw threads stay suspended, the reader is resumed.
    void StartThreads(bool keepReader);
    // Detaches and deletes the worker threads, keeping the reader (frozen) when asked; a full
    // stop also deletes the recovery files and clears the crash marker.
    void StopThreads(bool keepReader);
    // paused := true, then reader, target and draw thread pause, in this order.
    void PauseThreads();
    // Target, draw and reader thread continue, in this order, then paused := false.
    void ResumeThreads();
    bool IsPaused() const { return m_paused; }
    void SetInitialized(bool initialized) { m_initialized = initialized; }
    bool IsInitialized() const { return m_initialized; }
    // The map window's first sizing: the target and draw threads leave their start gate once;
    // resumed := true.
    void ResumeMapThreads();
    // False from StartThreads until ResumeMapThreads (and true again after StopThreads): the
    // map window's connect sequence waits for it.
    bool AreThreadsResumed() const { return m_resumed; }

    // Terrain, waypoints and airspace, each with its splash text; a file that fails to load is
    // reported with the store's error and start-up goes on. The demo files that the settings
    // name by default are not reported when they are not there (the program may be installed
    // without them); a missing file the pilot chose is.
    void LoadNavData();
    // Airspace closed, task unlinked from the waypoints, terrain closed, routes and then
    // waypoints freed and reset.
    void UnloadNavData();
    // StopThreads(true), UnloadNavData, LoadNavData, StartThreads(true), then WM_USER+112
    // (0, 1) to the map window.
    void ReloadNavData();

    CReaderThread* GetReaderThread() const { return m_reader.get(); }
    CZelTargetThread* GetTargetThread() const { return m_target.get(); }
    CZelDrawThread* GetDrawThread() const { return m_draw.get(); }
    plat::Window* GetMainFrame() const { return m_frame.get(); }
    plat::Window* GetMapWnd() const;
    // The map window's handle as the worker threads see it (kNoWindow before the threads
    // were given one); any thread.
    plat::WindowHandle GetMapWindowHandle() const;

    const std::wstring& GetProfileFolder() const { return m_profileFolder; }
    const std::wstring& GetProfileFile() const { return m_profileFile; }
    const std::wstring& GetWaypointFile() const { return m_waypointFile; }
    const std::wstring& GetHelpFile() const { return m_helpFile; }
    const std::wstring& GetLanguagePattern() const { return m_languagePattern; }
    const std::wstring& GetLanguageFolder() const { return m_languageFolder; }
    // Cleared by the settings page that restores all settings to their defaults.
    bool GetKeepSettings() const { return m_keepSettings; }
    void SetKeepSettings(bool keep) { m_keepSettings = keep; }
    // False when the profile was there at start-up but did not read, or could not be copied
    // before a reset: then nothing is written over it.
    bool MayWriteProfile() const { return m_profileWritable; }
    // The platform's XML parser could make a test document at start-up.
    bool IsXmlUsable() const { return m_xmlUsable; }
    // The previous run did not end in order and its flight state was reloaded.
    bool IsRecovered() const { return m_recovered; }

    // Brings the main frame to the front (a second start of the program asks for it).
    void BringToFront();

    // Normalises a waypoint file name to the zmp form: "..._WP.XML" (any case) loses that
    // ending and gets ".zmp"; any other extension but ".ZMP" (any case) is replaced by ".zmp".
    // True when the name changed. Empty names stay empty.
    static bool NormalizeWaypointFileName(std::wstring& name);

private:
    void Fail(const wchar_t* text, int exitCode);
    void CreateGlobals();
    void FreeGlobals();
    // The store's error for a file that failed to load, but not for the demo file `demoName`
    // when it is simply not installed.
    void ShowLoadError(int errorId, const std::wstring& file, std::wstring_view demoName);
    // Tells the user when the settings store's file is there but cannot be read, with the
    // system's error code.
    void ReportUnreadableStore();
    // Tells the pilot when the settings store's file was found damaged (its settings are back
    // at their defaults, its bytes kept beside it) or refuses the start-up's writes.
    void ReportStoreProblem();
    // Tells the pilot when the last run's profile was passed over because it no longer reads
    // as a profile (and keeps its bytes, CProfileFile::Inspect).
    void ReportPassedOverProfile();
    // Keeps a copy of the profile before the settings reset at start-up are saved over it;
    // without the copy the profile is not written.
    void KeepProfileBeforeReset();
    void PlaceSimulatorStart();
    void SetReaderSettings();

    AppParts& m_parts;
    int m_exitCode = 0;
    bool m_paused = false;
    bool m_resumed = true;
    bool m_initialized = false;
    bool m_keepSettings = true;
    bool m_xmlUsable = false;
    bool m_profileWritable = true;
    bool m_recovered = false;
    bool m_comInitialised = false;

    std::wstring m_languagePattern = L"mZM*.lng";
    std::wstring m_languageFolder = L"Lang/";
    std::wstring m_helpFile = L"file:mZelmar.htm";
    std::wstring m_profileFolder;
    std::wstring m_profileFile;
    std::wstring m_waypointFile;

    struct Globals;
    std::unique_ptr<Globals> m_globals;
    std::unique_ptr<plat::Window> m_frame;
    std::shared_ptr<CQueueNotifyPoster> m_windows;
    struct ReaderSettingsHolder;
    std::shared_ptr<ReaderSettingsHolder> m_readerSettings;
    std::unique_ptr<CZelTargetThread> m_target;
    std::unique_ptr<CZelDrawThread> m_draw;
    std::unique_ptr<CReaderThread> m_reader;
    struct AppliedSettingsLinks;
    std::unique_ptr<AppliedSettingsLinks> m_applyLinks;
};

// The application object; null before it exists and after it is gone.
CZelmarApp* GetApp();
