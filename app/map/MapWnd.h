#pragma once

#include "app/map/MapInput.h"
#include "app/map/MapOverlays.h"
#include "app/map/MapViewLink.h"
#include "core/base/Fallbacks.h"
#include "core/geo/MapProjection.h"
#include "core/types/Color.h"
#include "live/devices/HwData.h"
#include "live/state/PlaneData.h"
#include "navdata/target/TargetData.h"
#include "platform/gui/draw/Surface.h"
#include "platform/gui/window/Window.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class ActionDialogs;
class CDrawObj;
class CMapProfile;
class CReaderThread;
class CTask;
class CTargetPoint;
class CZelDrawThread;
class CZelNMEAThread;
class CZelTargetThread;
namespace plat {
class DC;
}

// What the map window asks of the application object about start-up: whether it is complete,
// and the flag that the first sizing sets when it lets the target and draw threads go. The
// program gives the window one (app/ProgramParts.cpp); without one (tests) the window counts
// start-up as complete and keeps the flag itself.
//
// Beside that, the dialogs and the info strip the window opens. The bodies here are the
// fall-backs while the program has none of them: nothing is shown.
class MapWndHost {
public:
    virtual ~MapWndHost() = default;
    virtual bool IsStartupComplete() = 0;
    virtual bool AreThreadsResumed() = 0;
    // Sets the flag and resumes the target thread, then the draw thread.
    virtual void ResumeMapThreads() = 0;

    // A one-time notice (string id, its default text) with a "Do not show this again" box;
    // gives the dialog's result and whether the box was ticked. Fall-back: nothing is shown,
    // the result is that of a notice not shown (6), the box not ticked.
    virtual int ShowNotice(unsigned textId, const wchar_t* defaultText, bool& dontShowAgain);
    // The info strip over the map, made once the window has connected; ShowInfo shows a
    // message (id, title, text, font size in per cent) for the default time.
    virtual void CreateInfoStrip() { ZEL_FALLBACK_REACHED(); }
    virtual void ShowInfo(int /*id*/, const std::wstring& /*title*/, const std::wstring& /*text*/,
                          int /*percent*/) {
        ZEL_FALLBACK_REACHED();
    }
    // The languages dialog, when the program's "Languages"/"Popup" value asks for it (the end
    // of the connect sequence).
    virtual void OfferLanguages() { ZEL_FALLBACK_REACHED(); }
    // The airspace warning dialog for an airspace (its store index) and the aircraft state;
    // returns when the dialog has closed.
    virtual void ShowAirspaceWarning(int /*airspace*/, const CPlaneData& /*plane*/) {
        ZEL_FALLBACK_REACHED();
    }
    // The flight properties dialog (action 30101).
    virtual void RunFlightProperties() { ZEL_FALLBACK_REACHED(); }
    // The settings sheet opened at a page (action 30100; 11 is "Input").
    virtual void RunSettings(int /*page*/) { ZEL_FALLBACK_REACHED(); }

    // Task editing on the map: the task point dialog for a point of the edited task; returns
    // whether the point changed. Fall-back: nothing is shown, no change.
    virtual bool EditTaskPoint(CTask& /*task*/, int /*index*/) {
        ZEL_FALLBACK_REACHED();
        return false;
    }
    // The dialogs of the task-editing commands on the map (the stored task list, the task
    // options). Base: the dialogs' own fall-backs, which note themselves when they run.
    virtual ActionDialogs& TaskEditDialogs();
};

