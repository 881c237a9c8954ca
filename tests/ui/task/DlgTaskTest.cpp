/*
 * Drives the task dialog through its modal loop and checks the edited task, the stored routes, the
 * message boxes and the title. A test fills the global containers first, then queues its actions,
 * because DoModal blocks until the dialog ends. Keys enter through PreTranslateMessage and
 * commands through Send, while the command that closes the dialog is posted so that the running
 * action can finish first. Where a second dialog or a menu opens, a wait for that window carries
 * the test on. Message boxes are answered from a script, whose answers must be queued before the
 * command that asks.
 */
#include "ui/task/DlgTask.h"

#include "core/base/Globals.h"
#include "navdata/routes/Rte.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskPoint.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpTestSupport.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/gui/services/ShellTitle.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/Snapshot.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The task dialog offscreen on real containers: keys, commands and the list's notifications go
// through the dialog as the pilot's would, and the edited task shows what they did.

namespace {

using navtest::AddWaypoint;
using navtest::Deg;

// Metres north of a latitude, in degrees.
double North(double metres) {
    // Metres over the earth's radius give radians, and Deg(1.0) is the radians in one degree, so
    // the quotient is in degrees: 1000 m is about 0.00899 degrees.
    return metres / 6371000.0 / navtest::Deg(1.0);
}

class DlgTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        CTimeoutDialog::SetDialogSettings(DialogSettings{0, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        // Room for more waypoints and routes than a test here adds; the largest line of waypoints
        // has 50.
        m_waypoints.AllocSlots(200);
        m_routes.AllocSlots(10);
        m_routes.SetWpContainer(&m_waypoints);
    }
    void TearDown() override {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        // The snapshot test changes the screen size, so it is put back after each test.
        plat::Screen::Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Waypoints W0 .. W<n-1> one kilometre apart northwards from 47N 8E.
    void AddLine(int n) {
        for (int i = 0; i < n; ++i) {
            AddWaypoint(m_waypoints, L"W" + std::to_wstring(i), 47.0 + North(1000.0 * i), 8.0);
        }
    }
    // A point appended to the task at a position (degrees), with a name of its own.
    CTaskPoint* AddPoint(const std::wstring& name, double latDeg, double lonDeg) {
        CTaskPoint* p = m_task.AddPoint(false);
        p->name = name;
        // The zone has a centre of its own, which must be set along with the point. The task is
        // not recalculated here; callers do that once after their last point.
        p->lat = p->zone.lat = Deg(latDeg);
        p->lon = p->zone.lon = Deg(lonDeg);
        return p;
    }
    void AddThreePoints() {
        AddPoint(L"Buochs", 46.974, 8.398);
        AddPoint(L"Brienz", 46.745, 8.044);
        AddPoint(L"Gurnigel", 46.733, 7.460);
        m_task.Recalculate();
    }
    // Copies the names in task order. The list's empty last row is no point and does not appear,
    // so a comparison with this also checks the number of points.
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> out;
        for (int i = 0; i < m_task.GetCount(); ++i) {
            out.push_back(m_task.GetPoint(i)->name);
        }
        return out;
    }

    // Runs the dialog with `body` inside its modal loop; the body ends it (or it is cancelled
    // afterwards). Returns the dialog's result.
    int Run(CDlgTask& dlg, const std::function<void()>& body, bool cancel = true) {
        // The body is copied into the queued call. The cancel is posted, so it is handled after
        // the body has returned and after a command the body posted itself. With cancel set to
        // false the body must end the dialog, or DoModal does not return.
        test::Later([&dlg, body, cancel] {
            body();
            if (cancel) {
                dlg.Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDCANCEL, 0), 0);
            }
        });
        return dlg.DoModal();
    }
    static void Select(CDlgTask& dlg, int row) {
        // The selection mark and the selected state are separate things in a Win32 list, so both
        // are set to make the row current.
        dlg.List().SetSelectionMark(row);
        dlg.List().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // One press of a key: down with the repeat count, then (unless held) up.
    static void Press(CDlgTask& dlg, unsigned key, int repeats = 1, bool release = true) {
        // The message is handed straight to the dialog's key handling and does not depend on the
        // focus. A held key is imitated by presses without release, or by one message with a
        // larger repeat count.
        dlg.PreTranslateMessage(plat::Message{dlg.Handle(), plat::WM_KEYDOWN, key, repeats});
        if (release) {
            // A key-up message carries the flags for "was down" and "released" and a repeat count
            // of 1, as Win32 sends it.
            dlg.PreTranslateMessage(plat::Message{dlg.Handle(), plat::WM_KEYUP, key,
                                                  plat::kKeyWasDown | plat::kKeyReleased | 1});
        }
    }
    static void Release(CDlgTask& dlg, unsigned key) {
        dlg.PreTranslateMessage(plat::Message{dlg.Handle(), plat::WM_KEYUP, key,
                                              plat::kKeyWasDown | plat::kKeyReleased | 1});
    }
    static void Command(CDlgTask& dlg, int id) {
        dlg.Send(plat::WM_COMMAND, plat::MakeWParam(static_cast<unsigned>(id), 0), 0);
    }

    navtest::ScopedSettings m_settings;
    navtest::ScriptedUser m_user;
    // The service is declared before the guard that refers to it, and each container before its
    // global guard, so that the guards are destroyed first.
    plat::ScriptedMessageBoxService m_boxes;
    plat::ScopedMessageBoxService m_useBoxes{m_boxes};
    CWpContainer m_waypoints{L"WpContainer"};
    ScopedGlobal m_globalWaypoints{m_waypoints};
    CRteContainer m_routes{L"RteContainer"};
    ScopedGlobal m_globalRoutes{m_routes};
    CTask m_task{L"EditTask"};
    ScopedGlobal m_globalTask{m_task};
};

