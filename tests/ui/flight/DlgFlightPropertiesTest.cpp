// ctest-labels: locale
#include "ui/flight/DlgFlightProperties.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Units.h"
#include "core/text/Format.h"
#include "core/text/LocaleFreeFormat.h"
#include "live/computer/FltOpt.h"
#include "live/computer/HistBuf.h"
#include "live/computer/SoaringBegin.h"
#include "live/devices/ZelHardware.h"
#include "live/state/PlaneData.h"
#include "live/terrain/TerrainContainer.h"
#include "live/terrain/TerrainFixtures.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>

// The flight properties dialog offscreen over live settings, waypoints and an instrument.

namespace {

using D = CDlgFlightProperties;

// Radians per degree, pi / 180. Plane and waypoint positions are in radians, while the tests give
// most places in degrees.
constexpr double kDeg = 0.017453292519943295;

// Makes settings, instrument hardware and waypoints global for the dialog, while the plane data is
// handed to it as a pointer. Message boxes go to a scripted service, which records them instead of
// waiting for a user.
class DlgFlightPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        SetUnits(UnitConfig::Metric());
        CTimeoutDialog::SetDialogSettings(DialogSettings{0, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        // These values are also the reference for the faulty entries test, which checks that none
        // of them has changed.
        m_settings.flightProps.mc = 2.0;
        m_settings.flightProps.bugs = 10.0;
        m_settings.flightProps.load = 5.0;
        m_settings.flightProps.altRes = 50.0;
        m_settings.flightProps.altLinked = false;
        // With both corrections at 0 the dialog shows the plain GPS altitude, 1000 m. In general
        // it shows GPS altitude + QNH correction + offset.
        m_settings.qnhCorrection = 0.0;
        m_settings.altOffset = 0.0;
        m_settings.instrumentValue = 40;
        // The working polar depends on the flight properties, so it is updated after they are set.
        m_settings.UpdatePolar();
        // Selection 0 is an instrument with a volume; a later test picks 1, which has none.
        m_hardware.SetSelected(0);
        m_plane.gpsAltitude = 1000.0;
        // 0.005 degrees north of the airfield used below, about 560 m, which is well within the
        // 2000 m in which an airfield counts as near.
        m_plane.latitude = 47.005 * kDeg;
        m_plane.longitude = 8.0 * kDeg;
        m_plane.flags = kPlaneFlying;
        // Slots are allocated before any AddNew; the tests here need at most two of the four.
        m_waypoints.AllocSlots(4);
    }
    void TearDown() override {
        // The units are global, so a test that changed them must not affect the next one.
        SetUnits(UnitConfig::Metric());
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        plat::Screen::Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Takes the position in degrees and stores it in radians; the elevation is in metres. The
    // waypoint belongs to the container, so callers must not delete the returned pointer.
    CWp* AddWaypoint(const wchar_t* name, double latDeg, double lonDeg, double elev,
                     std::int32_t style) {
        CWp* wp = m_waypoints.AddNew();
        wp->name.Assign(name);
        wp->lat = latDeg * kDeg;
        wp->lon = lonDeg * kDeg;
        wp->elev = elev;
        wp->style = style;
        return wp;
    }

    // Runs the dialog; `steps` run inside its modal loop once it is active.
    static int Run(D& dlg, const std::function<void()>& steps) {
        return test::RunModal(dlg, steps);
    }
    // The id has to belong to a button, as the cast result is used unchecked. Qt's click() does
    // nothing on a disabled button, so a click that should have no effect can be tried as well.
    static void Click(const D& dlg, int id) {
        qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id))->click();
    }
    // After the command the pending events are processed, so what OK posted has taken effect
    // before the next check, such as whether the dialog is still visible.
    static void Ok(D& dlg) {
        dlg.Send(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0);
        QCoreApplication::processEvents();
    }
    static void Focus(D& dlg, int id) {
        dlg.GotoDlgCtrl(id);
        QCoreApplication::processEvents();
    }
    static bool Enabled(const D& dlg, int id) { return dlg.GetDlgItem(id)->isEnabled(); }

