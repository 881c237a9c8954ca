/*
 * Turns the stylus, timer and key messages of the map window into symbol drags, strokes, commands
 * and task edits. A press goes through OnTapDown, OnTapMove and OnTapUp, which share the press
 * point, the hold detector and the pointers to the captured symbol, drag frame or wind arrow. A
 * release that was neither a drag nor a stroke is posted back as kTapAction, and OnTapAction then
 * picks one command and hands it to the owner through Run. A capture pauses the worker threads, so
 * whatever opens one must end in EndCapture or CancelCapture. While a task is edited the same
 * three steps go to OnEditDown, OnEditMove and OnEditUp, which work on the global "EditTask" and
 * leave "Task" alone until the edit is accepted.
 */
#include "app/map/MapInput.h"

#include "app/ActionDialogs.h"
#include "app/FaiArea.h"
#include "app/MainFrame.h"
#include "app/MainFrameLinks.h"
#include "app/ProgramMenuActions.h"
#include "app/ProgramMessages.h"
#include "app/ZelDrawThread.h"
#include "app/map/MapStatisticsPage.h"
#include "config/commands/CommandTables.h"
#include "config/settings/Settings.h"
#include "config/symbols/DragSym.h"
#include "config/symbols/MapSym.h"
#include "config/symbols/NavBoxSym.h"
#include "config/symbols/SimArrowSym.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/geo/DisplayMetrics.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/types/Unknown.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/readers/ReaderThread.h"
#include "navdata/routes/Rte.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/task/TaskPoint.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/services/InstalledMessageBoxes.h"

#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <span>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr const wchar_t* kBoxCaption = L"mZelmar";

// Looked up anew at each use and null while no settings object is registered, so callers test the
// result before they use it.
CSettings* LiveSettings() {
    return FindGlobal<CSettings>(L"Settings");
}

bool IsNavBox(int id) {
    return id >= CMapSym::kIdNavBoxFirst && id <= CMapSym::kIdNavBoxLast;
}

// Null when the map has no parent or the parent is not a CMainFrame; callers must allow for both.
CMainFrame* FrameOf(plat::Window& map) {
    return dynamic_cast<CMainFrame*>(map.Parent());
}

