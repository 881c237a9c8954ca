#include "app/MainFrame.h"

#include "app/ExitSave.h"
#include "app/MainFrameLinks.h"
#include "app/SplashWnd.h"
#include "config/commands/CommandDef.h"
#include "config/commands/CommandTables.h"
#include "config/commands/gui/IconResources.h"
#include "config/settings/Settings.h"
#include "config/store/ZelRegConfig.h"
#include "config/store/ZelXmlConfig.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/base/ZelTime.h"
#include "core/geo/DisplayMetrics.h"
#include "core/gui/ComboTableGui.h"
#include "core/gui/ShellHelpers.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "live/devices/ZelHardware.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/draw/Color.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ShellTitle.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/WindowWidget.h"
#include "platform/os/Clock.h"
#include "ui/DlgAbout.h"
#include "ui/DlgClose.h"
#include "ui/TimeoutDialog.h"

#include <QCloseEvent>
#include <QEvent>
#include <algorithm>

namespace {

MainFrameLinks& Links() {
    return Installed<MainFrameLinks>::Get();
}

// The task bar of the reference screen: a band of 26 pixels at the top.
constexpr int kTaskBarHeight = 26;
// The command bar's height on the reference screen.
constexpr int kCommandBarHeight = 26;

constexpr Color kCellColor = 0x00C0C0C0;

// The top-level widget of the frame: besides what every window hears, it tells the frame of
// its activation and of being minimised, as the platform's activation and size messages did.
class FrameWidget : public plat::WindowWidget {
public:
    FrameWidget(plat::MessageTarget* owner, plat::WindowHandle frame, QWidget* parent)
        : plat::WindowWidget(owner, parent), m_frame(frame) {}

protected:
    bool event(QEvent* event) override {
        switch (event->type()) {
        case QEvent::WindowActivate:
            plat::SendMessage(m_frame, CMainFrame::WM_ACTIVATE, CMainFrame::WA_ACTIVE, 0);
            break;
        case QEvent::WindowDeactivate:
            plat::SendMessage(m_frame, CMainFrame::WM_ACTIVATE,
                              CMainFrame::WA_INACTIVE | (isMinimized() ? 0x10000u : 0u), 0);
            break;
        case QEvent::WindowStateChange:
            if (isMinimized()) {
                plat::SendMessage(m_frame, plat::WM_SIZE, CMainFrame::SIZE_MINIMIZED,
                                  plat::MakeLParam(width(), height()));
            }
            break;
        default:
            break;
        }
        return plat::WindowWidget::event(event);
    }

    // The desktop's close box asks the exit question, as the exit command does; only "Yes"
    // closes the frame, which then saves and goes by itself (WM_CLOSE). Qt holds the close
    // back while a modal dialog is open, the question itself included.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        plat::SendMessage(m_frame, plat::WM_COMMAND, CMainFrame::kCmdExit, 0);
    }

private:
    plat::WindowHandle m_frame;
};

// The profile's flag that a checkable command switches.
bool ProfileShows(const CMapProfile& profile, int command) {
    switch (command) {
    case 30312:
        return profile.showMap;
    case 30313:
        return profile.showAirspace;
    case 30314:
        return profile.showWp;
    case 30324:
        return profile.showTask;
    case 30331:
        return profile.terrainResolution >= 0;
    default:
        return false;
    }
}

bool IsTextCommand(int id) {
    return id == CMainFrame::kCmdZoom || id == CMainFrame::kCmdDisplayOptions ||
           (id >= CMainFrame::kCmdFirstPanText && id <= CMainFrame::kCmdLastPanText);
}

void FillCell(QImage& cell) {
    cell.fill(plat::ColorToQColor(kCellColor));
}

} // namespace

CMainFrame::CMainFrame(std::wstring title) : m_title(std::move(title)) {}

CMainFrame::~CMainFrame() {
    Destroy();
}

bool CMainFrame::CreateFrame() {
    ScreenRect screen;
    GetScreenRect(screen);
    return Create(nullptr, screen, 0, true);
}