// The moving map: the main frame's view. The target and draw threads compute and render off
// the user-interface thread; on every fix notice (WM_USER+113, the newest only) this window
// copies the aircraft state and target from them, updates the symbols of the current map
// profile and composes the frame in a back buffer of the screen's size: the draw thread's
// finished map placed so that the aircraft's position lies under the aircraft symbol (between
// two renders the map moves under a fixed aircraft), the track and target lines, the page
// number and the symbols over it. Painting only copies the back buffer to the screen. A 3-D
// fix is also kept in the settings as the simulator's start.
//
// Threads: every member is used on the user-interface thread, except the view target that
// the worker threads read through CMapViewLink: "ViewTarget" is written on the user-interface
// thread under m_viewMx and copied under it; its bearing is an atomic. The draw thread's
// finished surface is read only under the draw thread's lock, the threads' data only through
// their copy operations, and no two of those locks are ever held at once.
class CMapWnd : public plat::Window, public CMapViewLink, private MapInputOwner {
public:
    // The tap tolerance before the first update (metres).
    static constexpr double kInitialTapTolerance = 1000.0;
    // Reference pixels a tap may miss by.
    static constexpr int kTapPixels = 8;
    static constexpr Color kBackground = 0xFFFFFF;
    // The pages without a map (the settings' page index).
    static constexpr int kStatisticsPage = -1;
    static constexpr int kInfoPage = -2;
    static constexpr Color kPageNumberColor = 0x000000;
    // Counters of the update.
    static constexpr int kCounterOff = -1;
    static constexpr int kNo3DWrap = 9;
    // Reference pixels of the marker at the target.
    static constexpr int kTargetMarkerRadius = 2;
    // Updates without a fix after which a serial port is opened again, and serial updates
    // after which the flight properties pop up.
    static constexpr int kNoFixLimit = 9;
    static constexpr int kAutoPopupAfter = 9;
    // 3-D fixes from one look at the clock to the next, less one.
    static constexpr int kClockCheckEvery = 3600;
    // A saved target this close to a waypoint (metres) makes it the current candidate.
    static constexpr double kCandidateRadius = 1000.0;

    // The notices of WM_USER+112 code 1 (their "DSAFlags" bits) and the result when one is not
    // shown.
    static constexpr int kNoticeBackground = 1;
    static constexpr int kNoticeFinishAltitude = 2;
    static constexpr int kNoticeNotShown = 6;
    // Message ids of the info strip.
    static constexpr int kInfoDevice = 4;
    static constexpr int kInfoNoData = 6;
    static constexpr int kInfoDevicePercent = 130;
    static constexpr int kInfoNoDataPercent = 250;
    // The command that asks for another input when no fix came, and the settings page it
    // opens.
    static constexpr int kCmdNoData = 30199;
    static constexpr int kInputSettingsPage = 11;

    CMapWnd();
    // Forgets the threads (and unlinks itself from them) before the window goes.
    ~CMapWnd() override;

    // The worker threads the window shows (not owned; null: none). The window becomes the
    // threads' view link; the one it replaces is unlinked.
    void SetTargetThread(CZelTargetThread* thread);
    void SetDrawThread(CZelDrawThread* thread);
    CZelTargetThread* GetTargetThread() const { return m_target; }
    // The application's side of start-up and the dialogs (not owned; null: none).
    void SetHost(MapWndHost* host) { m_host = host; }
    CZelDrawThread* GetDrawThread() const { return m_draw; }

    // CMapViewLink, called on the worker threads.
    bool CopyViewTarget(CTargetData& out) override;
    double GetViewBearing() override;

    // The update of a fix notice: flags as the notice's wParam, the thread that sent it
    // (none after an edit that needs a redraw, flags 1).
    void Update(unsigned flags, CZelNMEAThread* source);
    // Composes the back buffer: a map page, or the statistics or info page in its place.
    void UpdateMap();
    // While the task is edited on the map: the finished surface placed so that the pan centre
    // lies on the draw thread's screen point, the FAI area of a moved triangle point, the
    // edited task and its caption.
    void UpdateTaskEditor();
    // The statistics page and the info page, drawn into the rectangle.
    void FillStatisticsBox(plat::DC& dc, const ScreenRect& rect);
    void FillStatusBox(plat::DC& dc, const ScreenRect& rect);
    // Lays out the current profile's symbols again after a settings change (mask: the change;
    // none when a map profile was chosen, SettingsChange::kMapProfile); the aircraft symbol
    // then sits on the draw thread's aircraft point.
    void RelayoutSymbols(std::uint32_t mask);

