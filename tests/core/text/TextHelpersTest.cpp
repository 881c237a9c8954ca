// ctest-labels: locale
#include "core/text/TextHelpers.h"
#include "core/geo/DisplayMetrics.h"
#include "core/text/Base36.h"
#include "platform/os/Screen.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextHelpersTest, Base36Digits) {
    EXPECT_EQ(Base36Digit(0), L'0');
    EXPECT_EQ(Base36Digit(9), L'9');
    EXPECT_EQ(Base36Digit(10), L'A');
    EXPECT_EQ(Base36Digit(35), L'Z');
    EXPECT_EQ(Base36Digit(36), L'_');
    EXPECT_EQ(Base36Digit(-1), L'_');
    for (int v = 0; v < 36; ++v) {
        EXPECT_EQ(Base36Value(Base36Digit(v)), v);
    }
    EXPECT_UNKNOWN(Base36Value(L'z'));
    EXPECT_UNKNOWN(Base36Value(L'_'));
    EXPECT_UNKNOWN(Base36Value(L'\u00c4'));
}

TEST(TextHelpersTest, CleanDisplayText) {
    EXPECT_EQ(CleanDisplayText(L"Wind && Rain"), L"Wind & Rain");
    EXPECT_EQ(CleanDisplayText(L"a&&&&b"), L"a&&b");
    EXPECT_EQ(CleanDisplayText(L"a&b"), L"a&b");
    EXPECT_EQ(CleanDisplayText(L"line1\r\nline2\t!"), L"line1line2!");
    EXPECT_EQ(CleanDisplayText(L"&&\x01&"), L"&&");
    EXPECT_EQ(CleanDisplayText(L""), L"");
    EXPECT_EQ(CleanDisplayText(L"\u00d6hringen"), L"\u00d6hringen");
}

class FontSizeTest : public ::testing::Test {
protected:
    void TearDown() override {
        plat::Screen::Reset();
        InitScreenMetrics();
    }
    plat::ScopedScreen m_keep;
};

TEST_F(FontSizeTest, PixelsAndPointsAtTheDisplayResolution) {
    plat::Screen::SetDpi(96);
    InitScreenMetrics();
    EXPECT_EQ(PointsToFontHeight(9), -12);
    EXPECT_EQ(PointsToFontHeight(8), -11); // 10.67 + 0.5 -> 11
    EXPECT_EQ(PointsToFontHeight(0), 0);
    EXPECT_EQ(FontHeightToPoints(-12), 9);
    EXPECT_EQ(FontHeightToPoints(-16), 12);
    EXPECT_EQ(FontHeightToPoints(16), 11); // a cell height: 0.5 - 12 truncates to -11
    EXPECT_EQ(FontHeightToPoints(0), 0);

    plat::Screen::SetDpi(192);
    InitScreenMetrics();
    EXPECT_EQ(PointsToFontHeight(9), -24);
    EXPECT_EQ(FontHeightToPoints(-24), 9);
}

constexpr ComboTableRow kOffsets[] = {
    {0, 0, L"Auto", 0.0}, {1, 0, L"-2", 0.0}, {2, 0, L"0", 0.0},
    {3, 0, L"1", 0.0},    {4, 0, L"2", 0.0},  kComboTableEnd,
};

TEST(TextHelpersTest, UtcOffsetToText) {
    EXPECT_EQ(UtcOffsetToText(kOffsets, 2.0 / 24), L"2");
    EXPECT_EQ(UtcOffsetToText(kOffsets, 1.0 / 24), L"1");
    EXPECT_EQ(UtcOffsetToText(kOffsets, -2.0 / 24), L"-2");
    EXPECT_EQ(UtcOffsetToText(kOffsets, 0.0), L"0");
    // 10 ms short of two hours still counts as two (the offset is moved 10 ms away from 0).
    EXPECT_EQ(UtcOffsetToText(kOffsets, (7200000.0 - 9) / 86400000.0), L"2");
    EXPECT_EQ(UtcOffsetToText(kOffsets, (7200000.0 - 11) / 86400000.0), L"1");
    EXPECT_EQ(UtcOffsetToText(kOffsets, 5.0 / 24), L"Auto"); // no row: the first
    EXPECT_EQ(UtcOffsetToText(kOffsets, 1.0), L"Auto");      // out of range
    EXPECT_EQ(UtcOffsetToText(kOffsets, -100.0), L"Auto");
    EXPECT_EQ(UtcOffsetToText(nullptr, 0.0), L"");
    EXPECT_EQ(UtcOffsetToText(&kComboTableEnd, 0.0), L"");
}

TEST(TextHelpersTest, UtcOffsetFromText) {
    EXPECT_DOUBLE_EQ(UtcOffsetFromText(&kOffsets[4], L"2"), 2.0 / 24);
    EXPECT_DOUBLE_EQ(UtcOffsetFromText(&kOffsets[1], L"-2"), -2.0 / 24);
    EXPECT_DOUBLE_EQ(UtcOffsetFromText(&kOffsets[4], L"1"), -100.0); // not the row's text
    EXPECT_DOUBLE_EQ(UtcOffsetFromText(nullptr, L"2"), -100.0);
    EXPECT_DOUBLE_EQ(UtcOffsetFromText(&kComboTableEnd, L""), -100.0);
}

} // namespace
