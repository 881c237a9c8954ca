/*
 * Edits a menu held as a list of entry ids, where each row carries its id as item data and shows
 * the matching caption. Attach and Fill load the rows from the settings, the edits work on the
 * rows alone, and Store writes them back if the menu still leads to the settings and to the exit.
 * The move, insert and delete calls act on the selection mark, which is separate from the selected
 * state, so the tests check that the two stay together.
 */
#include "ui/lists/MenuListCtrl.h"

#include "config/commands/MenuActionTable.h"
#include "tests/ui/lists/HostedListTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The user menu's entries in their order, edited as the menu page's buttons and drags do.

namespace {

constexpr int kListId = test::kHostedListId;
constexpr int kTemplateId = 9543;
constexpr plat::DialogTemplate kTemplate{kTemplateId, 0,   L"Menu",
                                         160,         167, test::kListHostControls};

constexpr std::int32_t kSettings = 29001;
constexpr std::int32_t kWind = 29024;
constexpr std::int32_t kAbout = 29028;
constexpr std::int32_t kExit = 29029;

// Drops as a drag to reorder ends.
class DraggableMenuList : public CMenuListCtrl {
public:
    using CMenuListCtrl::OnItemMoved;
};

class MenuListCtrlTest : public test::HostedListTest {
protected:
    MenuListCtrlTest() : HostedListTest(kTemplate) {}
    void SetUp() override {
        HostedListTest::SetUp();
        // The menu is set before Attach, which fills the rows from it.
        settings.system.menu = {kSettings, kWind, kAbout, kExit};
        ASSERT_TRUE(list.Attach(kListId, host));
    }
    void Mark(int row) {
        // Row -1 addresses all rows, so this clears the old selection. The mark is set on its own
        // because changing the selected state need not move it.
        list.SetItemState(-1, 0, LVIS_SELECTED);
        list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        list.SetSelectionMark(row);
    }
    std::vector<std::int32_t> Entries() const {
        std::vector<std::int32_t> ids;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            ids.push_back(static_cast<std::int32_t>(list.GetItemData(row)));
        }
        return ids;
    }
    std::vector<std::wstring> Texts() const {
        std::vector<std::wstring> texts;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            texts.push_back(list.GetItemText(row, 0));
        }
        return texts;
    }

    DraggableMenuList list;
};

TEST_F(MenuListCtrlTest, ListsTheStoredMenuAndMarksUnknownEntries) {
    // Attach has already listed four entries, so Fill must replace them and not append. The
    // unknown id 4711 becomes 0 in the row, and the 0 is what gets stored.
    settings.system.menu = {kSettings, 4711, kExit};
    list.Fill(true);
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"Settings", L"<no action>", L"Exit"}));
    EXPECT_EQ(Entries(), (std::vector<std::int32_t>{kSettings, 0, kExit}));
    EXPECT_EQ(list.GetColumnTitle(0), L"Action");
    ASSERT_TRUE(list.Store(settings));
    EXPECT_EQ(settings.system.menu, (std::vector<std::int32_t>{kSettings, 0, kExit}));
}

TEST_F(MenuListCtrlTest, MovingStopsAtEitherEnd) {
    const std::vector<std::int32_t> before = Entries();
    Mark(0);
    list.MoveUp();
    EXPECT_EQ(Entries(), before);
    EXPECT_EQ(list.GetSelectionMark(), 0);
    Mark(3);
    list.MoveDown();
    EXPECT_EQ(Entries(), before);
    EXPECT_EQ(list.GetSelectionMark(), 3);
}

