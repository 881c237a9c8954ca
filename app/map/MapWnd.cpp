#include "app/map/MapWnd.h"

#include "app/ActionDialogs.h"
#include "app/DrawObj.h"
#include "app/MainFrame.h"
#include "app/MainFrameLinks.h"
#include "app/MessageDrain.h"
#include "app/ProgramMessages.h"
#include "app/SplashWnd.h"
#include "app/ZelDrawThread.h"
#include "app/ZelTargetThread.h"
#include "app/map/MapStatisticsPage.h"
#include "app/map/MapStatusPage.h"
#include "config/settings/EventSound.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsApplyLinks.h"
#include "config/settings/SettingsChanges.h"
#include "config/settings/TargetSettings.h"
#include "config/symbols/AirplaneSym.h"
#include "config/symbols/MapSym.h"
#include "config/symbols/NavBoxSym.h"
#include "config/symbols/StfSym.h"
#include "config/symbols/TaskSym.h"
#include "config/symbols/WarnSym.h"
#include "config/symbols/gui/NavBoxLayout.h"
#include "core/base/Fallbacks.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/base/ZelTime.h"
#include "core/geo/DisplayMetrics.h"
#include "core/geo/Geometry.h"
#include "core/gui/ShellHelpers.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/computer/FltOpt.h"
#include "live/computer/LiveTargetEnvironment.h"
#include "live/devices/ZelHardware.h"
#include "live/display/NavBoxValues.h"
#include "live/readers/BaseReader.h"
#include "live/readers/ReaderThread.h"
#include "live/state/PlaneTexts.h"
#include "navdata/target/TargetContainer.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/task/TaskPoint.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/DCState.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/os/Clock.h"
#include "platform/os/Screen.h"
#include "ui/info/InfoStrip.h"

#include <algorithm>
#include <cstdint>

namespace {

CSettings* LiveSettings() {
    return FindGlobal<CSettings>(L"Settings");
}

bool IsNavBox(int id) {
    return id >= CMapSym::kIdNavBoxFirst && id <= CMapSym::kIdNavBoxLast;
}

// The index of a profile of the settings (0 or 1).
int ProfileIndex(const CSettings& settings, const CMapProfile* profile) {
    return profile == &settings.GetProfile(1) ? 1 : 0;
}

// The host of a window without one: every dialog is left out.
struct NoHost : MapWndHost {
    bool IsStartupComplete() override { return true; }
    bool AreThreadsResumed() override { return true; }
    void ResumeMapThreads() override {}
};

void ShowNoGpsData(MapWndHost& host) {
    host.ShowInfo(CMapWnd::kInfoNoData, LoadStr(45220, L"Information"),
                  LoadStr(45318, L"No GPS data!"), CMapWnd::kInfoNoDataPercent);
}

} // namespace

std::atomic<bool> CMapWnd::s_airspaceWarningOpen{false};

ActionDialogs& MapWndHost::TaskEditDialogs() {
    static ActionDialogs none;
    return none;
}

int MapWndHost::ShowNotice(unsigned /*textId*/, const wchar_t* /*defaultText*/,
                           bool& dontShowAgain) {
    ZEL_FALLBACK_REACHED();
    dontShowAgain = false;
    return CMapWnd::kNoticeNotShown;
}

CMapWnd::CMapWnd() {
    const ScreenRect screen = plat::Screen::GetRect();
    if (m_back.Create(std::max(screen.Width(), 1), std::max(screen.Height(), 1),
                      plat::Surface::DisplayFormat())) {
        plat::DC dc(m_back);
        dc.FillRect(ScreenRect{0, 0, m_back.Width(), m_back.Height()}, kBackground);
    }
}

CMapWnd::~CMapWnd() {
    // The threads must not ask a window that is going for its target.
    SetTargetThread(nullptr);
    SetDrawThread(nullptr);
    Destroy();
}

namespace {

// The window becomes the view link of the thread it now shows; the one it showed before is
// unlinked first.
template <class Thread> void Relink(Thread*& held, Thread* thread, CMapViewLink* link) {
    if (held == thread) {
        return;
    }
    if (held != nullptr) {
        held->SetViewLink(nullptr);
    }
    held = thread;
    if (held != nullptr) {
        held->SetViewLink(link);
    }
}

} // namespace

void CMapWnd::SetTargetThread(CZelTargetThread* thread) {
    Relink(m_target, thread, this);
}

void CMapWnd::SetDrawThread(CZelDrawThread* thread) {
    Relink(m_draw, thread, this);
}

bool CMapWnd::CopyViewTarget(CTargetData& out) {
    const std::lock_guard lock(m_viewMx);
    out.CopyFrom(m_viewTarget);
    return true;
}

double CMapWnd::GetViewBearing() {
    return m_viewBearing.load(std::memory_order_acquire);
}

// ---- messages ---------------------------------------------------------------------------------