QWidget* CMainFrame::CreateWidget(QWidget* parent) {
    // The handle is taken before the widget is built.
    return new FrameWidget(this, Handle(), parent);
}

// ---- messages ---------------------------------------------------------------------------

plat::LResult CMainFrame::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    switch (msg) {
    case plat::WM_CREATE:
        if (OnCreate() < 0) {
            Destroy();
            return -1;
        }
        return 0;
    case plat::WM_TIMER:
        if (wParam == kTimerId) {
            OnTick();
        }
        return 0;
    case WM_ACTIVATE:
        OnActivate(wParam);
        return 0;
    case plat::WM_SIZE:
        if (wParam == SIZE_MINIMIZED) {
            OnMinimized();
        }
        return 0;
    case plat::WM_SETFOCUS:
        if (m_map && m_map->IsCreated()) {
            m_map->SetFocus();
        }
        return 0;
    case plat::WM_COMMAND:
        return RouteCommand(wParam, lParam) ? 1 : 0;
    case plat::WM_CLOSE:
        OnClose();
        return 0;
    case plat::WM_DESTROY:
        OnDestroy();
        return 0;
    case kMsgExecCommand:
        OnExecCommand(wParam, lParam);
        return 0;
    case kMsgActiveDialog:
        OnSetActiveDialog(wParam, lParam);
        return 0;
    case kMsgModalCount:
        OnModalCount(wParam);
        return 0;
    case kMsgLayout:
        OnLayout(lParam);
        return 0;
    case kMsgAppReady:
        return OnAppReady();
    default:
        return plat::Window::OnMessage(msg, wParam, lParam);
    }
}

plat::LResult CMainFrame::OnCreate() {
    // The work area: the screen below the task bar.
    GetScreenRect(m_workArea);
    m_workArea.top = std::min(m_workArea.top + ScaleY(kTaskBarHeight), m_workArea.bottom);
    m_frameRect = m_workArea;
    m_barHeight = ScaleY(kCommandBarHeight);
    if (Widget() != nullptr) {
        plat::SetShellTitle(this, m_title);
    }

    // Until the first layout with the settings, the frame stands as the layout places it with
    // the command bar and the task bar shown (the settings' defaults): the map over the command
    // bar in the work area. The layout runs only while the frame is in the foreground, which a
    // desktop may not grant a new window before the pilot taps it.
    m_frameRect = ScreenRect{m_workArea.left, m_workArea.top, m_workArea.right,
                             std::max(m_workArea.top, m_workArea.bottom - m_barHeight)};
    const ScreenRect view{0, 0, m_frameRect.Width(), m_frameRect.Height()};
    m_map = Links().MakeMapWindow();
    if (!m_map || !m_map->Create(this, view, kMapWindowId, true)) {
        m_map.reset();
        plat::ShowMessageBox(std::wstring(kViewFailed), m_title, plat::MB_OK | plat::MB_ICONSTOP);
        return -1;
    }
    const ScreenRect barRect{0, view.bottom, view.right, view.bottom + m_barHeight};
    if (!m_bar.Create(this, barRect, kCommandBarId, true)) {
        plat::ShowMessageBox(std::wstring(kBarFailed), m_title, plat::MB_OK | plat::MB_ICONSTOP);
        return -1;
    }
    PlaceChildren(true);
    SetTimer(kTimerId, kTickMs);
    CTimeoutDialog::SetMainFrame(Handle());
    return 0;
}

plat::LResult CMainFrame::OnAppReady() {
    Links().BuildUserMenu();
    if (!RebuildCommandBar()) {
        return -1;
    }
    SetLayoutPending(false);
    if (m_map && m_map->IsCreated()) {
        SetAppKeys(m_map.get(), true);
        m_map->Post(kMsgAppReady, 0, 0);
    }
    return 0;
}

void CMainFrame::OnExecCommand(plat::WParam wParam, plat::LParam lParam) {
    m_commandParameter = lParam;
    // The action's sender paused the worker threads and resumes them when this returns; the
    // frame coming back to the front when the action's dialog closes must not let them go
    // while the action still works on the data they share.
    ++m_actionDepth;
    Send(plat::WM_COMMAND, wParam, 0);
    --m_actionDepth;
    // A key's command comes straight as WM_COMMAND with no parameter of its own: it must not
    // run with the parameter of the last action.
    m_commandParameter = 0;
}

