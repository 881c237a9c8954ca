/*
 * Checks how the action picker turns an action table into rows: row 0 stands for no action, and
 * the table's entries follow from row 1. The kind given to SetKind decides which table is used, so
 * the fixture sets it before Attach, after which the rows are there to read. The tests then go
 * both ways, from a row to its action id and from an id back to its row.
 */
#include "ui/lists/ActionListCtrl.h"

#include "config/commands/CommandDef.h"
#include "config/commands/MenuActionTable.h"
#include "tests/ui/lists/HostedListTest.h"

#include <QTest>
#include <gtest/gtest.h>

// The list of actions to choose from, filled from the program's own action tables.

namespace {

constexpr int kListId = test::kHostedListId;
constexpr int kTemplateId = 9541;
constexpr plat::DialogTemplate kTemplate{kTemplateId, 0,   L"Actions",
                                         160,         167, test::kListHostControls};

class ActionListCtrlTest : public test::HostedListTest {
protected:
    ActionListCtrlTest() : HostedListTest(kTemplate) {}
    // A failed ASSERT_TRUE leaves only this helper, so the calling test would still run on.
    void Attach(int kind) {
        list.SetKind(kind);
        ASSERT_TRUE(list.Attach(kListId, host));
    }
    CActionListCtrl list;
};

TEST_F(ActionListCtrlTest, UserActionsFollowNoActionInTableOrder) {
    Attach(CActionListCtrl::kKindUserActions);
    const std::span<const CCommandDef> actions = NormalCommandList();
    ASSERT_EQ(list.GetItemCount(), static_cast<int>(actions.size()) + 1);
    // Ids do not run in step with rows: row 3 holds 30302, but row 28 holds 30319 and not 30327,
    // so an action has to be looked up.
    const struct {
        int row;
        const wchar_t* text;
        int action;
    } expected[] = {
        {0, L"<no action>", 0},  {1, L"Zoom", 30300},         {2, L"Zoom in", 30301},
        {3, L"Zoom out", 30302}, {28, L"Mc increase", 30319}, // the string table's words
    };
    for (const auto& e : expected) {
        EXPECT_EQ(list.GetItemText(e.row, 0), e.text) << e.row;
        EXPECT_EQ(list.GetRowAction(e.row), e.action) << e.row;
    }
    EXPECT_EQ(list.GetColumnCount(), 1);
    EXPECT_EQ(list.GetColumnTitle(0), L"Action");
    // The extra first row shifts the table by one, so its last entry sits at size() and not at
    // size() - 1.
    EXPECT_EQ(list.FindAction(30332), static_cast<int>(actions.size()));
    EXPECT_EQ(list.FindAction(12345), -1);
    EXPECT_EQ(list.GetSelectedCount(), 0);
}

TEST_F(ActionListCtrlTest, MenuActionsAreNamedByTheirCleanedCaptions) {
    Attach(CActionListCtrl::kKindMenuActions);
    ASSERT_EQ(list.GetItemCount(), static_cast<int>(MenuActions().size()) + 1);
    EXPECT_EQ(list.GetItemText(0, 0), L"<no action>");
    EXPECT_EQ(list.GetRowAction(0), 0);
    EXPECT_EQ(list.GetItemText(1, 0), L"Settings");
    EXPECT_EQ(list.GetRowAction(1), 29001);
    const int olc = list.FindAction(29005);
    ASSERT_GE(olc, 0);
    EXPECT_EQ(list.GetItemText(olc, 0), L"OLC & FAI area"); // "&&" shows one ampersand
    EXPECT_EQ(list.GetItemText(list.FindAction(29029), 0), L"Exit");
}

TEST_F(ActionListCtrlTest, TheLanguageNamesTheActions) {
    SetStringTable({{30301, L"Hineinzoomen"}, {45092, L"<keine Aktion>"}});
    Attach(CActionListCtrl::kKindUserActions);
    // Cleared before the texts are read, so the rows must have taken their words during Attach.
    ClearStringTable();
    EXPECT_EQ(list.GetItemText(0, 0), L"<keine Aktion>");
    EXPECT_EQ(list.GetItemText(2, 0), L"Hineinzoomen");
}

TEST_F(ActionListCtrlTest, TypingALetterFindsTheNextActionStartingWithIt) {
    Attach(CActionListCtrl::kKindUserActions);
    list.SetFocus();
    QTest::keyClick(list.Widget(), Qt::Key_T);
    const int first = list.GetNextSelected(-1);
    ASSERT_GE(first, 0);
    EXPECT_EQ(list.GetItemText(first, 0), L"Task");
}

} // namespace
