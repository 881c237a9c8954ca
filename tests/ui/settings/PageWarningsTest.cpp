// ctest-labels: locale
#include "ui/settings/PageWarnings.h"

#include "../../live/airspace/AirspaceSamples.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/airspace/AirspaceRecord.h"
#include "support/TempDir.h"
#include "ui/settings/DlgSettings.h"
#include "ui/settings/SettingsSheetFixture.h"

#include <QSpinBox>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// The warnings page offscreen on the live settings, alone and in the settings sheet.

namespace {

using P = CPageWarnings;

// Starts each test from the same known warning settings. The page takes no access object: it works
// on the live settings, so the tests compare settings.warnings before and after OK or Cancel.
class PageWarningsTest : public test::SettingsSheetFixture {
protected:
    void SetUp() override {
        test::SettingsSheetFixture::SetUp();
        CSettings::WarningsGroup& w = settings.warnings;
        // Times are in seconds and lengths in metres, whatever units are shown. The two show flags
        // differ on purpose, so that a mix-up of the checks would be noticed.
        w.asWarnMeTime = 120;
        w.asWarnMeDis = 2000.0;
        w.asWarnMeAlt = 100.0;
        w.altWarnMeAlt = 300.0;
        w.altWarnMeTime = 60;
        w.airspaceShowWarnings = true;
        w.altitudeShowWarnings = false;
        // Every type starts switched on, so a single 0 after OK can only come from the test.
        w.asWarnings.fill(1);
    }

    // The page's settings as one comparable value.
    static std::vector<double> Values(const CSettings::WarningsGroup& w) {
        // Integers and flags convert to double exactly, so untouched settings compare equal
        // without a tolerance. A setting that is added to the page must be added here too, or a
        // change to it goes unnoticed.
        std::vector<double> values{static_cast<double>(w.asWarnMeTime),
                                   w.asWarnMeDis,
                                   w.asWarnMeAlt,
                                   w.altWarnMeAlt,
                                   static_cast<double>(w.altWarnMeTime),
                                   w.airspaceShowWarnings ? 1.0 : 0.0,
                                   w.altitudeShowWarnings ? 1.0 : 0.0};
        for (const std::uint8_t on : w.asWarnings) {
            values.push_back(on);
        }
        return values;
    }
};

TEST_F(PageWarningsTest, ShowsTheSettingsInTheUnitsOfThePilot) {
    struct Case {
        bool us;
        const wchar_t* asAltitude;
        const wchar_t* distance;
        const wchar_t* altitude;
    };
    // The stored metres are the same in both cases: 100 m is 328.08 ft and shows as 328ft, 2000 m
    // is 1.2427 miles and shows as 1.24ml, 300 m is 984.25 ft and shows as 984ft. Altitudes are
    // rounded to whole units, distances to two decimals.
    for (const Case c :
         {Case{false, L"100m", L"2.00km", L"300m"}, Case{true, L"328ft", L"1.24ml", L"984ft"}}) {
        UseUnits(c.us);
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            EXPECT_EQ(page.Title(), L"Warnings");
            EXPECT_EQ(Text(page, P::kAsAltitudeId), c.asAltitude);
            EXPECT_EQ(Text(page, P::kAsDistanceId), c.distance);
            EXPECT_EQ(Text(page, P::kAltAltitudeId), c.altitude);
            EXPECT_EQ(Text(page, P::kAsTimeId), L"120");
            EXPECT_EQ(Text(page, P::kAltTimeId), L"60");
            EXPECT_EQ(page.GetCheck(P::kShowAirspaceWarningsId), 1);
            EXPECT_EQ(page.GetCheck(P::kShowAltitudeWarningId), 0);
            EXPECT_EQ(page.TypeList().GetItemCount(), CSettings::kAsWarningCount);
            // The arrows step the time in its field.
            page.GetItem<QSpinBox>(P::kAsTimeSpinId)->stepUp();
            // Lets pending events run, so that the field has taken over the stepped value before
            // it is read.
            QCoreApplication::processEvents();
            EXPECT_EQ(Text(page, P::kAsTimeId), L"121");
            // Cancel drops the stepped 121; the second case expects to find 120 again.
            PressCancel(sheet);
        });
    }
}

// The spins hold the times between 10 and 600 s: a typed time is clamped when its field is
// left, and stored clamped.
TEST_F(PageWarningsTest, TimesAreClampedIntoTheirRangeWhenTheFieldIsLeft) {
    struct Case {
        int id;
        const wchar_t* typed;
        const wchar_t* shown;
        int stored;
    };
    // For both fields 5 is raised to 10 and 900 is lowered to 600, while 245 lies inside the range
    // and stays.
    for (const Case c :
         {Case{P::kAsTimeId, L"5", L"10", 10}, Case{P::kAsTimeId, L"900", L"600", 600},
          Case{P::kAltTimeId, L"5", L"10", 10}, Case{P::kAltTimeId, L"900", L"600", 600},
          Case{P::kAltTimeId, L"245", L"245", 245}}) {
        ClearSettingsChanges();
        P page;
        const int result = RunPage(page, [&](CZelPropSheet& sheet) {
            // The text is set while the field has the focus, and moving to the distance field is
            // what leaves it. Without the second Focus the clamp would have no trigger before the
            // text is compared.
            Focus(page, c.id);
            SetText(page, c.id, c.typed);
            Focus(page, P::kAsDistanceId);
            EXPECT_EQ(Text(page, c.id), c.shown) << c.typed;
            PressOk(sheet);
        });
        EXPECT_EQ(result, plat::IDOK);
        const int stored =
            c.id == P::kAsTimeId ? settings.warnings.asWarnMeTime : settings.warnings.altWarnMeTime;
        EXPECT_EQ(stored, c.stored) << c.typed;
        EXPECT_EQ(GetSettingsChanges(), SettingsChange::kWarnings);
    }
}

