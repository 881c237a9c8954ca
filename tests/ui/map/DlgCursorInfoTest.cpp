/*
 * Drives the modal cursor-information sheet as a user would and checks what it shows, what it
 * chooses and what it writes back. The fixture publishes waypoints, target history, airspaces,
 * task and reader as globals before a test builds its sheet from the shared context. Each test
 * then hands a lambda to Run, which queues it and enters the modal loop; the lambda presses keys
 * and buttons, and its last press ends the sheet. Results are checked after DoModal has returned,
 * because choices and cancelled edits are settled by then.
 */
#include "ui/map/DlgCursorInfo.h"

#include "../../live/airspace/AirspaceSamples.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "core/base/Globals.h"
#include "core/geo/Units.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/readers/ReaderThread.h"
#include "live/readers/gui/QueueNotifyPoster.h"
#include "navdata/NavTestSupport.h"
#include "navdata/target/TargetContainer.h"
#include "navdata/target/TargetData.h"
#include "navdata/task/Task.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpTestSupport.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/dialog/SoftKeyBar.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Messages.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/FakeClock.h"
#include "support/InstalledMapSymbols.h"
#include "support/RegSandbox.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"
#include "ui/TimeoutDialog.h"
#include "ui/base/HoverButton.h"
#include "ui/lists/AsListCtrl.h"
#include "ui/lists/WpListCtrl.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The cursor-information sheet offscreen over a few waypoints, a target history, the sample
// airspace file and a flown task with two assigned areas.