    // Each object is declared before the scope that makes it global. Destruction runs in reverse,
    // so the global is withdrawn while the object still exists.
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_globalSettings{m_settings};
    CZelHardware m_hardware{L"Hardware"};
    ScopedGlobal m_globalHardware{m_hardware};
    CWpContainer m_waypoints{L"WpContainer"};
    ScopedGlobal m_globalWaypoints{m_waypoints};
    CPlaneData m_plane{L"TestPlaneData"};
    plat::ScriptedMessageBoxService m_boxes;
    plat::ScopedMessageBoxService m_useBoxes{m_boxes};
};

TEST_F(DlgFlightPropertiesTest, ShowsTheSettingsAndTheNearestAirfield) {
    AddWaypoint(L"Buochserhorn", 47.0, 8.0, 430.0, kWpStyleGrassAirfield);
    // Only about 110 m away and thus closer than the airfield, but its style rules it out as a
    // reference.
    AddWaypoint(L"Nearer", 47.004, 8.0, 500.0, kWpStyleWaypoint); // no airfield
    D dlg(nullptr, 0, &m_plane);
    Run(dlg, [&] {
        EXPECT_EQ(dlg.GetWindowText(), L"Flight properties");
        EXPECT_EQ(dlg.HelpKey(), L"mccreadyaltitude");
        EXPECT_EQ(dlg.GetTimeoutCommand(), plat::IDOK);
        // The label takes the first six letters of the name, "Buochs", and adds the airfield's
        // elevation.
        EXPECT_EQ(dlg.GetItemText(D::kAltLabelId),
                  L"Alt [m] - Buochs " + FormatAltitude(L"%.0f", 430.0, true));
        EXPECT_EQ(dlg.GetItemText(D::kAltitudeId), L"1000");
        EXPECT_EQ(dlg.GetItemText(D::kQnhLabelId), L"QNH [mbar]");
        EXPECT_EQ(dlg.GetItemText(D::kQnhId), L"1013.25");
        EXPECT_EQ(dlg.GetItemText(D::kMcId), L"2.0");
        double speed = 0.0;
        // The expected speed comes from the same working polar that the dialog uses, so the test
        // does not depend on the figures of the default polar.
        m_settings.workingPolar.McSpeed(2.0, speed);
        EXPECT_EQ(dlg.GetItemText(D::kMcLabelId), L"Mc [m/s] - " + FormatSpeedShort(speed, true));
        EXPECT_EQ(dlg.GetItemText(D::kBugsId), L"10");
        EXPECT_EQ(dlg.GetItemText(D::kBugsLabelId), L"Bugs [%]");
        // The default polar's reference load is 30 kg/m2.
        EXPECT_EQ(dlg.GetItemText(D::kLoadId),
                  StrPrintf(L"%.*f", Units()->wingLoad.decimals, 35.0));
        // The ratio to the reference load: 35 / 30 = 1.1667, shown as 1.17. For the typed 45 below
        // it is 45 / 30 = 1.50.
        EXPECT_EQ(dlg.GetItemText(D::kLoadLabelId), L"Load [kg/m2] - 1.17");
        EXPECT_EQ(dlg.GetItemText(D::kAltResId), L"50");
        EXPECT_EQ(dlg.GetItemText(D::kAltResLabelId), L"Alt.Res [m]");
        EXPECT_EQ(dlg.GetItemText(D::kVolumeId), L"40");
        EXPECT_TRUE(Enabled(dlg, D::kVolumeId));
        EXPECT_EQ(dlg.GetCheck(D::kLinkedId), 0);
        EXPECT_TRUE(Enabled(dlg, D::kSoaringTimeId));
        // A focus field of 0 lets the steps start at the altitude.
        EXPECT_EQ(dlg.GetStepTarget(), D::kFieldAltitude);
        // The labels follow the typed values.
        dlg.SetItemText(D::kLoadId, L"45");
        EXPECT_EQ(dlg.GetItemText(D::kLoadLabelId), L"Load [kg/m2] - 1.50");
        dlg.SetItemText(D::kMcId, L"0.5");
        // Sets `speed` anew for Mc 0.5 on the stored polar; typing has changed the label but not
        // the settings.
        m_settings.workingPolar.McSpeed(0.5, speed);
        EXPECT_EQ(dlg.GetItemText(D::kMcLabelId), L"Mc [m/s] - " + FormatSpeedShort(speed, true));
    });
}