    // The task point becomes the target: the target thread holds on, "ViewTarget" is filled
    // from the point and computed against "ViewData", the map updated, and the target thread
    // asked to take the window's target.
    void SetTarget(const CTargetPoint& point);
    // The same with the target already filled from its point.
    void SetTarget(const CTargetData& target);
    // The waypoint container's candidate of that index becomes current; without an index
    // (below 0) the current candidate moves by step, past the end to the first and below the
    // first to the last. The current candidate becomes the target; an index outside the
    // candidates leaves none current and the target as it was.
    void StepTarget(int step, int index = -1);

    // Runs an action (command id and parameter) as the frame's command with the worker
    // threads paused: posted to this window, which sends it on to the frame (WM_USER+104).
    void PostCommand(int command, int parameter);

    // What the window shows, for the frame and the tests.
    const plat::Surface& BackBuffer() const { return m_back; }
    const CMapProjection& Projection() const { return m_projection; }
    const CPlaneData& ViewData() const { return m_viewData; }
    const CTargetData& ViewTarget() const { return m_viewTarget; }
    double GetTapTolerance() const { return m_tapTolerance; }
    int GetNo3DCount() const { return m_no3DCount; }
    int GetNoFixCount() const { return m_noFixCount; }
    // Updates handled with a source thread.
    std::uint64_t GetUpdateCount() const { return m_updates; }
    // The last altitude-band notice (WM_USER+115): inside the approach band.
    bool IsApproachBand() const { return m_approachBand; }
    // The airspace (store index) the warning symbol names; -1 for none.
    int GetWarnedAirspace() const { return m_warnedAirspace; }
    // The instrument values last reported (WM_USER+116 code 3).
    const CHwData& ViewHwData() const { return m_viewHwData; }
    // The waypoint container's index of the current target candidate, -1 none.
    int GetCandidateTarget() const { return m_candidate; }
    // Task editing on the map: action 30111 starts it (with "OpenMapTaskEdit"); the command
    // bar's OK, Cancel and List end it.
    void BeginTaskEdit() { m_input.BeginTaskEdit(); }
    bool IsTaskEditing() const { return m_input.IsTaskEditing(); }
    // The stylus and keys, with what the last tap left for the cursor information.
    const CMapInput& Input() const { return m_input; }
    // Times the serial port was opened again after updates without a fix.
    int GetPortResetCount() const { return m_portResets; }
    // The flight properties opened by the pilot: the automatic opening after a serial start
    // is no longer due.
    void CancelAutoPopup() { m_autoPopupCount = kCounterOff; }
    // One airspace warning dialog at a time for the whole program.
    static bool IsAirspaceWarningOpen() {
        return s_airspaceWarningOpen.load(std::memory_order_acquire);
    }

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

private:
    void OnCreate();
    void OnSize(int width, int height);
    void OnPaint(plat::DC& dc, const ScreenRect* area);
    plat::LResult OnNotice(plat::WParam code, plat::LParam parameter);
    // Code 1: the one-time notice of a "DSAFlags" bit; the dialog's result (6 when not shown).
    int ShowOneTimeNotice(int bit);
    // The connect sequence (WM_USER+107), the end of start-up.
    void OnConnect();
    // Its step 5: the saved target becomes the window's, for the target thread to take.
    void ApplySavedTarget();
    void OnAirspaceWarning(int airspace);
    void OnHardwareNotice(plat::WParam code, plat::LParam device);
    void OnTaskPointTap(int index);
    // WM_USER+104: the action runs in the frame, with the command bar shown and the worker
    // threads paused until its handler (with any dialog it opens) has ended.
    void OnRunAction(int command, int parameter);
    // WM_COMMAND: true when the window handled the command.
    bool OnCommand(int id);
    // The reader thread the window's threads take their data from, or none.
    CReaderThread* Reader();
    // The file-reader symbol shows while a file is replayed.
    void RefreshFileSymbol();
    // Whether the main frame has a modal dialog open.
    bool IsModalOpen() const;
    MapWndHost& Host();
    // The start-up state of the application (or, without one, of this window).
    bool IsStartupComplete() const;
    bool AreThreadsResumed() const;
    void ResumeMapThreads();
    // Steps 2 of the update: the source's state and target.
    void TakeSourceData(unsigned flags, CZelNMEAThread& source);
    // Step 2.5: after too many updates without a fix a serial port is opened again.
    void ResetSerialPort(CReaderThread* reader);
    void UpdateCaption();
    void UpdateSymbols(CMapProfile& profile, int page);
    // Step 3 of UpdateMap: the finished surface copied under the draw thread's lock, the window
    // projection following it and the automatic zoom; what was found of the surface.
    MapSurfaceView CopyFinishedSurface(plat::DC& dc, CMapProfile* profile);
    // The finished surface drawn so that the place (lon, lat) lands on the window's point
    // `at`; the window's projection follows it. True when a picture was copied.
    bool PlaceSurface(plat::DC& dc, const CDrawObj& surface, double lon, double lat,
                      const ScreenPoint& at);
    // Steps 5 to 8 of UpdateMap: the layers that change faster than the map is rendered.
    void DrawOverlays(plat::DC& dc, const CMapProfile& profile, const MapSurfaceView& view);
    // Steps 9 and 10: the track line and the target line with its markers over the map.
    void DrawLines(plat::DC& dc, const CMapProfile& profile);
    void DrawSymbols(plat::DC& dc, CMapProfile& profile, const ScreenRect* clip);
    // The task and warning symbols' states (shown, hidden, their texts), refreshed on every
    // update and at the end of the connect sequence.
    void RefreshTaskSymbol();
    void RefreshWarningSymbol();
    // Shows the warning symbol with its two lines and stamps when it was first shown; the
    // airspace (store index) whose distances it shows, or -1.
    void ShowWarning(const std::wstring& first, const std::wstring& second, int airspace);
    // The aircraft symbol's centre, or none.
    bool AirplaneCenter(const CMapProfile* profile, ScreenPoint& center) const;
    void MoveAirplaneTo(CMapProfile& profile, ScreenPoint point);

