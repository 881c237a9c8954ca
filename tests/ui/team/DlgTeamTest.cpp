/*
 * Drives the team dialog through its on-screen keys, the keyboard and its Setup key, and checks
 * the code it hands back. The fixture makes its own settings the live ones, so a test chooses the
 * reference point and key by writing them before it builds the dialog. The steps of a test run
 * inside the modal loop, where the widgets can be clicked and read; the resulting code is taken
 * from the dialog after the loop has ended. One test goes full circle, coding a place, typing the
 * code and measuring how far the decoded place is from the original.
 */
#include "ui/team/DlgTeam.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Geometry.h"
#include "navdata/target/TargetData.h"
#include "navdata/target/TeamPoint.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/Snapshot.h"
#include "ui/team/DlgTeamSetup.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

// The team dialog over the live settings' team reference and key.

namespace {

using D = CDlgTeam;

// Degrees to radians, the unit of the settings, of Encode() and of the positions compared below.
constexpr double kDeg = std::numbers::pi / 180.0;

class DlgTeamTest : public ::testing::Test {
protected:
    // Resets the process-wide screen and dialog state and sets a reference with no key. The
    // timeout of 10000 is set on purpose to a nonzero value: the first test expects this dialog to
    // report 0 in spite of it.
    void SetUp() override {
        plat::Screen::Reset();
        CTimeoutDialog::SetDialogSettings(DialogSettings{10000, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        m_settings.team.origLat = 47.5 * kDeg;
        m_settings.team.origLon = 8.5 * kDeg;
        m_settings.team.pwd = 0;
    }
    // Undoes the shared state and delivers pending deleteLater() requests, which would otherwise
    // wait for an event loop in a later test.
    void TearDown() override {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        plat::Screen::Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static int Run(D& dlg, const std::function<void()>& steps) {
        return test::RunModal(dlg, steps, /*settle=*/true);
    }
    // The line edit itself, for the caret and selection that the item text does not show. Use it
    // only while the dialog is up, that is, inside the steps.
    static QLineEdit* Edit(const D& dlg) { return dlg.GetItem<QLineEdit>(D::kCodeId); }
    // Clicks a key and then handles the events this queued, so the next line of a test sees the
    // finished result.
    static void Key(D& dlg, int id) {
        dlg.GetItem<QPushButton>(id)->click();
        QCoreApplication::processEvents();
    }
    // Each character of `code` by its on-screen key.
    static void TypeByKeys(D& dlg, const std::wstring& code) {
        // Letters and digits are two separate runs of ids: 'C' is kFirstLetterId + 2 and '7' is
        // kFirstDigitId + 7. The code may hold only A to Z and 0 to 9; a lower-case letter would
        // take the digit branch and give an id beyond the ten digit keys.
        for (const wchar_t ch : code) {
            const int id = ch >= L'A' && ch <= L'Z' ? D::kFirstLetterId + (ch - L'A')
                                                    : D::kFirstDigitId + (ch - L'0');
            Key(dlg, id);
        }
    }

    // Must stay ahead of m_live, which refers to it and so has to be destroyed first.
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_live{m_settings};
};

TEST_F(DlgTeamTest, OpensOnAnEmptyFocusedCode) {
    D dlg(nullptr);
    const int result = Run(dlg, [&] {
        EXPECT_EQ(dlg.GetWindowText(), L"Team");
        EXPECT_EQ(dlg.HelpKey(), L"team");
        EXPECT_EQ(dlg.GetTimeout(), 0);
        EXPECT_EQ(dlg.GetMenuBarId(), D::kMenuBarId);
        // Guards the dereference in the next line. A failed ASSERT here leaves only the steps
        // lambda, not the whole test.
        ASSERT_NE(dlg.SoftKeyFor(D::kSetupCommand), nullptr);
        EXPECT_EQ(dlg.SoftKeyFor(D::kSetupCommand)->text(), QStringLiteral("Setup"));
        EXPECT_EQ(dlg.GetItemText(D::kCodeId), L"");
        EXPECT_EQ(dlg.FocusedItem(), D::kCodeId);
        // The keys are twice the edit's usual type.
        const QFont keys = dlg.GetItem<QPushButton>(D::kGotoId)->font();
        EXPECT_EQ(keys, Edit(dlg)->font());
    });
    EXPECT_EQ(result, plat::IDCANCEL);
}

TEST_F(DlgTeamTest, EachKeyTypesItsCharacterAtTheEnd) {
    struct Case {
        int id;
        wchar_t ch;
    };
    // The ends and a middle key of both runs, with the ids as plain numbers so that a shifted run
    // is noticed: 1082 is 12 after 'A', which is 'M'.
    for (const Case c : {Case{1070, L'A'}, Case{1082, L'M'}, Case{1095, L'Z'}, Case{1100, L'0'},
                         Case{1105, L'5'}, Case{1109, L'9'}}) {
        EXPECT_EQ(D::KeyCharacter(c.id), c.ch) << c.id;
        D dlg(nullptr);
        Run(dlg, [&] {
            EXPECT_EQ(dlg.GetItemText(c.id), std::wstring(1, c.ch)) << c.id;
            Edit(dlg)->setText(QStringLiteral("Q7"));
            // With the caret at the start, an ordinary insertion would give "AQ7"; the key must
            // append and give "Q7A".
            Edit(dlg)->setCursorPosition(0);
            Key(dlg, c.id);
            EXPECT_EQ(dlg.GetItemText(D::kCodeId), std::wstring(L"Q7") + c.ch) << c.id;
            // The caret is after the new character, and the field has the focus back.
            EXPECT_EQ(Edit(dlg)->cursorPosition(), 3) << c.id;
            EXPECT_FALSE(Edit(dlg)->hasSelectedText()) << c.id;
            EXPECT_EQ(dlg.FocusedItem(), D::kCodeId) << c.id;
        });
    }
    // The ids next to both runs, and two keys that type nothing, must give 0, so a caller can tell
    // a character key from the others.
    for (const int id : {D::kBackId, D::kGotoId, 1069, 1096, 1099, 1110, 1069}) {
        EXPECT_EQ(D::KeyCharacter(id), 0) << id;
    }
}

TEST_F(DlgTeamTest, TypedWithTheKeyboardTheCodeIsCleaned) {
    D dlg(nullptr);
    const int result = Run(dlg, [&] {
        QTest::keyClicks(Edit(dlg), QStringLiteral("a1-b"));
        // The field keeps the raw text while typing. Cleaning shows only in GetTeamPoint() below,
        // where the letters are capitals and the dash is gone.
        EXPECT_EQ(dlg.GetItemText(D::kCodeId), L"a1-b");
        Key(dlg, D::kGotoId);
    });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_EQ(dlg.GetTeamPoint().code, L"A1B");
}

TEST_F(DlgTeamTest, BackDeletesTheSelectionElseTheLastCharacter) {
    D dlg(nullptr);
    Run(dlg, [&] {
        // Nothing to delete: nothing happens.
        Key(dlg, D::kBackId);
        EXPECT_EQ(dlg.GetItemText(D::kCodeId), L"");
        Edit(dlg)->setText(QStringLiteral("4I3FXY"));
        // Selects "I3F", three characters from index 1, so "4" and "XY" remain.
        Edit(dlg)->setSelection(1, 3);
        Key(dlg, D::kBackId);
        EXPECT_EQ(dlg.GetItemText(D::kCodeId), L"4XY");
        // With no selection the caret does not decide what goes: at index 1 a normal backspace
        // would remove the "4", but the last character is deleted and the caret moves to the end.
        Edit(dlg)->setCursorPosition(1);
        Key(dlg, D::kBackId);
        EXPECT_EQ(dlg.GetItemText(D::kCodeId), L"4X");
        EXPECT_EQ(Edit(dlg)->cursorPosition(), 2);
        // Keys and "<" one after another work on the end of the code.
        Key(dlg, D::kFirstLetterId + 1);
        Key(dlg, D::kFirstDigitId + 7);
        Key(dlg, D::kBackId);
        Key(dlg, D::kFirstDigitId + 3);
        EXPECT_EQ(dlg.GetItemText(D::kCodeId), L"4XB3");
    });
}

// A place coded with the team's reference and key, typed on the keys, decodes back to within
// the code's resolution (a bearing unit of 1/1296 of a turn, 100 m of distance).
TEST_F(DlgTeamTest, ACodeTypedOnTheKeysLeadsToThePlaceItCodes) {
    struct Case {
        double latDeg;
        double lonDeg;
        std::int32_t key;
    };
    // The places lie in different directions from the reference at 47.5, 8.5, the last on its own
    // latitude. The keys run from none to 1679615, which is 36^4 - 1, the largest with four
    // base-36 digits.
    for (const Case c : {Case{47.6, 8.7, 0}, Case{47.2, 8.1, 0}, Case{47.6, 8.7, 1234},
                         Case{46.9, 9.4, 35}, Case{47.5, 8.5 + 0.3, 1679615}}) {
        m_settings.team.pwd = c.key;
        // Taken after the key is written, so that the code is made with the same reference and key
        // that are live while the dialog runs. Encode() takes the longitude before the latitude.
        const TeamSettings team = TeamSettings::Live();
        const std::wstring code = CTeamPoint::Encode(c.lonDeg * kDeg, c.latDeg * kDeg, team);
        ASSERT_GE(code.size(), 3u);
        D dlg(nullptr);
        const int result = Run(dlg, [&] {
            TypeByKeys(dlg, code);
            test::SendOk(dlg);
        });
        ASSERT_EQ(result, plat::IDOK);
        EXPECT_EQ(dlg.GetTeamPoint().code, code);
        CTargetData target;
        // Turns the typed code back into a position, with the settings unchanged since it was
        // coded.
        target.SetFrom(dlg.GetTeamPoint(), false);
        EXPECT_EQ(target.kind, kTargetTeamCode);
        EXPECT_EQ(target.name, code);
        double distance = 0.0;
        double bearing = 0.0;
        // The first two arguments receive the results. Only the distance matters in both calls;
        // the bearing is overwritten and not checked.
        ASSERT_TRUE(DistanceBearing(distance, bearing, GeoPoint{target.lat, target.lon},
                                    GeoPoint{c.latDeg * kDeg, c.lonDeg * kDeg}));
        // Both parts are cut to their unit: up to one bearing unit across the distance from
        // the reference, and up to 100 m along it.
        double fromReference = 0.0;
        ASSERT_TRUE(DistanceBearing(fromReference, bearing, GeoPoint{team.origLat, team.origLon},
                                    GeoPoint{c.latDeg * kDeg, c.lonDeg * kDeg}));
        // The sideways error is at most the arc of one bearing unit, which grows with the
        // distance. At 20 km that is 20000 * 2 * pi / 1296, about 97 m, so the limit is about 197
        // m.
        EXPECT_LT(distance, fromReference * 2.0 * std::numbers::pi / 1296.0 + 100.0) << code;
    }
}

TEST_F(DlgTeamTest, SetupOpensOverTheKeysAndGivesTheFocusBack) {
    D dlg(nullptr);
    std::wstring title;
    bool childOpen = false;
    // Run() handles one dialog, so the steps for two stacked ones are queued by hand before
    // DoModal() blocks.
    test::Later([&] {
        (void)QTest::qWaitForWindowActive(dlg.Widget(), 10000);
        dlg.SoftKeyFor(D::kSetupCommand)->click();
    });
    // Waits for a modal window that is not the team dialog, which means the setup has opened.
    test::When(
        [&] {
            return QApplication::activeModalWidget() != nullptr &&
                   QApplication::activeModalWidget() != dlg.Widget();
        },
        [&] {
            QWidget* setup = QApplication::activeModalWidget();
            // Title and child flag are kept in locals because the setup is closed before they are
            // checked.
            title = setup->windowTitle().toStdWString();
            childOpen = dlg.IsChildOpen();
            setup->close();
            // Closing the setup must first make the team dialog the active modal window again;
            // only then are the focus and the child flag settled enough to check.
            test::When([&] { return QApplication::activeModalWidget() == dlg.Widget(); },
                       [&] {
                           EXPECT_FALSE(dlg.IsChildOpen());
                           EXPECT_EQ(dlg.FocusedItem(), D::kCodeId);
                           // Nothing was typed, so this also shows that OK ends the dialog with
                           // IDOK on an empty code.
                           test::SendOk(dlg);
                       });
        });
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_EQ(title, L"Team setup");
    EXPECT_TRUE(childOpen);
}

TEST_F(DlgTeamTest, Snapshots) {
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        // Set before the dialog is built, so its keys are laid out for this size; TearDown()
        // restores the screen.
        plat::Screen::SetSize(w, h);
        D dlg(nullptr);
        Run(dlg, [&] {
            TypeByKeys(dlg, L"4I3F");
            EXPECT_TRUE(
                test::WriteSnapshot(test::Picture(dlg.Widget()),
                                    "DlgTeam_" + std::to_string(w) + "x" + std::to_string(h)));
        });
    }
}

} // namespace
