/*
 * Drives the exit question and the About dialog through their modal loops. An action is queued
 * with Later, then the dialog is run; the action works it from inside and has to end it, because
 * the modal call does not return before that. The exit tests check the answer, the two check boxes
 * and what is left in the registry store. The store and the data containers belong to the fixture,
 * so each test starts with nothing stored.
 */
#include "ui/DlgClose.h"
#include "core/base/Globals.h"
#include "core/text/LoadStr.h"
#include "core/text/ProgramVersion.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/SoftKeyBar.h"
#include "support/DialogDriving.h"
#include "support/MemConfig.h"
#include "support/Snapshot.h"
#include "ui/DlgAbout.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

using test::Later;

// The exit question with the registry store that keeps its choices and the two data
// containers it looks at; the program's dialog settings are in place (it runs from the map).
class ExitDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The exit question follows neither value, as a test below checks; About takes the
        // full-screen one.
        CTimeoutDialog::SetDialogSettings(DialogSettings{10000, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
    }
    void TearDown() override {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        // A test may have installed its own texts; the next one must not see them.
        ClearStringTable();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Runs the dialog; `act` runs inside it and ends it with its keys or buttons.
    ExitChoice Run(bool mayProfile, std::function<void(CDlgClose&)> act) {
        CDlgClose dialog(nullptr, mayProfile);
        // Queued before DoModal, which blocks. Capturing by reference is enough, as the dialog and
        // the action both live until DoModal has returned.
        Later([&] { act(dialog); });
        ExitChoice choice;
        choice.result = dialog.DoModal();
        // Read from the dialog object, which outlives its modal run.
        choice.saveProfile = dialog.GetSaveProfile();
        choice.saveWaypoints = dialog.GetSaveWaypoints();
        return choice;
    }
    static QCheckBox* Box(CDlgClose& d, int id) { return d.GetItem<QCheckBox>(id); }
    // A tap on the box itself (a check box answers taps on its box and caption only).
    static void Tick(QCheckBox* box) {
        // QTest clicks the middle of a widget by default, which can lie beyond a short caption; 6
        // pixels from the left edge is on the box.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
    }

    // Each ScopedGlobal is declared after its object and so is destroyed before it.
    test::MemConfig registry{L"RegConfig"};
    ScopedGlobal useRegistry{registry};
    CWpContainer waypoints;
    ScopedGlobal useWaypoints{waypoints};
    CRteContainer routes;
    ScopedGlobal useRoutes{routes};
};

TEST_F(ExitDialogTest, YesNoAndEscapeAreItsAnswers) {
    struct Case {
        std::function<void(CDlgClose&)> act;
        int result;
    };
    // Each case gets a new dialog, so no answer or focus carries over.
    const Case cases[] = {
        {[](CDlgClose& d) { d.GetItem<QPushButton>(plat::IDYES)->click(); }, plat::IDYES},
        {[](CDlgClose& d) { d.GetItem<QPushButton>(plat::IDNO)->click(); }, plat::IDNO},
        {[](CDlgClose& d) { QTest::keyClick(d.Widget(), Qt::Key_Escape); }, plat::IDCANCEL},
        {[](CDlgClose& d) {
             // Enter without a focused button answers nothing; Space on "No" does.
             QTest::keyClick(d.Widget(), Qt::Key_Return);
             QWidget* no = d.GetDlgItem(plat::IDNO);
             no->setFocus();
             QTest::keyClick(no, Qt::Key_Space);
         },
         plat::IDNO},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(true, c.act).result, c.result);
    }
}

TEST_F(ExitDialogTest, LooksLikeAQuestionWithTwoChoices) {
    waypoints.SetModified(true);
    Run(true, [](CDlgClose& d) {
        // The fixture's settings ask for full screen and 10000 ms; this dialog must ignore both.
        EXPECT_FALSE(d.IsFullScreen());
        EXPECT_EQ(d.MenuBar(), nullptr);
        EXPECT_EQ(d.GetTimeout(), 0);
        EXPECT_EQ(d.GetWindowText(), L"Exit");
        EXPECT_TRUE(test::WriteSnapshot(test::Picture(d.Widget()), "DlgClose"));
        d.EndDialog(plat::IDNO);
    });
}

