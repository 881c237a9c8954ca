// ctest-labels: threads
#include "app/MainFrame.h"
#include "app/ProgramActions.h"
#include "app/ZelmarApp.h"
#include "app/map/MapWnd.h"
#include "config/settings/Settings.h"
#include "core/base/Fallbacks.h"
#include "core/base/Globals.h"
#include "core/types/Unknown.h"
#include "navdata/target/TargetContainer.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/window/MessageQueue.h"
#include "support/DialogDriving.h"
#include "support/ProgramRun.h"
#include "support/Snapshot.h"
#include "ui/info/InfoStrip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Every numbered action run from the running program as its senders run it: the command-bar
// buttons tapped, keys sent straight to the frame, and the rest posted through the map window
// as taps, symbols and menu entries post them. Each shows what the pilot sees, and the worker
// threads are paused while an action posted through the map window runs and going again after.
namespace {

using test::ButtonWithText;
using test::MenuEntry;
using test::TapButton;

namespace fs = std::filesystem;

enum class Via {
    Button, // a tap on the command bar's button of the command
    Post,   // CMapWnd::PostCommand, as taps, navigation boxes and the menu run actions
    Key,    // WM_COMMAND straight to the frame, as the hardware keys send it
};

// A modal window that came up during an action, and whether the threads were paused then.
struct Modal {
    std::string title;
    bool paused = false;
};

// What one action left to see.
struct Outcome {
    std::vector<Modal> modals;
    std::vector<std::string> fallbacks;
    CProgramActions::Ran ran;
    bool ranNow = false;
    bool pausedAfter = true;

    bool Reached(const std::string& fallback) const {
        return std::find(fallbacks.begin(), fallbacks.end(), fallback) != fallbacks.end();
    }
};

// Runs the action as its sender does, closing (and noting) each dialog it opens, once the
// program's queue has been worked through.
Outcome Act(CZelmarApp& app, CMainFrame& frame, CMapWnd& map, Via via, int command,
            int parameter = 0) {
    Outcome outcome;
    auto* actions = FindGlobal<CProgramActions>(L"ProgramActions");
    const int before = actions != nullptr ? actions->LastRun().serial : 0;
    ForgetReachedFallbacks();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* window = QApplication::activeModalWidget()) {
            outcome.modals.push_back(Modal{test::TitleOf(window).toStdString(), app.IsPaused()});
            window->close();
        }
    });
    watch.start(1);
    switch (via) {
    case Via::Button:
        EXPECT_TRUE(TapButton(frame, command)) << command;
        break;
    case Via::Post:
        map.PostCommand(command, parameter);
        break;
    case Via::Key:
        frame.Send(plat::WM_COMMAND, static_cast<plat::WParam>(command), 0);
        break;
    }
    plat::MessageQueue::Instance().Dispatch();
    watch.stop();
    outcome.fallbacks = ReachedFallbacks();
    if (actions != nullptr) {
        outcome.ran = actions->LastRun();
        outcome.ranNow = outcome.ran.serial != before;
    }
    outcome.pausedAfter = app.IsPaused();
    return outcome;
}

class ActionsTest : public test::ProgramHomeTest {
protected:
    static void MakeHome() { MakeDemoHome(); }
};

// The run of a handler through the map window: paused while it ran, going again after.
void ExpectPausedRun(const Outcome& outcome, int command, const char* what) {
    EXPECT_TRUE(outcome.ranNow) << what;
    EXPECT_EQ(outcome.ran.command, command) << what;
    EXPECT_TRUE(outcome.ran.threadsPaused) << what;
    EXPECT_FALSE(outcome.pausedAfter) << what;
}

// The actions that open a dialog: the dialog came up with the threads paused, or, where the
// dialog is not built yet, its fall-back of the wiring ledger ran (paused too).
struct DialogCase {
    int command;
    int parameter;
    Via via;
    int handler; // the internal action that opens it
    const char* fallback;
};