namespace {

using navtest::Deg;
using test::Later;

// These two are in degrees. Code that fills a GeoPoint, a task point or a target converts them
// with Deg first, since those hold radians.
constexpr double kCursorLat = 47.0;
constexpr double kCursorLon = 8.0;

// A point inside the sample CTR square only.
GeoPoint InsideSquare() {
    return GeoPoint{test::zmb::Lat(500), test::zmb::Lon(500)};
}

// Holds the data the sheet reads through globals, plus helpers to run it. Tests change the task,
// airspaces and waypoints in place, so a test that loops over several sheets has to restore or
// clear what the previous pass left behind.
class DlgCursorInfoTest : public ::testing::Test {
protected:
    // Screen size, units, main frame and the change flags are process-wide, so they are put into a
    // known state before each test rather than inherited from the one before.
    void SetUp() override {
        plat::Screen::Reset();
        SetUnits(UnitConfig::Metric());
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        ClearSettingsChanges();
        // Around the tapped point, nearest last in name order.
        waypoints.AllocSlots(10);
        // Distances from the tapped point are roughly 33 km for Amden, 23 km for Bern, 19 km for
        // Chur and 1.3 km for Zurich. Nearest-first is therefore the exact reverse of the name
        // order, and a list that was not sorted by distance cannot pass by accident.
        navtest::AddWaypoint(waypoints, L"Amden", kCursorLat + 0.30, kCursorLon);
        navtest::AddWaypoint(waypoints, L"Bern", kCursorLat - 0.20, kCursorLon + 0.1);
        navtest::AddWaypoint(waypoints, L"Chur", kCursorLat + 0.10, kCursorLon + 0.2);
        navtest::AddWaypoint(waypoints, L"Zurich", kCursorLat + 0.01, kCursorLon - 0.01);
        waypoints.SortByName();
        test::zmb::OpenList(airspaces, dir, test::zmb::SampleAirspaces(), "samples.zmb");
        MakeTask();
    }
    // Runs while the fixture's members still exist. Delivering the deferred deletions here
    // destroys widgets that were released with deleteLater before the containers and globals they
    // may refer to go away.
    void TearDown() override {
        ClearSettingsChanges();
        plat::Screen::Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Start, area, turnpoint, area, finish, 30 km apart eastwards; the areas are circles of
    // 20 km with their targets at the centre.
    void MakeTask() {
        for (int i = 0; i < 5; ++i) {
            CTaskPoint* point = task.AddPoint(false);
            point->name = L"P" + std::to_wstring(i);
            point->lat = Deg(kCursorLat);
            // Converts an eastward distance to a longitude difference: metres divided by the earth
            // radius give radians, and the cosine widens them for the latitude. For i = 1 that is
            // 30000 / 6371000 / cos 47° = 0.0069 rad, about 0.4°. Point 0 lies exactly on the
            // tapped point.
            point->lon = Deg(kCursorLon) + 30000.0 * i / 6371000.0 / std::cos(Deg(kCursorLat));
            point->zone.lat = point->lat;
            point->zone.lon = point->lon;
            point->elev = 500.0;
        }
        // Points 1 and 3 become areas while 2 stays an ordinary turnpoint between them, which the
        // stepping tests need. The centres are 60 km apart with 20 km radii, so the two areas do
        // not overlap.
        for (const int area : {kArea, kOtherArea}) {
            CObsZone& zone = task.GetPoint(area)->zone;
            // The zone gets its own geometry here; r2 of zero and a1 of pi leave neither a hole
            // nor a missing sector in the 20 km circle.
            zone.useDefaults = false;
            zone.aat = true;
            zone.style = CObsZone::kStyleFixed;
            zone.r1 = 20000;
            zone.r2 = 0;
            zone.a1 = navtest::kPi;
        }
        // Comes after the zones are changed, so that what the task derives from its points matches
        // the final geometry.
        task.Recalculate();
    }

    // A context of a map window whose cursor lies at the tapped point.
    void WithMap(int taskPoint = kArea) {
        // Fills only the map-related fields and leaves currentTarget alone. It overwrites the
        // cursor, so a test that wants another cursor position must set it after this call. The
        // plane is put at the same place as the original cursor.
        context.hasMap = true;
        context.cursor = GeoPoint{Deg(kCursorLat), Deg(kCursorLon)};
        context.plane.latitude = Deg(kCursorLat);
        context.plane.longitude = Deg(kCursorLon);
        context.taskPoint = taskPoint;
    }

    // Targets chosen one after another, oldest first, one per letter.
    void ChooseNames(const std::wstring& names) {
        // Time is faked so that the gaps between targets are exact and need no waiting.
        test::FakeClock clock{1000000};
        for (const wchar_t c : names) {
            // Steps just past the recent-target interval before each Add, so that each letter is
            // added outside that interval of the one before it.
            clock.Advance(CTargetContainer::kRecentMs + 1);
            CTargetData target;
            target.kind = kTargetTaskPoint;
            target.name = std::wstring(1, c);
            // Gives each letter its own latitude: 'A' is 65, so it lies 65 / 6371 rad or about 65
            // km north of the cursor, and 'B' one kilometre further. A latitude alone thus tells
            // which target was chosen.
            target.lat = Deg(kCursorLat) + static_cast<double>(c) / 6371.0;
            target.lon = Deg(kCursorLon);
            target.elev = 0.0;
            history.Add(target);
        }
    }

    // Runs the sheet; `act` runs inside it and ends it.
    int Run(CDlgCursorInfo& sheet, std::function<void()> act) {
        // The action must be queued before DoModal, which does not return until the sheet ends.
        // ASSERT macros inside the action leave only the lambda, not the test that called Run.
        Later(std::move(act));
        return sheet.DoModal();
    }

    // Returns 0 when the sheet has no menu bar, so a comparison with an expected bar number fails
    // instead of dereferencing null.
    static int BarOf(const CDlgCursorInfo& sheet) {
        return sheet.MenuBar() != nullptr ? sheet.MenuBar()->BarId() : 0;
    }

    // The mini map has fitted the point's zone (its first paint).
    static bool WaitForMiniMap(CCIPageTask& page) {
        // The coordinates are discarded; only the success of PointToScreen matters. qWaitFor keeps
        // processing events while it polls, which lets the paint happen, and gives up with false
        // after 5 seconds.
        int x = 0;
        int y = 0;
        return QTest::qWaitFor(
            [&] { return page.MiniMap().PointToScreen(page.GetPointIndex(), x, y); }, 5000);
    }

    // Builds a key message for the sheet's PreTranslateMessage. The repeat count is 1 and the
    // was-down bit is set for both directions, so a key-down looks like the auto-repeat of a held
    // key; a key-up adds the released bit.
    static plat::Message Key(const CDlgCursorInfo& sheet, unsigned key, bool down) {
        plat::LParam lParam = 1 | plat::kKeyWasDown;
        if (!down) {
            lParam |= plat::kKeyReleased;
        }
        return plat::Message{sheet.Handle(), down ? plat::WM_KEYDOWN : plat::WM_KEYUP, key, lParam};
    }

    // A reader that is never started: the tests post its notices themselves.
    static ReaderServices Services() {
        // Static because it is called from the initializer of the reader member. The poster puts
        // notices into the message queue, where a test can look for them with PeekMessage.
        ReaderServices services;
        services.windows = std::make_shared<CQueueNotifyPoster>();
        return services;
    }

    static constexpr int kArea = 1;
    static constexpr int kOtherArea = 3;

    // Declaration order matters from here on: members are built top to bottom and destroyed in
    // reverse. Each ScopedGlobal follows the object it publishes, so the global is withdrawn
    // before that object is destroyed.
    test::RegSandbox sandbox;
    test::InstalledMapSymbols symbols; // before the settings: their profiles take the defaults
    navtest::ScriptedUser user;
    plat::ScriptedMessageBoxService boxes;
    plat::ScopedMessageBoxService useBoxes{boxes};
    navtest::ScopedSettings settings;
    test::TempDir dir;
    CWpContainer waypoints{L"WpContainer"};
    ScopedGlobal waypointsGlobal{waypoints};
    CTargetContainer history{L"TargetContainer"};
    ScopedGlobal historyGlobal{history};
    CAirspaceContainer airspaces{L"AirspaceContainer"};
    ScopedGlobal airspacesGlobal{airspaces};
    CTask task{L"Task"};
    ScopedGlobal taskGlobal{task};
    CReaderThread reader{L"ReaderThread", 0, 3, Services()};
    ScopedGlobal readerGlobal{reader};
    // Passed to each sheet and kept across the passes of a loop within one test, so values set in
    // one pass are still there in the next.
    CursorInfoContext context;
};

// The first page added opens and chooses the bar; the bar follows the page shown, and the page
// shown is the reader's newest notify window.
TEST_F(DlgCursorInfoTest, TheBarFollowsThePageShown) {
    WithMap();
    // Moves the cursor into the one airspace that contains it, after WithMap has set the default
    // position; the airspace list then has exactly one row.
    context.cursor = InsideSquare();
    // The third argument is a set of page bits: 1 for waypoints, 2 for airspace, 4 for the task.
    // Here 6 = 2 + 4 gives two pages, so index 0 is the airspace page and index 1 the task page;
    // an index is a position among the pages added, not a page kind.
    CDlgCursorInfo sheet(L"Cursor Info", nullptr, 6, context);
    ASSERT_EQ(sheet.GetPageCount(), 2);
    const int result = Run(sheet, [&] {
        EXPECT_EQ(sheet.GetActivePage(), &sheet.AirspacePage());
        EXPECT_EQ(sheet.GetActiveKind(), CDlgCursorInfo::kPageAirspace);
        EXPECT_EQ(BarOf(sheet), 178);
        EXPECT_EQ(sheet.AirspacePage().List().GetRowCount(), 1);

        ASSERT_TRUE(sheet.SetActivePage(1));
        EXPECT_EQ(sheet.GetActiveKind(), CDlgCursorInfo::kPageTask);
        EXPECT_EQ(BarOf(sheet), 255);
        EXPECT_NE(sheet.SoftKeyFor(CCIPageTask::kNextCommand), nullptr);
        // The fixes reach the page shown.
        reader.PostToNotifyWnd(CReaderThread::kMsgNewData, 0x300, 0);
        plat::Message queued;
        // The filter's lower and upper bound are the same message, and false leaves it in the
        // queue. Finding it under the task page's handle shows that the notice went to that page.
        EXPECT_TRUE(plat::PeekMessage(queued, sheet.TaskPage().Handle(), CReaderThread::kMsgNewData,
                                      CReaderThread::kMsgNewData, false));

        ASSERT_TRUE(sheet.SetActivePage(0));
        EXPECT_EQ(BarOf(sheet), 178);
        sheet.SoftKeyFor(plat::IDCANCEL)->click();
    });
    EXPECT_EQ(result, plat::IDCANCEL);
    // Both pages let go of the reader.
    EXPECT_EQ(reader.GetNotifyWndCount(), 0);
    CTargetData chosen;
    EXPECT_FALSE(sheet.GetChosenPoint(chosen));
}

// With a map window the nearest waypoint comes first, selected, and Goto chooses it; without
// one the list keeps its own order.
TEST_F(DlgCursorInfoTest, GotoChoosesTheNearestWaypoint) {
    // The pass without a map must come first: WithMap sets hasMap, and nothing clears it again
    // before the next sheet is built.
    for (const bool hasMap : {false, true}) {
        if (hasMap) {
            WithMap();
        }
        CDlgCursorInfo sheet(L"Cursor Info", nullptr, 7, context);
        const std::wstring first = hasMap ? L"Zurich" : L"Amden";
        const int result = Run(sheet, [&] {
            EXPECT_EQ(sheet.GetActiveKind(), CDlgCursorInfo::kPageWaypoints);
            EXPECT_EQ(BarOf(sheet), 180);
            CWpListCtrl& list = sheet.WaypointsPage().List();
            const CWp* wp = list.GetRowWaypoint(0);
            ASSERT_NE(wp, nullptr);
            EXPECT_EQ(std::wstring(wp->name.View()), first);
            EXPECT_NE(list.GetItemState(0, LVIS_SELECTED), 0u);
            if (hasMap) {
                EXPECT_EQ(std::wstring(list.GetRowWaypoint(1)->name.View()), L"Chur");
            }
            sheet.SoftKeyFor(plat::IDOK)->click();
        });
        EXPECT_EQ(result, plat::IDOK) << hasMap;
        CTargetData chosen;
        ASSERT_TRUE(sheet.GetChosenPoint(chosen)) << hasMap;
        EXPECT_EQ(chosen.kind, kTargetWaypoint);
        EXPECT_EQ(chosen.name, first);
        // The source must be the container's own waypoint, compared by address, and not merely one
        // with the same name.
        EXPECT_EQ(chosen.source, waypoints.FindByName(first));
        EXPECT_NE(GetSettingsChanges() & SettingsChange::kWaypoints, 0u);
    }
}

// The buttons offer the targets before the current one, newest first; a press closes the sheet
// with that target.
TEST_F(DlgCursorInfoTest, APreviousTargetButtonChoosesItsTarget) {
    ChooseNames(L"ABC");
    WithMap();
    CDlgCursorInfo sheet(L"Cursor Info", nullptr, 1, context);
    const int result = Run(sheet, [&] {
        CCIPageWaypoints& page = sheet.WaypointsPage();
        // C was added last and is the current target, so slot 0 shows B and slot 1 shows A. No
        // third earlier target exists, which leaves slot 2 empty and disabled.
        const std::vector<std::wstring> texts = {L"B", L"A", L""};
        for (int slot = 0; slot < 3; ++slot) {
            CHoverButton* button = page.HistoryButton(slot);
            ASSERT_NE(button, nullptr);
            const std::wstring& text = texts[static_cast<std::size_t>(slot)];
            EXPECT_EQ(button->text().toStdWString(), text) << slot;
            EXPECT_EQ(button->isEnabled(), !text.empty()) << slot;
        }
        QTest::mouseClick(page.HistoryButton(0), Qt::LeftButton);
    });
    EXPECT_EQ(result, plat::IDOK);
    CTargetData chosen;
    ASSERT_TRUE(sheet.GetChosenPoint(chosen));
    EXPECT_EQ(chosen.name, L"B");
    // Entry 1 is still B after the sheet has closed, so pressing the button reports the target
    // without moving it to the front of the history.
    EXPECT_EQ(chosen.lat, history.GetEntry(1)->lat);
}

// A tap-and-hold on a row opens the point edit dialog on its waypoint; deleting it there
// leaves a list without it, and the sheet chooses nothing freed.
TEST_F(DlgCursorInfoTest, DetailsThenDeleteLeavesAListWithoutTheWaypoint) {
    WithMap();
    CDlgCursorInfo sheet(L"Cursor Info", nullptr, 1, context);
    QString editTitle;
    const int result = Run(sheet, [&] {
        CCIPageWaypoints& page = sheet.WaypointsPage();
        ASSERT_EQ(std::wstring(page.List().GetRowWaypoint(0)->name.View()), L"Zurich");
        // Remembers the sheet's own window, so that the conditions below can tell the edit dialog
        // opened above it from the sheet itself.
        QWidget* outer = QApplication::activeModalWidget();
        // Registered before the notification is sent, so the watcher is already waiting when the
        // edit dialog opens, even if that dialog runs its own modal loop inside Send. The
        // condition copies outer because that pointer is local to this lambda.
        test::When(
            [outer] {
                QWidget* now = QApplication::activeModalWidget();
                return now != nullptr && now != outer;
            },
            [&] {
                QWidget* edit = QApplication::activeModalWidget();
                editTitle = test::TitleOf(edit);
                // Without a Del button the dialog is closed by hand; otherwise it would stay open
                // above the sheet and the second step below could never start.
                if (!test::Click(edit, QStringLiteral("Del"))) {
                    ADD_FAILURE() << "no Del button";
                    edit->close();
                }
            });
        ListNotify notify;
        notify.idFrom = CCIPageWaypoints::kListId;
        notify.code = kListTapAndHold;
        notify.item = 0;
        EXPECT_EQ(page.Send(plat::WM_NOTIFY, CCIPageWaypoints::kListId,
                            reinterpret_cast<plat::LParam>(&notify)),
                  1);
        // Continues only after the edit dialog was seen and the sheet is the active window again.
        // The title test is needed because the sheet is also the active window before the dialog
        // opens.
        test::When(
            [&editTitle, outer] {
                return !editTitle.isEmpty() && QApplication::activeModalWidget() == outer;
            },
            [&] {
                // Four waypoints less Zurich leave three. Chur, at about 19 km, is now nearer than
                // Bern at about 23 km and takes the first row.
                EXPECT_EQ(page.List().GetItemCount(), 3);
                // Still nearest first.
                EXPECT_EQ(std::wstring(page.List().GetRowWaypoint(0)->name.View()), L"Chur");
                sheet.SoftKeyFor(plat::IDOK)->click();
            });
    });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_FALSE(editTitle.isEmpty());
    EXPECT_EQ(waypoints.FindByName(L"Zurich"), nullptr);
    CTargetData chosen;
    ASSERT_TRUE(sheet.GetChosenPoint(chosen));
    EXPECT_EQ(chosen.name, L"Chur");
}

// The marks reach the store only with OK.
TEST_F(DlgCursorInfoTest, DeactivationsAreWrittenOnlyOnOk) {
    // Each case names the button to press, how the sheet ends and the deactivation word expected
    // in the container afterwards. The first two differ only in their ending, so they show that
    // Cancel drops a mark which OK would write.
    const struct {
        int button;
        int end;
        std::int32_t word;
    } cases[] = {
        {CCIPageAirspace::kAlwaysId, plat::IDCANCEL, 0},
        {CCIPageAirspace::kAlwaysId, plat::IDOK, CAsListCtrl::kDeactivateAlways},
        {CCIPageAirspace::kTodayId, plat::IDOK, CAsListCtrl::kDeactivateToday},
    };
    WithMap();
    context.cursor = InsideSquare(); // inside the CTR square only
    for (const auto& c : cases) {
        // Marks and change flags outlive the sheet, so both are cleared for each case; a mark from
        // the case before would otherwise hide a missing write.
        airspaces.ClearDeactivations(true);
        ClearSettingsChanges();
        CDlgCursorInfo sheet(L"Cursor Info", nullptr, 2, context);
        const int result = Run(sheet, [&] {
            ASSERT_EQ(sheet.AirspacePage().List().GetRowCount(), 1);
            QTest::mouseClick(sheet.AirspacePage().GetItem<QPushButton>(c.button), Qt::LeftButton);
            sheet.SoftKeyFor(c.end)->click();
        });
        EXPECT_EQ(result, c.end);
        const std::int32_t word =
            airspaces.GetDeactivation(airspaces.GetRecord(test::zmb::kSquare));
        EXPECT_EQ(word, c.word) << c.button << " " << c.end;
        // The airspace change flag has to agree with the ending in both directions: set after OK,
        // and not set after Cancel.
        EXPECT_EQ((GetSettingsChanges() & SettingsChange::kAirspace) != 0, c.end == plat::IDOK);
    }
}

// Held arrow keys move the target 1 pixel per repeat for the first 10 repeats, then 10; a
// released key starts slow again. Cancel puts the point back; OK keeps it and, as the point is
// the current target, chooses it again.
TEST_F(DlgCursorInfoTest, ArrowKeysMoveTheAreaTarget) {
    // Cancel goes first and restores the point, so the OK pass starts from the same position.
    for (const int end : {plat::IDCANCEL, plat::IDOK}) {
        WithMap();
        // Makes the area point the current target, which is the condition for OK to choose it
        // again.
        context.currentTarget.SetFrom(*task.GetPoint(kArea), false);
        const double lat = task.GetPoint(kArea)->lat;
        const double lon = task.GetPoint(kArea)->lon;
        CDlgCursorInfo sheet(L"Cursor Info", nullptr, 4, context);
        std::vector<int> steps;
        const int result = Run(sheet, [&] {
            CCIPageTask& page = sheet.TaskPage();
            // Pixel positions exist only once the map has fitted the zone, so no key is sent
            // before that.
            ASSERT_TRUE(WaitForMiniMap(page));
            int x = 0;
            int y = 0;
            ASSERT_TRUE(page.MiniMap().PointToScreen(kArea, x, y));
            for (int i = 0; i < 12; ++i) {
                EXPECT_TRUE(sheet.PreTranslateMessage(Key(sheet, plat::VK_RIGHT, true)));
                int nx = 0;
                int ny = 0;
                ASSERT_TRUE(page.MiniMap().PointToScreen(kArea, nx, ny));
                // Records the movement of this repeat alone, since x is advanced at the end of
                // each round. Twelve repeats give ten steps of 1 and two of 10, 30 pixels in all.
                steps.push_back(nx - x);
                EXPECT_EQ(ny, y);
                x = nx;
            }
            // The release is not consumed, hence false, but it still resets the repeat count. The
            // Down key that follows moves by 1 pixel; without the reset it would move by 10.
            EXPECT_FALSE(sheet.PreTranslateMessage(Key(sheet, plat::VK_RIGHT, false)));
            EXPECT_TRUE(sheet.PreTranslateMessage(Key(sheet, plat::VK_DOWN, true)));
            int nx = 0;
            int ny = 0;
            ASSERT_TRUE(page.MiniMap().PointToScreen(kArea, nx, ny));
            EXPECT_EQ(ny - y, 1);
            EXPECT_EQ(nx, x);
            // The task point itself has already moved while the sheet is open, so Cancel has to
            // restore it and not just skip a write.
            EXPECT_NE(task.GetPoint(kArea)->lon, lon);
            sheet.SoftKeyFor(end)->click();
        });
        EXPECT_EQ(result, end);
        EXPECT_EQ(steps, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 10, 10}));
        CTargetData chosen;
        if (end == plat::IDCANCEL) {
            // The comparison is exact, so the original coordinates must be put back as saved;
            // stepping back by the same number of pixels could leave a rounding difference.
            EXPECT_EQ(task.GetPoint(kArea)->lat, lat);
            EXPECT_EQ(task.GetPoint(kArea)->lon, lon);
        } else {
            EXPECT_GT(task.GetPoint(kArea)->lon, lon);
            ASSERT_TRUE(sheet.GetChosenPoint(chosen));
            EXPECT_EQ(chosen.kind, kTargetTaskPoint);
            EXPECT_EQ(chosen.source, task.GetPoint(kArea));
            EXPECT_EQ(chosen.lon, task.GetPoint(kArea)->lon);
            // Compares the whole masked value, so both bits must be set; a test for non-zero would
            // accept either one.
            EXPECT_EQ(GetSettingsChanges() & 0x40004u, 0x40004u);
        }
    }
}