TEST_F(ExitDialogTest, AnUncheckedProfileStaysUncheckedNextTime) {
    const ExitChoice first = Run(true, [](CDlgClose& d) {
        EXPECT_TRUE(Box(d, CDlgClose::kProfileId)->isEnabled());
        EXPECT_TRUE(Box(d, CDlgClose::kProfileId)->isChecked()); // stored default 1
        Tick(Box(d, CDlgClose::kProfileId));
        d.GetItem<QPushButton>(plat::IDYES)->click();
    });
    EXPECT_EQ(first.result, plat::IDYES);
    EXPECT_FALSE(first.saveProfile);
    // The fallback -1 tells a stored 0 from a value that was never written.
    EXPECT_EQ(registry.GetInt(L"SaveOptions", L"Profile", -1), 0);

    // Starts as true so that the check below fails if the action never runs.
    bool checkedNextTime = true;
    const ExitChoice second = Run(true, [&](CDlgClose& d) {
        checkedNextTime = Box(d, CDlgClose::kProfileId)->isChecked();
        d.GetItem<QPushButton>(plat::IDNO)->click();
    });
    EXPECT_FALSE(checkedNextTime);
    EXPECT_EQ(second.result, plat::IDNO);
    // Answering No still reports the state of the box, here the stored 0.
    EXPECT_FALSE(second.saveProfile);
}

TEST_F(ExitDialogTest, WithoutLeaveToSaveTheProfileTheCallerDecides) {
    // A stored 1 shows that the box is cleared because leave is missing, not because of an earlier
    // choice.
    registry.PutDword(L"SaveOptions", L"Profile", 1);
    const ExitChoice choice = Run(false, [](CDlgClose& d) {
        EXPECT_FALSE(Box(d, CDlgClose::kProfileId)->isEnabled());
        EXPECT_FALSE(Box(d, CDlgClose::kProfileId)->isChecked());
        d.GetItem<QPushButton>(plat::IDYES)->click();
    });
    // The disabled box is unchecked, yet the result is true: it does not speak for the user, and
    // the stored choice must stay as it was.
    EXPECT_TRUE(choice.saveProfile);
    EXPECT_EQ(registry.GetInt(L"SaveOptions", L"Profile", -1), 1); // untouched
    EXPECT_EQ(registry.WriteCount(), 0);
}

TEST_F(ExitDialogTest, WaypointsCanBeSavedOnlyWhenSomethingChanged) {
    // The stored wish is to save, but with nothing modified the box is neither enabled nor
    // checked.
    registry.PutDword(L"SaveOptions", L"WpRte", 1);
    const ExitChoice unchanged = Run(true, [](CDlgClose& d) {
        EXPECT_FALSE(Box(d, CDlgClose::kWaypointsId)->isEnabled());
        EXPECT_FALSE(Box(d, CDlgClose::kWaypointsId)->isChecked());
        d.GetItem<QPushButton>(plat::IDYES)->click();
    });
    EXPECT_FALSE(unchanged.saveWaypoints);
    EXPECT_EQ(registry.GetInt(L"SaveOptions", L"WpRte", -1), 1); // its choice is not changed

    // Exactly one container is modified in each pass, first the waypoints and then the routes:
    // either one alone must enable the box.
    for (const bool waypointsChanged : {true, false}) {
        SCOPED_TRACE(waypointsChanged);
        waypoints.SetModified(waypointsChanged);
        routes.SetModified(!waypointsChanged);
        // The first pass ends with 0 stored, so without this the second would start with an
        // unchecked box.
        registry.PutDword(L"SaveOptions", L"WpRte", 1);
        const ExitChoice changed = Run(true, [](CDlgClose& d) {
            EXPECT_TRUE(Box(d, CDlgClose::kWaypointsId)->isEnabled());
            EXPECT_TRUE(Box(d, CDlgClose::kWaypointsId)->isChecked());
            Tick(Box(d, CDlgClose::kWaypointsId));
            d.GetItem<QPushButton>(plat::IDYES)->click();
        });
        EXPECT_FALSE(changed.saveWaypoints);
        EXPECT_EQ(registry.GetInt(L"SaveOptions", L"WpRte", -1), 0);
    }
}