void RunTheDialogActions(CZelmarApp& app, CMainFrame& frame, CMapWnd& map) {
    const DialogCase cases[] = {
        {30100, -100, Via::Post, 30100, nullptr},
        {30316, 0, Via::Post, 30100, nullptr},
        {30101, 0, Via::Post, 30101, nullptr},
        {30309, 0, Via::Post, 30101, nullptr},
        {30105, 0, Via::Post, 30105, nullptr},
        {30104, 0, Via::Post, 30104, nullptr},
        {30308, 0, Via::Post, 30104, nullptr},
        {30106, 0, Via::Post, 30106, nullptr},
        {30106, 1570796, Via::Post, 30106, nullptr},
        {30307, 0, Via::Button, 30106, nullptr},
        {30111, 0, Via::Post, 30111, nullptr},
        {30311, 0, Via::Button, 30111, nullptr},
        {30112, 1, Via::Post, 30112, nullptr},
        {30114, 0, Via::Post, 30114, nullptr},
        {30323, 0, Via::Button, 30114, nullptr},
        {30115, 0, Via::Post, 30115, nullptr},
        {30117, 0, Via::Post, 30117, nullptr},
        {30330, 0, Via::Post, 30117, nullptr},
        {30118, 0, Via::Post, 30118, nullptr},
        {30332, 0, Via::Post, 30118, nullptr},
        // The choices and the menu: their dialogs exist.
        {30102, 0, Via::Post, 30102, nullptr},
        {30310, 0, Via::Post, 30102, nullptr},
        {30103, 0, Via::Post, 30103, nullptr},
        {30300, 0, Via::Button, 30103, nullptr},
        {30119, 0, Via::Post, 30119, nullptr},
        {30113, 0, Via::Post, 30113, nullptr},
        {30315, 0, Via::Button, 30113, nullptr},
    };
    for (const DialogCase& c : cases) {
        const std::string what =
            std::to_string(c.command) + "(" + std::to_string(c.parameter) + ")";
        const Outcome outcome = Act(app, frame, map, c.via, c.command, c.parameter);
        ExpectPausedRun(outcome, c.handler, what.c_str());
        if (c.fallback != nullptr) {
            EXPECT_TRUE(outcome.Reached(c.fallback)) << what << " reached no " << c.fallback;
            EXPECT_TRUE(outcome.modals.empty()) << what;
        } else {
            EXPECT_EQ(outcome.modals.size(), 1u) << what << ": no dialog came up";
            for (const Modal& modal : outcome.modals) {
                EXPECT_TRUE(modal.paused) << what << ": " << modal.title;
            }
        }
    }
    // The About box, the frame's own, runs paused when posted and at once from a key.
    for (const auto& [via, command] : {std::pair{Via::Post, 57664}, std::pair{Via::Key, 30317}}) {
        const Outcome outcome = Act(app, frame, map, via, command);
        ASSERT_EQ(outcome.modals.size(), 1u) << command;
        EXPECT_EQ(outcome.modals[0].paused, via == Via::Post) << command;
        EXPECT_FALSE(outcome.pausedAfter);
    }
    // "Exit" is a name only: nothing runs.
    const Outcome exitName = Act(app, frame, map, Via::Key, 30318);
    EXPECT_FALSE(exitName.ranNow);
    EXPECT_TRUE(exitName.modals.empty());
}

void RunThePagesAndZoom(CZelmarApp& app, CMainFrame& frame, CMapWnd& map, CSettings& settings,
                        const plat::ScriptedMessageBoxService& boxes) {
    const auto page = [&settings] { return settings.GetMapProfileIndex(); };
    struct PageCase {
        int command;
        int from;
        int to;
    };
    for (const PageCase c :
         {PageCase{30303, 0, 1}, PageCase{30304, 1, 0}, PageCase{30326, 0, 1},
          PageCase{30325, 1, 0}, PageCase{30327, 0, -1}, PageCase{30329, -1, 0},
          PageCase{30328, 0, -2}, PageCase{30329, -2, 1}, PageCase{30329, 1, 0}}) {
        ASSERT_EQ(page(), c.from) << c.command;
        const Outcome outcome = Act(app, frame, map, Via::Post, c.command);
        ExpectPausedRun(outcome, c.command, "page");
        EXPECT_EQ(page(), c.to) << c.command;
    }

    // A map section of the settings is refused while no map is shown.
    settings.SelectMapProfile(CMapWnd::kStatisticsPage);
    const std::size_t shown = boxes.ShownBoxes().size();
    const Outcome refused = Act(app, frame, map, Via::Post, 30100, 3);
    ExpectPausedRun(refused, 30100, "settings page 3 on the statistics page");
    EXPECT_TRUE(refused.modals.empty());
    ASSERT_EQ(boxes.ShownBoxes().size(), shown + 1);
    EXPECT_EQ(boxes.ShownBoxes().back().text, L"Command available only on map page.");
    // The sheet opens there, without its map pages.
    const Outcome units = Act(app, frame, map, Via::Post, 30100, 9);
    EXPECT_EQ(units.modals.size(), 1u);
    EXPECT_TRUE(units.fallbacks.empty());
    // The map pages' own actions do nothing there.
    const Outcome mode = Act(app, frame, map, Via::Post, 30119);
    EXPECT_TRUE(mode.modals.empty());
    settings.SelectMapProfile(0);

    // Zoom in and out by the zoom steps, from a scale in their middle.
    CMapProfile* profile = nullptr;
    ASSERT_TRUE(settings.GetMapProfile(profile));
    profile->zoomKind = 0;
    profile->screenDist = 10000.0;
    const Outcome in = Act(app, frame, map, Via::Post, 30301);
    ExpectPausedRun(in, 30301, "zoom in");
    EXPECT_LT(profile->screenDist, 10000.0);
    const double closer = profile->screenDist;
    const Outcome out = Act(app, frame, map, Via::Key, 30302);
    EXPECT_FALSE(out.ran.threadsPaused) << "a key runs at once";
    EXPECT_GT(profile->screenDist, closer);
}

