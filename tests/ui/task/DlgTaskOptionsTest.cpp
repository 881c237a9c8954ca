// ctest-labels: locale
#include "ui/task/DlgTaskOptions.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Units.h"
#include "core/text/Format.h"
#include "core/text/LocaleFreeFormat.h"
#include "navdata/task/Task.h"
#include "platform/gui/dialog/ComboBox.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/Snapshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>

// The task options dialog offscreen over a real "EditTask" and live settings.

namespace {

using D = CDlgTaskOptions;

// The dialog edits two objects at once: name and time go to the task, Mc and the two check boxes
// to the settings. Both are members and registered as globals, so each test starts with fresh ones
// and reads the results straight from them.
class DlgTaskOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        CTimeoutDialog::SetDialogSettings(DialogSettings{0, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        m_task.name = L"Triangle";
        // Kept in seconds but shown in minutes: 5400 reads as 90.
        m_task.options.taskTime = 5400;
        m_settings.flightProps.mc = 2.0;
        // The two flags start as opposites, so that swapped check boxes show.
        m_settings.system.taskAutoAdvance = true;
        m_settings.system.taskFinish1000m = false;
        // Called once the Mc is set, so that the working polar, which the tests ask for their
        // expected speeds, is up to date.
        m_settings.UpdatePolar();
    }
    void TearDown() override {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        plat::Screen::Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the dialog; `steps` run inside its modal loop once it is active.
    static int Run(D& dlg, const std::function<void()>& steps) {
        // A dialog still open after the steps is cancelled, which some tests use as their Cancel.
        return test::RunModal(dlg, steps);
    }
    static void Click(const D& dlg, int id) {
        // The id must be that of a button; the cast gives null for another control.
        qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id))->click();
    }
    static void Ok(D& dlg) { test::SendOk(dlg); }
    // The marked part of a field's text. A combo box keeps it in its inner line edit, which exists
    // only when the box is editable.
    static QString Selected(const D& dlg, int id) {
        QWidget* w = dlg.GetDlgItem(id);
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            return combo->lineEdit()->selectedText();
        }
        return qobject_cast<QLineEdit*>(w)->selectedText();
    }
    static void Focus(D& dlg, int id) {
        dlg.GotoDlgCtrl(id);
        // Lets the focus change be handled before the next check or click.
        QCoreApplication::processEvents();
    }

    CSettings m_settings{L"Settings"};
    ScopedGlobal m_globalSettings{m_settings};
    CTask m_task{L"EditTask"};
    ScopedGlobal m_globalTask{m_task};
    plat::ScriptedMessageBoxService m_boxes;
    plat::ScopedMessageBoxService m_useBoxes{m_boxes};
};

TEST_F(DlgTaskOptionsTest, ShowsTheTaskAndTheSettings) {
    D dlg(nullptr);
    Run(dlg, [&] {
        EXPECT_EQ(dlg.GetWindowText(), L"Task options");
        EXPECT_EQ(dlg.GetItemText(D::kNameId), L"Triangle");
        EXPECT_EQ(dlg.GetItemText(D::kTaskTimeId), L"90");
        plat::ComboBox times = dlg.GetCombo(D::kTaskTimeId);
        ASSERT_EQ(times.GetCount(), 7);
        EXPECT_EQ(times.GetLBText(0), L"60");
        EXPECT_EQ(times.GetLBText(6), L"240");
        EXPECT_EQ(dlg.GetItemText(D::kMcId), L"2.0");
        double speed = 0.0;
        // The expected speed comes from the same polar the dialog uses, so the test checks the
        // label and not the polar's arithmetic.
        m_settings.workingPolar.McSpeed(2.0, speed);
        EXPECT_EQ(dlg.GetItemText(D::kMcGroupId), L"Mc [m/s] - " + FormatSpeedShort(speed, true));
        EXPECT_EQ(dlg.GetCheck(D::kAutoAdvanceId), 1);
        EXPECT_EQ(dlg.GetCheck(D::kFinish1000mId), 0);
        // No field has been given the focus yet, so a step would have no target.
        EXPECT_EQ(dlg.GetStepTarget(), -1);
        // The label follows the typed value.
        dlg.SetItemText(D::kMcId, L"0.5");
        m_settings.workingPolar.McSpeed(0.5, speed);
        EXPECT_EQ(dlg.GetItemText(D::kMcGroupId), L"Mc [m/s] - " + FormatSpeedShort(speed, true));
    });
}

