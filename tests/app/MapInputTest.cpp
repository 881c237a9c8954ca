#include "app/map/MapInput.h"

#include "ThreadTestSupport.h"
#include "app/ActionDialogs.h"
#include "app/MainFrame.h"
#include "app/MainFrameLinks.h"
#include "app/ProgramMessages.h"
#include "app/ZelmarApp.h"
#include "app/map/MapWnd.h"
#include "config/commands/CommandTables.h"
#include "config/settings/Settings.h"
#include "config/symbols/MapSym.h"
#include "config/symbols/NavBoxSym.h"
#include "core/base/Installed.h"
#include "core/geo/MapProjection.h"
#include "live/readers/ReaderSettings.h"
#include "live/readers/ReaderThread.h"
#include "live/readers/SimulationReader.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/task/TaskPoint.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/window/MessageQueue.h"
#include "support/DialogDriving.h"
#include "support/FakeClock.h"
#include "support/InstalledMapSymbols.h"
#include "support/MapTaps.h"
#include "support/ProgramRun.h"
#include "support/Snapshot.h"
#include "support/StoppableClock.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <vector>

namespace {

// ---- the rules -------------------------------------------------------------------------------

// The tap point travels in the low and high 16 bits of an lParam: a stroke that ends left of or
// above the window must come back negative, not as a point far right or below.
TEST(MapInputRules, TapPointComesBackAsSignedValues) {
    const ScreenPoint points[] = {{0, 0},     {239, 319},      {-1, -1},       {-25, 40},
                                  {12, -300}, {32767, -32768}, {-32768, 32767}};
    for (const ScreenPoint& p : points) {
        const ScreenPoint back = CMapInput::UnpackTap(CMapInput::PackTap(p.x, p.y));
        EXPECT_EQ(back, p) << p.x << "," << p.y;
    }
}

TEST(MapInputRules, SwipeDirectionIsTheGotoCourseInMicroRadians) {
    struct Case {
        const char* name;
        int dx;
        int dy;
        double rotation;
        int expected;
    };
    const Case cases[] = {
        {"right on a north-up map (0 is passed as 1)", 60, 0, 0.0, 1},
        {"up", 0, -60, 0.0, 1570796},
        {"left", -60, 0, 0.0, 3141593},
        {"down", 0, 60, 0.0, -1570796},
        {"right on a map turned by 0.5", 60, 0, 0.5, 500000},
        {"up-right", 40, -40, 0.0, 785398},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CMapInput::SwipeParameter(c.dx, c.dy, c.rotation), c.expected) << c.name;
    }
}

TEST(MapInputRules, MovedMeansMoreThanTheDragLimitInBothDirectionsTogether) {
    EXPECT_FALSE(CMapInput::IsMoved({10, 10}, {10, 10}, 0));
    EXPECT_TRUE(CMapInput::IsMoved({10, 10}, {11, 10}, 0));
    EXPECT_FALSE(CMapInput::IsMoved({10, 10}, {14, 7}, 7));
    EXPECT_TRUE(CMapInput::IsMoved({10, 10}, {14, 6}, 7));
    EXPECT_TRUE(CMapInput::IsMoved({-10, 10}, {-14, 6}, 7));
}

TEST(MapInputRules, StripColumnsAreFifthsOfTheWidth) {
    const int width = 240;
    const int expected[][2] = {{0, 0},   {47, 0},  {48, 1},  {120, 2}, {191, 3},
                               {192, 4}, {239, 4}, {400, 4}, {-5, 0}};
    for (const auto& e : expected) {
        EXPECT_EQ(CMapInput::StripColumn(e[0], width), e[1]) << e[0];
    }
    EXPECT_EQ(CMapInput::StripColumn(10, 0), 0);
}

TEST(MapInputRules, ATappedNavBoxBecomesTheTopmostBox) {
    struct Case {
        int a;
        std::vector<std::uint16_t> expected;
    };
    // Positions 0 to 2 are map symbols, the boxes start at 3.
    const std::vector<std::uint16_t> order{7, 8, 9, 20, 21, 22, 23};
    const Case cases[] = {
        {5, {7, 8, 9, 22, 20, 21, 23}}, // a box below others moves up to the first box place
        {3, {7, 8, 9, 20, 21, 22, 23}}, // already the topmost box
        {1, {7, 8, 9, 20, 21, 22, 23}}, // a map symbol above the boxes
        {6, {7, 8, 9, 23, 20, 21, 22}}, // the last one
        {9, {7, 8, 9, 20, 21, 22, 23}}, // outside the list
    };
    for (const Case& c : cases) {
        std::vector<std::uint16_t> z = order;
        CMapInput::RaiseNavBox(z, c.a, 3);
        EXPECT_EQ(z, c.expected) << c.a;
    }
}

