#pragma once

#include "core/types/GeoPoint.h"
#include "core/types/ScreenRect.h"
#include "core/types/Unknown.h"
#include "platform/gui/window/Messages.h"
#include "ui/base/TapAndHold.h"

#include <cstdint>
#include <vector>

class ActionDialogs;
class CDragSym;
class CMapProfile;
class CMapProjection;
class CMapSym;
class CReaderThread;
class CSettings;
class CSimArrowSym;
class CTask;
class CZelDrawThread;
namespace plat {
class DC;
class Window;
} // namespace plat

// What the stylus and keys need of the map window that owns them.
class MapInputOwner {
public:
    virtual ~MapInputOwner() = default;
    // The projection of the map shown (the finished surface's, shifted as shown).
    virtual const CMapProjection& InputProjection() const = 0;
    virtual CZelDrawThread* InputDrawThread() const = 0;
    // The reader the window's threads take their data from; none.
    virtual CReaderThread* InputReader() = 0;
    // Metres a tap may miss by.
    virtual double InputTapTolerance() const = 0;
    // The airspace (store index) the warning symbol names; -1 none.
    virtual int InputWarnedAirspace() const = 0;
    // The aircraft's position shown (radians; unknown coordinates possible).
    virtual GeoPoint InputAircraft() const = 0;
    // An update without new data (after an edit), and a new frame composed from what is there.
    virtual void InputUpdate() = 0;
    virtual void InputRecompose() = 0;
    // Runs an action through the frame with the worker threads paused (CMapWnd::PostCommand).
    virtual void InputRunAction(int command, int parameter) = 0;
    // The dialogs of the task-editing commands.
    virtual ActionDialogs& InputDialogs() = 0;
};

// The pilot's stylus and keys on the map window. A tap on a map page hits the bottom strip, a
// symbol, a navigation box or the map and becomes a numbered action, run through
// CMapWnd::PostCommand; a stroke (a swipe) opens the go-to list sorted by its direction; a
// drag moves a symbol or, in simulation, steers the simulated glider; on the statistics page a
// tap steps the statistics text. Hardware keys and keyboard keys send the command the key
// table assigns them straight to the frame.
//
// While the pilot edits the task on the map, taps pick, move, insert, append and delete task
// points, empty parts of the map pan it, and the task-editing commands work on "EditTask".
//
// Tap-and-hold: the hold is recognised on the window's timer while the stylus is down (no
// nested loop): with "TapHoldActivation" on, what a tap on a symbol starts at tap down (a drag,
// the simulator's arrow) waits until the hold is recognised, and the tap action at tap up
// activates symbols and the bottom strip only after a hold.
//
// The map window owns one and forwards its stylus, key, timer and tap-action messages to it.
// User-interface thread only.
class CMapInput {
public:
    // The map window's timer that looks for a hold while the stylus is down.
    static constexpr std::uintptr_t kHoldTimer = 0x7461; // "ta"
    // The bottom strip's columns.
    static constexpr int kStripColumns = 5;
    // Commands of the taps.
    static constexpr int kCmdSettings = 30100;
    static constexpr int kCmdOrientation = 30102;
    static constexpr int kCmdZoomChoice = 30103;
    static constexpr int kCmdWind = 30104;
    static constexpr int kCmdFinalGlide = 30105;
    static constexpr int kCmdGoto = 30106;
    static constexpr int kCmdTask = 30111;
    static constexpr int kCmdCursorInfo = 30112;
    static constexpr int kCmdMenu = 30113;
    static constexpr int kCmdFileInput = 30115;
    static constexpr int kFirstToolRow = 30220;
    static constexpr int kWarningsPage = 7;
    // Page flags of the cursor information.
    static constexpr int kInfoWaypoints = 1;
    static constexpr int kInfoAirspace = 2;
    static constexpr int kInfoTaskZone = 4;
    // Task editing: the buttons of the command bar and the "Tools" commands.
    static constexpr int kCmdEditOk = 31000;
    static constexpr int kCmdEditCancel = 31001;
    static constexpr int kCmdEditTools = 31002;
    static constexpr int kCmdEditList = 31003;
    static constexpr int kCmdEditPoint = 32005;
    static constexpr int kCmdLoadTask = 32028;
    static constexpr int kCmdTaskOptions = 32030;
    static constexpr int kCmdInvertTask = 32032;
    static constexpr int kCmdClearTask = 32033;
    static constexpr int kCmdSaveTask = 32034;