TEST_F(DlgFlightPropertiesTest, WithoutAnAirfieldNearTheGroundNamesTheAltitude) {
    // Declared before the terrain, so the directory is removed after the terrain container has
    // been destroyed.
    test::TempDir dir;
    CTerrainContainer terrain;
    ScopedGlobal globalTerrain{terrain};
    int error = 0;
    ASSERT_TRUE(
        terrain.Open(test::WriteTerrain(dir, "plane.zmt", test::PlaneTerrain().Build()), error));
    // This position is in radians already, to match the elevation lookup below; kDeg is not
    // applied.
    m_plane.longitude = 0.6;
    m_plane.latitude = 0.3;
    const double ground = terrain.GetElevation(0.6, 0.3);
    // Unless the plane is over known terrain, the label would have no ground elevation to name and
    // the test would prove nothing.
    ASSERT_TRUE(IsKnown(ground));
    // An airfield farther than 2000 m does not count.
    AddWaypoint(L"Far", 0.3 / kDeg + 0.02, 0.6 / kDeg, 430.0, kWpStyleGrassAirfield);
    // Without kPlaneFlying the plane is on the ground, which disables the soaring time button.
    m_plane.flags = 0;
    D dlg(nullptr, 0, &m_plane);
    Run(dlg, [&] {
        EXPECT_EQ(dlg.GetItemText(D::kAltLabelId),
                  L"Alt [m] - GND " + FormatAltitude(L"%.0f", ground, true));
        EXPECT_FALSE(Enabled(dlg, D::kSoaringTimeId)) << "on the ground";
    });
}

TEST_F(DlgFlightPropertiesTest, AltitudeMovesTheQnhWhenLinkedAndTheCorrectionOtherwise) {
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked);
        // OK in the first round stores a correction, which would shift the altitude of the second
        // one.
        m_settings.qnhCorrection = 0.0;
        m_settings.altOffset = 0.0;
        m_settings.flightProps.altLinked = linked;
        D dlg(nullptr, 0, &m_plane);
        const int result = Run(dlg, [&] {
            EXPECT_EQ(dlg.GetCheck(D::kLinkedId), linked ? 1 : 0);
            dlg.SetItemText(D::kAltitudeId, L"1100");
            // 100 m higher is 100 / 0.085 = 1176.47 Pa more QNH.
            EXPECT_EQ(dlg.GetItemText(D::kQnhId), linked ? L"1025.01" : L"1013.25");
            Ok(dlg);
        });
        EXPECT_EQ(result, plat::IDOK);
        // The QNH is read back from its field, to 0.01 hPa: 0.085 m.
        EXPECT_NEAR(m_settings.qnhCorrection, linked ? 100.0 : 0.0, 0.05);
        EXPECT_NEAR(m_settings.altOffset, linked ? 0.0 : 100.0, 0.05);
        // The sum is exact although the QNH is rounded: 11.76 hPa give 1176 * 0.085 = 99.96 m, and
        // the missing 0.04 m go into the offset. This is why the two checks above allow 0.05 m and
        // this one almost nothing.
        EXPECT_NEAR(1000.0 + m_settings.qnhCorrection + m_settings.altOffset, 1100.0, 1e-9);
        EXPECT_EQ(m_settings.flightProps.altLinked, linked);
    }
}

TEST_F(DlgFlightPropertiesTest, QnhSetsTheOffsetAndMovesALinkedAltitude) {
    m_settings.qnhCorrection = 50.0;
    m_settings.altOffset = 20.0;
    m_settings.flightProps.altLinked = true;
    D dlg(nullptr, 0, &m_plane);
    const int result = Run(dlg, [&] {
        // 1000 + 50 + 20 = 1070.
        EXPECT_EQ(dlg.GetItemText(D::kAltitudeId), L"1070");
        EXPECT_EQ(dlg.GetItemText(D::kQnhId), StrPrintf(L"%1.2f", 1013.25 + 50.0 / 0.085 / 100.0));
        dlg.SetItemText(D::kQnhId, L"1013.25");
        // 1013.25 is the standard pressure, so the correction becomes 0 and the linked altitude
        // 1000 + 0 + 20 = 1020. The offset of 20 is kept.
        EXPECT_EQ(dlg.GetItemText(D::kAltitudeId), L"1020");
        Ok(dlg);
    });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_NEAR(m_settings.qnhCorrection, 0.0, 1e-9);
    EXPECT_NEAR(m_settings.altOffset, 20.0, 1e-9);
}