plat::LResult CMapWnd::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    switch (msg) {
    case plat::WM_CREATE:
        OnCreate();
        return 0;
    case plat::WM_SIZE:
        OnSize(plat::LowWordSigned(lParam), plat::HighWordSigned(lParam));
        return 0;
    case plat::WM_ERASEBKGND:
        // The back buffer covers everything.
        return 1;
    case plat::WM_PAINT:
        if (plat::DC* dc = PaintDC(wParam)) {
            OnPaint(*dc, PaintRect(lParam));
        }
        return 0;
    case msg::kNewData: {
        plat::Message handled{Handle(), msg, wParam, lParam};
        msg::DrainNewData(Handle(), handled);
        Update(static_cast<unsigned>(handled.wParam),
               reinterpret_cast<CZelNMEAThread*>(handled.lParam));
        return 0;
    }
    case msg::kNotice:
        return OnNotice(wParam, lParam);
    case msg::kConnect:
        OnConnect();
        return 0;
    case msg::kAirspaceWarning:
        OnAirspaceWarning(static_cast<int>(wParam));
        return 0;
    case CZelTargetThread::kMsgAltitudeBand:
        m_approachBand = wParam != 0;
        return 0;
    case msg::kHardware: {
        plat::Message handled{Handle(), msg, wParam, lParam};
        msg::DrainHardwareNotices(Handle(), handled);
        OnHardwareNotice(handled.wParam, handled.lParam);
        return 0;
    }
    case msg::kTaskPointTap:
        OnTaskPointTap(static_cast<int>(wParam));
        return 0;
    case msg::kRunAction:
        OnRunAction(static_cast<int>(plat::LowWord(wParam)), static_cast<int>(lParam));
        return 0;
    case plat::WM_COMMAND:
        return OnCommand(static_cast<int>(plat::LowWord(wParam))) ? 1 : 0;
    case plat::WM_LBUTTONDOWN:
    case plat::WM_LBUTTONUP:
    case plat::WM_LBUTTONDBLCLK:
    case plat::WM_MOUSEMOVE:
    case plat::WM_TIMER:
    case plat::WM_KEYDOWN:
    case plat::WM_CHAR:
    case msg::kTapAction:
        if (m_input.OnMessage(msg, wParam, lParam)) {
            return 0;
        }
        return plat::Window::OnMessage(msg, wParam, lParam);
    default:
        return plat::Window::OnMessage(msg, wParam, lParam);
    }
}

void CMapWnd::OnCreate() {
    const ScreenRect screen = plat::Screen::GetRect();
    if (m_back.Width() != screen.Width() || m_back.Height() != screen.Height()) {
        m_back.Create(std::max(screen.Width(), 1), std::max(screen.Height(), 1),
                      plat::Surface::DisplayFormat());
    }
    if (!m_back.IsNull()) {
        plat::DC dc(m_back);
        dc.FillRect(ScreenRect{0, 0, m_back.Width(), m_back.Height()}, kBackground);
    }
}

bool CMapWnd::IsStartupComplete() const {
    return m_host == nullptr || m_host->IsStartupComplete();
}

bool CMapWnd::AreThreadsResumed() const {
    return m_host != nullptr ? m_host->AreThreadsResumed() : m_ownResumed;
}

void CMapWnd::ResumeMapThreads() {
    if (m_host != nullptr) {
        m_host->ResumeMapThreads();
        return;
    }
    if (m_ownResumed) {
        return;
    }
    m_ownResumed = true;
    if (m_target != nullptr) {
        m_target->Resume();
    }
    if (m_draw != nullptr) {
        m_draw->Resume();
    }
}

void CMapWnd::OnSize(int width, int height) {
    if (width != m_width || height != m_height) {
        m_width = width;
        m_height = height;
    }
    if (!IsStartupComplete() || width <= 0 || height <= 0) {
        return;
    }
    CSettings* settings = LiveSettings();
    if (settings != nullptr && !m_back.IsNull()) {
        plat::DC dc(m_back);
        const bool resumed = AreThreadsResumed();
        for (int index = 0; index < 2; ++index) {
            CMapProfile& profile = settings->GetProfile(index);
            for (int i = 0; i < profile.GetSymbolCount(); ++i) {
                CMapSym* symbol = profile.GetSymbol(i);
                if (symbol == nullptr) {
                    continue;
                }
                // A symbol placed before its anchor was known keeps where it was put.
                if (!resumed && !symbol->IsAnchorValid()) {
                    const ScreenRect& r = symbol->GetRect();
                    symbol->SetAnchorFromPosition(r.left, r.top, width, height);
                }
                symbol->Layout(dc, profile, width, height);
            }
        }
        // The draw thread renders the map around the point the aircraft symbol now has.
        CMapProfile* current = nullptr;
        settings->GetMapProfileOrFirst(current);
        ScreenPoint center;
        if (m_draw != nullptr && AirplaneCenter(current, center)) {
            m_draw->SetPlaneScreenPos(center);
        }
        // Profiles that arrange their navigation boxes themselves get their row again.
        for (int index = 0; index < 2; ++index) {
            if (settings->GetProfile(index).autoPlaceNavBoxes > 0) {
                LayoutNavBoxRowIn(*settings, index, this);
            }
        }
    }
    if (!AreThreadsResumed()) {
        ResumeMapThreads();
    }
}

void CMapWnd::OnPaint(plat::DC& dc, const ScreenRect* area) {
    if (m_back.IsNull()) {
        return;
    }
    ScreenRect r = area != nullptr ? *area : GetClientRect();
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, m_back.Width());
    r.bottom = std::min(r.bottom, m_back.Height());
    if (r.right > r.left && r.bottom > r.top) {
        dc.BitBlt(r.left, r.top, r.Width(), r.Height(), m_back, r.left, r.top);
    }
    // What the stylus drags is drawn over the frame, never into it.
    m_input.PaintCapture(dc);
}

plat::LResult CMapWnd::OnNotice(plat::WParam code, plat::LParam parameter) {
    switch (code) {
    case 0:
        break;
    case 1:
        return ShowOneTimeNotice(static_cast<int>(parameter));
    case 2:
        if (parameter == kInfoNoData) {
            ShowNoGpsData(Host());
        }
        return 0;
    case 3: {
        // A task leg changed: its point is the target now. The point is copied under the
        // task's lock, which is let go before the map is updated; an index outside the task
        // is ignored.
        CTargetData chosen;
        if (CTask* task = FindGlobal<CTask>(L"Task")) {
            CTaskLock lock;
            const CTaskPoint* point = task->GetPoint(static_cast<int>(parameter));
            if (point == nullptr) {
                return 0;
            }
            chosen.SetFrom(*point, /*addToHistory=*/false);
        } else {
            return 0;
        }
        SetTarget(chosen);
        return 0;
    }
    default:
        return 0;
    }
    // The program is ready, or its data were reloaded: the drawing surfaces take the screen's
    // size and the profile's scale, everything is laid out again, and the connect sequence
    // runs.
    CSettings* settings = LiveSettings();
    if (m_draw != nullptr && settings != nullptr) {
        CMapProfile* profile = nullptr;
        settings->GetMapProfileOrFirst(profile);
        const ScreenRect screen = plat::Screen::GetRect();
        m_draw->Resize(profile->screenDist, screen.Width(), screen.Height());
    }
    const ScreenRect client = GetClientRect();
    m_width = client.Width() + 1;
    OnSize(client.Width(), client.Height());
    Post(msg::kConnect);
    return 0;
}

