/*
 * Edits the navigation boxes of a map profile through a list whose rows point straight at the box
 * objects. Attach picks the profile and fills one row per box, cell and check changes stay in the
 * list, and Store writes them into the boxes and rearranges the drawing order. The profile open in
 * a settings sheet goes before the selected one, and with neither there are no rows and Store
 * changes nothing. Row r belongs to the box with id 20 + r, which the tests use to compare a row
 * with its box.
 */
#include "ui/lists/NbListCtrl.h"

#include "config/settings/EditedMapProfile.h"
#include "config/symbols/NavBoxSym.h"
#include "tests/ui/lists/HostedListTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// The navigation boxes of a real map profile with its default symbol set.

namespace {

constexpr int kListId = test::kHostedListId;
constexpr int kTemplateId = 9544;
constexpr plat::DialogTemplate kTemplate{kTemplateId, 0,   L"Nav boxes",
                                         160,         167, test::kListHostControls};

class NbListCtrlTest : public test::HostedListTest {
protected:
    NbListCtrlTest() : HostedListTest(kTemplate) {}
    void TearDown() override {
        // The edited profile is set outside the fixture, so a pointer left here would decide the
        // next test's list.
        SetEditedMapProfile(nullptr);
        HostedListTest::TearDown();
    }
    void Attach() { ASSERT_TRUE(list.Attach(kListId, host)); }
    CNavBoxSym* Box(int id, CMapProfile& profile) {
        // Gives null when the id is missing or belongs to another kind of symbol.
        return dynamic_cast<CNavBoxSym*>(CSettings::FindNavItem(id, &profile));
    }
    // The place of a symbol in the drawing order (0: drawn last, on top); -1 when absent.
    static int DrawPlace(const CMapProfile& profile, int id) {
        for (std::size_t place = 0; place < profile.symOrder.size(); ++place) {
            // symOrder holds indexes into the symbol list and not ids, so each place is resolved
            // to a symbol before its id is compared.
            const CMapSym* symbol = profile.GetSymbol(profile.symOrder[place]);
            if (symbol != nullptr && symbol->GetId() == id) {
                return static_cast<int>(place);
            }
        }
        return -1;
    }

    CNbListCtrl list;
};

TEST_F(NbListCtrlTest, ListsTheFortyOneBoxesAllSelected) {
    // All boxes start visible, so that the one hidden below is the only unticked row among those
    // checked.
    for (int id = 20; id <= 60; ++id) {
        Box(id, Profile())->SetVisible(true);
    }
    Box(23, Profile())->SetVisible(false);
    Box(24, Profile())->SetTransparent(true);
    Box(25, Profile())->SetNumLines(2);
    Box(26, Profile())->SetMenuId(29024);
    Attach();
    ASSERT_EQ(list.GetItemCount(), CNbListCtrl::kRowCount);
    EXPECT_EQ(list.GetSelectedCount(), CNbListCtrl::kRowCount);
    EXPECT_EQ(list.GetColumnCount(), 4);
    EXPECT_EQ(list.GetColumnTitle(CNbListCtrl::kColTransparent), L"Tra");
    // Together wider than the list: it scrolls sideways.
    EXPECT_GT(list.GetTotalColumnWidth(), list.GetClientRect().Width());
    for (int row = 0; row < CNbListCtrl::kRowCount; ++row) {
        CNavBoxSym* box = Box(20 + row, Profile());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(list.GetRowNavBox(row), box);
        // The item data is the box's address, so the rows are valid only while the profile keeps
        // its boxes.
        EXPECT_EQ(list.GetItemData(row), reinterpret_cast<std::uintptr_t>(box));
        const std::wstring name =
            box->GetDescription().empty() ? box->GetName() : box->GetDescription();
        EXPECT_EQ(list.GetItemText(row, CNbListCtrl::kColName), name) << row;
    }
    EXPECT_FALSE(list.GetCheck(3));
    EXPECT_TRUE(list.GetCheck(4));
    EXPECT_EQ(list.GetItemText(4, CNbListCtrl::kColTransparent), L"x");
    EXPECT_EQ(list.GetItemText(3, CNbListCtrl::kColTransparent), L"");
    EXPECT_EQ(list.GetItemText(5, CNbListCtrl::kColLines), L"2");
    EXPECT_EQ(list.GetItemText(6, CNbListCtrl::kColAction), L"Wind");
    EXPECT_EQ(list.GetItemText(0, CNbListCtrl::kColAction), L"<no action>");
    EXPECT_EQ(list.GetRowNavBox(CNbListCtrl::kRowCount), nullptr);
}

TEST_F(NbListCtrlTest, StoresTheCellsIntoTheBoxes) {
    Attach();
    const struct {
        const wchar_t* transparent;
        bool isTransparent;
        const wchar_t* lines;
        int numLines;
        bool visible;
    } cases[] = {
        {L"x", true, L"1", 1, true},   {L"X", true, L" 2 ", 2, false}, // case does not count
        {L"", false, L"abc", 3, true}, {L"xx", false, L"", 3, true},
        {L"y", false, L"7", 3, false}, // a count the box cannot show is left out
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const int row = static_cast<int>(i);
        // Three lines is the starting count, so a 3 after Store shows that the cell was ignored.
        Box(20 + row, Profile())->SetNumLines(3);
        list.SetItemText(row, CNbListCtrl::kColTransparent, cases[i].transparent);
        list.SetItemText(row, CNbListCtrl::kColLines, cases[i].lines);
        list.SetCheck(row, cases[i].visible);
    }
    list.Store();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const CNavBoxSym* box = Box(20 + static_cast<int>(i), Profile());
        EXPECT_EQ(box->IsTransparent(), cases[i].isTransparent) << i;
        EXPECT_EQ(box->GetNumLines(), cases[i].numLines) << i;
        EXPECT_EQ(box->IsVisible(), cases[i].visible) << i;
    }
}

