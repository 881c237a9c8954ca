/*
 * Runs the action selection dialog modally and checks what it hands back. Run gives a dialog its
 * mode, action and key, lets a test's steps act on it while it is open, and reads the values once
 * the modal loop has ended. In the steps, Choose and TypeKey stand for the user's input and SendOk
 * tries to accept it. Result 1 comes with the accepted values; steps that return with the dialog
 * still open end in result 2 with the given values kept.
 */
#include "ui/menu/DlgAction.h"

#include "platform/os/Screen.h"
#include "support/Snapshot.h"
#include "tests/ui/menu/MenuFixture.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>

// The action selection dialog, run modally over live settings.

namespace {

using D = CDlgAction;

class DlgActionTest : public test::MenuFixture {
protected:
    void SetUp() override {
        test::MenuFixture::SetUp();
        // The screen size is shared by the whole process and Snapshots changes it, so it is reset
        // both before and after a test.
        plat::Screen::Reset();
    }
    void TearDown() override {
        plat::Screen::Reset();
        test::MenuFixture::TearDown();
    }
    struct Outcome {
        int result = 0;
        std::wstring text;
        int action = 0;
        int key = 0;
    };
    // GetData is read whatever the result, so a run that was not accepted also shows what the
    // dialog kept.
    static Outcome Run(int mode, int action, int key, const std::function<void(D&)>& steps) {
        D dlg(nullptr);
        dlg.SetData(mode, action, key);
        Outcome out;
        out.result = test::RunModal(
            dlg, [&] { steps(dlg); }, /*settle=*/true);
        dlg.GetData(out.text, out.action, out.key);
        return out;
    }
    // Qt reports a child visible only while its window is shown, so this has meaning only inside
    // the steps.
    static bool Shown(const D& dlg, int id) { return dlg.GetDlgItem(id)->isVisible(); }
    static void TypeKey(D& dlg, const QString& text) {
        auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(D::kKeyEditId));
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
    }
    // The row that shows the action, selected and focused as a tap leaves it.
    static void Choose(D& dlg, int action) {
        CActionListCtrl& list = dlg.List();
        const int row = list.FindAction(action);
        ASSERT_GE(row, 0);
        // Row -1 addresses all rows. Without clearing them first, the row selected at opening
        // could stay selected beside the new one.
        list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list.SetSelectionMark(row);
    }
};

// Action 30301 sits in row 2, counting from 0. Key 0 means that no key is wanted: both key
// controls stay hidden and 0 comes back.
TEST_F(DlgActionTest, OpensOnTheGivenActionWithoutAKeyField) {
    const Outcome out = Run(CActionListCtrl::kKindUserActions, 30301, 0, [](D& dlg) {
        EXPECT_EQ(dlg.GetWindowText(), L"Select action");
        EXPECT_EQ(dlg.List().GetNextSelected(-1), 2);
        EXPECT_EQ(dlg.List().GetItemState(2, LVIS_FOCUSED), LVIS_FOCUSED);
        EXPECT_EQ(dlg.FocusedItem(), D::kListId);
        EXPECT_FALSE(Shown(dlg, D::kKeyLabelId));
        EXPECT_FALSE(Shown(dlg, D::kKeyEditId));
        Choose(dlg, 30316);
        test::SendOk(dlg);
    });
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.text, L"Settings");
    EXPECT_EQ(out.action, 30316);
    EXPECT_EQ(out.key, 0);
}

// OK without a change still fills the text, which SetData never received; it comes from the
// selected row.
TEST_F(DlgActionTest, MenuModeListsTheMenuEntries) {
    const Outcome out = Run(CActionListCtrl::kKindMenuActions, 29024, 0, [](D& dlg) {
        EXPECT_EQ(dlg.List().GetItemText(dlg.List().GetNextSelected(-1), 0), L"Wind");
        test::SendOk(dlg);
    });
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.text, L"Wind");
    EXPECT_EQ(out.action, 29024);
}

TEST_F(DlgActionTest, TheKeyFieldShowsTheKeyAndTakesTheFirstCharacterUpperCased) {
    const Outcome out = Run(CActionListCtrl::kKindUserActions, 30308, L'W', [](D& dlg) {
        EXPECT_TRUE(Shown(dlg, D::kKeyLabelId));
        EXPECT_TRUE(Shown(dlg, D::kKeyEditId));
        EXPECT_EQ(dlg.GetItemText(D::kKeyEditId), L"W");
        // The text replaces the W. Of "qx" only the q counts, and it comes back as Q.
        TypeKey(dlg, QStringLiteral("qx"));
        test::SendOk(dlg);
    });
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.text, L"Wind");
    EXPECT_EQ(out.key, L'Q');
}

TEST_F(DlgActionTest, ANewKeyNeedsACharacterBeforeOk) {
    // The commands page opens a new assignment with the placeholder key 1.
    const Outcome out = Run(CActionListCtrl::kKindUserActions, 0, 1, [](D& dlg) {
        EXPECT_TRUE(Shown(dlg, D::kKeyEditId));
        EXPECT_EQ(dlg.GetItemText(D::kKeyEditId), L"");
        test::SendOk(dlg);
        EXPECT_TRUE(dlg.Widget()->isVisible()); // the empty field keeps it open
        EXPECT_EQ(dlg.FocusedItem(), D::kKeyEditId);
        // This character takes two UTF-16 units, D83D and DE00, so neither unit alone could stand
        // for it.
        TypeKey(dlg, QString::fromUcs4(U"\U0001F600")); // no key code of 16 bits
        test::SendOk(dlg);
        EXPECT_TRUE(dlg.Widget()->isVisible());
        TypeKey(dlg, QStringLiteral("5"));
        test::SendOk(dlg);
    });
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.text, L"<no action>");
    EXPECT_EQ(out.action, 0);
    EXPECT_EQ(out.key, L'5');
}

TEST_F(DlgActionTest, OkWithoutASelectedRowDoesNothing) {
    // No row shows action 4711, so the list opens with nothing selected.
    const Outcome out = Run(CActionListCtrl::kKindUserActions, 4711, 0, [](D& dlg) {
        EXPECT_EQ(dlg.List().GetSelectedCount(), 0);
        test::SendOk(dlg);
        EXPECT_TRUE(dlg.Widget()->isVisible());
    });
    EXPECT_EQ(out.result, 2);
    EXPECT_EQ(out.action, 4711); // what was given, untouched
}

TEST_F(DlgActionTest, CancelKeepsTheGivenValues) {
    // Both the row and the key are changed but OK is never sent, so a change taken over too early
    // would show in the outcome.
    const Outcome out = Run(CActionListCtrl::kKindUserActions, 30301, L'A', [](D& dlg) {
        Choose(dlg, 30302);
        TypeKey(dlg, QStringLiteral("b"));
    });
    EXPECT_EQ(out.result, 2);
    EXPECT_EQ(out.action, 30301);
    EXPECT_EQ(out.key, L'A');
    // Action 30301 has a row, yet the text is empty: it is filled on OK, not looked up by GetData.
    EXPECT_EQ(out.text, L"");
}

TEST_F(DlgActionTest, Snapshots) {
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        // The size has to be set before Run creates the dialog, which is laid out for the screen
        // it finds.
        plat::Screen::SetSize(w, h);
        Run(CActionListCtrl::kKindUserActions, 30310, L'M', [w, h](D& dlg) {
            EXPECT_TRUE(
                test::WriteSnapshot(test::Picture(dlg.Widget()),
                                    "DlgAction_" + std::to_string(w) + "x" + std::to_string(h)));
        });
    }
}

} // namespace