TEST_F(DlgFlightPropertiesTest, UnknownGpsAltitudeDisablesTheAltitudeAndKeepsTheCorrection) {
    m_settings.altOffset = 12.5;
    m_settings.flightProps.altLinked = true;
    m_plane.gpsAltitude = UnknownValue;
    // The dialog is asked to start in the very field that will be disabled, so the step below is
    // aimed at it.
    D dlg(nullptr, D::kFieldAltitude, &m_plane);
    const int result = Run(dlg, [&] {
        EXPECT_EQ(dlg.GetItemText(D::kAltitudeId), L"---");
        EXPECT_FALSE(Enabled(dlg, D::kAltitudeId));
        EXPECT_FALSE(Enabled(dlg, D::kAltLabelId));
        Click(dlg, D::kLargeUpId); // the disabled field takes no step
        EXPECT_EQ(dlg.GetItemText(D::kAltitudeId), L"---");
        dlg.SetItemText(D::kQnhId, L"1020");
        EXPECT_EQ(dlg.GetItemText(D::kAltitudeId), L"---");
        Ok(dlg);
    });
    EXPECT_EQ(result, plat::IDOK);
    // Without a GPS altitude no offset can be worked out, so OK leaves the stored one as it is
    // instead of computing with the unknown value.
    EXPECT_DOUBLE_EQ(m_settings.altOffset, 12.5);
    // The QNH does not need the altitude: 1020 hPa is 675 Pa above standard, and 675 * 0.085 =
    // 57.375 m.
    EXPECT_NEAR(m_settings.qnhCorrection, (102000.0 - 101325.0) * 0.085, 1e-6);
}

TEST_F(DlgFlightPropertiesTest, WithoutAMapWindowTheAltitudeIsUnknown) {
    D dlg(nullptr, 0, nullptr);
    Run(dlg, [&] {
        EXPECT_EQ(dlg.GetItemText(D::kAltitudeId), L"---");
        // With no plane there is no position either, so the label names neither an airfield nor
        // the ground.
        EXPECT_EQ(dlg.GetItemText(D::kAltLabelId), L"Alt [m]");
    });
}