void CMainFrame::OnSetActiveDialog(plat::WParam wParam, plat::LParam lParam) {
    CTimeoutDialog::NoteActiveDialog(wParam != 0, reinterpret_cast<CTimeoutDialog*>(lParam));
}

void CMainFrame::OnModalCount(plat::WParam wParam) {
    const int delta = static_cast<int>(static_cast<std::intptr_t>(wParam));
    m_modalCount = std::max(0, m_modalCount + delta);
    CTimeoutDialog::NoteModalCount(delta);
}

bool CMainFrame::RouteCommand(plat::WParam wParam, plat::LParam lParam) {
    // The map window's handlers first (task editing), then the frame's own.
    if (m_map && m_map->IsCreated() && m_map->Send(plat::WM_COMMAND, wParam, lParam) != 0) {
        return true;
    }
    const int id = static_cast<int>(plat::LowWord(wParam));
    return OnOwnCommand(id) || Links().OnFrameCommand(*this, id, m_commandParameter);
}

bool CMainFrame::OnOwnCommand(int id) {
    switch (id) {
    case kCmdExit:
        OnExit();
        return true;
    case kCmdAbout:
    case kCmdAboutAction:
        ShowAbout(this);
        return true;
    default:
        return false;
    }
}

void CMainFrame::OnExit() {
    // The profile may be saved unless the pilot asked for the defaults at the next start.
    const ExitChoice choice = AskExit(this, Links().KeepSettings());
    if (choice.result != plat::IDYES) {
        return; // "No", or the question dismissed: the program goes on
    }
    m_saveProfile = choice.saveProfile;
    if (!choice.saveWaypoints) {
        // Nothing changed is left to write: the close then saves no waypoints and no tasks.
        if (auto* waypoints = FindGlobal<CWpContainer>(L"WpContainer")) {
            waypoints->SetModified(false);
        }
        if (auto* routes = FindGlobal<CRteContainer>(L"RteContainer")) {
            routes->SetModified(false);
        }
    }
    Send(plat::WM_CLOSE, 0, 0);
}

// ---- layout -------------------------------------------------------------------------------

bool CMainFrame::IsForeground() const {
    return IsCreated() && m_active;
}

void CMainFrame::SetLayoutPending(bool done) {
    m_layoutDone = done;
    if (!done) {
        m_layoutStamp = plat::TickCount();
    }
}

void CMainFrame::OnLayout(plat::LParam lParam) {
    CSettings* settings = GetAppSettings();
    if (settings == nullptr || !IsForeground()) {
        return;
    }
    const bool commandBar = settings->system.showCommandBar;
    const bool taskBar = settings->system.showTaskBar;
    const bool editing = Links().IsTaskEditing();
    const bool forced = lParam == 1;
    const bool showBar = commandBar || editing || forced;

    const ScreenRect& a = m_workArea;
    int top = a.top;
    int bottom = a.bottom - m_barHeight;
    unsigned flags = kHideSipButton | kHideStartIcon;
    if (!((commandBar && taskBar) || editing || forced)) {
        bottom = commandBar ? a.bottom - m_barHeight : a.bottom;
        if (!taskBar) {
            top = 0;
            flags |= kHideTaskBar;
        }
    }
    m_frameRect = ScreenRect{a.left, top, a.right, bottom};
    PlaceChildren(showBar);
    m_shellFlags = flags;
}

void CMainFrame::PlaceChildren(bool barShown) {
    const ScreenRect& f = m_frameRect;
    // The window holds the frame and, when shown, the command bar under it.
    Move(ScreenRect{f.left, f.top, f.right, barShown ? f.bottom + m_barHeight : f.bottom});
    if (m_map && m_map->IsCreated()) {
        m_map->Move(ScreenRect{0, 0, f.Width(), f.Height()});
    }
    if (m_bar.IsCreated()) {
        m_bar.Move(ScreenRect{0, f.Height(), f.Width(), f.Height() + m_barHeight});
        m_bar.Show(barShown);
    }
}

