// ctest-labels: locale
#include "live/nmea/ScanNumber.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ScanNumber, DoublesAreReadAsPercentLfReadsThemWithoutTheLocale) {
    struct Case {
        const wchar_t* text;
        bool ok;
        double value;
        std::size_t used;
    };
    const Case cases[] = {
        {L"1.5708,30", true, 1.5708, 6},
        {L"  -12.5e2x", true, -1250.0, 9},
        {L"+.5", true, 0.5, 3},
        {L"7.", true, 7.0, 2},
        {L"1e", true, 1.0, 1},
        {L"1e+", true, 1.0, 1},
        {L"2E-3", true, 0.002, 4},
        {L"1,5", true, 1.0, 1},
        {L"", false, 0, 0},
        {L"abc", false, 0, 0},
        {L".", false, 0, 0},
        {L"-", false, 0, 0},
        {L"e5", false, 0, 0},
        {L"inf", false, 0, 0},
        {L"nan", false, 0, 0},
        {L"1e999", true, std::numeric_limits<double>::max(), 5},
        {L"-1e-999", true, -0.0, 7},
    };
    for (const Case& c : cases) {
        double value = 99.0;
        std::size_t used = 0;
        EXPECT_EQ(ScanDouble(c.text, value, &used), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 99.0) << c.text;
        if (c.ok) {
            EXPECT_EQ(used, c.used) << c.text;
        }
    }
}

TEST(ScanNumber, IntegersTakeTheBaseFromTheirPrefix) {
    struct Case {
        const wchar_t* text;
        bool ok;
        std::int32_t value;
    };
    const Case cases[] = {
        {L"0", true, 0},
        {L" 12,3", true, 12},
        {L"-7", true, -7},
        {L"+9x", true, 9},
        {L"0x1A", true, 26},
        {L"0X1f", true, 31},
        {L"-0x10", true, -16},
        {L"010", true, 8},
        {L"09", true, 0},
        {L"0x", true, 0},
        {L"0xg", true, 0},
        {L"x", false, 0},
        {L"", false, 0},
        {L"-", false, 0},
        {L"+x", false, 0},
        {L"99999999999", true, std::numeric_limits<std::int32_t>::max()},
        {L"-99999999999", true, std::numeric_limits<std::int32_t>::min()},
    };
    for (const Case& c : cases) {
        std::int32_t value = 55;
        EXPECT_EQ(ScanInt(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 55) << c.text;
    }
}

} // namespace