// Cancel puts back every point moved while the sheet was open, not only the one shown last.
TEST_F(DlgCursorInfoTest, CancelPutsBackEveryMovedPoint) {
    WithMap();
    // Taken before the sheet exists, because the keys below change the task's points directly.
    const GeoPoint before[] = {{task.GetPoint(kArea)->lat, task.GetPoint(kArea)->lon},
                               {task.GetPoint(kOtherArea)->lat, task.GetPoint(kOtherArea)->lon}};
    CDlgCursorInfo sheet(L"Cursor Info", nullptr, 4, context);
    const int result = Run(sheet, [&] {
        CCIPageTask& page = sheet.TaskPage();
        ASSERT_TRUE(WaitForMiniMap(page));
        EXPECT_TRUE(sheet.PreTranslateMessage(Key(sheet, plat::VK_LEFT, true)));
        sheet.SoftKeyFor(CCIPageTask::kNextCommand)->click();
        ASSERT_EQ(page.GetPointIndex(), kOtherArea);
        // The map has to fit the zone of the newly shown point before an arrow key can be turned
        // into a movement, so the wait is repeated after the step.
        ASSERT_TRUE(WaitForMiniMap(page));
        EXPECT_TRUE(sheet.PreTranslateMessage(Key(sheet, plat::VK_UP, true)));
        // Checks that both points really moved, left in longitude and up in latitude; otherwise
        // the comparison after Cancel would prove nothing.
        EXPECT_NE(task.GetPoint(kArea)->lon, before[0].lon);
        EXPECT_NE(task.GetPoint(kOtherArea)->lat, before[1].lat);
        sheet.SoftKeyFor(plat::IDCANCEL)->click();
    });
    EXPECT_EQ(result, plat::IDCANCEL);
    EXPECT_EQ((GeoPoint{task.GetPoint(kArea)->lat, task.GetPoint(kArea)->lon}), before[0]);
    EXPECT_EQ((GeoPoint{task.GetPoint(kOtherArea)->lat, task.GetPoint(kOtherArea)->lon}),
              before[1]);
}