TEST_F(NbListCtrlTest, AfterStoringTheLaterBoxIsDrawnAbove) {
    CMapProfile& profile = Profile();
    // Taken before the order is disturbed, because it also serves below as the index of the first
    // box in the symbol list.
    const int first = DrawPlace(profile, 20);
    ASSERT_GE(first, 0);
    ASSERT_GE(profile.symOrder.size(), static_cast<std::size_t>(first + CNbListCtrl::kRowCount));
    // The boxes in some other order among themselves, as raising boxes on the map leaves it.
    const auto boxes = profile.symOrder.begin() + first;
    // With the boxes in id order, box 60 goes from offset 40 to 23 and box 59 from 39 to 22, so 60
    // starts out below 59. The swap then makes the order more than a plain rotation.
    std::rotate(boxes, boxes + 17, boxes + CNbListCtrl::kRowCount);
    std::swap(boxes[3], boxes[30]);
    ASSERT_GT(DrawPlace(profile, 60), DrawPlace(profile, 59));
    Attach();
    list.Store();
    EXPECT_LT(DrawPlace(profile, 60), DrawPlace(profile, 20));
    // Each box of the symbol list above the one before it.
    for (int i = 1; i < CNbListCtrl::kRowCount; ++i) {
        const int id = profile.GetSymbol(first + i)->GetId();
        const int before = profile.GetSymbol(first + i - 1)->GetId();
        EXPECT_LT(DrawPlace(profile, id), DrawPlace(profile, before)) << id;
    }
    // Still every symbol once.
    std::vector<std::uint16_t> sorted = profile.symOrder;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        EXPECT_EQ(sorted[i], i);
    }
}

TEST_F(NbListCtrlTest, WithoutAMapProfileTheListStaysEmpty) {
    Box(20, Profile())->SetVisible(true);
    settings.SelectMapProfile(-1); // the statistics page shows no map
    // Profile() still gives a profile here, so its order and its visible box can show that Store
    // touched nothing.
    const std::vector<std::uint16_t> order = Profile().symOrder;
    Attach();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_FALSE(list.Fill(true));
    list.Store();
    EXPECT_EQ(Profile().symOrder, order);
    EXPECT_TRUE(Box(20, Profile())->IsVisible());
}

TEST_F(NbListCtrlTest, TheSheetsProfileComesFirst) {
    // The box is visible in both profiles, so after the store the hidden one tells which profile
    // was written.
    Box(20, settings.profiles[0])->SetVisible(true);
    Box(20, settings.profiles[1])->SetVisible(true);
    SetEditedMapProfile(&settings.profiles[1]);
    Attach();
    ASSERT_EQ(list.GetItemCount(), CNbListCtrl::kRowCount);
    EXPECT_EQ(list.GetRowNavBox(0), Box(20, settings.profiles[1]));
    list.SetCheck(0, false);
    list.Store();
    EXPECT_FALSE(Box(20, settings.profiles[1])->IsVisible());
    EXPECT_TRUE(Box(20, settings.profiles[0])->IsVisible());
}

} // namespace