    // The pages without a map (the settings' page index).
    static constexpr int kStatisticsPage = -1;
    static constexpr int kInfoPage = -2;
    // The one-time notice (its "DSAFlags" bit) of a task whose finish altitude is zero.
    static constexpr int kNoticeFinishAltitude = 2;

    // The owner and its window (the same object: the map window).
    CMapInput(MapInputOwner& owner, plat::Window& window);
    ~CMapInput();
    CMapInput(const CMapInput&) = delete;
    CMapInput& operator=(const CMapInput&) = delete;

    // The stylus, keys, the hold timer and the tap action (WM_USER+102); true when the message
    // was one of them.
    bool OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam);
    // A command while the task is edited (the task-editing commands and buttons); true when
    // taken.
    bool OnCommand(int id);
    // Over the back buffer while painting: the simulator's arrow and the drag ghost.
    void PaintCapture(plat::DC& dc);
    // Ends a capture the window can no longer finish (the window goes): the threads resume.
    void CancelCapture();

    // ---- task editing on the map ----
    // Starts editing "EditTask": pan mode centred on its first point (on its takeoff without
    // points, on the aircraft without a takeoff), the command bar with OK, Cancel, Tools and
    // List, a layout. Nothing when editing already.
    void BeginTaskEdit();
    bool IsTaskEditing() const { return m_taskEdit; }
    // The next tap picks a point for the task point dialog (the caption says "Click point").
    bool IsPickingPoint() const { return m_pickPoint; }
    // The task point hit at tap down, -1 none.
    int GetHitPoint() const { return m_hitPoint; }
    // The pan centre while editing (radians).
    const GeoPoint& PanCentre() const { return m_panCentre; }
    // The task editor's layers over the copied map: the FAI area of a triangle point being
    // moved and the edited task.
    void DrawTaskEditor(plat::DC& dc, CMapProfile* profile);

    // ---- what the last tap left, for the cursor information and the tests ----
    bool IsTapHold() const { return m_tapHold; }
    const GeoPoint& TapPosition() const { return m_tapPosition; }
    // The tap's box (tap point plus and minus "DragLimit"), unknown corners off a map page.
    const GeoRect& TapGeoRect() const { return m_tapGeoRect; }
    const GeoRect& CursorGeoRect() const { return m_cursorGeoRect; }
    // The task point the cursor information shows (-1 none).
    int GetCursorTaskPoint() const { return m_cursorTaskPoint; }
    const CTapAndHold& Hold() const { return m_hold; }
    // The action the last tap or swipe ran (command 0: none yet).
    int GetLastCommand() const { return m_lastCommand; }
    int GetLastParameter() const { return m_lastParameter; }

    // ---- the rules, on their own ----
    // The tap point as WM_USER+102 carries it (y << 16 | x) and back, both as signed 16-bit
    // values, so a tap left of or above the window stays negative.
    static plat::LParam PackTap(int x, int y) { return plat::MakeLParam(x, y); }
    static ScreenPoint UnpackTap(plat::LParam lParam) {
        return ScreenPoint{plat::LowWordSigned(lParam), plat::HighWordSigned(lParam)};
    }
    // "Moved": the horizontal plus vertical distance is above the limit.
    static bool IsMoved(const ScreenPoint& from, const ScreenPoint& to, int dragLimit);
    // The go-to list's parameter of a stroke (dx, dy in screen pixels) on a map turned by
    // rotation (radians): atan2(-dy, dx) plus the rotation, in micro-radians; 0 becomes 1, as
    // 0 would mean no course.
    static int SwipeParameter(int dx, int dy, double rotation);
    // The column of the bottom strip (0 to 4) under x in a window of that width.
    static int StripColumn(int x, int width);
    // The tapped navigation box at z-order position a becomes the topmost box: with b the
    // position of the first box, the entry at a moves to b and those from b to a - 1 one down.
    // A symbol above the boxes (a below b) and positions outside the list change nothing.
    static void RaiseNavBox(std::vector<std::uint16_t>& order, int a, int b);
    // The simulator arrow's screen course (radians clockwise from up, 0 to 2 pi) of the vector
    // from the anchor to the stylus in screen coordinates.
    static double ArrowCourse(int dx, int dy);