TEST_F(DlgTaskOptionsTest, OkStoresEveryValue) {
    D dlg(nullptr);
    const int result = Run(dlg, [&] {
        dlg.SetItemText(D::kNameId, L"Big\ttriangle");
        // Typed as text instead of picked from the list; 95 minutes are stored as 5700 seconds.
        dlg.GetCombo(D::kTaskTimeId).SetWindowText(L"95");
        dlg.SetItemText(D::kMcId, L"1.5");
        Click(dlg, D::kAutoAdvanceId);
        Click(dlg, D::kFinish1000mId);
        Ok(dlg);
    });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_EQ(m_task.options.taskTime, 5700);
    EXPECT_EQ(m_task.name, L"Big triangle"); // a typed control character is no part of it
    EXPECT_DOUBLE_EQ(m_settings.flightProps.mc, 1.5);
    double speed = 0.0;
    m_settings.workingPolar.McSpeed(1.5, speed);
    // OK must also refresh the speed that belongs to the Mc, or the polar would keep that of the
    // old 2.0.
    EXPECT_DOUBLE_EQ(m_settings.workingPolar.speedAtMc, speed);
    EXPECT_FALSE(m_settings.system.taskAutoAdvance);
    EXPECT_TRUE(m_settings.system.taskFinish1000m);
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
}

TEST_F(DlgTaskOptionsTest, CancelStoresNothing) {
    D dlg(nullptr);
    // The steps end without a key, so it is Run that cancels the dialog.
    const int result = Run(dlg, [&] {
        dlg.GetCombo(D::kTaskTimeId).SetWindowText(L"95");
        dlg.SetItemText(D::kMcId, L"1.5");
    });
    EXPECT_EQ(result, plat::IDCANCEL);
    EXPECT_EQ(m_task.options.taskTime, 5400);
    EXPECT_DOUBLE_EQ(m_settings.flightProps.mc, 2.0);
}

TEST_F(DlgTaskOptionsTest, StepsActOnTheFieldThatLastHadTheFocus) {
    double small = 0.0;
    double large = 0.0;
    int decimals = 0;
    GetVarioSteps(small, large, decimals);
    // A negative large step is taken as ten small ones.
    if (large < 0.0) {
        large = 10.0 * small;
    }
    // Time steps are 5 and 30 minutes: 220 goes up to 250, while 10 less 30 and 3 less 5 stop at
    // 0. A time beyond a 32-bit int still steps without wrapping round. The Mc steps depend on the
    // units, so their results are worked out from the values above, and Mc stops at 0 too.
    const struct {
        int field;
        const wchar_t* text;
        int button;
        std::wstring result;
    } cases[] = {
        {D::kTaskTimeId, L"220", D::kLargeUpId, L"250"},
        {D::kTaskTimeId, L"10", D::kLargeDownId, L"0"},
        {D::kTaskTimeId, L"90", D::kSmallUpId, L"95"},
        {D::kTaskTimeId, L"3", D::kSmallDownId, L"0"},
        {D::kTaskTimeId, L"9999999999", D::kLargeUpId, L"10000000000"},
        {D::kMcId, L"2.0", D::kSmallUpId, StrPrintf(L"%.1f", 2.0 + small)},
        {D::kMcId, L"2.0", D::kLargeDownId, StrPrintf(L"%.1f", std::max(0.0, 2.0 - large))},
        {D::kMcId, L"0.0", D::kSmallDownId, L"0.0"},
    };
    D dlg(nullptr);
    Run(dlg, [&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            dlg.SetItemText(c.field, c.text);
            // Clicking a step button names no field; the dialog uses the one that had the focus
            // last, so it is set before the click.
            Focus(dlg, c.field);
            ASSERT_EQ(dlg.GetStepTarget(), c.field);
            Click(dlg, c.button);
            EXPECT_EQ(dlg.GetItemText(c.field), c.result);
            // The focus is back in the field after the click, so that the next step or key acts on
            // it again.
            EXPECT_EQ(dlg.FocusedItem(), c.field);
        }
        // The Up and Down keys give the small step.
        dlg.SetItemText(D::kTaskTimeId, L"100");
        Focus(dlg, D::kTaskTimeId);
        QTest::keyClick(dlg.GetDlgItem(D::kTaskTimeId), Qt::Key_Up);
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.GetItemText(D::kTaskTimeId), L"105");
        // Two steps down from 105 give 95, so each key press counts once.
        QTest::keyClick(dlg.GetDlgItem(D::kTaskTimeId), Qt::Key_Down);
        QTest::keyClick(dlg.GetDlgItem(D::kTaskTimeId), Qt::Key_Down);
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.GetItemText(D::kTaskTimeId), L"95");
    });
}