TEST_F(DlgTaskTest, FastStepIsTheRootOfTheWaypointCountUpToTen) {
    struct Case {
        int waypoints;
        int step;
    };
    // The root is cut off, not rounded, and kept within 1 and 10: 99 gives 9.95 and so 9, 150
    // gives 12.2 and so 10, and an empty list still steps by 1.
    for (const Case c : {Case{150, 10}, Case{50, 7}, Case{0, 1}, Case{3, 1}, Case{99, 9}}) {
        EXPECT_EQ(CDlgTask::FastStepFor(c.waypoints), c.step) << c.waypoints;
    }
    AddLine(50);
    CDlgTask dlg(nullptr);
    // The dialog takes the count from the global waypoint container: the root of 50 is 7.07.
    EXPECT_EQ(dlg.GetFastStep(), 7);
}

// Right or Left held on a point that was never stepped: ten repeats change nothing, then the
// point moves from the nearest waypoint within 1000 m to its neighbour, or without one that
// near, to the first (Right) or the second-to-last (Left) waypoint.
TEST_F(DlgTaskTest, HoldingLeftOrRightStepsThroughTheWaypoints) {
    struct Case {
        unsigned key;
        double metresNorthOfW0; // where the point lies
        const wchar_t* expected;
    };
    // At 2400 m the point is 400 m from W2 and 600 m from W3, so stepping starts from W2. At -5000
    // m even W0 is too far away, and the fixed starting places apply.
    const Case cases[] = {
        {plat::VK_RIGHT, 2000.0 + 400.0, L"W3"}, // near W2
        {plat::VK_LEFT, 2000.0 + 400.0, L"W1"},
        {plat::VK_RIGHT, -5000.0, L"W0"}, // nothing within 1000 m
        {plat::VK_LEFT, -5000.0, L"W3"},  // the second-to-last of five
    };
    AddLine(5);
    for (const Case& c : cases) {
        m_task.ClearPoints();
        AddPoint(L"Home", 46.0, 7.0);
        AddPoint(L"Mine", 47.0 + North(c.metresNorthOfW0), 8.0);
        AddPoint(L"Home", 46.0, 7.0);
        m_task.Recalculate();
        // A new dialog for each case starts without a repeat count or a stepped point from the
        // case before.
        CDlgTask dlg(nullptr);
        Run(dlg, [&] {
            Select(dlg, 1);
            for (int i = 0; i < 10; ++i) {
                // The key is not released between the presses, since they have to add up as
                // repeats of one held key.
                Press(dlg, c.key, 1, false);
            }
            EXPECT_EQ(m_task.GetPoint(1)->name, L"Mine");
            // The eleventh repeat is the first to move the point.
            Press(dlg, c.key, 1, false);
            EXPECT_EQ(m_task.GetPoint(1)->name, c.expected);
            Release(dlg, c.key);
        });
    }
}

