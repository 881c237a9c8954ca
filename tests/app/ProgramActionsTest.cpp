#include "app/ProgramActions.h"
#include "app/MainFrame.h"
#include "app/ProgramMenuActions.h"
#include "app/map/MapWnd.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Units.h"
#include "core/types/Unknown.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"

#include <gtest/gtest.h>

#include <vector>

// The rules of the frame's actions, on the live settings without a running program.
namespace {

TEST(ProgramActions, NextMapAlternatesTheMapPagesAndLeavesThePagesWithoutAMap) {
    struct Case {
        int page;
        int next;
    };
    for (const Case c : {Case{0, 1}, Case{1, 0}, Case{-1, 0}, Case{-2, 1}}) {
        EXPECT_EQ(CProgramActions::NextMapPage(c.page), c.next) << c.page;
    }
}

TEST(ProgramActions, TheSettingsSheetLeavesOutTheMapPagesWhereNoMapIsShown) {
    struct Case {
        int parameter;
        bool mapShown;
        int page;
    };
    for (const Case c : {Case{9, false, 2}, Case{7, false, 0}, Case{3, false, -1},
                         Case{-100, false, 0}, Case{-100, true, 0}, Case{9, true, 9}}) {
        EXPECT_EQ(CProgramActions::SettingsSheetPage(c.parameter, c.mapShown), c.page)
            << c.parameter << " " << c.mapShown;
    }
}

TEST(ProgramActions, VolumeStepsStayBetweenSilentAndFull) {
    struct Case {
        int volume;
        int step;
        bool up;
        int result;
    };
    for (const Case c :
         {Case{3, 5, false, 0}, Case{50, 5, true, 55}, Case{98, 5, true, 100}, Case{0, 5, false, 0},
          Case{UnknownInt, 5, true, UnknownInt}, Case{UnknownInt, 5, false, UnknownInt}}) {
        EXPECT_EQ(CProgramActions::SteppedVolume(c.volume, c.step, c.up), c.result)
            << c.volume << (c.up ? " up " : " down ") << c.step;
    }
    EXPECT_EQ(CProgramActions::VolumeText(0), L"Vol: 0%");
    EXPECT_EQ(CProgramActions::VolumeText(UnknownInt), L"Vol: N/A");
}

TEST(ProgramActions, MacCreadyStepsFromTheValueAsShown) {
    SetUnits(UnitConfig::Metric());
    // The shown 1.0 is stepped, not the 1.04 behind it; without a step of its own the vertical
    // speed unit's (0.1 m/s) is taken.
    EXPECT_NEAR(CProgramActions::SteppedMc(1.04, 0.5, true), 1.5, 1e-9);
    EXPECT_NEAR(CProgramActions::SteppedMc(1.04, 0.0, true), 1.1, 1e-9);
    EXPECT_NEAR(CProgramActions::SteppedMc(1.04, 0.0, false), 0.9, 1e-9);
    EXPECT_EQ(CProgramActions::SteppedMc(0.2, 0.5, false), 0.0);
    EXPECT_EQ(CProgramActions::McText(1.5), L"Mc: 1.5m/s");

    // In knots the step is the unit's 0.2 kt and the value is kept in m/s.
    UnitConfig knots = UnitConfig::Metric();
    knots.vario.name = L"kts";
    knots.Update();
    SetUnits(knots);
    const double mc = CProgramActions::SteppedMc(1.0 * 0.5147724242, 0.0, true);
    EXPECT_NEAR(mc / 0.5147724242, 1.2, 1e-6);
    SetUnits(UnitConfig::Metric());
}

// The dialogs the actions open, as a stand-in that records what it was asked.
struct RecordingDialogs : ActionDialogs {
    int RunSettingsSheet(plat::Window* /*parent*/, int page) override {
        pages.push_back(page);
        return plat::IDCANCEL;
    }
    std::vector<int> pages;
};

class ProgramActionsOnSettings : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings.system.page = -1; // the statistics page
        m_actions.SetDialogs(&m_dialogs);
    }

    CSettings m_settings{L"Settings"};
    ScopedGlobal m_live{m_settings};
    CSettings m_snapshot{L"DlgSettings"};
    ScopedGlobal m_dialogSettings{m_snapshot};
    RecordingDialogs m_dialogs;
    CProgramActions m_actions;
    CMainFrame m_frame; // not made: the actions run here, without a map window to post to
    plat::ScriptedMessageBoxService m_boxes;
    plat::ScopedMessageBoxService m_installBoxes{m_boxes};
};