int CMapWnd::ShowOneTimeNotice(int bit) {
    CSettings* settings = LiveSettings();
    const wchar_t* text = nullptr;
    unsigned id = 0;
    if (bit == kNoticeBackground) {
        id = 45317;
        text = L"You are sending Zelmar Roroze to the background. To close it, choose Menu/Exit.";
    } else if (bit == kNoticeFinishAltitude) {
        id = 45347;
        text = L"Task finish altitude is set to zero!";
    }
    if (text == nullptr || settings == nullptr || (settings->system.dsaFlags & bit) != 0) {
        return kNoticeNotShown;
    }
    bool dontShowAgain = false;
    const int result = Host().ShowNotice(id, text, dontShowAgain);
    if (dontShowAgain) {
        settings->system.dsaFlags |= bit;
    }
    return result;
}

void CMapWnd::SetTarget(const CTargetPoint& point) {
    CTargetData chosen;
    chosen.SetFrom(point, /*addToHistory=*/false);
    SetTarget(chosen);
}

void CMapWnd::SetTarget(const CTargetData& target) {
    if (m_target != nullptr) {
        m_target->Hold();
    }
    {
        const std::lock_guard lock(m_viewMx);
        m_viewTarget.CopyFrom(target);
        m_viewTarget.Compute(TargetFixOf(m_viewData), /*windByAltitude=*/true, /*full=*/false);
        m_viewBearing.store(m_viewTarget.bearing, std::memory_order_release);
    }
    Update(1, nullptr);
    if (m_target != nullptr) {
        m_target->RequestTarget();
    }
}

void CMapWnd::StepTarget(int step, int index) {
    const CWpContainer* waypoints = FindGlobal<CWpContainer>(L"WpContainer");
    if (waypoints == nullptr) {
        return;
    }
    const int count = waypoints->GetCount();
    int next = index;
    if (index < 0) {
        next = m_candidate + step;
        if (next >= count) {
            next = 0;
        } else if (next < 0) {
            next = count - 1;
        }
    }
    const CWp* candidate = next >= 0 && next < count ? waypoints->GetAt(next) : nullptr;
    if (candidate == nullptr) {
        m_candidate = -1;
        return;
    }
    m_candidate = next;
    // A chosen waypoint is remembered, so that "Previous target" can go back to it; the
    // history drops the ones only stepped past.
    CTargetData chosen;
    chosen.SetFrom(*candidate, /*addToHistory=*/true);
    SetTarget(chosen);
}

void CMapWnd::PostCommand(int command, int parameter) {
    Post(msg::kRunAction, static_cast<plat::WParam>(command & 0xFFFF),
         static_cast<plat::LParam>(parameter));
}

void CMapWnd::OnRunAction(int command, int parameter) {
    // The strip would cover what the action shows.
    HideInfo();
    plat::Window* frame = Parent();
    if (frame != nullptr && frame->IsCreated()) {
        // One layout with the command bar shown, not one more from the queue after it.
        msg::RemoveQueuedLayouts(frame->Handle());
        frame->Send(msg::kFrameLayout, 0, msg::kLayoutShowCommandBar);
    }
    // The handler and its dialogs change what the threads read; they wait until it is done.
    MainFrameLinks& links = Installed<MainFrameLinks>::Get();
    links.PauseThreads();
    if (frame != nullptr && frame->IsCreated()) {
        frame->Send(msg::kFrameCommand, static_cast<plat::WParam>(command),
                    static_cast<plat::LParam>(parameter));
    }
    links.ResumeThreads();
}

void CMapWnd::OnConnect() {
    if (!AreThreadsResumed()) {
        // The first sizing has not let the threads go yet: look again a little later.
        plat::SleepMs(10);
        Post(msg::kConnect);
        return;
    }
    // The waits block this thread while the start-up window tells what is going on; each of
    // them keeps the worker threads running.
    SettingsApplyLinks& links = Installed<SettingsApplyLinks>::Get();
    links.SetSplashText(45149, L"Creating reader...");
    WaitForReader();
    links.SetSplashText(45150, L"Connecting to reader...");
    WaitForFix();
    links.SetSplashText(45151, L"Waiting for data...");
    WaitForDrawThread();
    links.SetSplashText(45152, L"Applying navigation data...");
    ApplySavedTarget();
    links.CloseSplash();

    RefreshFileSymbol();
    RefreshTaskSymbol();
    RefreshWarningSymbol();
    Host().CreateInfoStrip();
    Host().OfferLanguages();
    // The reader tells of a silent receiver once, when the silence begins. A start whose last
    // steps outlast its limit has that notice dispatched before the strip exists, and the pilot
    // would never learn that nothing comes; one told during the waits above may have timed out
    // behind the languages dialog. So the map, once it is up, says it itself while the receiver
    // is still silent (a notice still queued only shows the same message again).
    CReaderThread* reader = Reader();
    if (reader != nullptr && reader->GetMode() == CReaderThread::kModeSerial &&
        reader->IsNoData()) {
        ShowNoGpsData(Host());
    }
    // Until the first fix the map shows what exists.
    Update(1, nullptr);
}