// "<<" and ">>" step among the area points, wrapping around; from a point that is not in the
// task they do nothing.
TEST_F(DlgCursorInfoTest, StepsAmongTheAreaPoints) {
    // With two areas, a step either way from one lands on the other, so 1 goes to 3, back to 1,
    // then to 3 again. The start at 2 shows the direction: 1213 goes back to 1, where a forward
    // step would give 3. A start of -1 stays -1.
    const struct {
        int start;
        std::vector<int> commands;
        std::vector<int> shown;
    } cases[] = {
        {kArea, {1214, 1214, 1213}, {kOtherArea, kArea, kOtherArea}},
        {2, {1213}, {kArea}},
        {-1, {1214}, {-1}},
    };
    for (const auto& c : cases) {
        WithMap(c.start);
        CDlgCursorInfo sheet(L"Cursor Info", nullptr, 4, context);
        std::vector<int> shown;
        Run(sheet, [&] {
            for (const int command : c.commands) {
                sheet.SoftKeyFor(command)->click();
                shown.push_back(sheet.TaskPage().GetPointIndex());
                // The page and its mini map keep separate indices, which must agree after each
                // step, including one that does nothing.
                EXPECT_EQ(sheet.TaskPage().MiniMap().GetPointIndex(), shown.back());
            }
            sheet.SoftKeyFor(plat::IDCANCEL)->click();
        });
        EXPECT_EQ(shown, c.shown) << c.start;
    }
}