// Once stepped, a point moves a waypoint per repeat until the counter passes ten, then by the
// fast step, wrapping round the end of the list.
TEST_F(DlgTaskTest, AHeldKeyTakesTheFastStepAfterTenRepeats) {
    AddLine(30); // fast step 5
    AddPoint(L"Start", 46.0, 7.0);
    // The point lies 100 m from W10, near enough for stepping to start there, so the first move to
    // the right leads to W11.
    AddPoint(L"Mine", 47.0 + North(10000.0 + 100.0), 8.0); // at W10
    m_task.Recalculate();
    CDlgTask dlg(nullptr);
    ASSERT_EQ(dlg.GetFastStep(), 5);
    Run(dlg, [&] {
        Select(dlg, 1);
        Press(dlg, plat::VK_RIGHT, 10, false); // ten repeats in one message: still held back
        EXPECT_EQ(m_task.GetPoint(1)->name, L"Mine");
        std::vector<std::wstring> seen;
        for (int i = 0; i < 12; ++i) {
            Press(dlg, plat::VK_RIGHT, 1, false);
            seen.push_back(m_task.GetPoint(1)->name);
        }
        // The ten repeats held back do not count towards the fast step: ten single steps follow,
        // W11 to W20. Then 20 + 5 gives W25, and 25 + 5 = 30 wraps to W0 in a list of 30.
        const std::vector<std::wstring> expected{L"W11", L"W12", L"W13", L"W14", L"W15", L"W16",
                                                 L"W17", L"W18", L"W19", L"W20", L"W25", L"W0"};
        EXPECT_EQ(seen, expected);
        // Released and pressed again: the point was stepped, so it moves at once.
        Release(dlg, plat::VK_RIGHT);
        Press(dlg, plat::VK_LEFT);
        // Going left from W0 wraps to the last waypoint. It is a single step, because the release
        // ended the fast stepping.
        EXPECT_EQ(m_task.GetPoint(1)->name, L"W29");
        EXPECT_EQ(m_task.GetPoint(1)->lat, m_waypoints.At(29)->lat);
        // Another row selected: the point left behind starts from its place again.
        Select(dlg, 0);
        // A key is handled while row 0 is selected, so the dialog has seen another point before
        // row 1 is selected again.
        Press(dlg, plat::VK_UP);
        Select(dlg, 1);
        Press(dlg, plat::VK_RIGHT);
        // A single press is now held back again, as for a point that was not stepped, and the name
        // stays.
        EXPECT_EQ(m_task.GetPoint(1)->name, L"W29");
    });
}