TEST(MapInputRules, ArrowCourseIsClockwiseFromUp) {
    constexpr double pi = std::numbers::pi;
    EXPECT_NEAR(CMapInput::ArrowCourse(0, -10), 0.0, 1e-12);
    EXPECT_NEAR(CMapInput::ArrowCourse(10, 0), pi / 2, 1e-12);
    EXPECT_NEAR(CMapInput::ArrowCourse(0, 10), pi, 1e-12);
    EXPECT_NEAR(CMapInput::ArrowCourse(-10, 0), 3 * pi / 2, 1e-12);
}

// ---- the map window's stylus -----------------------------------------------------------------

// A map window on the first map page with the default symbols, a flown task with one assigned
// area (so that every tap off the symbols finds a cursor-information page), and the actions
// it posts taken from the queue.
class MapInputWindow : public ::testing::Test {
protected:
    struct Action {
        int command = 0;
        int parameter = 0;
    };

    MapInputWindow() {
        settings.system.dragLimit = kDragLimit;
        settings.system.tapHoldActivation = false;
        settings.system.showCommandBar = true;
        {
            CTaskLock lock;
            CTaskPoint* point = stores.task.AddPoint(false);
            point->zone.aat = true;
        }
        map.Create(nullptr, ScreenRect{0, 0, kWidth, kHeight});
        // Only the symbols a test places can be hit.
        for (int i = 0; i < Profile().GetSymbolCount(); ++i) {
            Profile().GetSymbol(i)->SetRect(ScreenRect{});
        }
    }
    ~MapInputWindow() override { plat::MessageQueue::Instance().RemoveAll(map.Handle()); }

    CMapProfile& Profile() { return settings.GetProfile(0); }
    CMapSym& Place(int id, const ScreenRect& rect) {
        CMapSym* symbol = Profile().FindSymbol(id);
        EXPECT_NE(symbol, nullptr) << id;
        symbol->SetRect(rect);
        symbol->SetVisible(true);
        symbol->SetClickable(true);
        return *symbol;
    }

    void Down(ScreenPoint p) { map.Send(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, Lp(p)); }
    void Move(ScreenPoint p) { map.Send(plat::WM_MOUSEMOVE, plat::MK_LBUTTON, Lp(p)); }
    void Up(ScreenPoint p) { map.Send(plat::WM_LBUTTONUP, 0, Lp(p)); }
    // The hold timer's tick after the hold time.
    void Hold() {
        clock.Advance(CTapAndHold::kHoldMs);
        map.Send(plat::WM_TIMER, CMapInput::kHoldTimer, 0);
    }
    static plat::LParam Lp(ScreenPoint p) { return plat::MakeLParam(p.x, p.y); }

    // The tap messages the window posted to itself are handled, then the actions it posted are
    // taken from the queue (none: command 0).
    std::vector<Action> TakeActions() {
        plat::MessageQueue& queue = plat::MessageQueue::Instance();
        plat::Message m;
        while (queue.Peek(m, map.Handle(), msg::kTapAction, msg::kTapAction, true)) {
            map.Send(m.msg, m.wParam, m.lParam);
        }
        std::vector<Action> actions;
        while (queue.Peek(m, map.Handle(), msg::kRunAction, msg::kRunAction, true)) {
            actions.push_back(Action{static_cast<int>(m.wParam), static_cast<int>(m.lParam)});
        }
        return actions;
    }
    Action OneAction() {
        const std::vector<Action> actions = TakeActions();
        EXPECT_EQ(actions.size(), 1u);
        return actions.empty() ? Action{} : actions.front();
    }

    // Counts the pauses and resumes of the worker threads.
    struct Threads : MainFrameLinks {
        void PauseThreads() override { ++paused; }
        void ResumeThreads() override { ++resumed; }
        int paused = 0;
        int resumed = 0;
    };

