/*
 * Follows key assignments from the settings into rows and back. Attach lists the fixed slots that
 * have a name and then the keyboard keys, edits change a row's action or key code, and Store
 * rebuilds both assignments and kbdMap. Since nameless hardware buttons are left out, a row number
 * is not always a slot number, and the tests check that Store puts each action back into the right
 * slot. The values 0 and 0xFFFF differ there: the first is a listed key without an action, the
 * second a slot that was not listed.
 */
#include "ui/lists/CmdListCtrl.h"

#include "config/commands/CommandRow.h"
#include "config/commands/CommandTables.h"
#include "tests/ui/lists/HostedListTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The keys and buttons with their actions, over the program's key table built from live
// settings.

namespace {

constexpr int kListId = test::kHostedListId;
constexpr int kTemplateId = 9542;
constexpr plat::DialogTemplate kTemplate{kTemplateId, 0,   L"Commands",
                                         160,         167, test::kListHostControls};

constexpr std::uint16_t kNone = 0xFFFF;
// Fixed rows: Up, Down, Left, Right, Enter, hardware buttons 1-15, tool buttons 1-5.
constexpr int kFirstButtonRow = 5;
// With none of the 15 hardware buttons named, 25 slots leave 10 rows: five keys in rows 0 to 4 and
// five tool buttons in rows 5 to 9.
constexpr int kNamedFixedRows = kFixedSlotCount - 15;

class CmdListCtrlTest : public test::HostedListTest {
protected:
    CmdListCtrlTest() : HostedListTest(kTemplate) {}
    void TearDown() override {
        host.Destroy();
        CommandTables().FreeCommandTable();
        // A test may have named a button in the default table, which outlives the fixture. Without
        // this reset the next test would list that button too.
        for (CCommandRow& row : CommandTables().DefaultTable()) {
            if (row.slotId >= kSlotFirstHardwareButton && row.slotId <= kSlotLastHardwareButton) {
                row.name.clear();
                row.flags = 0;
            }
        }
        HostedListTest::TearDown();
    }
    void Attach() { ASSERT_TRUE(list.Attach(kListId, host)); }
    // The stored fixed assignments with one action per slot.
    static std::vector<std::uint16_t> Assigned(std::uint16_t first) {
        std::vector<std::uint16_t> values;
        for (int i = 0; i < kFixedSlotCount; ++i) {
            // Slot i gets first + i, so a value tells which slot it came from: with 30300, slot 6
            // holds 30306. The remainder keeps the ids within 30 of the first.
            values.push_back(static_cast<std::uint16_t>(first + i % 30));
        }
        return values;
    }