// Letters pick the first waypoint whose name starts with them in any case; a letter that
// matches nothing is dropped; Backspace back to no text restores the point.
TEST_F(DlgTaskTest, TypeAheadPicksAWaypointAndBackspaceRestoresThePoint) {
    // The order matters, as the first match wins: "A" finds Aare, and "AB" finds abc ahead of ABX.
    // The empty name lies on the way and must not count as a match.
    for (const wchar_t* name : {L"Zug", L"Aare", L"", L"abc", L"ABX", L"Brienz"}) {
        AddWaypoint(m_waypoints, name, 46.5, 7.5);
    }
    AddThreePoints();
    // A radius unlike the others marks this point's zone, to show that the zone also comes back.
    m_task.GetPoint(1)->zone.r1 = 4321.0;
    const double lat = m_task.GetPoint(1)->lat;
    const double zoneLat = m_task.GetPoint(1)->zone.lat;
    CDlgTask dlg(nullptr);
    Run(dlg, [&] {
        Select(dlg, 1);
        Press(dlg, 'A');
        EXPECT_EQ(m_task.GetPoint(1)->name, L"Aare");
        Press(dlg, 'B');
        EXPECT_EQ(m_task.GetPoint(1)->name, L"abc");
        EXPECT_EQ(dlg.List().GetTypedPrefix(), L"AB");
        Press(dlg, 'Q');
        // "ABQ" matches nothing, so the Q is dropped and both the prefix and the waypoint picked
        // for "AB" stay.
        EXPECT_EQ(m_task.GetPoint(1)->name, L"abc");
        EXPECT_EQ(dlg.List().GetTypedPrefix(), L"AB");
        // A held letter types once.
        Press(dlg, 'X', 1, false);
        Press(dlg, 'X', 1, true);
        EXPECT_EQ(dlg.List().GetTypedPrefix(), L"ABX");
        EXPECT_EQ(m_task.GetPoint(1)->name, L"ABX");
        Press(dlg, plat::VK_BACK);
        EXPECT_EQ(m_task.GetPoint(1)->name, L"abc");
        Press(dlg, plat::VK_BACK);
        // The first of these two leaves "A", the second an empty prefix.
        Press(dlg, plat::VK_BACK);
        EXPECT_EQ(dlg.List().GetTypedPrefix(), L"");
        EXPECT_EQ(m_task.GetPoint(1)->name, L"Brienz");
        // A waypoint named Brienz exists too, at 46.5 degrees. The old latitude shows that the
        // point itself was restored and not picked again by its name.
        EXPECT_EQ(m_task.GetPoint(1)->lat, lat);
        EXPECT_EQ(m_task.GetPoint(1)->zone.r1, 4321.0);
        // The zone's centre is where the point is, so it comes back too.
        EXPECT_EQ(m_task.GetPoint(1)->zone.lat, zoneLat);
        // A function key is no letter (F1 has the code of a lower-case 'p').
        Press(dlg, plat::VK_F1);
        EXPECT_EQ(dlg.List().GetTypedPrefix(), L"");
    });
}

TEST_F(DlgTaskTest, TapAndHoldOnTheEmptyRowInsertsAPointThatCancelRemoves) {
    AddThreePoints();
    CDlgTask dlg(nullptr);
    int countWhileOpen = 0;
    bool childSeen = false;
    test::Later([&] {
        // The notification is built by hand in place of a tap on the list. It only has to live
        // until Send returns.
        ListNotify note;
        note.idFrom = CDlgTask::kListId;
        note.code = kListTapAndHold;
        note.item = 3; // the empty last row
        // The wait for the child dialog is set up after this call, so the test relies on Send
        // returning while the child is still to be closed.
        dlg.Send(plat::WM_NOTIFY, CDlgTask::kListId, reinterpret_cast<plat::LParam>(&note));
        test::When(
            [&] {
                QWidget* modal = QApplication::activeModalWidget();
                return modal != nullptr && modal != dlg.Widget();
            },
            [&] {
                childSeen = dlg.IsChildOpen();
                // The count is taken while the child is open: the new point is in the task from
                // the start, making four, and cancelling has to take it out again.
                countWhileOpen = m_task.GetCount();
                QApplication::activeModalWidget()->close(); // Cancel
                // The task dialog can be closed only once it is the active modal window again, so
                // OK waits for the child to be gone.
                test::When([&] { return QApplication::activeModalWidget() == dlg.Widget(); },
                           [&] { dlg.Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0); });
            });
    });
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_TRUE(childSeen);
    EXPECT_EQ(countWhileOpen, 4);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Buochs", L"Brienz", L"Gurnigel"}));
}

// Enter edits the selected point in the task point dialog; key handling is off meanwhile.
TEST_F(DlgTaskTest, EnterEditsTheSelectedPoint) {
    AddThreePoints();
    CDlgTask dlg(nullptr);
    bool childSeen = false;
    std::wstring nameInChild;
    test::Later([&] {
        Select(dlg, 1);
        Press(dlg, plat::VK_RETURN);
        test::When(
            [&] {
                // The task dialog is modal itself, so the child is recognised as an active modal
                // window other than it.
                QWidget* modal = QApplication::activeModalWidget();
                return modal != nullptr && modal != dlg.Widget();
            },
            [&] {
                childSeen = dlg.IsChildOpen();
                // Keys that reach the task dialog now do nothing.
                Press(dlg, plat::VK_RIGHT, 20, true);
                Press(dlg, 'Z');
                // Read before the child closes, so that a change made by the two keys would show
                // here and could not be hidden by the cancel.
                nameInChild = m_task.GetPoint(1)->name;
                QApplication::activeModalWidget()->close();
                test::When([&] { return QApplication::activeModalWidget() == dlg.Widget(); },
                           [&] { dlg.Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0); });
            });
    });
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_TRUE(childSeen);
    EXPECT_EQ(nameInChild, L"Brienz");
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Buochs", L"Brienz", L"Gurnigel"}));
}

