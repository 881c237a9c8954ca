// ctest-labels: threads
#include "app/MainFrame.h"
#include "app/ZelmarApp.h"
#include "app/map/MapWnd.h"
#include "config/settings/Settings.h"
#include "config/store/ZelXmlConfig.h"
#include "core/base/Globals.h"
#include "core/codec/Unicode.h"
#include "live/readers/BaseReader.h"
#include "live/readers/ReaderThread.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/task/TaskPoint.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/WindowWidget.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/ProgramRun.h"
#include "support/Snapshot.h"
#include "support/StoppableClock.h"
#include "ui/TimeoutDialog.h"
#include "ui/lists/WpListCtrl.h"
#include "ui/task/DlgTask.h"
#include "ui/waypoints/DlgGoto.h"
#include "ui/waypoints/DlgWpEdit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// Waypoints and tasks in the pilot's hands, in the running program over the demo home: the
// go-to list from the command bar makes a waypoint the target; "Add waypoint" from the user menu
// edits a new point that is in the waypoint file after the exit; the task dialog from the
// command bar builds a task point by point, turns it round, stores it, clears it and loads it
// back, and the replayed flight then flies it, the target moving on to each next point. The go-to
// list's figures are those of the aircraft at the time it opens.
namespace {

using test::ButtonWithText;
using test::Dispatch;
using test::MenuEntry;
using test::Narrow;
using test::Outer;
using test::Press;
using test::Replay;
using test::ReplayEnded;
using test::TapButton;
using test::WhenModalOver;

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The largest of the program's own windows inside a dialog: its list.
QWidget* ListOf(QWidget* window) {
    QWidget* best = nullptr;
    for (auto* child : window->findChildren<plat::WindowWidget*>()) {
        if (!child->isVisible()) {
            continue;
        }
        if (best == nullptr || child->width() * child->height() > best->width() * best->height()) {
            best = child;
        }
    }
    return best;
}

// An entry of the task dialog's "Tools" soft-key menu, chosen as the pilot taps it; the command
// it posts runs before this returns.
void ChooseTool(QWidget* dialog, const QString& entry) {
    test::When([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
               [entry] {
                   auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                   for (QAction* action : menu->actions()) {
                       if (action->text() == entry) {
                           menu->setActiveAction(action);
                           QTest::keyClick(menu, Qt::Key_Return);
                           return;
                       }
                   }
                   ADD_FAILURE() << "no \"" << entry.toStdString() << "\" under Tools";
                   menu->close();
               });
    Press(dialog, QStringLiteral("Tools"));
    Dispatch();
}

std::vector<std::wstring> TaskNames(const CTask& task) {
    CTaskLock lock;
    std::vector<std::wstring> names;
    for (int i = 0; i < task.GetCount(); ++i) {
        names.emplace_back(task.GetPoint(i)->name);
    }
    return names;
}

// What a run saw, for the checks after the program has ended.
struct Seen {
    bool done = false;
    std::wstring addedName;
    std::vector<std::wstring> targets; // the map's target, each change once
    std::wstring distanceBefore;       // the go-to list's distance to the field, twice in flight
    std::wstring distanceAfter;
    std::string task; // the flown task's state at the end, for the messages
};

// The flown task's active point and each point's zone, with whether it was entered and left.
std::string TaskState(const CTask& task) {
    CTaskLock lock;
    std::string text = "active " + std::to_string(task.active);
    for (int i = 0; i < task.GetCount(); ++i) {
        const CTaskPoint* point = task.GetPoint(i);
        text += " | " + Narrow(point->name) + " kind " + std::to_string(point->kind) + " " +
                Narrow(point->zone.FormatText(i, L"")) +
                (IsKnown(point->zone.enterTime) ? " entered" : "") +
                (IsKnown(point->zone.exitTime) ? " left" : "");
    }
    return text;
}

class WaypointsTasksProgram : public test::ProgramHomeTest {
protected:
    ~WaypointsTasksProgram() override { plat::Screen::SetSize(240, 320); }

    // The demo home, its flight replayed once and thinned to every second fix (the replay
    // gives at most one fix per pass of the reader thread); the pilot's start zone a cylinder
    // round the field, which the glider leaves on its way to the first turn point.
    void MakeHome() {
        MakeDemoHome({{"<REPEAT>-1</REPEAT>", "<REPEAT>0</REPEAT>"}});
        const fs::path flight = Documents() / "Flights" / "Demo.Igc";
        std::istringstream lines(ReadText(flight));
        std::string thinned;
        std::string line;
        int fix = 0;
        while (std::getline(lines, line)) {
            if (line.empty() || line[0] != 'B' || fix++ % 2 == 0) {
                thinned += line + "\n";
            }
        }
        test::WriteFileBytes(flight, thinned);
        CZelXmlConfig profile(L"WaypointsTasksProfile");
        std::wstring file;
        ASSERT_TRUE(codec::Utf8ToWide((Documents() / "Default.xml").string(), file));
        ASSERT_NE(profile.Open(file), 0);
        ASSERT_TRUE(
            profile.WriteString(L"TaskOptions", L"OzStart", L"ObsZone=0,Style=2,R1=3000,A1=180"));
        ASSERT_NE(profile.Save(file), 0);
    }

    // The pilot's session; with `fly` the task is flown after it is built.
    void RunSession(const std::string& size, bool fly, Seen& seen);

    // The go-to list from the command bar: `inList` sees the dialog, then it ends with the
    // soft key `end`.
    static void OpenGoto(CMainFrame& frame, const QString& end,
                         const std::function<void(CDlgGoto&)>& inList) {
        WhenModalOver(nullptr, [end, inList](QWidget* window) {
            if (auto* dialog = Outer<CDlgGoto>()) {
                inList(*dialog);
            } else {
                ADD_FAILURE() << "no go-to list: " << test::TitleOf(window).toStdString();
            }
            Press(window, end);
        });
        ASSERT_TRUE(TapButton(frame, 30307));
        Dispatch();
    }

    // The distance the go-to list shows to a waypoint, "" when it has no row for it.
    static std::wstring ListDistance(CWpListCtrl& list, const std::wstring& name) {
        for (int row = 0; row < list.GetItemCount(); ++row) {
            const CWp* wp = list.GetRowWaypoint(row);
            if (wp != nullptr && std::wstring(wp->name.View()) == name) {
                return list.GetCellText(row, 3);
            }
        }
        return {};
    }

    test::StoppableClock m_clock;
};

void WaypointsTasksProgram::RunSession(const std::string& size, bool fly, Seen& seen) {
    test::ProgramRunCodes codes;
    const bool started = test::RunProgramAsMain(
        [&](CZelmarApp& app, CMainFrame& frame) {
            auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
            auto* settings = FindGlobal<CSettings>(L"Settings");
            auto* waypoints = FindGlobal<CWpContainer>(L"WpContainer");
            auto* task = FindGlobal<CTask>(L"Task");
            auto* edit = FindGlobal<CTask>(L"EditTask");
            if (map == nullptr || settings == nullptr || waypoints == nullptr || task == nullptr ||
                edit == nullptr) {
                ADD_FAILURE() << "the program lacks its parts";
                test::ExitThroughTheQuestion(frame);
                return;
            }
            settings->SelectMapProfile(0);
            // On the ground at the field: the replay holds there while the pilot prepares.
            test::When(
                [map] { return map->GetUpdateCount() > 3 && IsKnown(map->ViewData().latitude); },
                [&, map, settings, waypoints, task, edit] {
                    Replay(app, L"PAUSE=1");

                    // ---- go to: "Turn 1" typed into the list, "Goto" ----
                    std::wstring chosen;
                    OpenGoto(frame, QStringLiteral("Goto"), [&](CDlgGoto& dialog) {
                        EXPECT_TRUE(test::WriteSnapshot(test::Picture(dialog.Widget()),
                                                        "WaypointsTasksGoto_" + size));
                        {
                            const test::StoppableClock::Stopped still(m_clock);
                            QTest::keyClicks(dialog.List().Widget(), QStringLiteral("Turn 1"));
                        }
                        dialog.List().UpdateSelected();
                        if (const CWp* wp = dialog.List().GetSelected()) {
                            chosen = wp->name.View();
                        }
                    });
                    EXPECT_EQ(chosen, L"Turn 1");
                    EXPECT_EQ(map->ViewTarget().name, chosen) << "the map's target";
                    map->Update(1, nullptr);
                    EXPECT_TRUE(test::WriteSnapshot(test::Picture(frame.Widget()),
                                                    "WaypointsTasksGotoTarget_" + size));

                    // ---- "Add waypoint" from the user menu: the point edit, OK ----
                    const int before = waypoints->GetCount();
                    WhenModalOver(nullptr, [&](QWidget* menu) {
                        QAbstractButton* entry = MenuEntry(menu, QStringLiteral("Add waypoint"));
                        if (entry == nullptr) {
                            ADD_FAILURE() << "no \"Add waypoint\" in the menu";
                            menu->close();
                            return;
                        }
                        WhenModalOver(menu, [&](QWidget* pointEdit) {
                            EXPECT_TRUE(test::WriteSnapshot(test::Picture(pointEdit),
                                                            "WaypointsTasksPointEdit_" + size));
                            auto* dialog = Outer<CDlgWpEdit>();
                            if (dialog != nullptr) {
                                EXPECT_EQ(dialog->GetPage(), 1) << "the edit page";
                                seen.addedName = dialog->GetItemText(CDlgWpEdit::kNameId);
                            }
                            // A refused OK leaves the dialog up (its window goes once the
                            // loop has ended after an accepted one).
                            const QPointer<QWidget> shown(pointEdit);
                            test::Later([shown, dialog] {
                                if (shown.isNull() || QApplication::activeModalWidget() != shown) {
                                    return;
                                }
                                ADD_FAILURE()
                                    << "OK refused; the field with the focus: "
                                    << (dialog != nullptr ? dialog->FocusedItem() : -1) << " \""
                                    << (dialog != nullptr
                                            ? Narrow(dialog->GetItemText(dialog->FocusedItem()))
                                            : std::string())
                                    << "\"";
                                Press(shown, QStringLiteral("Cancel"));
                            });
                            Press(pointEdit, QStringLiteral("OK"));
                        });
                        QTest::mouseClick(entry, Qt::LeftButton);
                    });
                    EXPECT_TRUE(TapButton(frame, 30315));
                    Dispatch();
                    EXPECT_EQ(waypoints->GetCount(), before + 1);
                    EXPECT_FALSE(seen.addedName.empty());
                    EXPECT_NE(waypoints->FindByName(seen.addedName), nullptr);

                    // ---- the task dialog ----
                    WhenModalOver(nullptr, [&](QWidget* window) {
                        auto* dialog = Outer<CDlgTask>();
                        QWidget* list =
                            dialog != nullptr ? dialog->GetDlgItem(1061) : ListOf(window);
                        if (list == nullptr) {
                            ADD_FAILURE()
                                << "no task dialog: " << test::TitleOf(window).toStdString();
                            window->close();
                            return;
                        }
                        EXPECT_TRUE(test::WriteSnapshot(test::Picture(window),
                                                        "WaypointsTasksTaskEmpty_" + size));
                        // Built backwards, point by point: Insert on the empty last row, the
                        // name typed into the task point dialog.
                        bool first = true;
                        for (const wchar_t* name :
                             {L"Turn 3", L"Turn 2", L"Turn 1", L"Demo Field"}) {
                            QTest::keyClick(list, Qt::Key_End);
                            WhenModalOver(window, [&, name](QWidget* pointDialog) {
                                if (first) {
                                    EXPECT_TRUE(
                                        test::WriteSnapshot(test::Picture(pointDialog),
                                                            "WaypointsTasksTaskPoint_" + size));
                                    first = false;
                                }
                                const auto edits = pointDialog->findChildren<QLineEdit*>();
                                if (edits.size() < 2) {
                                    ADD_FAILURE() << "no name field";
                                    pointDialog->close();
                                    return;
                                }
                                QLineEdit* field = edits[0];
                                pointDialog->activateWindow();
                                QApplication::processEvents();
                                field->setFocus();
                                field->selectAll();
                                QTest::keyClicks(field, QString::fromStdWString(name));
                                // Leaving the field takes the waypoint of that name.
                                edits[1]->setFocus();
                                QApplication::processEvents();
                                Press(pointDialog, QStringLiteral("OK"));
                            });
                            Press(window, QStringLiteral("Insert"));
                            Dispatch();
                        }
                        const std::vector<std::wstring> built = TaskNames(*edit);
                        EXPECT_EQ(built, (std::vector<std::wstring>{L"Turn 3", L"Turn 2", L"Turn 1",
                                                                    L"Demo Field"}));
                        {
                            CTaskLock lock;
                            for (int i = 0; i < edit->GetCount(); ++i) {
                                const CTaskPoint* point = edit->GetPoint(i);
                                const CWp* wp = waypoints->FindByName(point->name);
                                ASSERT_NE(wp, nullptr) << i;
                                EXPECT_NEAR(point->lat, wp->lat, 1e-9) << i;
                                EXPECT_NEAR(point->lon, wp->lon, 1e-9) << i;
                            }
                        }
                        EXPECT_TRUE(test::WriteSnapshot(test::Picture(window),
                                                        "WaypointsTasksTaskBuilt_" + size));
                        // Turned round, stored, cleared, loaded back.
                        ChooseTool(window, QStringLiteral("Invert task"));
                        const std::vector<std::wstring> flown{L"Demo Field", L"Turn 1", L"Turn 2",
                                                              L"Turn 3"};
                        EXPECT_EQ(TaskNames(*edit), flown);
                        const std::size_t boxes = m_boxes.ShownBoxes().size();
                        ChooseTool(window, QStringLiteral("Save task"));
                        ASSERT_EQ(m_boxes.ShownBoxes().size(), boxes + 1);
                        EXPECT_EQ(m_boxes.ShownBoxes().back().text, L"Task saved.");
                        m_boxes.QueueAnswer(plat::IDYES);
                        ChooseTool(window, QStringLiteral("Clear task"));
                        EXPECT_EQ(m_boxes.ShownBoxes().back().text, L"Are you sure?");
                        EXPECT_EQ(edit->GetCount(), 0);
                        WhenModalOver(window, [&](QWidget* stored) {
                            EXPECT_TRUE(test::WriteSnapshot(test::Picture(stored),
                                                            "WaypointsTasksStoredTasks_" + size));
                            // The task saved last is the last row.
                            if (QWidget* rows = ListOf(stored)) {
                                QTest::keyClick(rows, Qt::Key_End);
                            }
                            Press(stored, QStringLiteral("OK"));
                        });
                        ChooseTool(window, QStringLiteral("Load task ..."));
                        EXPECT_EQ(TaskNames(*edit), flown);
                        WhenModalOver(window, [&](QWidget* options) {
                            EXPECT_TRUE(test::WriteSnapshot(test::Picture(options),
                                                            "WaypointsTasksTaskOptions_" + size));
                            Press(options, QStringLiteral("Cancel"));
                        });
                        ChooseTool(window, QStringLiteral("Options ..."));
                        EXPECT_TRUE(test::WriteSnapshot(test::Picture(window),
                                                        "WaypointsTasksTaskLoaded_" + size));
                        Press(window, QStringLiteral("OK"));
                    });
                    EXPECT_TRUE(TapButton(frame, 30311));
                    Dispatch();
                    EXPECT_EQ(TaskNames(*task), (std::vector<std::wstring>{L"Demo Field", L"Turn 1",
                                                                           L"Turn 2", L"Turn 3"}))
                        << "the flown task after OK";
                    if (!fly) {
                        seen.done = true;
                        test::ExitThroughTheQuestion(frame);
                        return;
                    }

                    // ---- the flight: the target follows the task ----
                    // A hundred times as fast: every fix still reaches the task navigation.
                    Replay(app, L"RATE=100");
                    Replay(app, L"PAUSE=0");
                    auto* watch = new QTimer(frame.Widget());
                    QObject::connect(watch, &QTimer::timeout, [&seen, map] {
                        const std::wstring now = map->ViewTarget().name;
                        if (seen.targets.empty() || seen.targets.back() != now) {
                            seen.targets.push_back(now);
                        }
                    });
                    watch->start(1);
                    const auto targetIs = [map](const wchar_t* name) {
                        return map->ViewTarget().name == name;
                    };
                    // After the first turn point, and again after the second, the go-to list
                    // shows the field's distance from where the glider is.
                    test::When(
                        [&app, targetIs] { return targetIs(L"Turn 2") || ReplayEnded(app); },
                        [&, map, targetIs, watch, task] {
                            OpenGoto(frame, QStringLiteral("Cancel"), [&](CDlgGoto& dialog) {
                                seen.distanceBefore = ListDistance(dialog.List(), L"Demo Field");
                            });
                            test::When(
                                [&app, targetIs] {
                                    return targetIs(L"Turn 3") || ReplayEnded(app);
                                },
                                [&, map, watch, task] {
                                    OpenGoto(frame, QStringLiteral("Cancel"),
                                             [&](CDlgGoto& dialog) {
                                                 seen.distanceAfter =
                                                     ListDistance(dialog.List(), L"Demo Field");
                                             });
                                    watch->stop();
                                    seen.task = TaskState(*task);
                                    map->Update(1, nullptr);
                                    EXPECT_TRUE(test::WriteSnapshot(test::Picture(frame.Widget()),
                                                                    "WaypointsTasksFlown_" + size));
                                    seen.done = true;
                                    test::ExitThroughTheQuestion(frame);
                                },
                                frame.Widget(), 5);
                        },
                        frame.Widget(), 5);
                });
        },
        codes, test::ProgramRunOptions{.deadlineMs = 600000});
    ASSERT_TRUE(started) << codes.exit;
    EXPECT_EQ(codes.loop, 0);
    EXPECT_EQ(codes.exit, 0);
}

TEST_F(WaypointsTasksProgram, GotoAddWaypointAndATaskBuiltStoredLoadedAndFlown) {
    plat::Screen::SetSize(240, 320);
    MakeHome();
    Seen seen;
    RunSession("240x320", true, seen);
    EXPECT_TRUE(seen.done);

    // The target moved on from the go-to choice to each next point of the task.
    std::string timeline;
    for (const std::wstring& t : seen.targets) {
        timeline += " / " + Narrow(t);
    }
    SCOPED_TRACE("targets:" + timeline + "; task: " + seen.task);
    std::vector<std::wstring> order;
    for (const std::wstring& t : seen.targets) {
        if ((t == L"Turn 2" || t == L"Turn 3") && (order.empty() || order.back() != t)) {
            order.push_back(t);
        }
    }
    EXPECT_EQ(order, (std::vector<std::wstring>{L"Turn 2", L"Turn 3"}));
    // The go-to list's live figures: the field's distance changed along the way.
    EXPECT_FALSE(seen.distanceBefore.empty());
    EXPECT_NE(seen.distanceBefore, L"---");
    EXPECT_NE(seen.distanceBefore, seen.distanceAfter);

    // The added waypoint was written to the waypoint file at the exit.
    const std::string file = ReadText(Documents() / "demo.zmp");
    EXPECT_NE(file.find("\"" + Narrow(seen.addedName) + "\""), std::string::npos) << file;
}

TEST_F(WaypointsTasksProgram, TheDialogsOnALargeScreen) {
    plat::Screen::SetSize(480, 640);
    MakeHome();
    Seen seen;
    RunSession("480x640", false, seen);
    EXPECT_TRUE(seen.done);
}

} // namespace