// The limits apply at two moments. A step button limits the shown value at once, so a large step
// up from 25 stops at 30. Typed text stays as it is, and the limit is applied when OK stores it:
// 45 remains on view but 30 is stored.
TEST_F(DlgFlightPropertiesTest, BugsStayWithin0To30) {
    const struct {
        const wchar_t* typed;
        int button; // 0: none, OK at once
        const wchar_t* shown;
        double stored;
    } cases[] = {
        {L"25", D::kLargeUpId, L"30", 30.0},
        {L"5", D::kLargeDownId, L"0", 0.0},
        {L"45", 0, L"45", 30.0},
        {L"-5", 0, L"-5", 0.0},
        {L"12.5", 0, L"12.5", 12.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        D dlg(nullptr, D::kFieldBugs, &m_plane);
        const int result = Run(dlg, [&] {
            dlg.SetItemText(D::kBugsId, c.typed);
            if (c.button != 0) {
                Click(dlg, c.button);
            }
            EXPECT_EQ(dlg.GetItemText(D::kBugsId), c.shown);
            Ok(dlg);
        });
        EXPECT_EQ(result, plat::IDOK);
        EXPECT_DOUBLE_EQ(m_settings.flightProps.bugs, c.stored);
    }
}

TEST_F(DlgFlightPropertiesTest, VolumeIsClampedAndAnyOtherTextMakesItUnknown) {
    // Above the upper limit of 100. Opening the dialog corrects the setting itself, not just the
    // field, as the second check inside shows before OK is sent.
    m_settings.instrumentValue = 150;
    {
        D dlg(nullptr, 0, &m_plane);
        const int result = Run(dlg, [&] {
            EXPECT_EQ(dlg.GetItemText(D::kVolumeId), L"100");
            EXPECT_EQ(m_settings.instrumentValue, 100);
            // Unlike a faulty number in the other fields, this text does not hold up OK; it is
            // stored as UnknownInt.
            dlg.SetItemText(D::kVolumeId, L"loud");
            Ok(dlg);
        });
        EXPECT_EQ(result, plat::IDOK);
        EXPECT_EQ(m_settings.instrumentValue, UnknownInt);
    }
    {
        m_hardware.SetSelected(1); // a device without volume
        D dlg(nullptr, D::kFieldVolume, &m_plane);
        Run(dlg, [&] {
            EXPECT_EQ(dlg.GetItemText(D::kVolumeId), L"---");
            EXPECT_FALSE(Enabled(dlg, D::kVolumeId));
            EXPECT_FALSE(Enabled(dlg, D::kVolumeLabelId));
        });
    }
}

TEST_F(DlgFlightPropertiesTest, FocusFieldTakesTheCursorAndTheSteps) {
    double small = 0.0;
    double large = 0.0;
    int decimals = 0;
    // The steps are asked for instead of written out, because they depend on the units.
    GetVarioSteps(small, large, decimals);
    D dlg(nullptr, D::kFieldMacCready, &m_plane);
    Run(dlg, [&] {
        // The start focus may still be on its way as an event, so the queue is emptied before the
        // focus is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.FocusedItem(), D::kMcId);
        EXPECT_EQ(dlg.GetStepTarget(), D::kFieldMacCready);
        // The button press must act on the Mc field even though the click goes to another control;
        // the step target remembers the field.
        Click(dlg, D::kSmallUpId);
        EXPECT_EQ(dlg.GetItemText(D::kMcId), StrPrintf(L"%.1f", 2.0 + small));
        // The Up and Down keys give the small step.
        QTest::keyClick(dlg.GetDlgItem(D::kMcId), Qt::Key_Down);
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.GetItemText(D::kMcId), L"2.0");
        // Right moves on to the next field, which then takes the steps.
        QTest::keyClick(dlg.GetDlgItem(D::kMcId), Qt::Key_Right);
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.FocusedItem(), D::kBugsId);
        EXPECT_EQ(dlg.GetStepTarget(), D::kFieldBugs);
        // Left goes back the other way, from Bugs to Mc.
        QTest::keyClick(dlg.GetDlgItem(D::kBugsId), Qt::Key_Left);
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.FocusedItem(), D::kMcId);
    });
}