    static constexpr int kWidth = 240;
    static constexpr int kHeight = 300;
    static constexpr int kDragLimit = 6;
    Threads threads;
    ScopedInstall<MainFrameLinks> installThreads{threads};
    test::FakeClock clock{1000};
    test::InstalledMapSymbols mapSymbols;
    apptest::DrawStores stores;
    CSettings& settings = stores.settings;
    CMapWnd map;
};

// With "TapHoldActivation" on, a short tap on the wind symbol does not open the wind dialog but
// the cursor information; holding it does.
TEST_F(MapInputWindow, TapHoldActivationShortTapGivesCursorInfoHoldGivesWind) {
    settings.system.tapHoldActivation = true;
    Place(CMapSym::kIdWind, ScreenRect{100, 100, 140, 140});
    const ScreenPoint at{120, 120};

    Down(at);
    Up(at);
    Action a = OneAction();
    EXPECT_EQ(a.command, CMapInput::kCmdCursorInfo);
    EXPECT_EQ(a.parameter, CMapInput::kInfoTaskZone);

    Down(at);
    Hold();
    EXPECT_TRUE(map.Input().IsTapHold());
    Up(at);
    a = OneAction();
    EXPECT_EQ(a.command, CMapInput::kCmdWind);
    EXPECT_FALSE(map.Input().IsTapHold()) << "the tap action clears the hold";

    // Without the setting a short tap is enough.
    settings.system.tapHoldActivation = false;
    Down(at);
    Up(at);
    EXPECT_EQ(OneAction().command, CMapInput::kCmdWind);
}