TEST_F(DlgTaskOptionsTest, AStepWithoutAFieldOrOnADisabledFieldDoesNothing) {
    D dlg(nullptr);
    Run(dlg, [&] {
        // No field has had the focus, so neither value may move.
        Click(dlg, D::kLargeUpId);
        EXPECT_EQ(dlg.GetItemText(D::kTaskTimeId), L"90");
        EXPECT_EQ(dlg.GetItemText(D::kMcId), L"2.0");
        Focus(dlg, D::kMcId);
        // Disabled only after it has become the target; a disabled control could not take the
        // focus.
        dlg.EnableItem(D::kMcId, false);
        Click(dlg, D::kLargeUpId);
        EXPECT_EQ(dlg.GetItemText(D::kMcId), L"2.0");
    });
}

TEST_F(DlgTaskOptionsTest, AnEntryThatDoesNotReadKeepsTheDialogOpenAndStoresNothing) {
    // 400 digits exceed the largest double, so this text looks like a number but has no finite
    // value.
    const std::wstring huge(400, L'9');
    // The time must be a whole number, not negative, and small enough in seconds: 99999999 minutes
    // would be 5999999940, beyond a 32-bit int. The last case has both fields wrong and expects
    // the time to be refused, as it is checked first.
    const struct {
        const wchar_t* time;
        std::wstring mc;
        int refused;
    } cases[] = {
        {L"1h", L"1.5", D::kTaskTimeId}, {L"95.5", L"1.5", D::kTaskTimeId},
        {L"-5", L"1.5", D::kTaskTimeId}, {L"99999999", L"1.5", D::kTaskTimeId},
        {L"95", L"-1", D::kMcId},        {L"95", huge, D::kMcId},
        {L"95", L"abc", D::kMcId},       {L"95", L"", D::kMcId},
        {L"abc", L"-1", D::kTaskTimeId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        // The message box service is shared by all cases; cleared here, it must hold exactly one
        // box at the end of each.
        m_boxes.Clear();
        D dlg(nullptr);
        bool stillOpen = false;
        const int result = Run(dlg, [&] {
            // The name and the check box below are valid changes. They must be held back too when
            // another field is refused.
            dlg.SetItemText(D::kNameId, L"Changed");
            dlg.GetCombo(D::kTaskTimeId).SetWindowText(c.time);
            dlg.SetItemText(D::kMcId, c.mc);
            Click(dlg, D::kFinish1000mId);
            Ok(dlg);
            QCoreApplication::processEvents();
            // Read inside the steps, because the dialog is cancelled and gone once Run returns.
            stillOpen = dlg.Widget()->isVisible();
            EXPECT_EQ(dlg.FocusedItem(), c.refused);
            // The whole text of the refused field is marked, so that typing replaces it. For the
            // empty Mc both sides are empty.
            EXPECT_EQ(Selected(dlg, c.refused),
                      QString::fromStdWString(dlg.GetItemText(c.refused)));
        });
        EXPECT_TRUE(stillOpen);
        // The refused OK gave no result; this one comes from the cancel after the steps.
        EXPECT_EQ(result, plat::IDCANCEL);
        ASSERT_EQ(m_boxes.ShownBoxes().size(), 1u);
        EXPECT_EQ(m_boxes.ShownBoxes()[0].text, L"Invalid entry on page [Task options]!");
        EXPECT_EQ(m_boxes.ShownBoxes()[0].type & plat::MB_ICONSTOP, plat::MB_ICONSTOP);
        EXPECT_EQ(m_task.name, L"Triangle");
        EXPECT_EQ(m_task.options.taskTime, 5400);
        EXPECT_DOUBLE_EQ(m_settings.flightProps.mc, 2.0);
        EXPECT_FALSE(m_settings.system.taskFinish1000m);
    }
}

TEST_F(DlgTaskOptionsTest, Snapshots) {
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        // Set before the dialog is made, as its layout follows the screen; TearDown puts the
        // screen back.
        plat::Screen::SetSize(w, h);
        D dlg(nullptr);
        Run(dlg, [&] {
            EXPECT_TRUE(test::WriteSnapshot(test::Picture(dlg.Widget()),
                                            "DlgTaskOptions_" + std::to_string(w) + "x" +
                                                std::to_string(h)));
        });
    }
}

} // namespace