private:
    // Normal mode.
    void OnTapDown(const ScreenPoint& point, plat::WParam flags);
    void OnTapMove(const ScreenPoint& point);
    void OnTapUp(const ScreenPoint& point);
    void OnTapAction(plat::WParam flags, const ScreenPoint& point);
    void OnHoldTimer();
    // Steps 5 to 8 of tap down: the symbol under the tap is raised and captured.
    void CaptureSymbolAt(const ScreenPoint& point);
    // The topmost symbol under the point (exact test first, then the tolerant one) and its
    // z-order position; none.
    CMapSym* FindSymbolAt(CMapProfile& profile, const ScreenPoint& point, int* position);
    // Whether symbols and the strip may be activated now.
    bool TapPermission() const;
    // The command of the bottom strip under point; 0 none.
    int StripCommand(const CSettings& settings, const ScreenPoint& point) const;
    // The action of a tapped symbol (command, parameter); command 0 none.
    int SymbolCommand(CMapSym& symbol, int& parameter);
    // The cursor information's page flags of the last tap.
    int CursorInfoFlags(const CMapProfile& profile);
    // The box of a point plus and minus "DragLimit" pixels through the window projection.
    GeoRect GeoBoxAround(const ScreenPoint& point) const;
    GeoPoint GeoOf(const ScreenPoint& point) const;
    int DragLimit() const;
    // The arrow set from the stylus; the changed area repainted.
    void SetArrowTo(const ScreenPoint& point);
    void BeginCapture();
    void EndCapture();
    // Hardware and keyboard keys.
    void OnKey(int key, bool navigationOrButton);

    // Task editing.
    void OnEditDown(const ScreenPoint& point);
    void OnEditMove(const ScreenPoint& point);
    void OnEditUp(const ScreenPoint& point);
    // Places point index at the position, snapped to the nearest waypoint within the tap
    // tolerance; true when it changed.
    bool PlacePoint(CTask& task, int index, const GeoPoint& position, bool snap);
    // The FAI area for a moved triangle point, or none.
    void UpdateFaiArea(const CTask& task, int hit);
    void EndTaskEdit(bool accept);
    void SaveEditTask(CTask& task);
    // The stored task list; its OK replaces the edited task by the chosen stored task.
    void LoadStoredTask(CTask& task);
    void ShowTools();
    void RebuildFrame();
    // Runs the action through the window (the threads paused around it) and remembers it.
    void Run(int command, int parameter);

    MapInputOwner& m_owner;
    plat::Window& m_window;
    CTapAndHold m_hold;
    bool m_timerOn = false;
    ScreenPoint m_tapPoint;
    ScreenPoint m_lastPoint;
    plat::WParam m_tapFlags = 0;
    bool m_tapHold = false;
    // With "TapHoldActivation" on, the capture of tap down waits for the hold.
    bool m_capturePending = false;
    bool m_stylusDown = false;
    GeoPoint m_tapPosition{UnknownValue, UnknownValue};
    GeoRect m_tapGeoRect{UnknownValue, UnknownValue, UnknownValue, UnknownValue};
    GeoRect m_cursorGeoRect{UnknownValue, UnknownValue, UnknownValue, UnknownValue};
    int m_cursorTaskPoint = -1;
    int m_lastCommand = 0;
    int m_lastParameter = 0;
    // Capture state: the threads are paused while one of these is set.
    bool m_captured = false;
    CMapSym* m_dragged = nullptr;
    CDragSym* m_ghost = nullptr;
    CSimArrowSym* m_arrow = nullptr;
    ScreenRect m_dragStartRect;
    // Task editing.
    bool m_taskEdit = false;
    bool m_pickPoint = false;
    int m_hitPoint = -1;
    GeoPoint m_panCentre{UnknownValue, UnknownValue};
    std::vector<ScreenPoint> m_taskPoints;
};