// The Tools soft key opens the menu of the task commands.
TEST_F(DlgTaskTest, ToolsMenuRunsTheChosenCommand) {
    AddThreePoints();
    CDlgTask dlg(nullptr);
    QStringList entries;
    test::Later([&] {
        // The wait for the menu is set up before the click on Tools, so it is in place whether or
        // not the click returns while the menu is open.
        test::When([] { return QApplication::activePopupWidget() != nullptr; },
                   [&] {
                       auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                       ASSERT_NE(menu, nullptr);
                       for (QAction* action : menu->actions()) {
                           if (!action->isSeparator()) {
                               entries << action->text();
                           }
                       }
                       // The entry is found by its text and made active, since Return runs the
                       // active entry of a menu.
                       for (QAction* action : menu->actions()) {
                           if (action->text() == QStringLiteral("Invert task")) {
                               menu->setActiveAction(action);
                           }
                       }
                       QTest::keyClick(menu, Qt::Key_Return);
                       // OK is put off to a later turn of the event loop, so that the menu's
                       // command can run first.
                       test::Later(
                           [&] { dlg.Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0); });
                   });
        EXPECT_TRUE(test::Click(dlg.Widget(), QStringLiteral("Tools")));
    });
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    // Pins the wording and the order of the entries, with separators left out.
    EXPECT_EQ(entries.join(QStringLiteral("|")).toStdString(),
              "Edit point ...|Delete point|Insert point|Point up|Point down|Invert task|"
              "Load task ...|Save task|Clear task|Options ...");
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Gurnigel", L"Brienz", L"Buochs"}));
}

TEST_F(DlgTaskTest, PointUpAndDownSwapNeighboursButNotPastTheEnds) {
    AddThreePoints();
    // The radius marks Gurnigel, the last point.
    m_task.GetPoint(2)->zone.r1 = 777.0;
    CDlgTask dlg(nullptr);
    Run(dlg, [&] {
        Select(dlg, 0);
        Command(dlg, CDlgTask::kPointUpId);
        Select(dlg, 2);
        Command(dlg, CDlgTask::kPointDownId);
        // Up on the first row and Down on the last one leave the order as it was.
        EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Buochs", L"Brienz", L"Gurnigel"}));
        Command(dlg, CDlgTask::kPointUpId);
        EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Buochs", L"Gurnigel", L"Brienz"}));
        EXPECT_EQ(m_task.GetPoint(1)->zone.r1, 777.0); // the zone went with the point
        // The selection moves with the point, so the Down that follows acts on the same point and
        // takes it back.
        EXPECT_EQ(dlg.List().GetSelectionMark(), 1);
        Command(dlg, CDlgTask::kPointDownId);
        EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Buochs", L"Brienz", L"Gurnigel"}));
        EXPECT_EQ(dlg.List().GetSelectionMark(), 2);
        // The empty last row moves nothing.
        Select(dlg, 3);
        Command(dlg, CDlgTask::kPointUpId);
        EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Buochs", L"Brienz", L"Gurnigel"}));
    });
}

TEST_F(DlgTaskTest, InvertReversesTheTask) {
    AddThreePoints();
    CDlgTask dlg(nullptr);
    Run(dlg, [&] { Command(dlg, CDlgTask::kInvertId); });
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Gurnigel", L"Brienz", L"Buochs"}));
}