TEST_F(MenuListCtrlTest, AMovedEntryTakesTheSelectionWithIt) {
    Mark(1);
    list.MoveDown();
    EXPECT_EQ(Entries(), (std::vector<std::int32_t>{kSettings, kAbout, kWind, kExit}));
    EXPECT_EQ(list.GetItemText(2, 0), L"Wind");
    EXPECT_EQ(list.GetSelectionMark(), 2);
    EXPECT_EQ(list.GetNextSelected(-1), 2);
    EXPECT_EQ(list.GetSelectedCount(), 1);
    // Two steps take Wind from row 2 to row 0, which works only if the mark follows the entry
    // after the first step.
    list.MoveUp();
    list.MoveUp();
    EXPECT_EQ(Entries(), (std::vector<std::int32_t>{kWind, kSettings, kAbout, kExit}));
    EXPECT_EQ(list.GetSelectionMark(), 0);
    EXPECT_EQ(list.GetNextSelected(-1), 0);
}

TEST_F(MenuListCtrlTest, InsertAndDeleteActAtTheSelectionMark) {
    list.SetSelectionMark(-1);
    list.InsertNoAction();
    list.DeleteSelected();
    EXPECT_EQ(list.GetItemCount(), 4); // nothing without a mark

    // The new entry goes in at the marked row and pushes About from row 2 to row 3, where the next
    // deletion finds it.
    Mark(2);
    list.InsertNoAction();
    EXPECT_EQ(Entries(), (std::vector<std::int32_t>{kSettings, kWind, 0, kAbout, kExit}));
    EXPECT_EQ(list.GetItemText(2, 0), L"<no action>");
    EXPECT_EQ(list.GetItemImage(2), -1);
    EXPECT_EQ(list.GetSelectionMark(), 2);
    EXPECT_EQ(list.GetSelectedCount(), 1);
    EXPECT_EQ(list.GetNextSelected(-1), 2);

    Mark(3);
    list.DeleteSelected();
    EXPECT_EQ(Entries(), (std::vector<std::int32_t>{kSettings, kWind, 0, kExit}));
}

TEST_F(MenuListCtrlTest, ADroppedEntryLandsAtTheTargetRow) {
    Mark(0);
    // The target is the row the entry ends up in, counted after its removal: Settings dropped on 2
    // has Wind and About before it.
    list.OnItemMoved(0, 2);
    EXPECT_EQ(Entries(), (std::vector<std::int32_t>{kWind, kAbout, kSettings, kExit}));
    EXPECT_EQ(Texts()[2], L"Settings");
    EXPECT_EQ(list.GetNextSelected(-1), 2); // its state went with it
    list.OnItemMoved(3, 0);
    EXPECT_EQ(Entries(), (std::vector<std::int32_t>{kExit, kWind, kAbout, kSettings}));
    list.OnItemMoved(1, 9); // outside the rows
    EXPECT_EQ(Entries(), (std::vector<std::int32_t>{kExit, kWind, kAbout, kSettings}));
}

TEST_F(MenuListCtrlTest, AMenuWithoutSettingsOrExitIsNotStored) {
    const std::vector<std::int32_t> stored = settings.system.menu;
    struct Case {
        int deleteRow;
        bool stores;
    };
    // The case that succeeds comes last because it shortens the stored menu, and each pass fills
    // the list from that menu. Deleting row 3 removes Exit, row 0 Settings and row 2 About.
    for (const Case c : {Case{3, false}, Case{0, false}, Case{2, true}}) {
        list.Fill(false);
        Mark(c.deleteRow);
        list.DeleteSelected();
        EXPECT_EQ(list.ContainsCommand(kMenuCommandExit), c.deleteRow != 3);
        EXPECT_EQ(list.Store(settings), c.stores) << c.deleteRow;
        if (!c.stores) {
            EXPECT_EQ(settings.system.menu, stored) << c.deleteRow;
        }
    }
    EXPECT_EQ(settings.system.menu, (std::vector<std::int32_t>{kSettings, kWind, kExit}));
}

TEST_F(MenuListCtrlTest, AnyEntryOfTheSettingsCommandKeepsTheMenuStorable) {
    // The check goes by the command an entry runs and not by its id, so 29010 serves as well as
    // 29001.
    settings.system.menu = {29010, kExit}; // "Polar" opens the settings sheet too
    list.Fill(false);
    EXPECT_TRUE(list.ContainsCommand(kMenuCommandSettings));
    EXPECT_TRUE(list.Store());
}

} // namespace