// The bottom strip: zoom choice left, menu right, the tool buttons between only while the
// command bar is hidden; with the bar shown the middle is map like any other.
TEST_F(MapInputWindow, BottomStripColumns) {
    const int y = kHeight - kDragLimit;
    struct Case {
        int x;
        bool commandBar;
        Action expected;
    };
    const int tool3 = CommandTables().FindCommand(CMapInput::kFirstToolRow + 2)->action;
    ASSERT_GT(tool3, 0);
    const Case cases[] = {
        {10, true, {CMapInput::kCmdZoomChoice, 0}},
        {230, true, {CMapInput::kCmdMenu, 0}},
        {120, true, {CMapInput::kCmdCursorInfo, CMapInput::kInfoTaskZone}},
        {120, false, {tool3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        settings.system.showCommandBar = c.commandBar;
        Down({c.x, y});
        Up({c.x, y});
        const Action a = OneAction();
        EXPECT_EQ(a.command, c.expected.command);
        EXPECT_EQ(a.parameter, c.expected.parameter);
    }
    // Above the strip the middle is map again.
    settings.system.showCommandBar = false;
    Down({120, y - 1});
    Up({120, y - 1});
    EXPECT_EQ(OneAction().command, CMapInput::kCmdCursorInfo);
}

TEST_F(MapInputWindow, SwipeRightOnANorthUpMapOpensTheGotoListWithCourseOne) {
    Down({40, 150});
    Move({90, 150});
    Up({140, 150});
    const Action a = OneAction();
    EXPECT_EQ(a.command, CMapInput::kCmdGoto);
    EXPECT_EQ(a.parameter, 1);
}

// A tap left of the window (the stylus pressed and released outside it while captured) comes
// back negative: at the bottom it is the strip's first column (the zoom choice), not the last
// (the menu) that an unsigned reading far to the right would give.
TEST_F(MapInputWindow, TapLeftOfTheWindowStaysLeftOfIt) {
    const ScreenPoint outside{-30, kHeight - 1};
    Down(outside);
    Up(outside);
    plat::Message posted;
    ASSERT_TRUE(plat::MessageQueue::Instance().Peek(posted, map.Handle(), msg::kTapAction,
                                                    msg::kTapAction, false));
    EXPECT_EQ(CMapInput::UnpackTap(posted.lParam), outside);
    const Action a = OneAction();
    EXPECT_EQ(a.command, CMapInput::kCmdZoomChoice);
}

// Dragging a symbol less than the drag limit leaves it where it was and counts as a tap;
// further, it moves with the stylus.
TEST_F(MapInputWindow, ShortDragIsATapLongDragMovesTheSymbol) {
    CMapSym& zoom = Place(CMapSym::kIdZoom, ScreenRect{100, 100, 140, 130});
    zoom.SetAllowDrag(true);
    const ScreenRect before = zoom.GetRect();
    Down({110, 110});
    Move({113, 113});
    Up({113, 113});
    EXPECT_EQ(zoom.GetRect(), before);
    EXPECT_TRUE(zoom.IsVisible());
    EXPECT_EQ(OneAction().command, CMapInput::kCmdZoomChoice);

    threads.paused = 0;
    threads.resumed = 0;
    Down({110, 110});
    EXPECT_EQ(threads.paused, 1) << "the threads wait while a symbol is held";
    EXPECT_EQ(threads.resumed, 0);
    Move({130, 140});
    const CMapSym* ghost = Profile().FindSymbol(CMapSym::kIdDrag);
    ASSERT_NE(ghost, nullptr);
    EXPECT_TRUE(ghost->IsVisible());
    EXPECT_FALSE(zoom.IsVisible()) << "the symbol waits hidden while its frame moves";
    Up({130, 140});
    EXPECT_EQ(zoom.GetRect().left, before.left + 20);
    EXPECT_EQ(zoom.GetRect().top, before.top + 30);
    EXPECT_TRUE(zoom.IsVisible());
    EXPECT_FALSE(ghost->IsVisible());
    EXPECT_EQ(threads.resumed, 1);
    EXPECT_TRUE(TakeActions().empty()) << "a drag is no tap";
}

// A tap on a navigation box with a menu entry runs that entry's action, and the box becomes
// the topmost box.
TEST_F(MapInputWindow, NavBoxWithMenuIdRunsTheMenuRowAndComesOnTop) {
    Profile().showNavBoxes = true;
    CMapSym& box = Place(CMapSym::kIdNavBoxFirst + 3, ScreenRect{50, 50, 90, 80});
    auto* navBox = dynamic_cast<CNavBoxSym*>(&box);
    ASSERT_NE(navBox, nullptr);
    navBox->SetMenuId(29024); // "Wind"
    Down({60, 60});
    Up({60, 60});
    EXPECT_EQ(OneAction().command, CMapInput::kCmdWind);
    const int first = Profile().mapSymbolCount;
    ASSERT_LT(first, static_cast<int>(Profile().symOrder.size()));
    EXPECT_EQ(Profile().GetSymbol(Profile().symOrder[first]), &box);
}

// On the statistics page a tap on the lower half's left steps back, on its right forward.
TEST_F(MapInputWindow, StatisticsPageTapsStepStatPage) {
    settings.system.page = CMapWnd::kStatisticsPage;
    settings.system.statPage = 0;
    Down({30, 250});
    Up({30, 250});
    EXPECT_EQ(settings.system.statPage, -1);
    Down({200, 250});
    Move({150, 250}); // a stroke there is a tap of the page too
    Up({150, 250});
    EXPECT_EQ(settings.system.statPage, 0);
    Down({200, 20}); // the climbs above the text step nothing
    Up({200, 20});
    EXPECT_EQ(settings.system.statPage, 0);
    EXPECT_TRUE(TakeActions().empty());
}

// ---- the simulator's arrow -------------------------------------------------------------------

// The stylus on the aircraft of a simulated flight draws the steering arrow; released, its
// course and length become the simulator's track and speed.
struct SimOwner : MapInputOwner {
    const CMapProjection& InputProjection() const override { return projection; }
    CZelDrawThread* InputDrawThread() const override { return nullptr; }
    CReaderThread* InputReader() override { return reader; }
    double InputTapTolerance() const override { return 100.0; }
    int InputWarnedAirspace() const override { return -1; }
    GeoPoint InputAircraft() const override { return GeoPoint{UnknownValue, UnknownValue}; }
    void InputUpdate() override { ++updates; }
    void InputRecompose() override {}
    void InputRunAction(int command, int /*parameter*/) override { actions.push_back(command); }
    ActionDialogs& InputDialogs() override { return dialogs; }

    CMapProjection projection;
    CReaderThread* reader = nullptr;
    int updates = 0;
    std::vector<int> actions;
    ActionDialogs dialogs;
};

TEST(MapInputSimulator, TheArrowSteersTheSimulatedGlider) {
    test::FakeClock clock;
    test::InstalledMapSymbols mapSymbols;
    apptest::DrawStores stores;
    stores.settings.system.dragLimit = 6;
    stores.settings.simReader.simMovablePlane = false;
    ReaderSettings readerSettings;
    readerSettings.reader = CReaderThread::kModeSimulation;
    readerSettings.simLat = 0.8;
    readerSettings.simLon = 0.12;
    ReaderServices services;
    services.settings = [readerSettings] { return readerSettings; };
    CReaderThread reader(L"ReaderThread", 0, 3, std::move(services));
    ASSERT_TRUE(reader.SetMode(CReaderThread::kModeSimulation, false));

    plat::Window window;
    ASSERT_TRUE(window.Create(nullptr, ScreenRect{0, 0, 240, 300}));
    SimOwner owner;
    owner.reader = &reader;
    CMapInput input(owner, window);
    CMapProfile& profile = stores.settings.GetProfile(0);
    CMapSym* plane = profile.FindSymbol(CMapSym::kIdAirplane);
    ASSERT_NE(plane, nullptr);
    plane->SetRect(ScreenRect{110, 140, 131, 161}); // centre (120, 150)
    plane->SetVisible(true);
    const CMapSym* arrow = profile.FindSymbol(CMapSym::kIdSimArrow);
    ASSERT_NE(arrow, nullptr);

    input.OnMessage(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::MakeLParam(120, 150));
    EXPECT_TRUE(arrow->IsVisible());
    input.OnMessage(plat::WM_MOUSEMOVE, plat::MK_LBUTTON, plat::MakeLParam(140, 150));
    input.OnMessage(plat::WM_LBUTTONUP, 0, plat::MakeLParam(160, 150));
    EXPECT_FALSE(arrow->IsVisible());
    EXPECT_TRUE(owner.actions.empty()) << "steering is no swipe";
    EXPECT_GT(owner.updates, 0);
    double track = 0.0;
    double speed = 0.0;
    if (auto* sim = dynamic_cast<CSimulationReader*>(reader.LockReader())) {
        track = sim->GetTrack();
        speed = sim->GetSpeed();
    }
    reader.UnlockReader();
    // Due east on a north-up map, 40 pixels long; the text carries two decimals.
    EXPECT_NEAR(track, std::numbers::pi / 2, 0.005);
    EXPECT_NEAR(speed, 40.0, 0.005);
}

// ---- the running program ---------------------------------------------------------------------

// The program as its main starts it, on the demo home with its flight replayed once, driven by
// the pilot's taps, holds, strokes and keys on the real map window.
class MapInputProgram : public test::ProgramHomeTest {
protected:
    static void MakeHome() { MakeDemoHome({{"<REPEAT>-1</REPEAT>", "<REPEAT>0</REPEAT>"}}); }
};

using test::Covered;
using test::Dispatch;
using test::Q;
using test::RunTapMessages;
using test::Tap;

// The gestures below are made with the program's clock held still, so that each lasts exactly
// what the test says however slowly the machine runs it: a tap that took the hold time would be
// a hold. Nothing else of the program runs from the press to the tap's action: the messages the
// map posts itself for the gesture are handled at once, and whatever else is queued (a newer
// position of the replay, which moves the map under the stylus) waits for the program's loop.

// A stroke from `from` through `via` to `to`.
void Stroke(test::StoppableClock& clock, CMapWnd& map, ScreenPoint from, ScreenPoint via,
            ScreenPoint to) {
    const test::StoppableClock::Stopped stopped(clock);
    QTest::mousePress(map.Widget(), Qt::LeftButton, {}, Q(from));
    QTest::mouseMove(map.Widget(), Q(via));
    QTest::mouseRelease(map.Widget(), Qt::LeftButton, {}, Q(to));
    RunTapMessages(map);
}

// A tap-and-hold: pressed, the clock moved on by the hold time and the map's hold timer
// delivered (its look due now), released.
void TapAndHold(test::StoppableClock& clock, CMapWnd& map, ScreenPoint p) {
    const test::StoppableClock::Stopped stopped(clock);
    QTest::mousePress(map.Widget(), Qt::LeftButton, {}, Q(p));
    map.Send(plat::WM_TIMER, CMapInput::kHoldTimer, 0);
    EXPECT_FALSE(map.Input().IsTapHold()) << "held before the hold time";
    clock.Advance(CTapAndHold::kHoldMs);
    map.Send(plat::WM_TIMER, CMapInput::kHoldTimer, 0);
    EXPECT_TRUE(map.Input().IsTapHold()) << "no hold after the hold time";
    QTest::mouseRelease(map.Widget(), Qt::LeftButton, {}, Q(p));
    RunTapMessages(map);
}

// Whatever modal window the action opened is photographed and closed; its title.
QString CloseModal(const std::string& snapshot) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
        modal = QApplication::activePopupWidget();
    }
    if (modal == nullptr) {
        return {};
    }
    EXPECT_TRUE(test::WriteSnapshot(test::Picture(modal), snapshot));
    const QString title = modal->windowTitle();
    modal->close();
    return title;
}

