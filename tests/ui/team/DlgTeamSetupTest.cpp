// ctest-labels: locale
#include "ui/team/DlgTeamSetup.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Units.h"
#include "core/text/Format.h"
#include "navdata/target/TargetContainer.h"
#include "navdata/target/TeamPoint.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpTestSupport.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/RegSandbox.h"
#include "support/Snapshot.h"
#include "ui/waypoints/DlgGoto.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

// The team setup over the live settings' team group, with the coordinates in the pilot's
// format and read without the process locale.

namespace {

using D = CDlgTeamSetup;

// Multiplies degrees into the radians the team settings hold: 47.5 * kDeg is about 0.829.
// Forgetting it would put a reference far outside the valid range.
constexpr double kDeg = std::numbers::pi / 180.0;

// Fixture that puts one CSettings in place as the live settings, so a test sets up what the dialog
// shows by writing m_settings.team and reads what OK stored from the same object.
class DlgTeamSetupTest : public ::testing::Test {
protected:
    // Screen, units, dialog settings and main frame are process-wide, so each test starts by
    // setting them instead of inheriting what an earlier test left. The 10000 here is the timeout
    // that ShowsTheReferenceAndTheKey expects back from the dialog.
    void SetUp() override {
        plat::Screen::Reset();
        SetUnits(UnitConfig::Metric());
        CTimeoutDialog::SetDialogSettings(DialogSettings{10000, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        m_settings.team.origLat = 47.5 * kDeg;
        m_settings.team.origLon = 8.25 * kDeg;
        // As a base-36 number: 35 * 36 + 35 = 1295.
        m_settings.team.pwd = 1295; // "ZZ"
    }
    // Puts the shared state back for the next test. The last call delivers pending deleteLater()
    // requests by hand, because no event loop runs between tests and Qt would otherwise hold those
    // widgets until a later one.
    void TearDown() override {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        SetUnits(UnitConfig::Metric());
        plat::Screen::Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the steps while the dialog is modal and returns its result. Steps that leave the dialog
    // open give IDCANCEL, which CancelKeepsTheSettings and the refused rows of the OK test rely
    // on.
    static int Run(D& dlg, const std::function<void()>& steps) {
        return test::RunModal(dlg, steps, /*settle=*/true);
    }

    // Declared before m_live, which refers to it: members are destroyed in reverse order, so the
    // global is withdrawn while the settings still exist.
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_live{m_settings};
};

TEST_F(DlgTeamSetupTest, ShowsTheReferenceAndTheKey) {
    // The keys cover no key at all (0, shown empty), the step to two digits (36 is "10") and the
    // largest three-digit value (46656 - 1 is "ZZZ"). The dialog is built anew for each, after the
    // key is set.
    for (const std::int32_t key : {1295, 0, 46656 - 1, 36}) {
        m_settings.team.pwd = key;
        D dlg(nullptr);
        Run(dlg, [&] {
            EXPECT_EQ(dlg.GetWindowText(), L"Team setup");
            EXPECT_EQ(dlg.HelpKey(), L"teamsetup");
            EXPECT_EQ(dlg.GetTimeout(), 10000);
            EXPECT_EQ(dlg.GetTimeoutCommand(), plat::IDCANCEL);
            EXPECT_EQ(dlg.GetMenuBarId(), CTimeoutDialog::kDefaultMenuBar);
            EXPECT_EQ(dlg.GetItemText(D::kLongitudeId), FormatLongitude(8.25 * kDeg));
            EXPECT_EQ(dlg.GetItemText(D::kLatitudeId), FormatLatitude(47.5 * kDeg));
            // The literal pins the format itself; the comparison above would also pass if
            // FormatLatitude changed together with the dialog. Half a degree is 30 minutes.
            EXPECT_EQ(dlg.GetItemText(D::kLatitudeId), L"N47°30'00\"");
            const wchar_t* shown = key == 1295 ? L"ZZ"
                                   : key == 0  ? L""
                                   : key == 36 ? L"10"
                                               : L"ZZZ";
            EXPECT_EQ(dlg.GetItemText(D::kKeyId), shown) << key;
        });
    }
}

// What OK makes of the three fields: stored, or refused with the focus on the first field
// that does not read (nothing stored then).
TEST_F(DlgTeamSetupTest, OkStoresOnlyWhenEveryFieldReads) {
    // One set of typed texts and its outcome. A nonzero focus is the id of the field that must be
    // refused, and the last three values are then not looked at.
    struct Case {
        const wchar_t* lon;
        const wchar_t* lat;
        const wchar_t* key;
        int focus; // 0: stored
        double lonDeg;
        double latDeg;
        std::int32_t storedKey;
    };
    // The text shown for an unknown position must be refused when it comes back through OK, not
    // stored as a coordinate.
    const std::wstring unknownLon = FormatLongitude(UnknownValue);
    const std::wstring unknownLat = FormatLatitude(UnknownValue);
    // West and south give negative degrees, and plain decimals such as "8.5" read too. Key letters
    // count in either case, so "a" is 10, and a key without any digit, such as "-+ ", is stored as
    // 0. Latitude 95 and longitude 190 are well formed but out of range, so they are refused.
    const Case cases[] = {
        {L"E008°30'00\"", L"N47°00'00\"", L"", 0, 8.5, 47.0, 0},
        {L"E008°30'00\"", L"N47°00'00\"", L"0", 0, 8.5, 47.0, 0},
        {L"E008°30'00\"", L"S12°30'00\"", L"a", 0, 8.5, -12.5, 10},
        {L"W071°15'00\"", L"N47°00'00\"", L"zz", 0, -71.25, 47.0, 1295},
        // More than four characters: the first four base-36 digits.
        {L"E008°30'00\"", L"N47°00'00\"", L"12-3456", 0, 8.5, 47.0,
         1 * 46656 + 2 * 1296 + 3 * 36 + 4},
        {L"E008°30'00\"", L"N47°00'00\"", L"-+ ", 0, 8.5, 47.0, 0},
        {L"N", L"N47°00'00\"", L"", D::kLongitudeId, 0, 0, 0},
        {L"8.5", L"47.25", L"", 0, 8.5, 47.25, 0},
        {L"", L"N47°00'00\"", L"", D::kLongitudeId, 0, 0, 0},
        {L"abc", L"N47°00'00\"", L"", D::kLongitudeId, 0, 0, 0},
        {unknownLon.c_str(), L"N47°00'00\"", L"", D::kLongitudeId, 0, 0, 0},
        {L"E008°30'00\"", unknownLat.c_str(), L"", D::kLatitudeId, 0, 0, 0},
        {L"E008°30'00\"", L"xyz", L"", D::kLatitudeId, 0, 0, 0},
        {L"E008°30'00\"", L"N95°00'00\"", L"", D::kLatitudeId, 0, 0, 0},
        {L"E190°00'00\"", L"N47°00'00\"", L"", D::kLongitudeId, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Values that no row stores, written again for each row because an accepted row overwrites
        // them. They show afterwards whether OK touched the settings.
        m_settings.team.origLat = 1.0;
        m_settings.team.origLon = 0.5;
        m_settings.team.pwd = 7;
        D dlg(nullptr);
        bool stayed = false;
        int focus = -1;
        const int result = Run(dlg, [&] {
            dlg.SetItemText(D::kLongitudeId, c.lon);
            dlg.SetItemText(D::kLatitudeId, c.lat);
            dlg.SetItemText(D::kKeyId, c.key);
            // The focus starts on the key field, which no row expects to be refused, so finding it
            // on a coordinate afterwards means that OK moved it.
            dlg.GotoDlgCtrl(D::kKeyId);
            test::SendOk(dlg);
            // IsCreated() comes first so that the widget is not touched once an accepted OK has
            // taken the window down. The focus is likewise asked for only if the dialog stayed.
            stayed = dlg.IsCreated() && dlg.Widget()->isVisible();
            focus = stayed ? dlg.FocusedItem() : -1;
        });
        // A refused OK leaves the dialog open, so it ends as cancelled. The settings are compared
        // exactly, since they must not have been written at all, not even the fields that did
        // read.
        if (c.focus != 0) {
            EXPECT_TRUE(stayed) << c.lon << " " << c.lat;
            EXPECT_EQ(focus, c.focus) << c.lon << " " << c.lat;
            EXPECT_EQ(result, plat::IDCANCEL);
            EXPECT_EQ(m_settings.team.origLat, 1.0);
            EXPECT_EQ(m_settings.team.origLon, 0.5);
            EXPECT_EQ(m_settings.team.pwd, 7);
            continue;
        }
        EXPECT_EQ(result, plat::IDOK) << c.lon << " " << c.lat << " " << c.key;
        // The value has gone through text and back, so it is compared with a tolerance: 1e-9
        // radians is less than a centimetre on the ground.
        EXPECT_NEAR(m_settings.team.origLon, c.lonDeg * kDeg, 1e-9) << c.lon;
        EXPECT_NEAR(m_settings.team.origLat, c.latDeg * kDeg, 1e-9) << c.lat;
        EXPECT_EQ(m_settings.team.pwd, c.storedKey) << c.key;
    }
}

TEST_F(DlgTeamSetupTest, AnEmptyKeyIsStoredAsNoneAndShowsEmptyAgain) {
    {
        // The block destroys this dialog before the second one is built, so the empty text seen
        // there comes from the stored 0 and not from the field that was cleared.
        D dlg(nullptr);
        const int result = Run(dlg, [&] {
            dlg.SetItemText(D::kKeyId, L"");
            test::SendOk(dlg);
        });
        EXPECT_EQ(result, plat::IDOK);
        EXPECT_EQ(m_settings.team.pwd, 0);
    }
    D dlg(nullptr);
    Run(dlg, [&] { EXPECT_EQ(dlg.GetItemText(D::kKeyId), L""); });
}

TEST_F(DlgTeamSetupTest, CancelKeepsTheSettings) {
    D dlg(nullptr);
    // Both texts would be accepted by OK, so it is only the missing OK that keeps them out of the
    // settings.
    const int result = Run(dlg, [&] {
        dlg.SetItemText(D::kLongitudeId, L"E001°00'00\"");
        dlg.SetItemText(D::kKeyId, L"A");
    });
    EXPECT_EQ(result, plat::IDCANCEL);
    EXPECT_EQ(m_settings.team.origLon, 8.25 * kDeg);
    EXPECT_EQ(m_settings.team.pwd, 1295);
}

// "Select" takes the reference from a waypoint chosen in the point picker.
TEST_F(DlgTeamSetupTest, SelectTakesTheReferenceFromAChosenWaypoint) {
    // Declared first so that it outlives the containers below, which are destroyed before it.
    test::RegSandbox sandbox;
    CWpContainer waypoints{L"WpContainer"};
    ScopedGlobal waypointsGlobal{waypoints};
    CTargetContainer history{L"TargetContainer"};
    ScopedGlobal historyGlobal{history};
    waypoints.AllocSlots(4);
    navtest::AddWaypoint(waypoints, L"Amden", 47.15, 9.15);
    navtest::AddWaypoint(waypoints, L"Buochs", 46.975, 8.4);
    // The picker step below presses Down once from the first row, so it needs Amden ahead of
    // Buochs.
    waypoints.SortByName();

    D dlg(nullptr);
    std::wstring pickerTitle;
    // Queued before DoModal(), which blocks until the dialog ends. Run() handles a single dialog,
    // while here a second one opens on top. The wait for activation matters because the key press
    // later needs real keyboard focus.
    test::Later([&] {
        (void)QTest::qWaitForWindowActive(dlg.Widget(), 10000);
        dlg.GetItem<QPushButton>(D::kSelectId)->click();
    });
    // Waits until a modal window other than the team setup is up; before the click takes effect
    // the active one is none or the setup itself.
    test::When(
        [&] {
            return QApplication::activeModalWidget() != nullptr &&
                   QApplication::activeModalWidget() != dlg.Widget();
        },
        [&] {
            QWidget* picker = QApplication::activeModalWidget();
            // Copied now, since the picker is closed by the time the title is checked.
            pickerTitle = picker->windowTitle().toStdWString();
            EXPECT_TRUE(dlg.IsChildOpen());
            // The list starts on its first row, sorted by name: "Amden"; the next is chosen.
            QTest::keyClick(picker->focusWidget(), Qt::Key_Down);
            EXPECT_TRUE(test::Click(picker, QStringLiteral("Select")));
            // The fields are read only once the picker has gone and the setup is the active modal
            // window again.
            test::When([&] { return QApplication::activeModalWidget() == dlg.Widget(); },
                       [&] {
                           EXPECT_FALSE(dlg.IsChildOpen());
                           // 0.975 of a degree is 58.5 minutes, so 58'30"; 0.4 of a degree is 24
                           // minutes.
                           EXPECT_EQ(dlg.GetItemText(D::kLatitudeId), L"N46°58'30\"");
                           EXPECT_EQ(dlg.GetItemText(D::kLongitudeId), L"E008°24'00\"");
                           test::SendOk(dlg);
                       });
        });
    // Runs the queued steps and returns after their OK. The steps capture locals by reference,
    // which stay alive because this call blocks.
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_EQ(pickerTitle, L"Select Point");
    // Both coordinates are whole seconds of arc, so the text fields lose nothing. One second is
    // about 4.8e-6 radians, so the tolerance still catches an error of that size.
    EXPECT_NEAR(m_settings.team.origLat, 46.975 * kDeg, 1e-6);
    EXPECT_NEAR(m_settings.team.origLon, 8.4 * kDeg, 1e-6);
}

TEST_F(DlgTeamSetupTest, Snapshots) {
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        // The size is set before the dialog is built, so that it is laid out for that screen;
        // TearDown() resets it. The size is also part of the picture's name, as in
        // DlgTeamSetup_240x320.
        plat::Screen::SetSize(w, h);
        D dlg(nullptr);
        Run(dlg, [&] {
            EXPECT_TRUE(
                test::WriteSnapshot(test::Picture(dlg.Widget()),
                                    "DlgTeamSetup_" + std::to_string(w) + "x" + std::to_string(h)));
        });
    }
}

} // namespace