// Lengths are read in the altitude or distance unit, or in the unit the text names, with '.'
// as the decimal point whatever the locale.
TEST_F(PageWarningsTest, LengthsAreReadInTheUnitOfTheFieldOrTheirOwn) {
    struct Case {
        bool us;
        int id;
        const wchar_t* typed;
        double meters;
    };
    // A factor turns metres into the unit, so its reciprocal is the length of one unit in metres,
    // about 0.3048 for the foot and 1609.344 for the mile.
    const double kFoot = 1.0 / UnitConfig::UsCustomary().altitude.factor;
    const double kMile = 1.0 / UnitConfig::UsCustomary().distance.factor;
    // A bare 1.5 means 1500 m in metric units and about 2414 m in US units, while "0.5 km" is 500
    // m in both because the text names its unit. A leading plus sign is accepted.
    for (const Case c : {Case{true, P::kAsAltitudeId, L"328", 328 * kFoot},
                         Case{true, P::kAsDistanceId, L"0.5 km", 500.0},
                         Case{false, P::kAsDistanceId, L"0.5 km", 500.0},
                         Case{false, P::kAsDistanceId, L"1.5", 1500.0},
                         Case{true, P::kAsDistanceId, L"1.5", 1.5 * kMile},
                         Case{false, P::kAltAltitudeId, L"1000 ft", 1000 * kFoot},
                         Case{true, P::kAltAltitudeId, L"450.5 m", 450.5},
                         Case{false, P::kAsAltitudeId, L"+12.5", 12.5}}) {
        UseUnits(c.us);
        P page;
        const int result = RunPage(page, [&](CZelPropSheet& sheet) {
            SetText(page, c.id, c.typed);
            PressOk(sheet);
        });
        // A refused text would leave the old value in place, so comparing it makes no sense and
        // the test stops.
        ASSERT_EQ(result, plat::IDOK) << c.typed;
        const CSettings::WarningsGroup& w = settings.warnings;
        // The cases use three length fields; whatever is neither of the first two is the altitude
        // warning.
        const double stored = c.id == P::kAsAltitudeId   ? w.asWarnMeAlt
                              : c.id == P::kAsDistanceId ? w.asWarnMeDis
                                                         : w.altWarnMeAlt;
        // Conversion through a factor rounds, so the metres are compared within a micrometre and
        // not exactly.
        EXPECT_NEAR(stored, c.meters, 1e-6) << c.typed << (c.us ? " US" : " metric");
    }
}

// A field that does not read keeps the sheet on the page with the field focused, and nothing
// of the page is stored, not even the fields that did read.
TEST_F(PageWarningsTest, AFieldThatDoesNotReadKeepsThePageAndEveryValue) {
    struct Case {
        int id;
        const wchar_t* typed;
    };
    // Taken once for all cases, since no round may store anything.
    const std::vector<double> before = Values(settings.warnings);
    // Covers plain words, empty fields, a unit without a number, signs without digits and a number
    // with a letter after it.
    for (const Case c : {Case{P::kAsDistanceId, L"abc"}, Case{P::kAsDistanceId, L""},
                         Case{P::kAsAltitudeId, L"km"}, Case{P::kAltAltitudeId, L"--"},
                         Case{P::kAsTimeId, L"1x"}, Case{P::kAltTimeId, L""}}) {
        ClearSettingsChanges();
        P page;
        const int result = RunPage(page, [&](CZelPropSheet& sheet) {
            // This check and the 55 below are valid changes. If the page stored its fields one by
            // one until it met the bad one, they would show up in the comparison.
            page.SetCheck(P::kShowAltitudeWarningId, 1);
            // The valid length goes into whichever altitude field is not under test, so that the
            // bad text doesn't overwrite it.
            SetText(page, P::kAsAltitudeId == c.id ? P::kAltAltitudeId : P::kAsAltitudeId, L"55");
            SetText(page, c.id, c.typed);
            PressOk(sheet);
            EXPECT_TRUE(IsOpen(sheet)) << c.typed;
            EXPECT_EQ(FocusedId(page), c.id) << c.typed;
            // The refused text stays as typed: an empty time, for example, is not replaced by the
            // lower limit.
            EXPECT_EQ(Text(page, c.id), c.typed);
            // OK was refused and the sheet is still open, so Cancel has to end the round.
            PressCancel(sheet);
        });
        EXPECT_EQ(result, plat::IDCANCEL);
        EXPECT_EQ(Values(settings.warnings), before) << c.typed;
        EXPECT_EQ(GetSettingsChanges(), 0u);
    }
}