// Saving a task that two stored tasks equal removes both and says so; a new task is saved
// with the plain message; a task of one point is not saved at all.
TEST_F(DlgTaskTest, SaveRemovesEveryEqualStoredTask) {
    AddThreePoints();
    for (int i = 0; i < 2; ++i) {
        m_routes.AddNew()->FromTask(m_task, &m_waypoints);
    }
    // A task at other places, stored as a third route, shows that only equal tasks are removed.
    CTask other(L"Other");
    other.AddPoint(false)->name = L"X";
    other.GetPoint(0)->lat = Deg(45.0);
    other.GetPoint(0)->lon = Deg(9.0);
    other.AddPoint(false)->name = L"Y";
    other.GetPoint(1)->lat = Deg(45.5);
    other.GetPoint(1)->lon = Deg(9.0);
    other.Recalculate();
    CRte* different = m_routes.AddNew();
    different->FromTask(other, &m_waypoints);
    ASSERT_EQ(m_routes.GetCount(), 3);

    CDlgTask dlg(nullptr);
    Run(dlg, [&] { Command(dlg, CDlgTask::kSaveId); });
    ASSERT_EQ(m_boxes.ShownBoxes().size(), 1u);
    EXPECT_EQ(m_boxes.ShownBoxes()[0].text, L"Task saved, but duplicate was found and deleted.");
    // Three stored routes less the two equal ones plus the newly saved one make two.
    ASSERT_EQ(m_routes.GetCount(), 2);
    // The differing route was stored last and moves to the front when the two before it go; it is
    // the same object as before.
    EXPECT_EQ(m_routes.At(0), different);
    // The saved task stands at index 1, and no second stored route equals it.
    EXPECT_EQ(m_routes.FindEqual(*m_routes.At(1)), -1);

    m_boxes.Clear();
    // Without its first point the task equals none of the stored ones, so it is added without a
    // removal and the count rises to three.
    m_task.RemovePoint(0);
    CDlgTask again(nullptr);
    Run(again, [&] { Command(again, CDlgTask::kSaveId); });
    ASSERT_EQ(m_boxes.ShownBoxes().size(), 1u);
    EXPECT_EQ(m_boxes.ShownBoxes()[0].text, L"Task saved.");
    EXPECT_EQ(m_routes.GetCount(), 3);

    m_boxes.Clear();
    // One point is left. Neither a box nor a new route appears.
    m_task.RemovePoint(0);
    CDlgTask single(nullptr);
    Run(single, [&] { Command(single, CDlgTask::kSaveId); });
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
    EXPECT_EQ(m_routes.GetCount(), 3);
}

TEST_F(DlgTaskTest, LoadTakesTheStoredTaskChosenInTheList) {
    CTask stored(L"Stored");
    for (const wchar_t* name : {L"Amlikon", L"Hoernli", L"Amlikon"}) {
        CTaskPoint* p = stored.AddPoint(false);
        p->name = name;
        p->lat = p->zone.lat = Deg(name[0] == L'A' ? 47.56 : 47.37);
        p->lon = p->zone.lon = Deg(name[0] == L'A' ? 9.04 : 8.94);
    }
    stored.Recalculate();
    m_routes.AddNew()->FromTask(stored, &m_waypoints);
    // The edited task starts with other points, so loading has to replace them and not add to
    // them.
    AddThreePoints();

    CDlgTask dlg(nullptr);
    // The command is queued separately from the wait below, so the wait works even if the command
    // returns only after the list has closed.
    test::Later([&] { Command(dlg, CDlgTask::kLoadId); });
    test::When(
        [&] {
            QWidget* modal = QApplication::activeModalWidget();
            return modal != nullptr && modal != dlg.Widget();
        },
        [&] {
            // The test selects no row. The list holds a single stored task, and OK takes it as the
            // list stands.
            EXPECT_TRUE(test::Click(QApplication::activeModalWidget(), QStringLiteral("OK")));
            test::When([&] { return QApplication::activeModalWidget() == dlg.Widget(); },
                       [&] { dlg.Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0); });
        });
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Amlikon", L"Hoernli", L"Amlikon"}));
}

