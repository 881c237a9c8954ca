// ctest-labels: locale
#include "live/nmea/ScanNumber.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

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

// A number is read whole however long it is, and gives what strtod gives ("C" locale): only
// 96 characters of it were once kept, so a hundred leading zeros before a digit, a long
// fraction before an exponent, or the digit that decides a rounding were lost.
TEST(ScanNumber, LongDigitRunsReadAsStrtodReadsThem) {
    const std::string zeros(100, '0');
    const std::string many(400, '0');
    std::string digits;
    for (int i = 0; i < 30; ++i) {
        digits += "123456789";
    }
    const std::string texts[] = {
        zeros + "1",
        "0." + zeros + "1",
        "0." + zeros + "1e+120",
        "0." + zeros + "0001e+120",
        "1" + zeros,
        "1" + zeros + ".5e-50",
        "9007199254740993." + zeros + "1", // halfway, decided by the last digit
        "9007199254740993" + zeros + "1e-101",
        digits,
        digits + "e-200",
        "0." + digits + "e+5",
        "0." + many + "1e+420",
        "-0." + many + "25e+401",
        "0." + many + "1",             // below the double range: zero
        "1" + many,                    // above it: the largest double
        "0." + many + "1e+100" + many, // the exponent's own digits are read whole too
        std::string(300, '9') + "." + std::string(300, '9'),
    };
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    ASSERT_NE(c, static_cast<locale_t>(0));
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40) + "... (" + std::to_string(text.size()) + ")");
        double expected = strtod_l(text.c_str(), nullptr, c);
        if (std::isinf(expected)) {
            expected = std::copysign(std::numeric_limits<double>::max(), expected);
        }
        const std::wstring wide(text.begin(), text.end());
        double value = 99.0;
        std::size_t used = 0;
        ASSERT_TRUE(ScanDouble(wide + L",x", value, &used));
        EXPECT_EQ(value, expected);
        EXPECT_EQ(used, text.size());
    }
    freelocale(c);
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