TEST_F(ProgramActionsOnSettings, UnitsOnTheStatisticsPageOpenTheSheetsThirdPage) {
    EXPECT_TRUE(m_actions.OnCommand(m_frame, CProgramActions::kCmdSettings, 9));
    EXPECT_EQ(m_dialogs.pages, std::vector<int>{2});
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
}

TEST_F(ProgramActionsOnSettings, AMapPageOfTheSheetIsRefusedWhereNoMapIsShown) {
    EXPECT_TRUE(m_actions.OnCommand(m_frame, CProgramActions::kCmdSettings, 3));
    EXPECT_TRUE(m_dialogs.pages.empty());
    ASSERT_EQ(m_boxes.ShownBoxes().size(), 1u);
    EXPECT_EQ(m_boxes.ShownBoxes()[0].text, L"Command available only on map page.");

    // The "Settings" action opens the sheet at its first page on any page.
    EXPECT_TRUE(m_actions.OnCommand(m_frame, 30316, 0));
    EXPECT_EQ(m_dialogs.pages, std::vector<int>{0});
}

// "Next waypoint" and "Previous waypoint" step through the waypoints round the list's ends;
// from no candidate the first step back is the last waypoint.
TEST(ProgramActions, TheTargetStepsRoundTheWaypointList) {
    CWpContainer waypoints;
    const ScopedGlobal registered(waypoints);
    waypoints.AllocSlots(3);
    for (const wchar_t* name : {L"Alpha", L"Bravo", L"Charlie"}) {
        CWp* wp = waypoints.AddNew();
        ASSERT_NE(wp, nullptr);
        wp->name.Assign(name);
        wp->lat = 0.88;
        wp->lon = 0.12;
    }
    CMapWnd map;
    struct Step {
        int step;
        int index;
        int candidate;
        const wchar_t* target;
    };
    for (const Step s :
         {Step{-1, -1, 2, L"Charlie"}, Step{1, -1, 0, L"Alpha"}, Step{1, -1, 1, L"Bravo"},
          Step{-1, -1, 0, L"Alpha"}, Step{0, 2, 2, L"Charlie"}}) {
        map.StepTarget(s.step, s.index);
        EXPECT_EQ(map.GetCandidateTarget(), s.candidate) << s.step << " " << s.index;
        EXPECT_EQ(map.ViewTarget().name, s.target);
    }
    // An index outside the list leaves no candidate and the target as it was.
    map.StepTarget(0, 7);
    EXPECT_EQ(map.GetCandidateTarget(), -1);
    EXPECT_EQ(map.ViewTarget().name, L"Charlie");
}

TEST(ProgramMenuActions, TheUserMenuFollowsTheSettingsMenuListWithEmptyRowsForUnknownIds) {
    CSettings settings(L"Settings");
    const ScopedGlobal live(settings);
    settings.system.menu = {29028, 12345, 29029, 45574};
    BuildMenuActions();
    const std::vector<MenuAction>& rows = UserMenuRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].command, CProgramActions::kCmdAbout);
    EXPECT_EQ(rows[1].command, 0);
    EXPECT_EQ(rows[1].parameter, -1.0);
    EXPECT_EQ(rows[2].command, CProgramActions::kCmdExit);
    EXPECT_EQ(rows[2].parameter, -1000.0);
    EXPECT_EQ(rows[3].command, CProgramActions::kCmdMenu);
    FreeMenuActions();
    EXPECT_TRUE(UserMenuRows().empty());

    ASSERT_NE(FindMenuAction(29011), nullptr);
    EXPECT_EQ(FindMenuAction(29011)->parameter, 9.0);
    EXPECT_EQ(FindMenuAction(1), nullptr);
}

} // namespace