// ---- the timer ------------------------------------------------------------------------------

void CMainFrame::OnTick() {
    MainFrameLinks& links = Links();
    // 1. A text button waited for a redraw that is done now.
    if (m_rebuildPending && (links.PendingRedrawMask() & kRebuildWaitBits) == 0) {
        m_rebuildPending = false;
        RebuildCommandBar();
        SetLayoutPending(false);
    }
    // 2. A layout that is due, once the frame is in the foreground.
    if (!m_layoutDone && MsSince(m_layoutStamp) >= kLayoutDelayMs && IsForeground()) {
        m_layoutDone = true;
        Post(kMsgLayout, 0, 0);
    }
    // 3. The info strip's time-out.
    links.CheckInfoTimeout();
    // 4. The instruments' device check.
    if (CZelHardware* hardware = FindGlobal<CZelHardware>(L"Hardware")) {
        hardware->OnTimer(plat::TickCount());
    }
    // 5. The map window's tick.
    if (m_map && m_map->IsCreated()) {
        m_map->Send(plat::WM_TIMER, kTimerId, 0);
    }
    // 6. The open dialog's inactivity time-out.
    CTimeoutDialog::TickTimedDialog(kTimerId);
    // 7. What the flight logger has to tell the pilot (it works on the reader thread).
    m_logerNotices.Poll();
}

// ---- activation ---------------------------------------------------------------------------

void CMainFrame::SetShellTitleFor(const std::wstring& text) {
    if (!IsModalOpen()) {
        plat::SetShellTitle(this, text.empty() ? m_title : text);
    }
}

void CMainFrame::SetCaption(const std::wstring& caption) {
    m_activeCaption = caption;
    if (m_active) {
        SetShellTitleFor(m_activeCaption);
    }
}

void CMainFrame::OnActivate(plat::WParam wParam) {
    const bool inactive = plat::LowWord(wParam) == WA_INACTIVE;
    const bool minimized = plat::HighWord(wParam) != 0;
    if (inactive || minimized) {
        m_active = false;
        SetShellTitleFor(m_title);
        if (m_map) {
            SetAppKeys(m_map.get(), false);
        }
        Links().PauseThreads();
        return;
    }
    if (CSettings* settings = GetAppSettings()) {
        settings->UpdateUtcOffset();
    }
    m_active = true;
    SetShellTitleFor(m_activeCaption);
    if (m_map) {
        SetAppKeys(m_map.get(), true);
    }
    if (m_actionDepth == 0) {
        Links().ResumeThreads();
    }
    SetLayoutPending(false);
}

void CMainFrame::OnMinimized() {
    const std::wstring oleAut = GetOleAutClass();
    DestroyOwnWindowsOfClass(this, oleAut.empty() ? nullptr : oleAut.c_str());
    if (m_map && m_map->IsCreated()) {
        m_map->Post(kMsgAppReady, 1, 1);
    }
}

// ---- the command bar ----------------------------------------------------------------------

void CMainFrame::MeasureCommandBar() {
    if (m_buttonCount >= 0) {
        return;
    }
    m_buttonCount = m_bar.ButtonCount();
    const ScreenRect bar = m_bar.GetClientRect();
    m_buttonWidth = ScaleX(47);
    m_buttonHeight = ScaleY(22);
    m_imageWidth = ScaleX(40);
    m_imageHeight = ScaleY(16);
    if (kButtonCount * m_buttonWidth > bar.Width()) {
        m_buttonWidth = bar.Width() / kButtonCount;
    }
    m_buttonHeight = std::max(1, std::min(m_buttonHeight, bar.Height() - 4));
    m_imageWidth = std::max(1, std::min(m_imageWidth, m_buttonWidth - 7));
    m_imageHeight = std::max(1, std::min(m_imageHeight, m_buttonHeight - 6));
    m_imageStrip.clear();
    for (int i = 0; i < m_buttonCount + 6; ++i) {
        QImage cell(m_imageWidth, m_imageHeight, QImage::Format_RGB32);
        FillCell(cell);
        m_imageStrip.push_back(std::move(cell));
    }
    m_bar.SetButtonSize(m_buttonWidth, m_buttonHeight);
}