    CCmdListCtrl list;
};

TEST_F(CmdListCtrlTest, ButtonsWithoutANameAreNotListedAndStoreNone) {
    settings.command.assignments = Assigned(30300);
    settings.command.kbdMap.clear();
    Attach();
    ASSERT_EQ(list.GetItemCount(), kNamedFixedRows);
    EXPECT_EQ(list.GetColumnTitle(0), L"Button");
    EXPECT_EQ(list.GetColumnTitle(1), L"Action");
    EXPECT_EQ(list.GetItemText(0, 0), L"Up");
    EXPECT_EQ(list.GetItemText(0, 1), L"Zoom");
    EXPECT_EQ(list.GetRowAction(0), 30300);
    EXPECT_EQ(list.GetItemText(4, 0), L"Enter");
    EXPECT_EQ(list.GetItemText(kFirstButtonRow, 0), L"Tool btn 1"); // the buttons left out

    list.SetRowAction(1, 30316);
    list.Store(settings);
    ASSERT_EQ(settings.command.assignments.size(), static_cast<std::size_t>(kFixedSlotCount));
    EXPECT_TRUE(settings.command.kbdMap.empty());
    EXPECT_EQ(settings.command.assignments[0], 30300);
    EXPECT_EQ(settings.command.assignments[1], 30316);
    for (int slot = kFirstButtonRow; slot < kFirstButtonRow + 15; ++slot) {
        EXPECT_EQ(settings.command.assignments[static_cast<std::size_t>(slot)], kNone) << slot;
    }
    // The tool buttons keep theirs, after the unlisted slots.
    EXPECT_EQ(settings.command.assignments[20], 30300 + 20);
    EXPECT_EQ(settings.command.assignments[24], 30300 + 24);
}

TEST_F(CmdListCtrlTest, AButtonTheDeviceNamesIsListedAndStoredInItsSlot) {
    // Slot 6 is the second hardware button. It is named before Attach, because the rows are made
    // there.
    CCommandRow& button = CommandTables().DefaultTable()[kFirstButtonRow + 1];
    button.name = L"Calendar";
    button.flags = CCommandRow::kOwnedName;
    settings.command.assignments = Assigned(30300);
    Attach();
    ASSERT_EQ(list.GetItemCount(), kNamedFixedRows + 1);
    EXPECT_EQ(list.GetItemText(kFirstButtonRow, 0), L"Calendar");
    // As the only named button it takes row 5, yet it shows 30306, the action of slot 6.
    EXPECT_EQ(list.GetRowAction(kFirstButtonRow), 30306);
    list.SetRowAction(kFirstButtonRow, 30308);
    list.Store(settings);
    EXPECT_EQ(settings.command.assignments[kFirstButtonRow], kNone);
    EXPECT_EQ(settings.command.assignments[kFirstButtonRow + 1], 30308);
    EXPECT_EQ(settings.command.assignments[kFirstButtonRow + 2], kNone);
}

TEST_F(CmdListCtrlTest, KeyboardKeysKeepTheirCodesAndActionsThroughAStore) {
    std::vector<std::uint16_t> assignments = Assigned(30300);
    // Entries past the fixed slots belong to kbdMap by position: the first extra action goes with
    // the first key code.
    assignments.push_back(30313); // the key 'A'
    assignments.push_back(30308); // the key '7'
    settings.command.assignments = assignments;
    settings.command.kbdMap = {L'a', L'7'};
    Attach();
    ASSERT_EQ(list.GetItemCount(), kNamedFixedRows + 2);
    const int a = kNamedFixedRows;
    EXPECT_EQ(list.GetItemText(a, 0), L"Key: A");
    EXPECT_EQ(list.GetItemText(a, 1), L"Toggle airspace");
    EXPECT_EQ(list.GetRowParam(a), L'A');
    EXPECT_EQ(list.GetRowAction(a), 30313);
    EXPECT_EQ(list.GetRowParam(0), 0); // the device's own keys carry no code

    list.Store(settings);
    std::vector<std::uint16_t> expected = Assigned(30300);
    for (int slot = kFirstButtonRow; slot < kFirstButtonRow + 15; ++slot) {
        expected[static_cast<std::size_t>(slot)] = kNone;
    }
    expected.push_back(30313);
    expected.push_back(30308);
    EXPECT_EQ(settings.command.assignments, expected);
    // The lower-case code was raised to upper case when listed and is stored that way, while the
    // order of the keys is kept.
    EXPECT_EQ(settings.command.kbdMap, (std::vector<std::uint16_t>{L'A', L'7'}));
}

TEST_F(CmdListCtrlTest, HalvesOfTheItemDataAreSetApart) {
    settings.command.assignments = Assigned(30300);
    settings.command.assignments.push_back(30313);
    settings.command.kbdMap = {L'B'};
    Attach();
    const int row = kNamedFixedRows;
    // Action and key code share one item value, so setting either must leave the other as it was.
    EXPECT_TRUE(list.SetRowAction(row, 30301));
    EXPECT_EQ(list.GetRowParam(row), L'B');
    EXPECT_TRUE(list.SetRowParam(row, L'Z'));
    EXPECT_EQ(list.GetRowAction(row), 30301);
    EXPECT_EQ(list.GetRowParam(row), L'Z');
    // A row that does not exist refuses the change and reads as action 0.
    EXPECT_FALSE(list.SetRowAction(99, 30301));
    EXPECT_EQ(list.GetRowAction(99), 0);
}

TEST_F(CmdListCtrlTest, AnActionThatNoLongerExistsShowsNoActionAndStoresZero) {
    settings.command.assignments = Assigned(30300);
    settings.command.assignments[0] = 12345;
    settings.command.assignments[1] = 30317; // "About" is no key's action
    Attach();
    EXPECT_EQ(list.GetItemText(0, 1), L"<no action>");
    EXPECT_EQ(list.GetRowAction(0), 0);
    EXPECT_EQ(list.GetItemText(1, 1), L"<no action>");
    list.Store(settings);
    // The unknown ids are not kept: a listed slot stores the 0 its row shows.
    EXPECT_EQ(settings.command.assignments[0], 0);
    EXPECT_EQ(settings.command.assignments[1], 0);
}

} // namespace