void RunTheToggles(CZelmarApp& app, CMainFrame& frame, CMapWnd& map, CSettings& settings) {
    CMapProfile* profile = nullptr;
    ASSERT_TRUE(settings.GetMapProfile(profile));
    if (profile->terrainResolution == 0) {
        profile->terrainResolution = 1; // its sign is all the toggle has
    }
    struct Toggle {
        int command;
        std::function<int()> state;
    };
    const Toggle toggles[] = {
        {30312, [profile] { return profile->showMap ? 1 : 0; }},
        {30313, [profile] { return profile->showAirspace ? 1 : 0; }},
        {30314, [profile] { return profile->showWp ? 1 : 0; }},
        {30324, [profile] { return profile->showTask ? 1 : 0; }},
        {30331, [profile] { return profile->terrainResolution >= 0 ? 1 : 0; }},
    };
    for (const Toggle& t : toggles) {
        const int before = t.state();
        const Outcome once = Act(app, frame, map, Via::Post, t.command);
        ExpectPausedRun(once, t.command, "toggle");
        EXPECT_NE(t.state(), before) << t.command;
        Act(app, frame, map, Via::Post, t.command);
        EXPECT_EQ(t.state(), before) << t.command;
    }
}

void RunTheTargets(CZelmarApp& app, CMainFrame& frame, CMapWnd& map) {
    const auto* waypoints = FindGlobal<CWpContainer>(L"WpContainer");
    ASSERT_NE(waypoints, nullptr);
    ASSERT_GT(waypoints->GetCount(), 1);
    const auto nameAt = [waypoints](int i) {
        return std::wstring(waypoints->GetAt(i)->name.View());
    };

    const int from = map.GetCandidateTarget();
    const Outcome next = Act(app, frame, map, Via::Post, 30305);
    ExpectPausedRun(next, 30305, "next waypoint");
    const int first = from + 1 >= waypoints->GetCount() ? 0 : from + 1;
    ASSERT_EQ(map.GetCandidateTarget(), first);
    EXPECT_EQ(map.ViewTarget().name, nameAt(first));
    Act(app, frame, map, Via::Key, 30305);
    const int second = map.GetCandidateTarget();
    EXPECT_EQ(map.ViewTarget().name, nameAt(second));
    Act(app, frame, map, Via::Key, 30306);
    EXPECT_EQ(map.GetCandidateTarget(), first);
    EXPECT_EQ(map.ViewTarget().name, nameAt(first));

    // "Previous target": the history's entry before the newest.
    const auto* history = FindGlobal<CTargetContainer>(L"TargetContainer");
    ASSERT_NE(history, nullptr);
    ASSERT_GE(history->GetCount(), 2);
    const std::wstring previous = history->GetEntry(history->GetCount() - 2)->name;
    const Outcome back = Act(app, frame, map, Via::Post, 30333);
    ExpectPausedRun(back, 30333, "previous target");
    EXPECT_EQ(map.ViewTarget().name, previous);
}