TEST_F(DlgFlightPropertiesTest, StepsFollowTheUnitsAndBounds) {
    double altSmall = 0.0;
    double altLarge = 0.0;
    double qnhSmall = 0.0;
    double qnhLarge = 0.0;
    int decimals = 0;
    GetAltitudeSteps(altSmall, altLarge, decimals);
    GetPressureSteps(qnhSmall, qnhLarge, decimals);
    // A negative large step means that no fixed one is given; ten small steps are then taken
    // instead.
    const double altLargeStep = altLarge < 0.0 ? 10.0 * altSmall : altLarge;
    const struct {
        int focus;
        int field;
        const wchar_t* text;
        int button;
        std::wstring result;
    } cases[] = {
        {D::kFieldAltitude, D::kAltitudeId, L"1000", D::kLargeDownId,
         StrPrintf(L"%.0f", 1000.0 - altLargeStep)},
        {D::kFieldAltRes, D::kAltResId, L"0", D::kSmallDownId, L"0"},
        {D::kFieldQnh, D::kQnhId, L"1013.25", D::kSmallUpId,
         StrPrintf(L"%.2f", 1013.25 + qnhSmall)},
        {D::kFieldVolume, D::kVolumeId, L"95", D::kLargeUpId, L"100"},
        {D::kFieldVolume, D::kVolumeId, L"---", D::kSmallUpId, L"1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        D dlg(nullptr, c.focus, &m_plane);
        Run(dlg, [&] {
            dlg.SetItemText(c.field, c.text);
            Click(dlg, c.button);
            EXPECT_EQ(dlg.GetItemText(c.field), c.result);
        });
    }
}

TEST_F(DlgFlightPropertiesTest, AFaultyEntryKeepsTheDialogOpenAndTheSettingsUnchanged) {
    // 400 digits exceed the largest double, about 1.8e308, so this number overflows when it is
    // read.
    const std::wstring huge(400, L'9');
    const struct {
        int field;
        std::wstring text;
    } cases[] = {
        {D::kQnhId, L"abc"}, {D::kQnhId, L"-5"},    {D::kQnhId, huge},     {D::kMcId, L"-1"},
        {D::kMcId, huge},    {D::kMcId, L""},       {D::kAltitudeId, L""}, {D::kLoadId, L"-3"},
        {D::kLoadId, L"x"},  {D::kAltResId, L"-1"}, {D::kBugsId, L"---"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_boxes.Clear();
        D dlg(nullptr, 0, &m_plane);
        bool stillOpen = false;
        const int result = Run(dlg, [&] {
            // Good values everywhere else.
            dlg.SetItemText(D::kAltitudeId, L"1200");
            dlg.SetItemText(D::kMcId, L"3.0");
            dlg.SetItemText(D::kBugsId, L"20");
            dlg.SetItemText(D::kVolumeId, L"60");
            Click(dlg, D::kLinkedId);
            // Comes last, so that the faulty text replaces the good value when both are for the
            // same field.
            dlg.SetItemText(c.field, c.text);
            Ok(dlg);
            stillOpen = dlg.Widget()->isVisible();
        });
        EXPECT_TRUE(stillOpen);
        // The refused OK left the dialog open, so the run ends as cancelled once the steps are
        // done.
        EXPECT_EQ(result, plat::IDCANCEL);
        ASSERT_EQ(m_boxes.ShownBoxes().size(), 1u);
        EXPECT_EQ(m_boxes.ShownBoxes()[0].text, L"Invalid entry in [Flight properties] dialog!");
        // The type may carry other flags as well, so the icon bits alone are compared.
        EXPECT_EQ(m_boxes.ShownBoxes()[0].type & plat::MB_ICONSTOP, plat::MB_ICONSTOP);
        EXPECT_DOUBLE_EQ(m_settings.flightProps.mc, 2.0);
        EXPECT_DOUBLE_EQ(m_settings.flightProps.bugs, 10.0);
        EXPECT_DOUBLE_EQ(m_settings.flightProps.load, 5.0);
        EXPECT_DOUBLE_EQ(m_settings.flightProps.altRes, 50.0);
        EXPECT_DOUBLE_EQ(m_settings.qnhCorrection, 0.0);
        EXPECT_DOUBLE_EQ(m_settings.altOffset, 0.0);
        EXPECT_FALSE(m_settings.flightProps.altLinked);
        EXPECT_EQ(m_settings.instrumentValue, 40);
    }
}

TEST_F(DlgFlightPropertiesTest, OkStoresEveryValueAndUpdatesThePolar) {
    D dlg(nullptr, 0, &m_plane);
    const int result = Run(dlg, [&] {
        dlg.SetItemText(D::kMcId, L"1.5");
        dlg.SetItemText(D::kBugsId, L"15");
        dlg.SetItemText(D::kLoadId, L"40");
        dlg.SetItemText(D::kAltResId, L"100");
        dlg.SetItemText(D::kVolumeId, L"70");
        // Goes through the dialog's own OK button here, not through the command that Ok() sends.
        Click(dlg, D::kOkId);
        QCoreApplication::processEvents();
    });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_DOUBLE_EQ(m_settings.flightProps.mc, 1.5);
    EXPECT_DOUBLE_EQ(m_settings.flightProps.bugs, 15.0);
    // The field holds the total load, the setting the part above the reference: 40 - 30 = 10.
    EXPECT_DOUBLE_EQ(m_settings.flightProps.load, 10.0);
    EXPECT_DOUBLE_EQ(m_settings.flightProps.altRes, 100.0);
    EXPECT_EQ(m_settings.instrumentValue, 70);
    // The altitude was not touched, so storing it must not create an offset.
    EXPECT_NEAR(m_settings.altOffset, 0.0, 1e-9);
    double speed = 0.0;
    m_settings.workingPolar.McSpeed(1.5, speed);
    // McSpeed works out the speed for the new Mc directly, while speedAtMc is the value kept in
    // the polar. They agree only if OK updated the polar after storing the new values.
    EXPECT_DOUBLE_EQ(m_settings.workingPolar.speedAtMc, speed);
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
}

// The OK soft key of the modal dialog over the flight properties; false when there is none.
bool ClickNestedOk(QWidget* outer) {
    QWidget* nested = QApplication::activeModalWidget();
    if (nested == nullptr || nested == outer) {
        return false;
    }
    for (auto* button : nested->findChildren<QPushButton*>()) {
        // The text is trimmed, so blanks around the label do not matter.
        if (button->text().trimmed() == QStringLiteral("OK")) {
            button->click();
            return true;
        }
    }
    return false;
}

TEST_F(DlgFlightPropertiesTest, EteAndSoaringTimeOpenTheirDialogs) {
    // Clears the soaring begin, which is global, so that HasSoaringBegin() below can come only
    // from the nested dialog.
    SetSoaringBegin(0.0);
    // A flight history the optimisation has taken in whole: a later look takes nothing more
    // unless it was reset.
    CHistBuf history{L"TestHistory"};
    history.Allocate(100);
    CPlaneData fix;
    fix.latitude = 0.8;
    fix.longitude = 0.2;
    fix.flags = kPlaneFlying | kPlaneFlightStarted;
    for (int i = 0; i < 10; ++i) {
        // One fix a minute, as a day has 1440 minutes and times are counted in days.
        fix.time = 46000.5 + i / 1440.0;
        fix.longitude = 0.2 + i * 1e-4;
        history.AddSample(fix, false);
    }
    CFltOpt optimisation{L"FltOpt"};
    ScopedGlobal globalOptimisation{optimisation};
    ASSERT_GT(optimisation.Update(history, false), 0);
    // The second look returns 0 as there is nothing new. From here on a result above 0 means that
    // the optimisation was reset, which is how the steps below detect it.
    ASSERT_EQ(optimisation.Update(history, false), 0);

    D dlg(nullptr, 0, &m_plane);
    const int result = Run(dlg, [&] {
        {
            // Set up before the click, which blocks until the nested dialog is closed. The watch
            // notes the title of that dialog and ends it.
            test::ModalWatch watch;
            Click(dlg, D::kEteId);
            EXPECT_EQ(watch.Shown(), "ETE");
        }
        EXPECT_TRUE(dlg.Widget()->isVisible());
        EXPECT_EQ(optimisation.Update(history, false), 0) << "not reset by ETE";

        // Cancelled: nothing is reset.
        {
            test::ModalWatch watch;
            Click(dlg, D::kSoaringTimeId);
            EXPECT_EQ(watch.Shown(), "Soaring begin time");
        }
        EXPECT_EQ(optimisation.Update(history, false), 0);

        bool clicked = false;
        // The wait is started first, because the click below returns only after the nested OK has
        // been pressed.
        test::When([&] { return ClickNestedOk(dlg.Widget()); }, [&] { clicked = true; },
                   dlg.Widget());
        Click(dlg, D::kSoaringTimeId);
        EXPECT_TRUE(clicked);
        EXPECT_TRUE(HasSoaringBegin());
        EXPECT_GT(optimisation.Update(history, false), 0) << "reset by a new soaring begin";
        EXPECT_TRUE(dlg.Widget()->isVisible());
    });
    // The outer dialog was never confirmed, yet the new soaring begin holds: the nested dialog's
    // OK alone puts it into effect.
    EXPECT_EQ(result, plat::IDCANCEL);
    // Leaves no soaring begin behind for the tests that follow.
    SetSoaringBegin(0.0);
}

TEST_F(DlgFlightPropertiesTest, Snapshots) {
    // Gives the altitude label its longest form, with name and elevation, in the pictures.
    AddWaypoint(L"Buochserhorn", 47.0, 8.0, 430.0, kWpStyleGrassAirfield);
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        // Set before the dialog is built so that its layout fits this size.
        plat::Screen::SetSize(w, h);
        D dlg(nullptr, D::kFieldMacCready, &m_plane);
        Run(dlg, [&] {
            EXPECT_TRUE(test::WriteSnapshot(test::Picture(dlg.Widget()),
                                            "DlgFlightProperties_" + std::to_string(w) + "x" +
                                                std::to_string(h)));
        });
    }
}

} // namespace