// A point on the map that no symbol covers, near the middle.
ScreenPoint FreeSpot(CMapProfile& profile, const ScreenRect& client) {
    for (int y = client.Height() / 3; y < client.Height() * 2 / 3; y += 7) {
        for (int x = client.Width() / 4; x < client.Width() * 3 / 4; x += 7) {
            if (!Covered(profile, ScreenPoint{x, y})) {
                return ScreenPoint{x, y};
            }
        }
    }
    return ScreenPoint{client.Width() / 2, client.Height() / 2};
}

TEST_F(MapInputProgram, TapsHoldsSwipesKeysAndTaskEditingOnTheMap) {
    MakeHome();
    // The program's ticks for the whole run, held still around each gesture; let go only after
    // the program has ended.
    test::StoppableClock clock;
    bool done = false;
    test::ProgramRunCodes codes;
    const bool started = test::RunProgramAsMain(
        [&](CZelmarApp& app, CMainFrame& frame) {
            (void)app;
            auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
            ASSERT_NE(map, nullptr);
            CSettings* settings = FindGlobal<CSettings>(L"Settings");
            ASSERT_NE(settings, nullptr);
            // A tap on open map may land on an airspace or near a waypoint once the replay has
            // moved the map under it: the cursor information it opens is closed as a pilot
            // would, unless the test closes it itself first.
            auto* stray = new QTimer(frame.Widget());
            QObject::connect(stray, &QTimer::timeout, [seen = QPointer<QWidget>()]() mutable {
                QWidget* modal = QApplication::activeModalWidget();
                if (modal == nullptr || modal->windowTitle() != QStringLiteral("Cursor Info")) {
                    seen = nullptr;
                    return;
                }
                if (seen == modal) {
                    modal->close();
                    seen = nullptr;
                } else {
                    seen = modal;
                }
            });
            stray->start(50);
            test::When(
                [map] { return map->Projection().GetMetresPerPixel() > 0.0; },
                [&, map, settings] {
                    CMapProfile* profile = nullptr;
                    settings->GetMapProfileOrFirst(profile);
                    const ScreenRect client = map->GetClientRect();
                    EXPECT_TRUE(
                        test::WriteSnapshot(test::Picture(frame.Widget()), "MapInputStart"));

                    // Keys of the default table: right and left step the pages, the third
                    // and fourth hardware buttons pick map 1 and the statistics page.
                    QTest::keyClick(map->Widget(), Qt::Key_Right);
                    Dispatch();
                    EXPECT_EQ(settings->system.page, 1);
                    QTest::keyClick(map->Widget(), Qt::Key_Left);
                    Dispatch();
                    EXPECT_EQ(settings->system.page, 0);
                    map->Send(plat::WM_KEYDOWN, 0xC4, 1);
                    Dispatch();
                    EXPECT_EQ(settings->system.page, CMapWnd::kStatisticsPage);
                    // A tap on the statistics text's right half turns to the next text.
                    const int statPage = settings->system.statPage;
                    Tap(clock, *map, ScreenPoint{client.Width() * 3 / 4, client.Height() * 2 / 3});
                    EXPECT_EQ(settings->system.statPage, statPage + 1);
                    Dispatch();
                    EXPECT_TRUE(test::WriteSnapshot(test::Picture(frame.Widget()),
                                                    "MapInputStatisticsPage"));
                    map->Send(plat::WM_KEYDOWN, 0xC3, 1);
                    Dispatch();
                    EXPECT_EQ(settings->system.page, 0);
                    settings->GetMapProfileOrFirst(profile);

                    // A tap on the zoom symbol brings up the zoom choice.
                    CMapSym* zoom = profile->FindSymbol(CMapSym::kIdZoom);
                    ASSERT_NE(zoom, nullptr);
                    ScreenPoint zc;
                    zoom->GetCenter(zc);
                    QString title;
                    test::Later([&title] { title = CloseModal("MapInputZoomChoice"); });
                    Tap(clock, *map, zc);
                    EXPECT_EQ(map->Input().GetLastCommand(), CMapInput::kCmdZoomChoice);

                    // A tap and a tap-and-hold on empty map, and on a waypoint.
                    const ScreenPoint free = FreeSpot(*profile, client);
                    Tap(clock, *map, free);
                    EXPECT_FALSE(map->Input().IsTapHold());
                    GeoPoint expected;
                    map->Projection().ToLatLon(free.x, free.y, expected.lon, expected.lat);
                    EXPECT_NEAR(map->Input().TapPosition().lat, expected.lat, 1e-9);
                    TapAndHold(clock, *map, free);
                    EXPECT_FALSE(map->Input().IsTapHold()) << "the tap action clears the hold";
                    const CWpContainer* waypoints = FindGlobal<CWpContainer>(L"WpContainer");
                    ASSERT_NE(waypoints, nullptr);
                    ScreenPoint wpAt{-1, -1};
                    for (int i = 0; i < waypoints->GetCount() && wpAt.x < 0; ++i) {
                        const CWp* wp = waypoints->GetAt(i);
                        int x = 0;
                        int y = 0;
                        map->Projection().ToScreen(wp->lon, wp->lat, x, y);
                        if (x > 20 && y > 20 && x < client.Width() - 20 &&
                            y < client.Height() - 40 && !Covered(*profile, ScreenPoint{x, y})) {
                            wpAt = ScreenPoint{x, y};
                        }
                    }
                    if (wpAt.x >= 0) {
                        bool infoShown = false;
                        test::Later([&infoShown] {
                            infoShown = QApplication::activeModalWidget() != nullptr;
                            CloseModal("MapInputCursorInfo");
                        });
                        TapAndHold(clock, *map, wpAt);
                        EXPECT_EQ(map->Input().GetLastCommand(), CMapInput::kCmdCursorInfo);
                        EXPECT_NE(map->Input().GetLastParameter() & CMapInput::kInfoWaypoints, 0);
                        EXPECT_TRUE(infoShown) << "no cursor information";
                        Dispatch();
                        EXPECT_TRUE(test::WriteSnapshot(test::Picture(frame.Widget()),
                                                        "MapInputWaypointHold"));
                    }

                    // A swipe to the right: the go-to list sorted from course 0.
                    bool gotoShown = false;
                    test::Later([&gotoShown] {
                        gotoShown = QApplication::activeModalWidget() != nullptr;
                        CloseModal("MapInputSwipeGoto");
                    });
                    Stroke(clock, *map, free, ScreenPoint{free.x + 30, free.y},
                           ScreenPoint{free.x + 60, free.y});
                    EXPECT_EQ(map->Input().GetLastCommand(), CMapInput::kCmdGoto);
                    EXPECT_TRUE(gotoShown) << "no go-to list";

                    // A tap on a navigation box that names a menu entry.
                    profile->showNavBoxes = true;
                    CNavBoxSym* box = nullptr;
                    for (int i = 0; i < profile->GetSymbolCount() && box == nullptr; ++i) {
                        auto* b = dynamic_cast<CNavBoxSym*>(profile->GetSymbol(i));
                        if (b != nullptr && b->IsVisible() && b->GetWidth() > 0 &&
                            b->GetHeight() > 0) {
                            box = b;
                        }
                    }
                    if (box != nullptr) {
                        box->SetMenuId(29022); // "Map orient."
                        ScreenPoint bc;
                        box->GetCenter(bc);
                        test::Later([] { CloseModal("MapInputNavBoxOrientation"); });
                        Tap(clock, *map, bc);
                        EXPECT_EQ(map->Input().GetLastCommand(), CMapInput::kCmdOrientation);
                    }

                    // Task editing on the map: three points appended by holds, one inserted
                    // on the second leg, the first deleted, a zoom key of pan mode, OK.
                    settings->taskOptions.openMapTaskEdit = true;
                    map->PostCommand(CMapInput::kCmdTask, 1);
                    Dispatch();
                    if (!map->IsTaskEditing()) {
                        map->BeginTaskEdit();
                    }
                    ASSERT_TRUE(map->IsTaskEditing());
                    bool okShown = false;
                    for (int i = 0; i < CMainFrame::kButtonCount; ++i) {
                        okShown = okShown || frame.ButtonCommand(i) == CMapInput::kCmdEditOk;
                    }
                    EXPECT_TRUE(okShown);
                    CTask* edit = FindGlobal<CTask>(L"EditTask");
                    ASSERT_NE(edit, nullptr);
                    edit->ClearPoints();
                    const ScreenPoint corners[] = {{60, 80}, {180, 90}, {120, 200}};
                    for (const ScreenPoint& c : corners) {
                        m_boxes.QueueAnswer(plat::IDYES);
                        TapAndHold(clock, *map, c);
                    }
                    EXPECT_EQ(edit->GetCount(), 3);
                    ASSERT_FALSE(m_boxes.ShownBoxes().empty());
                    EXPECT_EQ(m_boxes.ShownBoxes().back().text, L"Append point?");
                    // On the leg from the second to the third point.
                    m_boxes.QueueAnswer(plat::IDYES);
                    TapAndHold(clock, *map, ScreenPoint{150, 145});
                    EXPECT_EQ(m_boxes.ShownBoxes().back().text, L"Insert point?");
                    EXPECT_EQ(edit->GetCount(), 4);
                    m_boxes.QueueAnswer(plat::IDYES);
                    TapAndHold(clock, *map, corners[0]);
                    EXPECT_EQ(m_boxes.ShownBoxes().back().text, L"Delete point?");
                    EXPECT_EQ(edit->GetCount(), 3);
                    Dispatch();
                    EXPECT_TRUE(
                        test::WriteSnapshot(test::Picture(frame.Widget()), "MapInputTaskEdit"));
                    // "Tools" opens its menu above the button; "Invert task" turns the task
                    // round; "Edit point ..." waits for a tap on a point.
                    auto clickButton = [&frame](int command) {
                        for (int i = 0; i < CMainFrame::kButtonCount; ++i) {
                            if (frame.ButtonCommand(i) == command) {
                                const ScreenRect r = frame.CommandBar().ButtonRect(i);
                                QTest::mouseClick(
                                    frame.CommandBar().Widget(), Qt::LeftButton, {},
                                    QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
                            }
                        }
                        Dispatch();
                    };
                    bool toolsShown = false;
                    test::Later([&toolsShown] {
                        if (QWidget* popup = QApplication::activePopupWidget()) {
                            toolsShown = true;
                            EXPECT_TRUE(
                                test::WriteSnapshot(test::Picture(popup), "MapInputTaskTools"));
                            popup->close();
                        }
                    });
                    clickButton(CMapInput::kCmdEditTools);
                    EXPECT_TRUE(toolsShown);
                    GeoPoint firstBefore;
                    {
                        CTaskLock lock;
                        firstBefore = GeoPoint{edit->GetPoint(0)->lat, edit->GetPoint(0)->lon};
                    }
                    frame.Send(plat::WM_COMMAND, CMapInput::kCmdInvertTask, 0);
                    {
                        CTaskLock lock;
                        const CTaskPoint* last = edit->GetPoint(edit->GetCount() - 1);
                        EXPECT_NEAR(last->lat, firstBefore.lat, 1e-9);
                        EXPECT_NEAR(last->lon, firstBefore.lon, 1e-9);
                    }
                    frame.Send(plat::WM_COMMAND, CMapInput::kCmdEditPoint, 0);
                    EXPECT_TRUE(map->Input().IsPickingPoint());
                    // The picked point opens the task point dialog; it is closed unchanged.
                    bool pointShown = false;
                    test::Later([&pointShown] {
                        pointShown = QApplication::activeModalWidget() != nullptr;
                        CloseModal("MapInputTaskPointDialog");
                    });
                    Tap(clock, *map, corners[1]);
                    EXPECT_TRUE(pointShown) << "no task point dialog";
                    EXPECT_FALSE(map->Input().IsPickingPoint());
                    EXPECT_EQ(edit->GetCount(), 3) << "picking a point changes nothing by itself";
                    const double before = profile->screenDist;
                    QTest::keyClick(map->Widget(), Qt::Key_Up);
                    Dispatch();
                    EXPECT_LT(profile->screenDist, before) << "Up zooms in while panning";
                    clickButton(CMapInput::kCmdEditOk);
                    EXPECT_FALSE(map->IsTaskEditing());
                    const CTask* task = FindGlobal<CTask>(L"Task");
                    ASSERT_NE(task, nullptr);
                    EXPECT_EQ(task->GetCount(), 3);
                    done = true;
                    test::ExitThroughTheQuestion(frame);
                });
        },
        codes, test::ProgramRunOptions{.deadlineMs = 300000});
    ASSERT_TRUE(started) << codes.exit;
    EXPECT_TRUE(done);
    EXPECT_EQ(codes.loop, 0);
}

} // namespace