// "Task" after the task dialog's "Map": the task is edited on the map, with the editing
// buttons on the command bar; their "List" goes back to the task dialog.
void RunTaskEditingOnTheMap(CZelmarApp& app, CMainFrame& frame, CMapWnd& map, CSettings& settings) {
    settings.taskOptions.openMapTaskEdit = true;
    const Outcome editing = Act(app, frame, map, Via::Post, 30111, 1);
    ExpectPausedRun(editing, 30111, "task on the map");
    EXPECT_TRUE(map.IsTaskEditing());
    EXPECT_FALSE(editing.Reached("ActionDialogs::RunTask"));
    const Outcome list = Act(app, frame, map, Via::Button, 31003);
    EXPECT_FALSE(map.IsTaskEditing());
    ExpectPausedRun(list, 30111, "the task list");
    EXPECT_EQ(list.modals.size(), 1u) << "no task dialog came up";
    EXPECT_FALSE(settings.taskOptions.openMapTaskEdit);
}

void RunMcAndVolume(CZelmarApp& app, CMainFrame& frame, CMapWnd& map, CSettings& settings) {
    settings.flightProps.mc = 1.0;
    settings.flightProps.mcStep = 0.5;
    // The notice stays up between the presses however slowly the machine runs them.
    settings.system.defaultInfoTimeout = 3600000;
    const auto stripText = [] {
        const CInfoStrip* strip = GetInfoStrip();
        return strip != nullptr ? strip->Text() : std::wstring();
    };
    // The first press shows the value, the presses while it shows step it.
    const Outcome shown = Act(app, frame, map, Via::Post, 30319);
    ExpectPausedRun(shown, 30319, "Mc increase");
    EXPECT_EQ(GetShownInfoId(), CProgramActions::kInfoMc);
    EXPECT_EQ(settings.flightProps.mc, 1.0);
    EXPECT_NE(stripText().find(L"Mc: 1.0"), std::wstring::npos);
    Act(app, frame, map, Via::Key, 30319);
    EXPECT_NEAR(settings.flightProps.mc, 1.5, 1e-9);
    EXPECT_NE(stripText().find(L"Mc: 1.5"), std::wstring::npos);
    EXPECT_TRUE(test::WriteSnapshot(test::Picture(frame.Widget()), "ActionsMacCready"));
    Act(app, frame, map, Via::Key, 30319);
    EXPECT_NEAR(settings.flightProps.mc, 2.0, 1e-9);
    Act(app, frame, map, Via::Key, 30320);
    EXPECT_NEAR(settings.flightProps.mc, 1.5, 1e-9);

    // Another notice replaces it: the first volume press shows the volume.
    settings.instrumentValue = UnknownInt;
    const Outcome volume = Act(app, frame, map, Via::Key, 30321);
    EXPECT_EQ(GetShownInfoId(), CProgramActions::kInfoVolume);
    EXPECT_EQ(stripText(), L"Vol: N/A");
    Act(app, frame, map, Via::Key, 30321);
    EXPECT_TRUE(IsUnknown(settings.instrumentValue)) << "no device, no volume";
    settings.instrumentValue = 3;
    settings.system.audioVolumeStep = 5;
    Act(app, frame, map, Via::Key, 30322);
    EXPECT_EQ(settings.instrumentValue, 0);
    EXPECT_EQ(stripText(), L"Vol: 0%");
    // An action through the map window first hides the strip: the press shows again.
    const Outcome posted = Act(app, frame, map, Via::Post, 30322);
    ExpectPausedRun(posted, 30322, "Volume decrease");
    EXPECT_EQ(settings.instrumentValue, 0);
    EXPECT_EQ(GetShownInfoId(), CProgramActions::kInfoVolume);
}

