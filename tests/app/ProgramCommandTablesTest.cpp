/*
 * Checks two places where the program steps in for the command tables: settings defaults build the
 * key table only once the settings are registered as the live ones, and switching pan mode clears
 * the FAI area through the installed link. Services and links are installed for one test's scope.
 * The first test works on the shared tables, the second on its own.
 */
#include "app/FaiArea.h"
#include "app/ProgramPanModeLinks.h"
#include "app/ProgramSettingsServices.h"
#include "config/commands/CommandTables.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "support/RegSandbox.h"

#include <gtest/gtest.h>

namespace {

struct MetricServices : ProgramSettingsServices {
    wchar_t MeasurementSystem() override { return L'0'; }
};

TEST(ProgramCommandTables, SettingsDefaultsBuildTheKeyTableFromTheLiveSettings) {
    // The settings' defaults look at the user's folders: those of a sandbox.
    test::RegSandbox sandbox;
    MetricServices services;
    ScopedInstall<SettingsServices> install(services);
    CCommandTables& tables = CommandTables();
    CSettings settings(L"Settings");
    settings.command.assignments = {30316, 30308};
    settings.command.kbdMap = {'w'};
    // Not yet the live settings: nothing is built.
    settings.SetDefaults();
    EXPECT_FALSE(tables.HasBuiltTable());
    {
        ScopedGlobal live(settings);
        settings.SetDefaults();
        ASSERT_TRUE(tables.HasBuiltTable());
        EXPECT_EQ(tables.FindCommand(30200)->action, 30316);
        ASSERT_NE(tables.FindCommandByKey('w', true), nullptr);
        // The sole kbdMap key finds the second assignment: 'w' gives 30308, while command 30200
        // holds the first, 30316.
        EXPECT_EQ(tables.FindCommandByKey('w', true)->action, 30308);
    }
    // The shared tables outlive this test, so the built table must not stay behind.
    tables.FreeCommandTable();
}

TEST(ProgramCommandTables, SwitchingPanModeForgetsTheFaiArea) {
    ProgramPanModeLinks links;
    ScopedInstall<PanModeLinks> install(links);
    FaiArea().SetFaiLeg(GeoPoint{0.8, 0.15}, GeoPoint{0.81, 0.17}, true);
    ASSERT_TRUE(FaiArea().HasArea());
    CCommandTables tables;
    tables.SetPanMode(true, 0.8, 0.15);
    EXPECT_FALSE(FaiArea().HasArea());
    EXPECT_TRUE(tables.IsPanMode());
}

} // namespace