void CMapWnd::ApplySavedTarget() {
    // The target thread keeps its own target until it takes the window's.
    if (m_target != nullptr) {
        m_target->Hold();
    }
    msg::RemoveQueuedNewData(Handle());
    CTargetData saved;
    if (const CSettings* settings = LiveSettings()) {
        ReadTarget(*settings, saved);
    }
    {
        const std::lock_guard lock(m_viewMx);
        m_viewTarget.CopyFrom(saved);
        m_viewBearing.store(saved.bearing, std::memory_order_release);
    }
    m_candidate = -1;
    // Only a place is worth remembering; a profile without a saved target has none.
    if (!IsUnknown(saved.lat) && !IsUnknown(saved.lon)) {
        if (auto* history = FindGlobal<CTargetContainer>(L"TargetContainer")) {
            history->Add(saved);
        }
        if (const CWpContainer* waypoints = FindGlobal<CWpContainer>(L"WpContainer")) {
            m_candidate = waypoints->FindNearest(saved.lon, saved.lat, kCandidateRadius, false);
        }
    }
    if (m_target != nullptr) {
        m_target->RequestTarget();
    }
}

void CMapWnd::RefreshFileSymbol() {
    CSettings* settings = LiveSettings();
    if (settings == nullptr) {
        return;
    }
    CReaderThread* reader = Reader();
    const bool replay = reader != nullptr && reader->GetMode() == CReaderThread::kModeFile;
    for (int index = 0; index < 2; ++index) {
        if (CMapSym* file = settings->GetProfile(index).FindSymbol(CMapSym::kIdFile)) {
            file->SetVisible(replay);
        }
    }
}

CReaderThread* CMapWnd::Reader() {
    CReaderThread* reader = m_target != nullptr ? m_target->GetSource() : nullptr;
    if (reader == nullptr && m_draw != nullptr) {
        reader = m_draw->GetSource();
    }
    return reader;
}

bool CMapWnd::IsModalOpen() const {
    const auto* frame = dynamic_cast<const CMainFrame*>(Parent());
    return frame != nullptr && frame->IsModalOpen();
}

MapWndHost& CMapWnd::Host() {
    static NoHost none;
    return m_host != nullptr ? *m_host : none;
}