bool AskYesNo(unsigned id, const wchar_t* text) {
    return plat::ShowMessageBox(LoadStr(id, text), kBoxCaption,
                                plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
}

// The user menu's row named by a text id, or none.
const MenuAction* MenuRowOf(int textId) {
    for (const MenuAction& row : MenuActions()) {
        if (row.textId == textId) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

CMapInput::CMapInput(MapInputOwner& owner, plat::Window& window)
    : m_owner(owner), m_window(window) {}

CMapInput::~CMapInput() {
    // A map that goes away in the middle of a drag must not leave the worker threads paused.
    CancelCapture();
}

// ---- the rules -------------------------------------------------------------------------------

bool CMapInput::IsMoved(const ScreenPoint& from, const ScreenPoint& to, int dragLimit) {
    // The distance is |dx| + |dy|, not the straight line, and must exceed the limit: with a limit
    // of 10, a way of 6 and 4 pixels is no move, 6 and 5 is one. The operands are widened first so
    // that far apart coordinates cannot overflow the subtraction.
    const long long dx = std::llabs(static_cast<long long>(to.x) - from.x);
    const long long dy = std::llabs(static_cast<long long>(to.y) - from.y);
    return dx + dy > dragLimit;
}

// Gives the stroke's direction in millionths of a radian, counted anticlockwise from the right,
// with the map's rotation added. A stroke straight up on an unturned map (dx 0, dy -50) has the
// angle pi/2 and gives 1570796. The sum is not brought back into one turn.
int CMapInput::SwipeParameter(int dx, int dy, double rotation) {
    // Integer negation: a level stroke to the left is pi, never -pi from a negative zero.
    double angle = std::atan2(static_cast<double>(-dy), static_cast<double>(dx));
    // A rotation that is not a number would make the whole angle one, and rounding that to an
    // integer has no defined result; the stroke then counts as made on an unturned map.
    if (std::isfinite(rotation)) {
        angle += rotation;
    }
    const int parameter = static_cast<int>(std::lround(angle * 1e6));
    // A stroke level to the right would give 0; it is passed as 1, so the result is never 0 and
    // the direction is off by a millionth of a radian.
    return parameter == 0 ? 1 : parameter;
}

// Divides the width into kStripColumns equal columns, numbered from 0 at the left. Points left of
// the window fall into column 0; x equal to the width would give kStripColumns and is held to the
// last column.
int CMapInput::StripColumn(int x, int width) {
    if (width <= 0) {
        return 0;
    }
    const long long column = static_cast<long long>(std::max(x, 0)) * kStripColumns / width;
    return static_cast<int>(std::min<long long>(column, kStripColumns - 1));
}

// Moves the entry at index a forward to index b and shifts the entries between them back by one,
// keeping their order: {5, 6, 7, 8} with a = 3 and b = 1 becomes {5, 8, 6, 7}. An entry at b or
// before it stays, and so does the list when an index is out of range.
void CMapInput::RaiseNavBox(std::vector<std::uint16_t>& order, int a, int b) {
    const int size = static_cast<int>(order.size());
    if (b < 0 || a <= b || a >= size) {
        return;
    }
    std::rotate(order.begin() + b, order.begin() + a, order.begin() + a + 1);
}

// Gives the course in radians from 0 up to a full turn. An arrow to the right (10, 0) gives pi/2;
// one to the left (-10, 0) gives -pi/2 at first and 3pi/2 after the correction.
double CMapInput::ArrowCourse(int dx, int dy) {
    // Screen y grows downwards; the course is measured clockwise from up.
    double course = std::atan2(static_cast<double>(dx), -static_cast<double>(dy));
    if (course < 0.0) {
        course += kTwoPi;
    }
    return course;
}

// ---- messages -------------------------------------------------------------------------------

bool CMapInput::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    // True means the message is used up. Moves and releases without a press of their own are
    // swallowed too, so a release whose press went elsewhere starts nothing.
    switch (msg) {
    case plat::WM_LBUTTONDOWN:
        OnTapDown(UnpackTap(lParam), wParam);
        return true;
    case plat::WM_MOUSEMOVE:
        if (m_stylusDown) {
            OnTapMove(UnpackTap(lParam));
        }
        return true;
    case plat::WM_LBUTTONUP:
        if (m_stylusDown) {
            OnTapUp(UnpackTap(lParam));
        }
        return true;
    case plat::WM_LBUTTONDBLCLK:
        // The second press of a double tap is a tap of its own; the double tap adds nothing.
        OnTapDown(UnpackTap(lParam), wParam);
        return true;
    case plat::WM_TIMER:
        // Timers with other ids are left to the caller.
        if (wParam != kHoldTimer) {
            return false;
        }
        OnHoldTimer();
        return true;
    case msg::kTapAction:
        OnTapAction(wParam, UnpackTap(lParam));
        return true;
    case plat::WM_KEYDOWN:
        OnKey(static_cast<int>(wParam), true);
        return true;
    case plat::WM_CHAR:
        // A character the keyboard repeats while the key is held runs its command once.
        if ((lParam & plat::kKeyWasDown) == 0) {
            OnKey(static_cast<int>(wParam), false);
        }
        return true;
    default:
        return false;
    }
}

void CMapInput::OnKey(int key, bool navigationOrButton) {
    CCommandRow* row = nullptr;
    CCommandTables& tables = CommandTables();
    if (navigationOrButton) {
        // Key-down messages carry the navigation keys and the hardware buttons; every key
        // that types a character comes again as a character, and is looked up as that.
        const bool button = key >= 0xC1 && key <= 0xCF;
        // Button codes 0xC1 to 0xCF are looked up with the same flag as characters, since no
        // character message follows to find them.
        row = button ? tables.FindCommandByKey(key, true) : tables.FindCommandByKey(key, false);
    } else {
        row = tables.FindCommandByKey(key, true);
    }
    // A row may exist without a command; an action of 0 or less is treated like a key that is not
    // assigned.
    if (row == nullptr || row->action <= 0) {
        return;
    }
    // The command takes the same way as one from a menu, as WM_COMMAND to the parent. It is sent,
    // not posted, so it has run when this returns.
    if (plat::Window* frame = m_window.Parent()) {
        frame->Send(plat::WM_COMMAND, static_cast<plat::WParam>(row->action), 0);
    }
}

void CMapInput::OnHoldTimer() {
    // A tick can still arrive after the release; it only stops the timer.
    if (!m_hold.IsDown()) {
        m_window.KillTimer(kHoldTimer);
        m_timerOn = false;
        return;
    }
    // Not held long enough yet, or moved: the timer keeps running and asks again at the next tick.
    if (!m_hold.Check()) {
        return;
    }
    // Set before the capture below and kept until the tap is finished, because TapPermission reads
    // it at the release as well.
    m_tapHold = true;
    m_window.KillTimer(kHoldTimer);
    m_timerOn = false;
    // What a symbol starts at tap down waited for the hold.
    if (m_capturePending && !m_taskEdit) {
        m_capturePending = false;
        CaptureSymbolAt(m_tapPoint);
    }
}

// A negative setting counts as 0, and so do missing settings. With 0 a single pixel already makes
// a press a move and GeoBoxAround shrinks to a point.
int CMapInput::DragLimit() const {
    const CSettings* settings = LiveSettings();
    return settings != nullptr ? std::max(settings->system.dragLimit, 0) : 0;
}

// Decides whether a press may activate symbols and the bottom strip: at once when the hold option
// is off, otherwise only after m_tapHold is set.
bool CMapInput::TapPermission() const {
    const CSettings* settings = LiveSettings();
    return settings == nullptr || !settings->system.tapHoldActivation || m_tapHold;
}

GeoPoint CMapInput::GeoOf(const ScreenPoint& point) const {
    GeoPoint g;
    m_owner.InputProjection().ToLatLon(point.x, point.y, g.lon, g.lat);
    return g;
}

// Gives the geographic box of the square that reaches DragLimit pixels to each side of the point,
// so a limit of 10 covers 20 by 20 pixels.
GeoRect CMapInput::GeoBoxAround(const ScreenPoint& point) const {
    const int d = DragLimit();
    const GeoPoint a = GeoOf(ScreenPoint{point.x - d, point.y - d});
    const GeoPoint b = GeoOf(ScreenPoint{point.x + d, point.y + d});
    // A turned map turns the box: the corners' extremes hold it.
    const GeoPoint c = GeoOf(ScreenPoint{point.x - d, point.y + d});
    const GeoPoint e = GeoOf(ScreenPoint{point.x + d, point.y - d});
    GeoRect box;
    box.north = std::max({a.lat, b.lat, c.lat, e.lat});
    box.south = std::min({a.lat, b.lat, c.lat, e.lat});
    box.west = std::min({a.lon, b.lon, c.lon, e.lon});
    box.east = std::max({a.lon, b.lon, c.lon, e.lon});
    return box;
}

// m_captured pairs one PauseThreads with one ResumeThreads; a second call while a capture is open
// must not pause again.
void CMapInput::BeginCapture() {
    if (!m_captured) {
        m_captured = true;
        Installed<MainFrameLinks>::Get().PauseThreads();
    }
}

// Does nothing without an open capture, so every way out of a press may call it.
void CMapInput::EndCapture() {
    if (m_captured) {
        m_captured = false;
        Installed<MainFrameLinks>::Get().ResumeThreads();
    }
}

// Ends a drag without a drop: the hidden symbol is shown again where it was, and frame and arrow
// are hidden before their pointers are dropped. The threads resume last, when the symbols are back
// in their resting state. With nothing captured it changes nothing.
void CMapInput::CancelCapture() {
    if (m_dragged != nullptr) {
        m_dragged->SetVisible(true);
    }
    if (m_ghost != nullptr) {
        m_ghost->SetVisible(false);
    }
    if (m_arrow != nullptr) {
        m_arrow->SetVisible(false);
    }
    m_dragged = nullptr;
    m_ghost = nullptr;
    m_arrow = nullptr;
    EndCapture();
}

// ---- normal mode: tap down, move, up -------------------------------------------------------

void CMapInput::OnTapDown(const ScreenPoint& point, plat::WParam flags) {
    // A press whose release never came (the window lost the stylus) ends here.
    CancelCapture();
    // m_tapPoint keeps the place of the press until the next one, as the origin for the drag limit
    // and the stroke; m_lastPoint follows each move.
    m_stylusDown = true;
    m_tapPoint = point;
    m_lastPoint = point;
    m_tapFlags = flags;
    m_tapHold = false;
    m_capturePending = false;
    m_hold.Press(point);
    m_timerOn = m_window.SetTimer(kHoldTimer, CTapAndHold::kCheckEveryMs);
    // Task editing takes the whole press: no page is turned and no symbol is captured.
    if (m_taskEdit) {
        OnEditDown(point);
        return;
    }
    CSettings* settings = LiveSettings();
    if (settings == nullptr) {
        return;
    }
    int page = 0;
    CMapProfile* profile = nullptr;
    const bool mapPage = settings->GetPageAndMapProfile(page, profile);
    if (page == kInfoPage) {
        return;
    }
    if (page == kStatisticsPage) {
        // The lower part's halves turn to the neighbouring statistics texts.
        const ScreenRect client = m_window.GetClientRect();
        // The upper third takes no part. In a client area 240 wide and 300 high the text starts at
        // y = 100, and its middle is x = 120: a press at 119 goes one text back, one at 120 goes
        // one forward.
        const int third = client.top + client.Height() / 3;
        const ScreenRect text{client.left + CMapStatisticsPage::kSideMargin, third,
                              client.right - CMapStatisticsPage::kSideMargin, client.bottom};
        if (point.x >= text.left && point.x < text.right && point.y >= text.top &&
            point.y < text.bottom) {
            settings->system.statPage += point.x < (text.left + text.right) / 2 ? -1 : 1;
            m_owner.InputUpdate();
        }
        return;
    }
    if (!mapPage || profile == nullptr) {
        // An unknown box matches nothing; CursorInfoFlags returns 0 for it.
        m_tapGeoRect = GeoRect{UnknownValue, UnknownValue, UnknownValue, UnknownValue};
        return;
    }
    m_tapPosition = GeoOf(point);
    m_tapGeoRect = GeoBoxAround(point);
    if (!TapPermission()) {
        // Only a hold may activate a symbol: the capture waits for it.
        m_capturePending = true;
        return;
    }
    CaptureSymbolAt(point);
}

// Returns the first symbol in symOrder that the point hits, and its index there through position.
// When nothing is hit the result is null and position keeps its old value.
CMapSym* CMapInput::FindSymbolAt(CMapProfile& profile, const ScreenPoint& point, int* position) {
    // Every symbol is tried at its exact size before any is tried enlarged. A near miss on an
    // early symbol therefore cannot take the tap from a later one that was hit exactly.
    for (const bool grow : {false, true}) {
        for (std::size_t i = 0; i < profile.symOrder.size(); ++i) {
            CMapSym* symbol = profile.GetSymbol(profile.symOrder[i]);
            if (symbol == nullptr) {
                continue;
            }
            const int id = symbol->GetId();
            // The arrow and the drag frame are aids of a capture and never targets themselves; nav
            // boxes that are switched off must not catch taps while they cannot be seen.
            if (id == CMapSym::kIdSimArrow || id == CMapSym::kIdDrag ||
                (IsNavBox(id) && !profile.showNavBoxes)) {
                continue;
            }
            if (symbol->HitTest(point, grow)) {
                if (position != nullptr) {
                    *position = static_cast<int>(i);
                }
                return symbol;
            }
        }
    }
    return nullptr;
}

// Runs at the press, or from the hold timer when only a hold may activate symbols. It only
// prepares a drag: the symbol stays visible until OnTapMove sees the drag limit passed.
void CMapInput::CaptureSymbolAt(const ScreenPoint& point) {
    CSettings* settings = LiveSettings();
    CMapProfile* profile = nullptr;
    if (settings == nullptr || !settings->GetMapProfile(profile) || profile == nullptr) {
        return;
    }
    int position = -1;
    CMapSym* symbol = FindSymbolAt(*profile, point, &position);
    if (symbol == nullptr) {
        return;
    }
    // Only entries behind the first mapSymbolCount ones are raised, to the head of that part, so
    // that FindSymbolAt meets the touched one before its neighbours next time. This changes the
    // profile's order, and position no longer points at the symbol afterwards.
    RaiseNavBox(profile->symOrder, position, profile->mapSymbolCount);
    const int id = symbol->GetId();
    CReaderThread* reader = m_owner.InputReader();
    const bool simulation =
        reader != nullptr && reader->GetMode() == CReaderThread::kModeSimulation;
    // In simulation mode, with the movable plane switched off, pulling at the airplane does not
    // move it but draws an arrow that sets its course and speed.
    if (id == CMapSym::kIdAirplane && simulation && !settings->simReader.simMovablePlane) {
        auto* arrow = dynamic_cast<CSimArrowSym*>(profile->FindSymbol(CMapSym::kIdSimArrow));
        if (arrow == nullptr) {
            return;
        }
        ScreenPoint centre;
        symbol->GetCenter(centre);
        arrow->SetArrowStart(centre.x, centre.y);
        m_arrow = arrow;
        BeginCapture();
        arrow->SetVisible(true);
        SetArrowTo(point);
        return;
    }
    if (id >= CMapSym::kIdAirplane && id <= CMapSym::kIdNavBoxLast && symbol->IsAllowDrag()) {
        m_dragged = symbol;
        // The frame starts from the rectangle the symbol had at the press, even though it first
        // appears some moves later.
        m_dragStartRect = symbol->GetRect();
        // May be null; OnTapMove then shows no drag, and OnTapUp treats the press as a stroke or a
        // tap.
        m_ghost = dynamic_cast<CDragSym*>(profile->FindSymbol(CMapSym::kIdDrag));
        BeginCapture();
    }
}

void CMapInput::SetArrowTo(const ScreenPoint& point) {
    if (m_arrow == nullptr) {
        return;
    }
    // A copy, because the calls below change the arrow's own rectangle and the old place is needed
    // for the repaint.
    const ScreenRect before = m_arrow->GetRect();
    const ScreenPoint start = m_arrow->GetArrowStart();
    const int dx = point.x - start.x;
    const int dy = point.y - start.y;
    // With 2 pixels to the reference pixel, an arrow of 30 by 40 pixels is 50 long and stands for
    // 25 metres per second. The lower bound on the divisor keeps a scale of 0 from dividing by
    // zero.
    const double length = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    // The arrow's length is the speed: a reference pixel for each metre per second.
    const double speed = length / std::max(ScaleXf(1.0), 1e-9);
    const double rotation =
        m_owner.InputDrawThread() != nullptr ? m_owner.InputDrawThread()->GetRotation() : 0.0;
    m_arrow->SetArrowEnd(point.x, point.y);
    m_arrow->SetArrowValues(rotation, ArrowCourse(dx, dy), speed);
    // The repaint covers the old and the new arrow together; with the new one alone, parts of the
    // old would stay on the screen.
    ScreenRect changed = before;
    const ScreenRect& after = m_arrow->GetRect();
    changed.left = std::min(changed.left, after.left);
    changed.top = std::min(changed.top, after.top);
    changed.right = std::max(changed.right, after.right);
    changed.bottom = std::max(changed.bottom, after.bottom);
    m_window.Invalidate(&changed);
}

void CMapInput::OnTapMove(const ScreenPoint& point) {
    // The detector must see every move first, in task editing too: OnEditUp asks it whether a held
    // stylus had moved.
    m_hold.Move(point);
    if (m_hold.GetState() == CTapAndHold::State::Moved) {
        // A stroke never becomes a hold: what waited for one is off.
        m_capturePending = false;
    }
    if (m_taskEdit) {
        OnEditMove(point);
        m_lastPoint = point;
        return;
    }
    m_lastPoint = point;
    if (m_arrow != nullptr) {
        SetArrowTo(point);
        return;
    }
    if (m_dragged == nullptr) {
        return;
    }
    CSettings* settings = LiveSettings();
    CMapProfile* profile = nullptr;
    if (settings == nullptr || !settings->GetMapProfile(profile) || profile == nullptr) {
        return;
    }
    // The limit is tested only until the frame shows. After that the frame follows each move, even
    // back into the limit around the press.
    if (m_ghost != nullptr && !m_ghost->IsVisible()) {
        if (!IsMoved(m_tapPoint, point, DragLimit())) {
            return;
        }
        // From here the frame follows the stylus and the symbol waits where it was, hidden.
        m_ghost->BeginDrag(m_dragStartRect, m_tapPoint);
        m_ghost->SetVisible(true);
        m_dragged->SetVisible(false);
        // The map picture still contains the symbol that was just hidden, so it is composed anew
        // and the whole window repainted. Later moves need only the area of the frame.
        m_owner.InputRecompose();
        m_window.Invalidate();
    }
    if (m_ghost == nullptr || !m_ghost->IsVisible()) {
        return;
    }
    const ScreenRect before = m_ghost->GetRect();
    m_ghost->DragTo(point.x, point.y, *profile);
    const ScreenRect moved = m_ghost->GetRect();
    // Covers the frame's old and new place in one repaint, so no trail is left behind.
    ScreenRect changed{std::min(before.left, moved.left), std::min(before.top, moved.top),
                       std::max(before.right, moved.right), std::max(before.bottom, moved.bottom)};
    changed.left -= 2;
    changed.top -= 2;
    changed.right += 2;
    changed.bottom += 2;
    m_window.Invalidate(&changed);
}

void CMapInput::OnTapUp(const ScreenPoint& point) {
    m_stylusDown = false;
    const CTapAndHold::State state = m_hold.Release();
    // A hold can be complete at the release although no timer tick has reported it yet; it counts
    // as a hold all the same.
    if (state == CTapAndHold::State::Held && !m_tapHold) {
        m_tapHold = true;
    }
    if (m_timerOn) {
        m_window.KillTimer(kHoldTimer);
        m_timerOn = false;
    }
    // A release before the hold leaves the symbol uncaptured, and a late tick must not capture it.
    m_capturePending = false;
    if (m_taskEdit) {
        OnEditUp(point);
        return;
    }
    CSettings* settings = LiveSettings();
    int page = 0;
    CMapProfile* profile = nullptr;
    const bool mapPage = settings != nullptr && settings->GetPageAndMapProfile(page, profile);
    if (!mapPage || profile == nullptr) {
        // The pages without a map took the tap at tap down; a stroke there is such a tap too.
        CancelCapture();
        m_tapHold = false;
        return;
    }
    m_tapPosition = GeoOf(point);
    m_cursorGeoRect = GeoBoxAround(point);
    const bool moved = IsMoved(m_tapPoint, point, DragLimit());

    if (m_arrow != nullptr) {
        // The release point is the arrow's final end, even when no move message came for it.
        SetArrowTo(point);
        m_arrow->SetVisible(false);
        double course = 0.0;
        double speed = 0.0;
        m_arrow->GetArrowResult(course, speed);
        m_arrow = nullptr;
        if (CReaderThread* reader = m_owner.InputReader()) {
            // The reader gets both numbers as text with two decimals, for example "1.57,25.00" for
            // a course of 1.57 and a speed of 25. It is sent while the capture is still open; the
            // threads resume after it.
            reader->SendCommand(StrPrintf(L"%1.2f,%1.2f", course, speed));
        }
        EndCapture();
        m_owner.InputUpdate();
        return;
    }
    if (m_dragged != nullptr) {
        CMapSym* symbol = m_dragged;
        CDragSym* ghost = m_ghost;
        m_dragged = nullptr;
        m_ghost = nullptr;
        // A visible frame means that the drag limit was passed at some time, so this is a drop
        // even when the stylus came back to where it started.
        if (ghost != nullptr && ghost->IsVisible()) {
            const ScreenRect& r = ghost->GetRect();
            const ScreenRect client = m_window.GetClientRect();
            symbol->MoveTo(r.left, r.top, client.Width(), client.Height());
            // The draw thread keeps its own screen position of the aircraft. It must follow the
            // symbol, and gets the new centre while the threads are still paused.
            if (symbol->GetId() == CMapSym::kIdAirplane && m_owner.InputDrawThread() != nullptr) {
                ScreenPoint centre;
                symbol->GetCenter(centre);
                m_owner.InputDrawThread()->SetPlaneScreenPos(centre);
            }
            symbol->SetVisible(true);
            ghost->SetVisible(false);
            EndCapture();
            m_tapHold = false;
            m_owner.InputUpdate();
            return;
        }
        // Moved less than the drag limit: the symbol stays and the press is a tap.
        EndCapture();
    }
    if (moved) {
        // Without a draw thread the map counts as unturned.
        const double rotation =
            m_owner.InputDrawThread() != nullptr ? m_owner.InputDrawThread()->GetRotation() : 0.0;
        m_tapHold = false;
        // The direction runs from the press to the release; the way between them does not matter.
        Run(kCmdGoto, SwipeParameter(point.x - m_tapPoint.x, point.y - m_tapPoint.y, rotation));
        return;
    }
    // Posted, so the command runs after this release has been dealt with. m_tapHold is left set on
    // purpose: OnTapAction reads it through TapPermission and then clears it.
    m_window.Post(msg::kTapAction, m_tapFlags, PackTap(point.x, point.y));
}

// ---- the tap action --------------------------------------------------------------------------

int CMapInput::StripCommand(const CSettings& settings, const ScreenPoint& point) const {
    // The strip is the lowest DragLimit pixels of the window: with a height of 320 and a limit of
    // 10 it starts at y = 310. A result of 0 means that the strip has no command for this point,
    // and the tap goes on to the symbols.
    const ScreenRect client = m_window.GetClientRect();
    if (point.y < client.Height() - DragLimit()) {
        return 0;
    }
    const int column = StripColumn(point.x, client.Width());
    if (column == 0) {
        return kCmdZoomChoice;
    }
    if (column == kStripColumns - 1) {
        return kCmdMenu;
    }
    // The middle columns stand for the tool buttons while the command bar is hidden.
    if (settings.system.showCommandBar) {
        return 0;
    }
    // Column 0 is already taken here, so the first tool button comes from row kFirstToolRow + 1.
    const CCommandRow* row = CommandTables().FindCommand(kFirstToolRow + column);
    return row != nullptr && row->action > 0 ? row->action : 0;
}

// Returns the command for a tapped symbol, with its parameter, or 0 when there is none to run.
// OnTapAction does not look for map objects below a symbol, even when the result is 0.
int CMapInput::SymbolCommand(CMapSym& symbol, int& parameter) {
    parameter = 0;
    const int id = symbol.GetId();
    switch (id) {
    case CMapSym::kIdFile:
        return kCmdFileInput;
    case CMapSym::kIdOrientation:
        return kCmdOrientation;
    case CMapSym::kIdWind:
        return kCmdWind;
    case CMapSym::kIdFinalGlide:
        return kCmdFinalGlide;
    case CMapSym::kIdTask:
        // The task button gives the next leg at once.
        if (CTask* task = FindGlobal<CTask>(L"Task")) {
            task->ApplyNextLeg();
        }
        return 0;
    case CMapSym::kIdZoom:
        return kCmdZoomChoice;
    case CMapSym::kIdWarn: {
        // An index of 0 or more is an airspace being warned of, and its details are shown;
        // otherwise the button opens the settings at the warnings page. The cursor box is set
        // around the symbol's centre, not around the tapped point.
        if (m_owner.InputWarnedAirspace() >= 0) {
            ScreenPoint centre;
            symbol.GetCenter(centre);
            m_cursorGeoRect = GeoBoxAround(centre);
            parameter = kInfoAirspace;
            return kCmdCursorInfo;
        }
        parameter = kWarningsPage;
        return kCmdSettings;
    }
    default:
        break;
    }
    if (IsNavBox(id)) {
        const auto* box = dynamic_cast<const CNavBoxSym*>(&symbol);
        // A box with a menu id below 1 has no action. Otherwise the id is the text id of a row in
        // the user menu, and the tap runs that row's command with its parameter.
        if (box != nullptr && box->GetMenuId() >= 1) {
            if (const MenuAction* row = MenuRowOf(box->GetMenuId())) {
                parameter = static_cast<int>(row->parameter);
                return row->command;
            }
        }
    }
    return 0;
}

// Collects what the cursor information can show for the last tap, as bit flags. It also sets
// m_cursorTaskPoint, which is -1 unless the task has an area point.
int CMapInput::CursorInfoFlags(const CMapProfile& profile) {
    int flags = 0;
    m_cursorTaskPoint = -1;
    const GeoRect& box = m_tapGeoRect;
    if (IsUnknown(box.north) || IsUnknown(box.south)) {
        return 0;
    }
    if (profile.showWp) {
        const CWpContainer* waypoints = FindGlobal<CWpContainer>(L"WpContainer");
        if (waypoints != nullptr && waypoints->AnyInBox(box)) {
            flags |= kInfoWaypoints;
        }
    }
    if (profile.showAirspace) {
        const auto* airspace = FindGlobal<CAirspaceContainer>(L"AirspaceContainer");
        // With an empty span there is no room for results; only the number found counts.
        if (airspace != nullptr &&
            airspace->FindNear(std::span<AirspaceInfo>{}, &box, nullptr) > 0) {
            flags |= kInfoAirspace;
        }
    }
    if (const CTask* task = FindGlobal<CTask>(L"Task")) {
        CTaskLock lock;
        for (int i = 0; i < task->GetCount(); ++i) {
            const CTaskPoint* point = task->GetPoint(i);
            if (point == nullptr || !point->zone.aat) {
                continue;
            }
            // The first area point is taken as a fallback, and a later one replaces it only when
            // its zone holds the tap. With areas at 1 and 3, a tap inside 3 gives 3 and a tap
            // outside both gives 1. The flag is set in either case.
            if (m_cursorTaskPoint < 0 ||
                point->zone.HitTest(m_tapPosition.lon, m_tapPosition.lat)) {
                m_cursorTaskPoint = i;
            }
            flags |= kInfoTaskZone;
        }
    }
    return flags;
}

void CMapInput::OnTapAction(plat::WParam /*flags*/, const ScreenPoint& point) {
    CSettings* settings = LiveSettings();
    int page = 0;
    CMapProfile* profile = nullptr;
    // The message was posted, so the page or the mode may have changed since the release;
    // everything is looked up again, and the tap is dropped when there is no map page any more.
    if (m_taskEdit || settings == nullptr || !settings->GetPageAndMapProfile(page, profile) ||
        profile == nullptr) {
        m_tapHold = false;
        return;
    }
    m_tapGeoRect = GeoBoxAround(point);
    m_tapPosition = GeoOf(point);
    // Read once, before m_tapHold is cleared below. Without permission the strip and the symbols
    // are passed over, and only the map's own objects can answer the tap.
    const bool permitted = TapPermission();
    int command = 0;
    int parameter = 0;
    bool symbolHit = false;
    if (permitted) {
        command = StripCommand(*settings, point);
    }
    if (command <= 0 && permitted) {
        if (CMapSym* symbol = FindSymbolAt(*profile, point, nullptr)) {
            symbolHit = true;
            command = SymbolCommand(*symbol, parameter);
        }
    }
    // A symbol without a command still covers the map: what lies beneath it is not shown instead.
    if (command <= 0 && !symbolHit) {
        const int flags = CursorInfoFlags(*profile);
        if (flags > 0) {
            m_cursorGeoRect = m_tapGeoRect;
            command = kCmdCursorInfo;
            parameter = flags;
        }
    }
    m_tapHold = false;
    if (command > 0) {
        Run(command, parameter);
    }
}

void CMapInput::Run(int command, int parameter) {
    // Stored before the call, so that they already name this command while the owner carries it
    // out.
    m_lastCommand = command;
    m_lastParameter = parameter;
    m_owner.InputRunAction(command, parameter);
}

void CMapInput::PaintCapture(plat::DC& dc) {
    CSettings* settings = LiveSettings();
    CMapProfile* profile = nullptr;
    if (settings == nullptr || !settings->GetMapProfile(profile) || profile == nullptr) {
        return;
    }
    // Both are drawn only while visible. Between the press and the drag limit the frame is set but
    // hidden, and the symbol is still drawn in its normal place.
    if (m_arrow != nullptr && m_arrow->IsVisible()) {
        m_arrow->Draw(dc, *profile);
    }
    if (m_ghost != nullptr && m_ghost->IsVisible()) {
        m_ghost->Draw(dc, *profile);
    }
}

// ---- task editing ---------------------------------------------------------------------------

void CMapInput::RebuildFrame() {
    // Callers change m_taskEdit first, so that the bar is rebuilt for the mode just entered or
    // left.
    CMainFrame* frame = FrameOf(m_window);
    if (frame == nullptr) {
        return;
    }
    frame->RebuildCommandBar();
    frame->SetLayoutPending(false);
}

// Switches the map to editing the global "EditTask" as it stands; nothing is copied from "Task"
// here. Does nothing when editing is on already or that task does not exist.
void CMapInput::BeginTaskEdit() {
    if (m_taskEdit) {
        return;
    }
    CTask* edit = FindGlobal<CTask>(L"EditTask");
    if (edit == nullptr) {
        return;
    }
    // The map opens on the task: its first point, else its takeoff, else the aircraft.
    GeoPoint centre{UnknownValue, UnknownValue};
    {
        // The lock covers only the reading of the task and is released before the owner and the
        // frame are called.
        CTaskLock lock;
        const CTaskPoint* first = edit->GetPoint(0);
        if (first != nullptr && IsKnown(first->lat) && IsKnown(first->lon)) {
            centre = GeoPoint{first->lat, first->lon};
        } else if (IsKnown(edit->takeoff.lat) && IsKnown(edit->takeoff.lon)) {
            centre = GeoPoint{edit->takeoff.lat, edit->takeoff.lon};
        }
    }
    if (IsUnknown(centre.lat) || IsUnknown(centre.lon)) {
        centre = m_owner.InputAircraft();
    }
    // Must come before the mode changes: in task editing the moves and the release no longer reach
    // the code that ends a capture, and the threads would stay paused.
    CancelCapture();
    m_taskEdit = true;
    m_pickPoint = false;
    m_hitPoint = -1;
    m_panCentre = centre;
    CommandTables().SetPanMode(true, centre.lat, centre.lon);
    RebuildFrame();
    m_owner.InputUpdate();
}

// Accepting copies "EditTask" over "Task". Otherwise "Task" stays as it was, and the changes made
// to "EditTask" are not undone here.
void CMapInput::EndTaskEdit(bool accept) {
    CTask* edit = FindGlobal<CTask>(L"EditTask");
    CTask* task = FindGlobal<CTask>(L"Task");
    bool finishAtZero = false;
    if (accept && edit != nullptr && task != nullptr) {
        task->CopyFrom(*edit);
        CTaskLock lock;
        const CTaskPoint* finish = task->GetPoint(task->GetCount() - 1);
        finishAtZero = finish != nullptr && finish->elev == 0.0;
    }
    m_taskEdit = false;
    m_pickPoint = false;
    m_hitPoint = -1;
    FaiArea().Clear();
    CommandTables().SetPanMode(false, m_panCentre.lat, m_panCentre.lon);
    RebuildFrame();
    // Posted only after the mode has ended and the frame is rebuilt, so the notice about a finish
    // elevation of exactly 0 appears over the normal map.
    if (finishAtZero) {
        m_window.Post(msg::kNotice, 1, kNoticeFinishAltitude);
    }
    m_owner.InputUpdate();
}

// True means the command belongs to task editing and is used up, false leaves it to the caller.
// The commands of the tools menu count as used up even when no task is being edited.
bool CMapInput::OnCommand(int id) {
    // Relies on the four ids of the edit bar lying together, from kCmdEditOk to kCmdEditList.
    if (id >= kCmdEditOk && id <= kCmdEditList) {
        if (!m_taskEdit) {
            return false;
        }
        switch (id) {
        case kCmdEditOk:
            EndTaskEdit(true);
            break;
        case kCmdEditCancel:
            EndTaskEdit(false);
            break;
        case kCmdEditTools:
            ShowTools();
            break;
        default: // the list: the task dialog takes over
            if (CSettings* settings = LiveSettings()) {
                settings->taskOptions.openMapTaskEdit = false;
            }
            // Editing ends before the dialog opens, so that map and dialog do not both work on the
            // task. The changes stay in "EditTask" and are not taken into "Task".
            EndTaskEdit(false);
            m_owner.InputRunAction(kCmdTask, 1);
            break;
        }
        return true;
    }
    // The menu's other items belong to the task dialog and do nothing on the map.
    if (id != kCmdEditPoint && id != kCmdInvertTask && id != kCmdLoadTask && id != kCmdSaveTask &&
        id != kCmdClearTask && id != kCmdTaskOptions) {
        return false;
    }
    CTask* edit = FindGlobal<CTask>(L"EditTask");
    if (!m_taskEdit || edit == nullptr) {
        return true;
    }
    switch (id) {
    case kCmdEditPoint:
        // Nothing opens yet: the next press on the map chooses the point, see OnEditDown.
        m_pickPoint = true;
        break;
    case kCmdInvertTask:
        edit->Reverse();
        break;
    case kCmdLoadTask:
        LoadStoredTask(*edit);
        break;
    case kCmdSaveTask:
        SaveEditTask(*edit);
        break;
    case kCmdClearTask:
        edit->ClearPoints();
        FaiArea().Clear();
        break;
    case kCmdTaskOptions:
        m_owner.InputDialogs().RunTaskOptions(m_window.Parent());
        break;
    default:
        break;
    }
    m_owner.InputUpdate();
    return true;
}

void CMapInput::LoadStoredTask(CTask& task) {
    const auto* routes = FindGlobal<CRteContainer>(L"RteContainer");
    if (routes == nullptr) {
        return;
    }
    int chosen = -1;
    if (m_owner.InputDialogs().RunStoredTasks(m_window.Parent(), chosen) != plat::IDOK) {
        return;
    }
    // The list may have changed under the dialog: only a route that is there is taken.
    if (chosen >= 0 && chosen < routes->GetCount()) {
        if (const CRte* route = routes->GetAt(chosen)) {
            task.FromRoute(*route);
            // The area was built from points that the loaded route has just replaced.
            FaiArea().Clear();
        }
    }
}

void CMapInput::SaveEditTask(CTask& task) {
    // A task needs at least two points to be stored as a route.
    if (task.GetCount() <= 1) {
        return;
    }
    auto* routes = FindGlobal<CRteContainer>(L"RteContainer");
    if (routes == nullptr) {
        return;
    }
    CRte* saved = routes->AddNew();
    if (saved == nullptr) {
        return; // the container said why
    }
    saved->FromTask(task, FindGlobal<CWpContainer>(L"WpContainer"));
    bool duplicate = false;
    // The new route is kept and older equal ones go. Counting down means that a removal shifts
    // only entries already looked at: with routes A, B and a new A, index 2 is the new one itself,
    // 1 differs and 0 is removed.
    for (int i = routes->GetCount() - 1; i >= 0; --i) {
        const CRte* other = routes->GetAt(i);
        if (other != nullptr && other != saved && other->IsEqual(*saved)) {
            routes->RemoveAt(i);
            duplicate = true;
        }
    }
    routes->SetModified(true);
    if (duplicate) {
        plat::ShowMessageBox(LoadStr(45501, L"Task saved, but duplicate was found and deleted."),
                             kBoxCaption, plat::MB_OK | plat::MB_ICONINFORMATION);
    } else {
        plat::ShowMessageBox(LoadStr(45502, L"Task saved."), kBoxCaption,
                             plat::MB_OK | plat::MB_ICONINFORMATION);
    }
}

void CMapInput::ShowTools() {
    CMainFrame* frame = FrameOf(m_window);
    QWidget* owner = frame != nullptr ? frame->Widget() : m_window.Widget();
    if (owner == nullptr) {
        return;
    }
    struct Item {
        int id;
        unsigned textId;
        const wchar_t* text;
    };
    static constexpr Item kItems[] = {
        {kCmdEditPoint, 32005, L"Edit point ..."}, {kCmdInvertTask, 32032, L"Invert task"},
        {kCmdLoadTask, 32028, L"Load task ..."},   {kCmdSaveTask, 32034, L"Save task"},
        {kCmdClearTask, 32033, L"Clear task"},     {kCmdTaskOptions, 32030, L"Options ..."},
    };
    QMenu menu(owner);
    for (const Item& item : kItems) {
        QAction* action = menu.addAction(QString::fromStdWString(LoadStr(item.textId, item.text)));
        // The action carries the command id, so the choice below needs no comparison of translated
        // texts.
        action->setData(item.id);
    }
    // Above the Tools button of the command bar.
    QPoint at = owner->mapToGlobal(QPoint(0, owner->height()));
    if (frame != nullptr) {
        CCommandBar& bar = frame->CommandBar();
        for (int i = 0; i < bar.ButtonCount(); ++i) {
            if (frame->ButtonCommand(i) == kCmdEditTools && bar.Widget() != nullptr) {
                const ScreenRect r = bar.ButtonRect(i);
                at = bar.Widget()->mapToGlobal(QPoint(r.left, r.top));
            }
        }
    }
    // The anchor is the button's upper left corner, or the lower left corner of the owner when no
    // such button is found. Raising it by the menu's height puts the menu's lower edge there.
    at.ry() -= menu.sizeHint().height();
    QAction* chosen = menu.exec(at);
    if (chosen != nullptr) {
        // Null means the menu was closed without a choice. Messages are handled while the menu is
        // open, so OnCommand checks again that a task is still being edited.
        OnCommand(chosen->data().toInt());
    }
}

// Puts one task point at a position and returns false when it had to stay where it was. With snap
// set, a waypoint within the tap tolerance is taken instead of the bare position. Callers run
// Recalculate themselves afterwards, outside the lock taken here.
bool CMapInput::PlacePoint(CTask& task, int index, const GeoPoint& position, bool snap) {
    if (IsUnknown(position.lat) || IsUnknown(position.lon)) {
        return false;
    }
    CWpContainer* waypoints = FindGlobal<CWpContainer>(L"WpContainer");
    const double tolerance = m_owner.InputTapTolerance();
    {
        CTaskLock lock;
        CTaskPoint* point = task.GetPoint(index);
        if (point == nullptr) {
            return false;
        }
        if (point->zone.aat) {
            // The target of an area stays inside its area.
            if (!point->zone.HitTest(position.lon, position.lat)) {
                return false;
            }
            // Only the target moves; the centre of the area in zone.lat and zone.lon stays.
            point->lat = position.lat;
            point->lon = position.lon;
            return true;
        }
        const int near = snap && waypoints != nullptr
                             ? waypoints->FindNearest(position.lon, position.lat, tolerance, false)
                             : -1;
        CWp* wp = near >= 0 ? waypoints->GetAt(near) : nullptr;
        if (wp != nullptr) {
            point->SetFromWaypoint(*wp, false);
            return true;
        }
        // A free position is no longer the waypoint the point may have come from, so its name and
        // link must go. Zone and point get the same coordinates to stay together.
        point->name.clear();
        point->waypoint = nullptr;
        point->zone.lat = position.lat;
        point->zone.lon = position.lon;
        point->lat = position.lat;
        point->lon = position.lon;
    }
    return true;
}

void CMapInput::UpdateFaiArea(const CTask& task, int hit) {
    // Only the points 1 to 3 of a triangle have such an area. Any other index clears it, and
    // OnEditUp passes -1 for just that.
    if (!task.triangle || hit < 1 || hit > 3) {
        FaiArea().Clear();
        return;
    }
    // The other two turn points in the task's order hold the leg; the hit one moves.
    const int first = hit % 3 + 1;
    // Goes round the three turn points: hit 1 gives the leg 2 to 3, hit 2 the leg 3 to 1, hit 3
    // the leg 1 to 2.
    const int second = first % 3 + 1;
    const CTaskPoint* a = task.GetPoint(first);
    const CTaskPoint* b = task.GetPoint(second);
    if (a == nullptr || b == nullptr) {
        FaiArea().Clear();
        return;
    }
    const CSettings* settings = LiveSettings();
    const bool small = settings != nullptr && settings->taskOptions.faiDist >= 0.0;
    FaiArea().SetFaiLeg(GeoPoint{a->lat, a->lon}, GeoPoint{b->lat, b->lon}, small);
}

void CMapInput::OnEditDown(const ScreenPoint& point) {
    CTask* edit = FindGlobal<CTask>(L"EditTask");
    m_tapPosition = GeoOf(point);
    // The index found here decides the whole press: 0 or more makes the moves carry that point, -1
    // makes them slide the map.
    m_hitPoint = edit != nullptr ? edit->FindPointNear(m_tapPosition.lon, m_tapPosition.lat,
                                                       m_owner.InputTapTolerance())
                                 : -1;
    if (m_pickPoint) {
        // One press ends the choice, whether it met a point or not.
        m_pickPoint = false;
        if (m_hitPoint >= 0) {
            m_window.Post(msg::kTaskPointTap, static_cast<plat::WParam>(m_hitPoint), 0);
        }
        // The press has done its work; moves that follow it must not carry the chosen point away.
        m_hitPoint = -1;
        m_owner.InputUpdate();
        return;
    }
    if (edit != nullptr) {
        UpdateFaiArea(*edit, m_hitPoint);
        m_owner.InputUpdate();
    }
}

void CMapInput::OnEditMove(const ScreenPoint& point) {
    CTask* edit = FindGlobal<CTask>(L"EditTask");
    if (edit == nullptr) {
        return;
    }
    if (m_hitPoint < 0) {
        // The map slides under the stylus: the centre moves against it.
        CZelDrawThread* draw = m_owner.InputDrawThread();
        const ScreenPoint centre = draw != nullptr
                                       ? draw->GetPlaneScreenPos()
                                       : ScreenPoint{m_window.GetClientRect().Width() / 2,
                                                     m_window.GetClientRect().Height() / 2};
        // Moves the centre by the way since the last move, not since the press; OnTapMove updates
        // m_lastPoint only after this call. With the centre at (120, 160) and a move of 10 right
        // and 5 up, the new centre is what now lies at (110, 165).
        const GeoPoint moved = GeoOf(ScreenPoint{centre.x - (point.x - m_lastPoint.x),
                                                 centre.y - (point.y - m_lastPoint.y)});
        // Such a position cannot be shown; the map keeps its last good centre.
        if (IsUnknown(moved.lat) || IsUnknown(moved.lon) || !std::isfinite(moved.lat) ||
            !std::isfinite(moved.lon)) {
            return;
        }
        // Kept apart from the draw thread because EndTaskEdit hands it on when the pan mode ends.
        m_panCentre = moved;
        if (draw != nullptr) {
            draw->SetPanCenter(moved.lat, moved.lon);
        }
        m_owner.InputUpdate();
        return;
    }
    const GeoPoint position = GeoOf(point);
    bool changed = false;
    {
        CTaskLock lock;
        CTaskPoint* hit = edit->GetPoint(m_hitPoint);
        if (hit == nullptr) {
            return;
        }
        if (hit->zone.aat) {
            // The target may not leave its area.
            if (hit->zone.HitTest(position.lon, position.lat)) {
                hit->lat = position.lat;
                hit->lon = position.lon;
                changed = true;
            }
        } else {
            // Name and waypoint are left alone during the move; PlacePoint settles them at the
            // release, when the point may snap to a waypoint.
            hit->zone.lat = position.lat;
            hit->zone.lon = position.lon;
            hit->lat = position.lat;
            hit->lon = position.lon;
            changed = true;
        }
    }
    if (changed) {
        // Runs after the block above has released the task lock.
        edit->Recalculate();
        m_owner.InputUpdate();
    }
}

void CMapInput::OnEditUp(const ScreenPoint& point) {
    CTask* edit = FindGlobal<CTask>(L"EditTask");
    const GeoPoint position = GeoOf(point);
    // m_tapHold stays set when the stylus moves on after a hold, so the detector is asked as well:
    // a hold followed by a move is a drag and asks no question. Without a hold, a release away
    // from any point changes nothing.
    const bool held = m_tapHold && !m_hold.HasMoved();
    bool changed = false;
    if (edit != nullptr && !held && m_hitPoint >= 0) {
        changed = PlacePoint(*edit, m_hitPoint, position, true);
    } else if (edit != nullptr && held && m_hitPoint >= 0) {
        if (AskYesNo(45227, L"Delete point?")) {
            edit->RemovePoint(m_hitPoint);
            changed = true;
        }
    } else if (edit != nullptr && held) {
        const int leg = edit->FindLegNear(position.lon, position.lat, m_owner.InputTapTolerance());
        // The new point takes the index of the leg found: with leg 2 it comes between points 1 and
        // 2. Away from every leg the point is offered for the end of the task instead. The
        // question comes first in each condition, so a refusal leaves the task untouched.
        if (leg >= 1) {
            if (AskYesNo(45228, L"Insert point?") && edit->InsertPoint(leg) != nullptr) {
                PlacePoint(*edit, leg, position, true);
                changed = true;
            }
        } else if (AskYesNo(45229, L"Append point?") && edit->AddPoint(false) != nullptr) {
            // The appended point is the last one, so its index is the new count less one.
            PlacePoint(*edit, edit->GetCount() - 1, position, true);
            changed = true;
        }
    }
    if (changed) {
        edit->Recalculate();
        // Clears the area, which was meant only for the point being moved.
        UpdateFaiArea(*edit, -1);
        m_owner.InputUpdate();
    }
    m_hitPoint = -1;
    m_tapHold = false;
}

void CMapInput::DrawTaskEditor(plat::DC& dc, CMapProfile* profile) {
    // The area is drawn first so that the task lies on top of it. It needs a map profile, while
    // the task is drawn without one as well.
    if (profile != nullptr) {
        FaiArea().DrawFaiArea(dc, m_owner.InputProjection(), *profile);
    }
    CTask* edit = FindGlobal<CTask>(L"EditTask");
    if (edit != nullptr && edit->GetCount() > 0) {
        edit->Draw(dc, m_owner.InputProjection(), profile, m_taskPoints, -1);
    }
}