TEST_F(DlgCursorInfoTest, Snapshots) {
    // D becomes the current target, leaving C, B and A for the three history buttons, so each of
    // them has text in the picture.
    ChooseNames(L"ABCD");
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        // Set before the sheet is built, so that its layout is made for this screen size.
        ASSERT_TRUE(plat::Screen::SetSize(w, h));
        // The list's columns as for a pilot who never sized them on this screen.
        settings->dlgGoto.width.clear();
        settings->dlgGoto.order.clear();
        WithMap();
        context.cursor = InsideSquare();
        CDlgCursorInfo sheet(L"Cursor Info", nullptr, 7, context);
        Run(sheet, [&] {
            const char* names[] = {"waypoints", "airspace", "task"};
            // All three page bits are set in 7, so here the index runs through waypoints, airspace
            // and task in the order of the names above.
            for (int page = 0; page < 3; ++page) {
                ASSERT_TRUE(sheet.SetActivePage(page));
                if (page == 2) {
                    EXPECT_TRUE(WaitForMiniMap(sheet.TaskPage()));
                    EXPECT_EQ(sheet.TaskPage().MiniMap().GetNavBoxCount(), 5);
                    // Fitting the zone is not enough for a picture: the map must also have
                    // finished rendering, or the snapshot could catch it half drawn.
                    EXPECT_TRUE(QTest::qWaitFor(
                        [&] { return !sheet.TaskPage().MiniMap().IsRendering(); }, 5000));
                }
                // Lets pending layout and paint events run before the picture is taken. The file
                // name joins page and size, for example DlgCursorInfo_task_240x320.
                QApplication::processEvents();
                EXPECT_TRUE(test::WriteSnapshot(test::Picture(sheet.Widget()),
                                                std::string("DlgCursorInfo_") + names[page] + "_" +
                                                    std::to_string(w) + "x" + std::to_string(h)));
            }
            sheet.SoftKeyFor(plat::IDCANCEL)->click();
        });
    }
}

} // namespace