std::wstring CMainFrame::TextButtonText(const CCommandDef& command, const CMapProfile* profile,
                                        std::uint32_t pending, bool& waiting) const {
    waiting = false;
    if (command.id == kCmdZoom) {
        if (profile == nullptr || profile->zoomKind != 0) {
            return ShownName(command);
        }
        waiting = (pending & kZoomPendingBits) != 0;
        const double zoom = profile->screenDist;
        return FormatDistanceFmt(zoom < 1000.0 ? L"%1.1f" : L"%1.0f", zoom, false);
    }
    if (command.id == kCmdDisplayOptions) {
        if (profile == nullptr) {
            return L"----";
        }
        waiting = (pending & kDisplayPendingBits) != 0;
        std::wstring letters;
        letters += profile->showMap ? L'M' : L'-';
        letters += profile->showAirspace ? L'A' : L'-';
        letters += profile->showWp ? L'W' : L'-';
        letters += profile->showTask ? L'T' : L'-';
        return letters;
    }
    return ShownName(command);
}

void CMainFrame::DrawCommandButton(int index, const CCommandDef* command) {
    if (index < 0 || static_cast<size_t>(index) >= m_imageStrip.size()) {
        return;
    }
    QImage& cell = m_imageStrip[static_cast<size_t>(index)];
    FillCell(cell);
    std::wstring& drawn = m_drawnTexts.at(static_cast<size_t>(index));
    drawn.clear();
    if (command == nullptr) {
        return;
    }
    if (!IsTextCommand(command->id)) {
        if (const std::optional<QImage> bitmap =
                Installed<IconResources>::Get().LoadBitmap(command->id);
            bitmap && !bitmap->isNull()) {
            QImage picture = bitmap->convertToFormat(QImage::Format_RGB32);
            // Twice the cell or more: reduced by the whole factor; otherwise as it is.
            const int factor =
                std::max(picture.width() / m_imageWidth, picture.height() / m_imageHeight);
            if (factor >= 2) {
                picture = picture.scaled(picture.width() / factor, picture.height() / factor,
                                         Qt::IgnoreAspectRatio, Qt::FastTransformation);
            }
            plat::DC dc(cell);
            dc.BitBlt((m_imageWidth - picture.width()) / 2, (m_imageHeight - picture.height()) / 2,
                      picture.width(), picture.height(), picture, 0, 0, plat::RasterOp::Copy);
            return;
        }
        // The program has no picture for this command: its name is shown instead, so that
        // the button says what it does.
    }
    CSettings* settings = GetAppSettings();
    CMapProfile* profile = nullptr;
    if (settings != nullptr) {
        settings->GetMapProfile(profile);
    }
    bool waiting = false;
    const std::wstring text =
        TextButtonText(*command, profile, Links().PendingRedrawMask(), waiting);
    plat::DC dc(cell);
    dc.SetBkMode(plat::BkMode::Transparent);
    if (settings != nullptr) {
        settings->fonts.toolZoom.Select(&dc);
        if (waiting) {
            dc.SetTextColor(settings->drawFills[0].GetBrushColor());
        }
    }
    if (waiting) {
        m_rebuildPending = true;
    }
    drawn = text;
    ScreenRect r{0, 0, m_imageWidth, m_imageHeight};
    dc.DrawText(text, r, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

bool CMainFrame::RebuildCommandBar() {
    CSettings* settings = GetAppSettings();
    if (settings == nullptr || !m_bar.IsCreated()) {
        return false;
    }
    CMapProfile* profile = nullptr;
    settings->GetMapProfile(profile);
    const int had = m_bar.ButtonCount();
    MeasureCommandBar();

    CCommandTables& tables = CommandTables();
    std::array<bool, kButtonCount> checkable{};
    for (int i = 0; i < kButtonCount; ++i) {
        const size_t at = static_cast<size_t>(i);
        m_buttonTexts[at].clear();
        const CCommandRow* row = tables.FindCommand(kFirstToolRow + i);
        const CCommandDef* command = row != nullptr ? tables.FindCommandIn(row->action) : nullptr;
        if (command != nullptr) {
            m_buttonCommands[at] = command->id;
            checkable[at] = command->IsToggle();
            m_buttonChecked[at] =
                checkable[at] && profile != nullptr && ProfileShows(*profile, command->id);
            m_buttonTexts[at] = ShownName(*command);
        } else {
            m_buttonCommands[at] = -1;
            m_buttonChecked[at] = false;
        }
        DrawCommandButton(i, command);
    }

    const bool added = had <= 4;
    for (int i = 0; i < kButtonCount; ++i) {
        const int command = m_buttonCommands[static_cast<size_t>(i)];
        if (added) {
            m_bar.AddButton(command);
        } else {
            m_bar.SetButtonCommand(i, command);
        }
    }
    m_bar.SetImages(m_imageStrip);
    for (int i = 0; i < kButtonCount; ++i) {
        const size_t at = static_cast<size_t>(i);
        m_bar.SetButtonStyle(i, checkable[at], m_buttonChecked[at]);
    }
    if (added) {
        m_bar.Invalidate();
        m_bar.Update();
        if (IsForeground()) {
            m_shellFlags = kHideSipButton | kHideStartIcon;
        }
    }
    return true;
}

// ---- close and destroy ----------------------------------------------------------------------

void CMainFrame::OnClose() {
    MainFrameLinks& links = Links();
    // 1-2. The info strip goes; a splash window over the map says what is being saved.
    links.DestroyInfoStrip();
    CloseAppSplash();
    Invalidate();
    Update();
    ShowAppSplash(m_map && m_map->IsCreated() ? m_map.get() : this);

    // 3. The waypoints.
    SetSplashText(45321, L"Saving waypoints...");
    CSettings* settings = GetAppSettings();
    if (CWpContainer* waypoints = FindGlobal<CWpContainer>(L"WpContainer");
        waypoints != nullptr && settings != nullptr) {
        int error = 0;
        const std::wstring& path = settings->system.fileWaypoints;
        if (!SaveWaypointsAtClose(*waypoints, path, error)) {
            plat::ShowMessageBox(CWpContainer::FileErrorText(error, path), m_title,
                                 plat::MB_OK | plat::MB_ICONSTOP);
        }
    }

    // 4-5. The settings.
    SetSplashText(45322, L"Saving settings...");
    if (settings != nullptr) {
        CZelConfig* registry = FindGlobal<CZelConfig>(L"RegConfig");
        std::unique_ptr<CZelRegConfig> ownRegistry;
        if (registry == nullptr) {
            ownRegistry = std::make_unique<CZelRegConfig>(L"RegConfig");
            registry = ownRegistry.get();
        }
        const std::wstring path = links.ProfilePath();
        const bool keep = links.KeepSettings();
        const SettingsAtClose outcome =
            SaveSettingsAtClose(*settings, *registry, FindGlobal<CZelXmlConfig>(L"XmlConfig"), path,
                                m_saveProfile, keep);
        if (outcome == SettingsAtClose::ProfileFailed) {
            std::wstring text = kProfileSaveFailed;
            const size_t at = text.find(L"%s");
            if (at != std::wstring::npos) {
                text.replace(at, 2, path);
            }
            if (keep) {
                text += L' ';
                text += kSettingsInRegistry;
            }
            plat::ShowMessageBox(text, m_title, plat::MB_OK | plat::MB_ICONSTOP);
        }
    }

    // 6. The command table goes, then the splash window and the frame.
    CommandTables().FreeCommandTable();
    CloseAppSplash();
    Destroy();
}

void CMainFrame::OnDestroy() {
    KillTimer(kTimerId);
    m_shellFlags = kShowTaskBar | kShowSipButton | kShowStartIcon;
    if (m_map) {
        SetAppKeys(m_map.get(), false);
    }
    m_active = false;
    if (CTimeoutDialog::MainFrame() == Handle()) {
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
    }
    Links().FreeUserMenu();
    Links().FrameDestroyed();
}