TEST_F(PageWarningsTest, TheChecksAndTheListAreStored) {
    P page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        page.SetCheck(P::kShowAirspaceWarningsId, 0);
        page.SetCheck(P::kShowAltitudeWarningId, 1);
        // The row of the list is not assumed to be the index in asWarnings; GetRowType gives the
        // index. A negative one has to be stopped before the cast to size_t makes it huge.
        const int type = page.TypeList().GetRowType(0);
        ASSERT_GE(type, 0);
        page.TypeList().SetCheck(0, false);
        PressOk(sheet);
        // Checked inside the callback because type is local to it; the values are already stored
        // when PressOk returns.
        EXPECT_EQ(settings.warnings.asWarnings[static_cast<std::size_t>(type)], 0);
    });
    EXPECT_FALSE(settings.warnings.airspaceShowWarnings);
    EXPECT_TRUE(settings.warnings.altitudeShowWarnings);
}

// "Activate all" acts on the airspace store at once: cancelling the sheet keeps it.
TEST_F(PageWarningsTest, ActivateAllReactivatesEveryAirspaceForGood) {
    test::TempDir dir;
    CAirspaceContainer airspaces{L"AirspaceContainer"};
    // Makes the local container the one the program works on, so that the button reaches it.
    // Declared after the container, it is destroyed before it.
    const ScopedGlobal airspacesGlobal{airspaces};
    test::zmb::OpenList(airspaces, dir, test::zmb::SampleAirspaces(), "samples.zmb");
    const AirspaceRecord* first = airspaces.GetRecord(0);
    const AirspaceRecord* second = airspaces.GetRecord(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // One airspace gets the permanent marker and the other an ordinary value, so the button has to
    // clear both kinds.
    airspaces.SetDeactivation(first, kDeactivatedAlways, 0.0);
    airspaces.SetDeactivation(second, 3600, 45000.0);
    // Makes sure that the deactivation took effect; otherwise the zeros expected below would prove
    // nothing.
    ASSERT_NE(airspaces.GetDeactivation(first), 0);

    // Taken before the sheet opens and restored after Cancel, to show that putting the settings
    // back does not bring the deactivations back.
    TakeSnapshot();
    CDlgSettings sheet(L"Settings", &parent, CDlgSettings::kPageWarnings);
    const int result = Run(sheet, [&] {
        Click(*sheet.GetActivePage(), P::kActivateAllId);
        EXPECT_EQ(airspaces.GetDeactivation(first), 0);
        EXPECT_EQ(airspaces.GetDeactivation(second), 0);
        PressCancel(sheet);
    });
    EXPECT_EQ(result, plat::IDCANCEL);
    RestoreSnapshot();
    EXPECT_EQ(airspaces.GetDeactivation(first), 0);
    EXPECT_EQ(airspaces.GetDeactivation(second), 0);
}

// Leaving the page for another is refused like OK while a field does not read.
TEST_F(PageWarningsTest, AnotherPageIsRefusedWhileAFieldDoesNotRead) {
    SetMapPage(-1); // Warnings and Polar only
    CDlgSettings sheet(L"Settings", &parent, CDlgSettings::kPageWarnings);
    Run(sheet, [&] {
        // A reference to the page itself, so that its address can be compared after the refused
        // switch.
        auto& page = *sheet.GetActivePage();
        ASSERT_EQ(page.Title(), L"Warnings");
        SetText(page, P::kAltAltitudeId, L"high");
        // The position of a tab depends on which pages the sheet holds, so the table index is
        // translated first. False means that the page refused to be left.
        EXPECT_FALSE(sheet.SetActivePage(sheet.TabOfTableIndex(CDlgSettings::kPagePolar)));
        EXPECT_EQ(sheet.GetActivePage(), &page);
        EXPECT_EQ(FocusedId(page), P::kAltAltitudeId);
        // The same switch succeeds once the field reads, so it was the text that blocked it and
        // not the target page.
        SetText(page, P::kAltAltitudeId, L"250");
        EXPECT_TRUE(sheet.SetActivePage(sheet.TabOfTableIndex(CDlgSettings::kPagePolar)));
        PressCancel(sheet);
    });
}

TEST_F(PageWarningsTest, SnapshotsOfTheSheetOnTheWarningsPage) {
    // A new sheet is made for each screen, inside the callback, so that it is laid out under that
    // screen's conditions.
    AtEachScreen([&](const test::SheetScreen& screen) {
        CDlgSettings sheet(L"Settings", &parent, CDlgSettings::kPageWarnings);
        Run(sheet, [&] {
            ASSERT_EQ(sheet.GetActivePage()->Title(), L"Warnings");
            Snapshot(sheet, std::string("PageWarnings_") + screen.tag);
            PressCancel(sheet);
        });
    });
}

} // namespace