TEST_F(ExitDialogTest, TheEntryGivesAnswerAndChoices) {
    // Without a change the waypoint box would be disabled and saveWaypoints false.
    waypoints.SetModified(true);
    Later([] {
        // The open dialog is the active modal window; its "Yes" ends it.
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        for (auto* button : window->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Yes")) {
                button->click();
            }
        }
    });
    // AskExit makes the dialog itself, so the action has to look it up as the active modal window.
    // Nothing was stored before, so both choices come out true by default.
    const ExitChoice choice = AskExit(nullptr, true);
    EXPECT_EQ(choice.result, plat::IDYES);
    EXPECT_TRUE(choice.saveProfile);
    EXPECT_TRUE(choice.saveWaypoints);
}

// ---- About ----------------------------------------------------------------------------------

using AboutDialogTest = ExitDialogTest;

// The fixture is an alias of the one above, with the same set-up; only the suite name differs.
TEST_F(AboutDialogTest, ShowsNameVersionAndRights) {
    // Full screen is switched off so that the dialog is placed relative to its parent.
    CTimeoutDialog::SetDialogSettings(DialogSettings{10000, false});
    plat::Window parent;
    ASSERT_TRUE(parent.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, false));
    CDlgAbout about(&parent);
    EXPECT_EQ(about.GetTimeout(), 0);
    EXPECT_EQ(about.HelpKey(), L"about");
    EXPECT_EQ(about.GetMenuBarId(), 178);
    // Copied out while the dialog is open and compared after it has closed.
    std::wstring version;
    std::wstring rights;
    Later([&] {
        version = about.GetItemText(CDlgAbout::kVersionId);
        rights = about.GetItemText(CDlgAbout::kRightsId);
        EXPECT_EQ(about.GetItemText(CDlgAbout::kWarrantyId), L"");
        EXPECT_EQ(about.GetWindowText(), L"About");
        EXPECT_NE(about.SoftKeyFor(CTimeoutDialog::kHelpCommand), nullptr);
        // Centred on its parent when not full screen.
        const ScreenRect r = about.GetWindowRect();
        const QPoint origin = parent.Widget()->mapToGlobal(QPoint(0, 0));
        // The parent is 240 wide, so its middle is 120 from its left edge. The tolerance of 1
        // allows for an odd width halved in integers.
        EXPECT_NEAR(r.left + r.Width() / 2, origin.x() + 120, 1);
        EXPECT_TRUE(test::WriteSnapshot(test::Picture(about.Widget()), "DlgAbout"));
        about.SoftKeyFor(plat::IDOK)->click();
    });
    EXPECT_EQ(about.DoModal(), plat::IDOK);
    EXPECT_EQ(version, L"Zelmar Roroze (Ver 2.3)");
    EXPECT_FALSE(rights.empty());
}

TEST_F(AboutDialogTest, TheLanguageGivesTheVersionLineAndCancelEndsIt) {
    // The %s takes the version number. The lower-case "ver" tells this line from the default one,
    // which the test above expects with "Ver".
    SetStringTable(StringTable{{kProgramVersionLineId, L"Zelmar Roroze (ver %s)"}});
    CDlgAbout about(nullptr);
    // Follows the fixture's setting, which this test leaves on.
    EXPECT_TRUE(about.IsFullScreen());
    std::wstring version;
    Later([&] {
        version = about.GetItemText(CDlgAbout::kVersionId);
        about.SoftKeyFor(plat::IDCANCEL)->click();
    });
    EXPECT_EQ(about.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(version, L"Zelmar Roroze (ver 2.3)");

    // ShowAbout makes its own dialog, so the key goes to the active modal window. Return means OK
    // here, while the exit question does not react to it.
    Later([] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
    EXPECT_EQ(ShowAbout(nullptr), plat::IDOK);
}

} // namespace