    // MapInputOwner: what the stylus and keys act on.
    const CMapProjection& InputProjection() const override { return m_projection; }
    CZelDrawThread* InputDrawThread() const override { return m_draw; }
    CReaderThread* InputReader() override { return Reader(); }
    double InputTapTolerance() const override { return m_tapTolerance; }
    int InputWarnedAirspace() const override { return m_warnedAirspace; }
    GeoPoint InputAircraft() const override;
    void InputUpdate() override { Update(1, nullptr); }
    void InputRecompose() override { UpdateMap(); }
    void InputRunAction(int command, int parameter) override { PostCommand(command, parameter); }
    ActionDialogs& InputDialogs() override { return Host().TaskEditDialogs(); }

    CPlaneData m_viewData{L"ViewData"};
    CTargetData m_viewTarget{L"ViewTarget"}; // written under m_viewMx
    CHwData m_viewHwData{L"ViewHwData"};
    std::mutex m_viewMx;
    std::atomic<double> m_viewBearing{UnknownValue};
    CMapProjection m_projection;
    plat::Surface m_back;
    CZelTargetThread* m_target = nullptr;
    CZelDrawThread* m_draw = nullptr;
    MapWndHost* m_host = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_readerKind = -1;
    int m_autoPopupCount = 0;
    int m_clockCount = 0;
    int m_noFixCount = 0;
    bool m_approachBand = false;
    // The scale (metres across) of the finished surface last shown.
    double m_surfaceZoom = 1000.0;
    int m_no3DCount = 0;
    double m_tapTolerance = kInitialTapTolerance;
    // Without an application object the window keeps the resumed flag itself (tests).
    bool m_ownResumed = false;
    std::uint64_t m_updates = 0;
    // Tick count when the warning symbol was shown (0: not shown), and what it warns of. The
    // flag tells a bar shown at tick 0 from none.
    std::uint32_t m_warningShownTick = 0;
    bool m_warningShown = false;
    int m_warnedAirspace = -1;
    CMapOverlays m_overlays;
    int m_candidate = -1;
    int m_portResets = 0;
    // After everything it reads from the window.
    CMapInput m_input{*this, *this};
    static std::atomic<bool> s_airspaceWarningOpen;
};
