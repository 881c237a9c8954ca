/*
 * Checks the list that shows a colour scheme as rows, with the highest entry at the top: row r
 * stands for entry 49 - r. The fixture fills a scheme with distinct colours, creates a host dialog
 * and attaches the list to its control, so reads and writes on the list can be compared with the
 * scheme directly. Drawing is checked by sampling pixels from a picture of the widget.
 */
#include "ui/colours/ColorListCtrl.h"
#include "config/style/ColorScheme.h"
#include "support/Snapshot.h"
#include "tests/ui/colours/ColourFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using L = CColorListCtrl;

constexpr int kListId = 1061;
constexpr plat::DlgControl kControls[] = {
    {plat::ControlKind::ListView, kListId, 0, nullptr, plat::DlgRect(4, 4, 80, 160), 0},
};
constexpr plat::DialogTemplate kTemplate{9902, 0, L"Scale", 160, 180, kControls};

class Host : public plat::Dialog {
public:
    Host() : plat::Dialog(&kTemplate, nullptr) {}
    ~Host() override { Destroy(); }
};

class ColorListCtrlTest : public test::ColourFixture {
protected:
    void SetUp() override {
        test::ColourFixture::SetUp();
        for (int i = 0; i < CColorScheme::kColorCount; ++i) {
            // Gives the entries different colours, so a wrong row mapping is noticed. Entry 0 is
            // (0, 255, 128) and entry 49 is (245, 10, 128), which still fits a byte per channel.
            scheme.SetColor(i, Rgb(i * 5, 255 - i * 5, 128));
        }
        host = std::make_unique<Host>();
        ASSERT_TRUE(host->CreateModeless());
        list.SetScheme(&scheme);
        ASSERT_TRUE(list.SubclassDlgItem(kListId, *host, 0));
    }
    void TearDown() override {
        // The dialog goes first, so that the base teardown can flush the deferred deletions it
        // leaves behind.
        host.reset();
        test::ColourFixture::TearDown();
    }
    void Select(std::initializer_list<int> rows) {
        // Row -1 addresses all rows, as in the Windows list view. Clearing first makes the given
        // rows the whole selection, and an empty list selects nothing.
        list.SetItemState(-1, 0, LVIS_SELECTED);
        for (int row : rows) {
            list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        }
    }
    CColorScheme scheme;
    std::unique_ptr<Host> host;
    L list;
};

TEST_F(ColorListCtrlTest, StartsOnTheLowestEntryWithAllRowsInView) {
    EXPECT_EQ(list.GetItemCount(), 50);
    EXPECT_EQ(list.GetSelectionMark(), 49);
    EXPECT_EQ(list.GetSelectedCount(), 1);
    EXPECT_NE(list.GetItemState(49, LVIS_FOCUSED), 0u);
    EXPECT_GE(list.GetItemHeight(), L::kMinRowHeight);
    EXPECT_GE(list.GetCountPerPage(), 50);
    EXPECT_EQ(list.GetSelectedColour(), scheme.GetColor(0));
    EXPECT_EQ(list.GetRowColour(0), scheme.GetColor(49));
    EXPECT_EQ(list.GetRowColour(50), 0xFFFFFFu);
    EXPECT_EQ(list.GetRowColour(-1), 0xFFFFFFu);
}

TEST_F(ColorListCtrlTest, LabelsEveryFifthEntryFromTheTop) {
    const QImage picture = test::Picture(list.Widget());
    // One pixel to the right of the marker and the swatch, where the tick of a labelled row
    // begins.
    const int x = list.GetMarkerWidth() + list.GetSwatchWidth() + 1;
    for (int row = 0; row < 50; ++row) {
        ScreenRect r;
        ASSERT_TRUE(list.GetItemRect(row, r));
        const bool tick = plat::QRgbToColor(picture.pixel(x, r.top + 2)) == 0x000000;
        // The remainder is taken on the entry, not the row: row 4 is entry 45 and has a tick, row
        // 5 is entry 44 and has none.
        EXPECT_EQ(tick, (49 - row) % 5 == 0) << "row " << row;
    }
    EXPECT_TRUE(test::WriteSnapshot(picture, "ColorListCtrl"));
}

TEST_F(ColorListCtrlTest, SelectedRangeAltitudeAndColour) {
    // Given out of order on purpose. Rows 30 and 20 are entries 19 and 29, and at 100 per entry
    // the range is 1900 to 2900.
    Select({20, 30, 25});
    double low = 0;
    double high = 0;
    int lowEntry = 0;
    int highEntry = 0;
    list.GetSelectedRange(low, high, lowEntry, highEntry);
    EXPECT_DOUBLE_EQ(low, 1900.0);
    EXPECT_DOUBLE_EQ(high, 2900.0);
    EXPECT_EQ(lowEntry, 19);
    EXPECT_EQ(highEntry, 29);

    scheme.SetRelative(true);
    list.SetSelectionMark(49);
    // Row 49 is entry 0. In relative mode the scale reaches below zero, so the lowest entry gives
    // -2500 instead of 0.
    EXPECT_DOUBLE_EQ(list.GetSelectedAltitude(), -2500.0);
    list.SetSelectedColour(0x123456);
    EXPECT_EQ(scheme.GetColor(0), 0x123456u);

    // With nothing selected the two altitudes are equal, yet the entries span the full scale, 0 to
    // 49. A caller has to treat equal altitudes as no range.
    Select({});
    list.GetSelectedRange(low, high, lowEntry, highEntry);
    EXPECT_DOUBLE_EQ(low, high);
    EXPECT_EQ(lowEntry, 0);
    EXPECT_EQ(highEntry, 49);
}

TEST_F(ColorListCtrlTest, WithoutASchemeRowsAreWhiteAndAltitudesZero) {
    list.SetScheme(nullptr);
    EXPECT_EQ(list.GetRowColour(10), 0xFFFFFFu);
    EXPECT_EQ(list.GetSelectedColour(), 0xFFFFFFu);
    EXPECT_DOUBLE_EQ(list.GetSelectedAltitude(), 0.0);
    list.SetSelectedColour(0x0000FF); // nothing to colour
    const QImage picture = test::Picture(list.Widget());
    ScreenRect r;
    ASSERT_TRUE(list.GetItemRect(10, r));
    EXPECT_EQ(plat::QRgbToColor(picture.pixel(list.GetMarkerWidth() + 2, r.top + 1)), 0xFFFFFFu);
}

} // namespace