void CMapWnd::OnAirspaceWarning(int airspace) {
    // Only the frame in front warns; a warning that comes while one is open is dropped.
    const auto* frame = dynamic_cast<const CMainFrame*>(Parent());
    if (frame != nullptr && !frame->IsActive()) {
        return;
    }
    if (s_airspaceWarningOpen.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    CSettings* settings = LiveSettings();
    if (settings != nullptr) {
        PlayEventSound(*settings, kSoundAirspaceAlarm, /*alarm=*/true);
    }
    Host().ShowAirspaceWarning(airspace, m_viewData);
    if (settings != nullptr) {
        PlayEventSound(*settings, kSoundStop, /*alarm=*/false);
    }
    s_airspaceWarningOpen.store(false, std::memory_order_release);
}

void CMapWnd::OnHardwareNotice(plat::WParam code, plat::LParam device) {
    CSettings* settings = LiveSettings();
    CZelHardware* hardware = FindGlobal<CZelHardware>(L"Hardware");
    if (code == msg::kHardwareIdentified || code == msg::kHardwareLost) {
        if (code == msg::kHardwareLost && settings != nullptr) {
            settings->instrumentValue = UnknownInt; // the volume is the lost device's
        }
        const int index = static_cast<int>(device);
        std::wstring name;
        if (hardware != nullptr && hardware->GetDevice(index) != nullptr) {
            name = StrPrintf(L"%s %s", hardware->GetDisplayName(index),
                             hardware->GetDeviceText(index));
        } else {
            name = LoadStr(45289, L"Device");
        }
        const std::wstring state = code == msg::kHardwareIdentified
                                       ? LoadStr(45219, L"connected")
                                       : LoadStr(45218, L"disconnected");
        Host().ShowInfo(kInfoDevice, LoadStr(45220, L"Information"),
                        StrPrintf(L"%s %s!", name + L"\n", state), kInfoDevicePercent);
        return;
    }
    if (code != msg::kHardwareValues) {
        return;
    }
    if (hardware != nullptr) {
        hardware->GetHwData(m_viewHwData);
    }
    // What an instrument reports is outside input: only finite values in range reach the
    // settings, and an unknown one leaves its setting alone.
    if (settings != nullptr) {
        ApplyHwDataToSettings(m_viewHwData, *settings);
    }
    if (CReaderThread* reader = Reader()) {
        reader->RequestRefresh();
    }
}

void CMapWnd::OnTaskPointTap(int index) {
    // Only a point of the task being edited on the map; anything else is a stale tap.
    CTask* edit = FindGlobal<CTask>(L"EditTask");
    if (!IsTaskEditing() || edit == nullptr || index < 0 || index >= edit->GetCount()) {
        return;
    }
    Host().EditTaskPoint(*edit, index);
    // The dialog had the hardware keys; the map takes them back.
    SetAppKeys(this, true);
    edit->Recalculate();
    Update(1, nullptr);
}

bool CMapWnd::OnCommand(int id) {
    if (m_input.OnCommand(id)) {
        return true;
    }
    if (id != kCmdNoData) {
        return false;
    }
    // No fix came from the receiver: the pilot may choose another input.
    const int answer = plat::ShowMessageBox(
        LoadStr(45194, L"No data from GPS device. Do you want to select new input?"), L"mZelmar",
        plat::MB_YESNO | plat::MB_ICONQUESTION);
    if (answer == plat::IDYES) {
        Host().RunSettings(kInputSettingsPage);
    }
    return true;
}

void CMapWnd::RelayoutSymbols(std::uint32_t mask) {
    CSettings* settings = LiveSettings();
    if (settings == nullptr) {
        return;
    }
    RefreshFileSymbol();
    RefreshTaskSymbol();
    if (m_back.IsNull() || m_width <= 0 || m_height <= 0) {
        return;
    }
    CMapProfile* profile = nullptr;
    settings->GetMapProfileOrFirst(profile);
    if ((mask & SettingsChange::kMapProfile) == 0) {
        // Only what the change touched: a symbol that differs from the snapshot the settings
        // sheet started from, or one the change asks to lay out anew.
        const int index = ProfileIndex(*settings, profile);
        const CSettings* before = FindGlobal<CSettings>(L"DlgSettings");
        const CMapProfile* old = before != nullptr ? &before->GetProfile(index) : nullptr;
        plat::DC dc(m_back);
        for (int i = 0; i < profile->GetSymbolCount(); ++i) {
            CMapSym* symbol = profile->GetSymbol(i);
            if (symbol == nullptr) {
                continue;
            }
            const CMapSym* was = old != nullptr ? old->FindSymbol(symbol->GetId()) : nullptr;
            if (!symbol->IsEqual(was) || symbol->NeedsReset(mask, *profile, index)) {
                symbol->Layout(dc, *profile, m_width, m_height);
            }
        }
    }
    if (m_draw != nullptr) {
        MoveAirplaneTo(*profile, m_draw->GetPlaneScreenPos());
    }
}

// ---- update -----------------------------------------------------------------------------------

void CMapWnd::Update(unsigned flags, CZelNMEAThread* source) {
    // Only the threads this window was given are read: a notice naming any other (one queued
    // before its thread went) is an update without new data.
    if (source != nullptr && source != m_target && source != m_draw) {
        source = nullptr;
    }
    if (IsTaskEditing()) {
        // The edited task over the panned map, with its name (or the pick prompt) as caption.
        if (auto* frame = dynamic_cast<CMainFrame*>(Parent())) {
            const CTask* edit = FindGlobal<CTask>(L"EditTask");
            frame->SetCaption(m_input.IsPickingPoint() ? LoadStr(45217, L"Click point")
                              : edit != nullptr        ? edit->name
                                                       : std::wstring());
        }
        UpdateTaskEditor();
        Invalidate();
        if (flags != 0) {
            plat::Window::Update();
        }
        msg::RemoveQueuedNewData(Handle());
        m_tapTolerance = m_projection.GetMetresPerPixel() * ScaleX(kTapPixels);
        return;
    }
    if (source != nullptr) {
        TakeSourceData(flags, *source);
    }
    UpdateCaption();

    CSettings* settings = LiveSettings();
    int page = 0;
    CMapProfile* profile = nullptr;
    if (settings != nullptr && settings->GetPageAndMapProfile(page, profile)) {
        UpdateSymbols(*profile, page);
    }
    RefreshTaskSymbol();
    RefreshWarningSymbol();
    UpdateMap();
    Invalidate();

    // Fix notices that came in meanwhile are older than what was just shown.
    msg::RemoveQueuedNewData(Handle());
    m_tapTolerance = m_projection.GetMetresPerPixel() * ScaleX(kTapPixels);
}

void CMapWnd::TakeSourceData(unsigned flags, CZelNMEAThread& source) {
    ++m_updates;
    CSettings* settings = LiveSettings();
    // 1. The kind of position source: serial readers count fixes for the clock and the popup.
    CReaderThread* reader = source.GetSource();
    const int kind = reader != nullptr ? reader->GetMode() : -1;
    if (kind != m_readerKind) {
        m_readerKind = kind;
        const bool serial = kind == CReaderThread::kModeSerial;
        m_autoPopupCount = serial ? 0 : kCounterOff;
        m_clockCount = serial ? 0 : kCounterOff;
    }

    // 2. A while after the receiver started, the flight properties pop up once.
    if (m_autoPopupCount != kCounterOff && ++m_autoPopupCount > kAutoPopupAfter && !IsModalOpen()) {
        m_autoPopupCount = kCounterOff;
        if (settings != nullptr && settings->system.autoPopupFlightProps) {
            Host().RunFlightProperties();
        }
    }

    // 3, 4. The state and the fix counters.
    source.GetPlaneData(m_viewData);
    const int status = m_viewData.fixStatus;
    m_noFixCount = status < 2 ? m_noFixCount + 1 : 0;
    if (status > 2) {
        m_no3DCount = 0;
    } else if (++m_no3DCount > kNo3DWrap) {
        m_no3DCount = 0;
    }
    // 5. A serial port that gives no fix for a while is opened again.
    if (m_noFixCount > kNoFixLimit) {
        m_noFixCount = 0;
        if (m_readerKind == CReaderThread::kModeSerial) {
            ResetSerialPort(reader);
        }
    }

    // 6. Unless the target thread holds or has yet to take the window's target, its figures
    // are the ones to show.
    if ((flags & 0xFF) == 0 && m_target != nullptr) {
        CTargetData target;
        m_target->GetTargetData(target);
        const std::lock_guard lock(m_viewMx);
        m_viewTarget.CopyFrom(target);
        m_viewBearing.store(target.bearing, std::memory_order_release);
    }

    // 7. A 3-D fix is where the simulator starts next time.
    if (status > 2 && settings != nullptr) {
        auto keep = [](double& setting, double value) {
            if (!IsUnknown(value)) {
                setting = value;
            }
        };
        keep(settings->simReader.lat, m_viewData.latitude);
        keep(settings->simReader.lon, m_viewData.longitude);
        keep(settings->simReader.alt, m_viewData.baroAltitude);
        keep(settings->simReader.trk, m_viewData.track);
        keep(settings->simReader.speed, m_viewData.groundSpeed);
    }

    // 8. The clock: at the first 3-D fix and every 3601 after it, GPS time corrects the
    // program's clock when the system clock is less than a day off. The system clock itself is
    // never set.
    if (m_clockCount != kCounterOff && status > 2) {
        if (m_clockCount == 0 && settings != nullptr && settings->system.syncClock) {
            CorrectClockFrom(m_viewData.time);
        }
        if (++m_clockCount > kClockCheckEvery) {
            m_clockCount = 0;
        }
    }
}

void CMapWnd::ResetSerialPort(CReaderThread* reader) {
    ++m_portResets;
    if (reader == nullptr) {
        return;
    }
    if (CBaseReader* port = reader->LockReader()) {
        port->Close();
        port->Open();
    }
    reader->UnlockReader();
}

void CMapWnd::UpdateCaption() {
    auto* frame = dynamic_cast<CMainFrame*>(Parent());
    if (frame == nullptr) {
        return;
    }
    const std::wstring status = FormatGpsStatusShort(m_viewData, m_readerKind);
    const std::wstring format = LoadStr(45267, L"%s  To: %s");
    frame->SetCaption(StrPrintf(format, status, m_viewTarget.name));
}

void CMapWnd::UpdateSymbols(CMapProfile& profile, int /*page*/) {
    // Without a 3-D fix the aircraft blinks from update to update.
    if (auto* plane = dynamic_cast<CAirplaneSym*>(profile.FindSymbol(CMapSym::kIdAirplane))) {
        plane->SetBlink(m_no3DCount % 2 == 0);
    }
    // The speed-to-fly bar reads values the target figures do not carry.
    if (auto* stf = dynamic_cast<CStfSym*>(profile.FindSymbol(CMapSym::kIdStf))) {
        if (const CSettings* settings = LiveSettings()) {
            stf->UpdateFlight(m_viewData.airspeed, m_viewData.vario[0], m_viewData.fixStatus,
                              settings->workingPolar.A, settings->workingPolar.B,
                              settings->flightProps.mc);
        }
    }
    // The navigation boxes shown take the newest state and target figures.
    if (profile.showNavBoxes) {
        const NavBoxSources sources = NavBoxSources::Live(m_readerKind);
        for (int i = 0; i < profile.GetSymbolCount(); ++i) {
            auto* box = dynamic_cast<CNavBoxSym*>(profile.GetSymbol(i));
            if (box != nullptr && box->IsVisible()) {
                CNavBoxValues::ForProgram().Format(*box, m_viewData, m_viewTarget, sources);
            }
        }
    }
    if (m_draw == nullptr) {
        return;
    }
    const double rotation = m_draw->GetRotation();
    const TargetFix fix = TargetFixOf(m_viewData);
    for (int i = 0; i < profile.GetSymbolCount(); ++i) {
        CMapSym* symbol = profile.GetSymbol(i);
        if (symbol == nullptr || !symbol->IsVisible() || IsNavBox(symbol->GetId())) {
            continue;
        }
        symbol->Update(fix, m_viewTarget, rotation);
    }
}

void CMapWnd::UpdateMap() {
    if (m_back.IsNull()) {
        return;
    }
    plat::DC dc(m_back);
    const int w = m_back.Width();
    const int h = m_back.Height();
    dc.FillRect(ScreenRect{0, 0, w, h}, kBackground);

    CSettings* settings = LiveSettings();
    int page = 0;
    CMapProfile* profile = nullptr;
    if (settings == nullptr) {
        return;
    }
    if (!settings->GetPageAndMapProfile(page, profile)) {
        // The statistics and info pages show instead of the map.
        const ScreenRect all{0, 0, w, h};
        if (page == kInfoPage) {
            FillStatusBox(dc, all);
        } else {
            FillStatisticsBox(dc, all);
        }
        return;
    }
    const MapSurfaceView view = CopyFinishedSurface(dc, profile);
    if (view.present) {
        DrawOverlays(dc, *profile, view);
        DrawLines(dc, *profile);
    }

    dc.SetTextColor(kPageNumberColor);
    dc.SetBkMode(plat::BkMode::Transparent);
    dc.TextOut(2, 2, StrPrintf(L"%d", page + 1));

    DrawSymbols(dc, *profile, nullptr);
}

void CMapWnd::UpdateTaskEditor() {
    if (m_back.IsNull()) {
        return;
    }
    plat::DC dc(m_back);
    dc.FillRect(ScreenRect{0, 0, m_back.Width(), m_back.Height()}, kBackground);
    CSettings* settings = LiveSettings();
    CMapProfile* profile = nullptr;
    if (settings != nullptr) {
        settings->GetMapProfileOrFirst(profile);
    }
    if (m_draw != nullptr) {
        // The pan centre's pixel on the finished surface goes to the draw thread's screen
        // point: between two renders the map follows the stylus.
        const GeoPoint& centre = m_input.PanCentre();
        const ScreenPoint s = m_draw->GetPlaneScreenPos();
        CDrawObj* surface = nullptr;
        m_draw->LockSurface(surface);
        if (surface != nullptr && surface->HasSurface()) {
            PlaceSurface(dc, *surface, centre.lon, centre.lat, s);
        }
        m_draw->UnlockSurface();
    }
    m_input.DrawTaskEditor(dc, profile);
    dc.SetTextColor(kPageNumberColor);
    dc.SetBkMode(plat::BkMode::Transparent);
    dc.TextOut(2, 2, LoadStr(45226, L"Task"));
}

void CMapWnd::FillStatisticsBox(plat::DC& dc, const ScreenRect& rect) {
    CMapStatisticsPage::Fill(dc, rect);
}

void CMapWnd::FillStatusBox(plat::DC& dc, const ScreenRect& rect) {
    CMapStatusPage::Fill(dc, rect, m_viewData);
}

bool CMapWnd::PlaceSurface(plat::DC& dc, const CDrawObj& surface, double lon, double lat,
                           const ScreenPoint& at) {
    // Before the first position there is nothing to move the picture by (an unknown place
    // projects far off the screen), and a place however far away moves it no further than off
    // the window.
    int dx = 0;
    int dy = 0;
    if (IsKnown(lon) && IsKnown(lat)) {
        int px = 0;
        int py = 0;
        surface.Projection().ToScreen(lon, lat, px, py);
        constexpr std::int64_t kFar = 1 << 20;
        dx = static_cast<int>(
            std::clamp<std::int64_t>(std::int64_t{at.x} - std::int64_t{px}, -kFar, kFar));
        dy = static_cast<int>(
            std::clamp<std::int64_t>(std::int64_t{at.y} - std::int64_t{py}, -kFar, kFar));
    }
    m_projection.CopyFrom(surface.Projection());
    m_projection.Offset(dx, dy);
    if (!surface.valid) {
        return false;
    }
    // Surface pixel (u, v) lands on (u + dx, v + dy), clipped to both pictures.
    const int left = std::max(0, dx);
    const int top = std::max(0, dy);
    const int right = std::min(m_back.Width(), surface.extentX + dx);
    const int bottom = std::min(m_back.Height(), surface.extentY + dy);
    if (right <= left || bottom <= top) {
        return false;
    }
    dc.BitBlt(left, top, right - left, bottom - top, surface.Surface(), left - dx, top - dy);
    return true;
}

MapSurfaceView CMapWnd::CopyFinishedSurface(plat::DC& dc, CMapProfile* profile) {
    MapSurfaceView view;
    if (m_draw == nullptr) {
        return view;
    }
    CDrawObj* surface = nullptr;
    m_draw->LockSurface(surface);
    if (surface != nullptr && surface->HasSurface()) {
        view.present = true;
        ScreenPoint s{surface->width / 2, surface->height / 2};
        AirplaneCenter(profile, s);
        // Between two renders the map moves under a fixed aircraft symbol.
        view.shown = PlaceSurface(dc, *surface, m_viewData.longitude, m_viewData.latitude, s);
        m_surfaceZoom = surface->zoom;
        view.zoom = surface->zoom;
        view.trailEndTime = surface->trailEndTime;
        // Automatic zoom: the target is kept inside the window. A pending render is awaited
        // first, so that the zoom is computed on the map it asked for.
        CSettings* settings = LiveSettings();
        const CTargetData& target = m_viewTarget;
        if (profile != nullptr && settings != nullptr && profile->zoomKind != 0 &&
            m_draw->IsRedrawPending() == 0 && !IsUnknown(m_viewData.latitude) &&
            !IsUnknown(m_viewData.longitude) && !IsUnknown(target.lat) && !IsUnknown(target.lon)) {
            ScreenPoint a;
            ScreenPoint t;
            m_projection.ToScreen(m_viewData.longitude, m_viewData.latitude, a.x, a.y);
            m_projection.ToScreen(target.lon, target.lat, t.x, t.y);
            const double zoom =
                CMapOverlays::AutoZoom(a, t, m_back.Width(), m_back.Height(), surface->zoom,
                                       settings->system.autoZoomMin, settings->system.autoZoomMax);
            profile->screenDist = zoom;
            if (CMapOverlays::NeedsRender(zoom, surface->zoom)) {
                m_draw->RequestRedraw(static_cast<int>(SettingsChange::kZoom));
            }
        }
    }
    m_draw->UnlockSurface();
    return view;
}

void CMapWnd::DrawOverlays(plat::DC& dc, const CMapProfile& profile, const MapSurfaceView& view) {
    GeoRect area;
    GeoBoundsOfScreenRect(ScreenRect{0, 0, m_back.Width(), m_back.Height()}, m_projection, area);

    // Warned airspaces; the last of them names itself on the warning bar unless the altitude
    // band has the bar.
    if (CAirspaceContainer* airspace = FindGlobal<CAirspaceContainer>(L"AirspaceContainer")) {
        AirspaceWarningTexts texts;
        m_overlays.DrawWarnedAirspaces(dc, *airspace, area, m_projection, m_viewData,
                                       m_approachBand ? nullptr : &texts);
        if (texts.index >= 0) {
            ShowWarning(texts.first, texts.second, texts.index);
        }
    }
    if (profile.showOpt) {
        if (const CFltOpt* opt = FindGlobal<CFltOpt>(L"FltOpt")) {
            opt->Draw(dc, m_projection, profile);
        }
    }
    if (view.shown && profile.showWp) {
        m_overlays.DrawWaypointLabels(dc, area, m_projection, profile);
    }
    if (profile.fltTrack && profile.fltLen > 0) {
        m_overlays.DrawTrailTip(dc, m_projection, profile, view.trailEndTime);
    }
}

void CMapWnd::DrawLines(plat::DC& dc, const CMapProfile& profile) {
    if (IsUnknown(m_viewData.latitude) || IsUnknown(m_viewData.longitude)) {
        return;
    }
    const GeoPoint plane{m_viewData.latitude, m_viewData.longitude};
    int ax = 0;
    int ay = 0;
    m_projection.ToScreen(plane.lon, plane.lat, ax, ay);
    const plat::DCState keep(dc);
    // A line from the aircraft to a position in the style's pen; its end on the screen.
    auto lineTo = [&](const CFillDesc& style, double lat, double lon) {
        ScreenPoint end;
        m_projection.ToScreen(lon, lat, end.x, end.y);
        style.Pen().Select(&dc);
        dc.MoveTo(ax, ay);
        dc.LineTo(end.x, end.y);
        return end;
    };
    // The track line: where the aircraft goes within one map width.
    if (profile.showCurTrk && !IsUnknown(m_viewData.track)) {
        const GeoPoint end = DestinationPoint(plane, m_surfaceZoom, m_viewData.track);
        lineTo(profile.curTrkColor, end.lat, end.lon);
    }
    // The target line with a small marker at the target in the line's colour, then the
    // markers of the terrain and of the glide's reach.
    const CTargetData& target = m_viewTarget;
    if (profile.showTarget && !IsUnknown(target.lat) && !IsUnknown(target.lon)) {
        const ScreenPoint t = lineTo(profile.targetColor, target.lat, target.lon);
        const int tx = t.x;
        const int ty = t.y;
        dc.SelectBrush(plat::Brush::Solid(dc.GetPen().color));
        const int r = std::max(ScaleX(kTargetMarkerRadius), 1);
        dc.Ellipse(ScreenRect{tx - r, ty - r, tx + r + 1, ty + r + 1});
        m_overlays.DrawTargetMarkers(dc, m_projection, m_viewData, target,
                                     FindGlobal<CTask>(L"Task"));
    }
}

void CMapWnd::DrawSymbols(plat::DC& dc, CMapProfile& profile, const ScreenRect* clip) {
    // The first entry of the drawing order ends on top.
    for (auto it = profile.symOrder.rbegin(); it != profile.symOrder.rend(); ++it) {
        CMapSym* symbol = profile.GetSymbol(*it);
        if (symbol == nullptr || !symbol->IsVisible()) {
            continue;
        }
        const int id = symbol->GetId();
        if (id == CMapSym::kIdSimArrow || id == CMapSym::kIdDrag) {
            continue;
        }
        if (IsNavBox(id) && !profile.showNavBoxes) {
            continue;
        }
        if (clip != nullptr && ScreenRect::Intersect(*clip, symbol->GetRect()).IsEmpty()) {
            continue;
        }
        if (id == CMapSym::kIdZoom) {
            symbol->Layout(dc, profile, m_width, m_height);
        }
        symbol->Draw(dc, profile);
    }
}

namespace {

// The current map profile's symbol of a class, or none.
template <class Sym> Sym* CurrentSymbol(int id) {
    CSettings* settings = LiveSettings();
    if (settings == nullptr) {
        return nullptr;
    }
    CMapProfile* profile = nullptr;
    settings->GetMapProfileOrFirst(profile);
    return profile != nullptr ? dynamic_cast<Sym*>(profile->FindSymbol(id)) : nullptr;
}

} // namespace

void CMapWnd::RefreshTaskSymbol() {
    auto* symbol = CurrentSymbol<CTaskSym>(CMapSym::kIdTask);
    if (symbol == nullptr) {
        return;
    }
    const CTask* task = FindGlobal<CTask>(L"Task");
    int points = 0;
    double until = UnknownValue;
    std::wstring label;
    std::wstring time;
    if (task != nullptr) {
        CTaskLock lock;
        points = task->GetCount();
        until = task->noticeUntil;
        label = task->noticeCaption;
        time = task->noticeValue;
    }
    const bool shown = CMapOverlays::IsTaskSymbolShown(points, until, m_viewData.time,
                                                       !IsUnknown(m_viewData.track));
    // A task without a notice keeps the button's own texts.
    if (shown && !label.empty()) {
        symbol->SetTaskLabel(std::move(label));
        symbol->SetTaskTime(std::move(time));
    }
    symbol->SetVisible(shown);
}

void CMapWnd::RefreshWarningSymbol() {
    CSettings* settings = LiveSettings();
    if (m_approachBand) {
        const double band = settings != nullptr ? settings->warnings.altWarnMeAlt : UnknownValue;
        ShowWarning(CMapOverlays::ApproachText(band), CMapOverlays::MyAltitudeText(m_viewData), -1);
        return;
    }
    // An airspace still marked as warned keeps the bar; the map names it again.
    if (m_warnedAirspace >= 0) {
        const auto* airspace = FindGlobal<CAirspaceContainer>(L"AirspaceContainer");
        const AirspaceRecord* record =
            airspace != nullptr ? airspace->GetRecord(m_warnedAirspace) : nullptr;
        if (record != nullptr && airspace->GetDeactivation(record) < 0) {
            return;
        }
    }
    // A shown bar stays at least as long as a dialog would; one never shown goes at once.
    const std::int32_t timeout = settings != nullptr ? settings->system.dialogTimeout : 0;
    if (m_warningShown &&
        MsSince(m_warningShownTick) < static_cast<std::uint32_t>(std::max(timeout, 0))) {
        return;
    }
    if (auto* symbol = CurrentSymbol<CWarnSym>(CMapSym::kIdWarn)) {
        symbol->SetWarnLine1(std::wstring());
        symbol->SetWarnLine2(std::wstring());
        symbol->SetVisible(false);
    }
    m_warnedAirspace = -1;
    m_warningShown = false;
    m_warningShownTick = 0;
}

void CMapWnd::ShowWarning(const std::wstring& first, const std::wstring& second, int airspace) {
    m_warnedAirspace = airspace;
    if (auto* symbol = CurrentSymbol<CWarnSym>(CMapSym::kIdWarn)) {
        symbol->SetWarnLine1(first);
        symbol->SetWarnLine2(second);
        symbol->SetVisible(true);
    }
    if (!m_warningShown) {
        m_warningShown = true;
        m_warningShownTick = plat::TickCount();
    }
}

GeoPoint CMapWnd::InputAircraft() const {
    return GeoPoint{m_viewData.latitude, m_viewData.longitude};
}

bool CMapWnd::AirplaneCenter(const CMapProfile* profile, ScreenPoint& center) const {
    if (profile == nullptr) {
        return false;
    }
    const CMapSym* plane = profile->FindSymbol(CMapSym::kIdAirplane);
    if (plane == nullptr) {
        return false;
    }
    plane->GetCenter(center);
    return true;
}

void CMapWnd::MoveAirplaneTo(CMapProfile& profile, ScreenPoint point) {
    CMapSym* plane = profile.FindSymbol(CMapSym::kIdAirplane);
    if (plane == nullptr) {
        return;
    }
    ScreenPoint center;
    plane->GetCenter(center);
    const ScreenRect& r = plane->GetRect();
    plane->MoveTo(r.left + point.x - center.x, r.top + point.y - center.y, m_width, m_height);
}