TEST_F(ActionsTest, EveryActionRunsFromTheProgramWithTheThreadsPausedAroundIt) {
    MakeHome();
    bool ran = false;
    test::ProgramRunCodes codes;
    const bool started = test::RunProgramAsMain(
        [&](CZelmarApp& app, CMainFrame& frame) {
            auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
            CSettings* settings = FindGlobal<CSettings>(L"Settings");
            ASSERT_NE(map, nullptr);
            ASSERT_NE(settings, nullptr);
            // The replay flies while the actions run.
            test::When(
                [map] { return map->GetUpdateCount() > 3 && IsKnown(map->ViewData().latitude); },
                [&, map, settings] {
                    settings->SelectMapProfile(0);
                    plat::MessageQueue::Instance().Dispatch();
                    RunTheDialogActions(app, frame, *map);
                    RunThePagesAndZoom(app, frame, *map, *settings, m_boxes);
                    RunTheToggles(app, frame, *map, *settings);
                    RunTheTargets(app, frame, *map);
                    RunTaskEditingOnTheMap(app, frame, *map, *settings);
                    RunMcAndVolume(app, frame, *map, *settings);
                    ran = true;
                    test::ExitThroughTheQuestion(frame);
                });
        },
        codes, test::ProgramRunOptions{.deadlineMs = 600000});
    ASSERT_TRUE(started) << codes.exit;
    EXPECT_TRUE(ran);
    EXPECT_EQ(codes.loop, 0);
}

TEST_F(ActionsTest, TheUserMenuIsTappedOpenAndItsEntriesRun) {
    MakeHome();
    bool zoomShown = false;
    bool zoomPaused = false;
    bool exitAsked = false;
    bool exitPaused = true;
    test::ProgramRunCodes codes;
    // Ends the program when the menu lacks what the test taps: once no dialog is up.
    const auto exitAfterAll = [](CMainFrame& frame) {
        test::When([] { return QApplication::activeModalWidget() == nullptr; },
                   [&frame] { test::ExitThroughTheQuestion(frame); });
    };
    const bool started = test::RunProgramAsMain(
        [&](CZelmarApp& app, CMainFrame& frame) {
            // The menu comes up from its button; "Zoom" is tapped in it and the zoom choice shows.
            test::When([] { return QApplication::activeModalWidget() != nullptr; },
                       [&] {
                           QWidget* menu = QApplication::activeModalWidget();
                           EXPECT_TRUE(test::WriteSnapshot(test::Picture(menu), "ActionsUserMenu"));
                           QAbstractButton* zoom = MenuEntry(menu, QStringLiteral("Zoom"));
                           if (zoom == nullptr) {
                               ADD_FAILURE() << "no \"Zoom\" in the menu";
                               menu->close();
                               return;
                           }
                           test::When(
                               [menu] {
                                   QWidget* now = QApplication::activeModalWidget();
                                   return now != nullptr && now != menu;
                               },
                               [&] {
                                   zoomShown = true;
                                   zoomPaused = app.IsPaused();
                                   EXPECT_TRUE(test::WriteSnapshot(
                                       test::Picture(QApplication::activeModalWidget()),
                                       "ActionsUserMenuZoom"));
                                   QApplication::activeModalWidget()->close();
                               });
                           QTest::mouseClick(zoom, Qt::LeftButton);
                       });
            ASSERT_TRUE(TapButton(frame, 30315));
            plat::MessageQueue::Instance().Dispatch();
            EXPECT_TRUE(zoomShown);
            EXPECT_TRUE(zoomPaused) << "an entry runs through the map window";
            EXPECT_FALSE(app.IsPaused());

            // "Exit" from the menu asks the exit question with the threads going.
            test::When([] { return QApplication::activeModalWidget() != nullptr; },
                       [&] {
                           QWidget* menu = QApplication::activeModalWidget();
                           QAbstractButton* exit = MenuEntry(menu, QStringLiteral("Exit"));
                           if (exit == nullptr) {
                               ADD_FAILURE() << "no \"Exit\" in the menu";
                               menu->close();
                               exitAfterAll(frame);
                               return;
                           }
                           test::When(
                               [menu] {
                                   QWidget* now = QApplication::activeModalWidget();
                                   return now != nullptr && now != menu;
                               },
                               [&] {
                                   exitAsked = true;
                                   exitPaused = app.IsPaused();
                                   QWidget* question = QApplication::activeModalWidget();
                                   if (!test::Click(question, QStringLiteral("Yes"))) {
                                       question->close();
                                       exitAfterAll(frame);
                                   }
                               });
                           QTest::mouseClick(exit, Qt::LeftButton);
                       });
            ASSERT_TRUE(TapButton(frame, 30315));
        },
        codes, test::ProgramRunOptions{.deadlineMs = 120000});
    ASSERT_TRUE(started) << codes.exit;
    EXPECT_TRUE(exitAsked);
    EXPECT_FALSE(exitPaused);
    EXPECT_EQ(codes.loop, 0);
    EXPECT_EQ(codes.exit, 0);
}

} // namespace