TEST_F(DlgTaskTest, DeleteAndClearAskFirst) {
    AddThreePoints();
    CDlgTask dlg(nullptr);
    Run(dlg, [&] {
        Select(dlg, 1);
        // The answer is queued first because the box is answered while the command runs.
        m_boxes.QueueAnswer(plat::IDNO);
        Command(dlg, CDlgTask::kDeleteId);
        EXPECT_EQ(m_task.GetCount(), 3);
        m_boxes.QueueAnswer(plat::IDYES);
        Command(dlg, CDlgTask::kDeleteId);
        EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Buochs", L"Gurnigel"}));
        m_boxes.QueueAnswer(plat::IDNO);
        Command(dlg, CDlgTask::kClearId);
        EXPECT_EQ(m_task.GetCount(), 2);
        m_boxes.QueueAnswer(plat::IDYES);
        Command(dlg, CDlgTask::kClearId);
        EXPECT_EQ(m_task.GetCount(), 0);
    });
    ASSERT_EQ(m_boxes.ShownBoxes().size(), 4u);
    // The boxes are kept in the order shown: 0 and 1 asked about deleting, 2 and 3 about clearing.
    // The answer No also leaves a box on record.
    EXPECT_EQ(m_boxes.ShownBoxes()[0].text, L"Delete point?");
    EXPECT_EQ(m_boxes.ShownBoxes()[2].text, L"Are you sure?");
    EXPECT_EQ(m_boxes.ShownBoxes()[0].type & plat::MB_TYPEMASK, plat::MB_YESNO);
}

TEST_F(DlgTaskTest, EndsWithTheCommandAndKnowsTheSelectedPoint) {
    AddThreePoints();
    struct Case {
        int command;
        int row;
        int result;
        int index;
    };
    // DoModal returns the id of the command that ended the dialog. Row 3 is the empty row after
    // three points, so its index is -1.
    for (const Case c :
         {Case{CDlgTask::kGotoId, 1, CDlgTask::kGotoId, 1},
          Case{CDlgTask::kMapId, 2, CDlgTask::kMapId, 2}, Case{plat::IDOK, 3, plat::IDOK, -1},
          Case{plat::IDCANCEL, 0, plat::IDCANCEL, 0}}) {
        CDlgTask dlg(nullptr);
        EXPECT_EQ(Run(
                      dlg,
                      [&] {
                          Select(dlg, c.row);
                          dlg.Post(plat::WM_COMMAND,
                                   plat::MakeWParam(static_cast<unsigned>(c.command), 0), 0);
                      },
                      false),
                  c.result);
        // The index is read after the dialog has ended, so it must outlast the list.
        EXPECT_EQ(dlg.GetSelectedPointIndex(), c.index) << c.command;
    }
}

// The title is the task's classification, renewed after every change.
TEST_F(DlgTaskTest, TitleFollowsTheClassification) {
    AddThreePoints();
    // A copy, since the deletion below may change the task's own text.
    const std::wstring before = m_task.classText;
    ASSERT_FALSE(before.empty());
    std::wstring shown;
    std::wstring after;
    CDlgTask dlg(nullptr);
    Run(dlg, [&] {
        shown = plat::GetShellTitle();
        Select(dlg, 2);
        m_boxes.QueueAnswer(plat::IDYES);
        Command(dlg, CDlgTask::kDeleteId);
        // The refresh is sent here so that the title is renewed before it is read.
        dlg.Send(CDlgTask::kMsgRefresh, 0, 0);
        after = plat::GetShellTitle();
    });
    EXPECT_EQ(shown, before);
    EXPECT_EQ(after, m_task.classText);
}

TEST_F(DlgTaskTest, Snapshots) {
    AddThreePoints();
    struct Size {
        int width;
        int height;
    };
    for (const Size s : {Size{240, 320}, Size{480, 640}}) {
        ASSERT_TRUE(plat::Screen::SetSize(s.width, s.height));
        CDlgTask dlg(nullptr);
        bool written = false;
        Run(dlg, [&] {
            Select(dlg, 1);
            // The refresh comes before the picture is taken, so that the list shows the selection
            // just made.
            dlg.Send(CDlgTask::kMsgRefresh, 0, 0);
            const QImage picture = test::Picture(dlg.Widget());
            // The dialog is expected to fill the screen, so the picture has exactly the size set
            // above.
            EXPECT_EQ(picture.width(), s.width);
            written = test::WriteSnapshot(picture, "DlgTask_" + std::to_string(s.width) + "x" +
                                                       std::to_string(s.height));
        });
        EXPECT_TRUE(written);
    }
}

} // namespace
