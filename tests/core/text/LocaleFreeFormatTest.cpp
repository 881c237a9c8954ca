// ctest-labels: locale
#include "core/text/LocaleFreeFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Makes the environment's locale (LC_ALL of the run) the process locale, as Qt does at start.
class LocaleFreeFormat : public ::testing::Test {
protected:
    void SetUp() override { std::setlocale(LC_ALL, ""); }
};

TEST_F(LocaleFreeFormat, TheGermanRunReallyHasADecimalComma) {
    const char* all = std::getenv("LC_ALL");
    if (all == nullptr || std::strncmp(all, "de_DE", 5) != 0) {
        GTEST_SKIP() << "only meaningful under LC_ALL=de_DE.UTF-8";
    }
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", 2.5);
    EXPECT_STREQ(buffer, "2,5"); // what printf would have shown
    EXPECT_EQ(StrPrintf(L"%.1f", 2.5), L"2.5");
}

struct Case {
    const wchar_t* expected;
    std::wstring actual;
};

TEST_F(LocaleFreeFormat, FloatingConversionsMatchTheCLocalePrintf) {
    const Case cases[] = {
        {L"3.14", StrPrintf(L"%.2f", 3.14159)},
        {L"0.50", StrPrintf(L"%.2f", 0.5)},
        {L"-3.00", StrPrintf(L"%.2f", -3.0)},
        {L"12", StrPrintf(L"%.0f", 12.34)},
        {L"2", StrPrintf(L"%.0f", 2.5)}, // ties to even on the binary value, as printf
        {L"0.1", StrPrintf(L"%0.1f", 0.1)},
        {L"1.000000", StrPrintf(L"%f", 1.0)},
        {L"+1.2", StrPrintf(L"%+.1f", 1.2)},
        {L"+0.0", StrPrintf(L"%+.1f", 0.0)},
        {L"-0.0", StrPrintf(L"%+.1f", -0.04)},
        {L"-118.1", StrPrintf(L"%+.1f", -118.11)},
        {L"30.500", StrPrintf(L"%06.3f", 30.5)},
        {L"05.500", StrPrintf(L"%06.3f", 5.5)},
        {L"-05.50", StrPrintf(L"%06.2f", -5.5)},
        {L"-005.5", StrPrintf(L"%06.1f", -5.5)},
        {L"008.5000", StrPrintf(L"%08.4f", 8.5)},
        {L"  2.50", StrPrintf(L"%6.2f", 2.5)},
        {L"2.50  |", StrPrintf(L"%-6.2f|", 2.5)},
        {L" 2.5", StrPrintf(L"% .1f", 2.5)},
        {L"1.5000", StrPrintf(L"%.*f", 4, 1.5)},
        {L"1.500000e+03", StrPrintf(L"%e", 1500.0)},
        {L"1.5E+03", StrPrintf(L"%.1E", 1500.0)},
        {L"1500", StrPrintf(L"%g", 1500.0)},
        {L"1e+10", StrPrintf(L"%g", 1e10)},
        {L"0.0001", StrPrintf(L"%g", 0.0001)},
        {L"inf", StrPrintf(L"%f", std::numeric_limits<double>::infinity())},
        {L"  -inf", StrPrintf(L"%06f", -std::numeric_limits<double>::infinity())},
        {L"NAN", StrPrintf(L"%F", std::numeric_limits<double>::quiet_NaN())},
        {L"3.0", StrPrintf(L"%.1f", 3)},     // an integer given to %f is converted
        {L"0.2", StrPrintf(L"%.1f", 0.25f)}, // an exact tie goes to even
        {L"0.3", StrPrintf(L"%.1f", 0.3f)},
        {L"12345678901234567168.00", StrPrintf(L"%.2f", 12345678901234567890.0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST_F(LocaleFreeFormat, IntegerConversionsMatchPrintf) {
    const Case cases[] = {
        {L"42", StrPrintf(L"%d", 42)},
        {L"-42", StrPrintf(L"%i", -42)},
        {L"007", StrPrintf(L"%03d", 7)},
        {L"-07", StrPrintf(L"%03d", -7)},
        {L"  7", StrPrintf(L"%3d", 7)},
        {L"7  |", StrPrintf(L"%-3d|", 7)},
        {L"+7", StrPrintf(L"%+d", 7)},
        {L"  007", StrPrintf(L"%5.3d", 7)},
        {L"", StrPrintf(L"%.0d", 0)},
        {L"4294967295", StrPrintf(L"%u", -1)},
        {L"18446744073709551615", StrPrintf(L"%lu", -1LL)},
        {L"ff", StrPrintf(L"%x", 255)},
        {L"00FF", StrPrintf(L"%04X", 255)},
        {L"17", StrPrintf(L"%o", 15)},
        {L"-9223372036854775808", StrPrintf(L"%lld", std::numeric_limits<long long>::min())},
        {L"18446744073709551615",
         StrPrintf(L"%llu", std::numeric_limits<unsigned long long>::max())},
        {L"1234567", StrPrintf(L"%I64d", 1234567LL)},
        {L"999", StrPrintf(L"%d", 999.9)}, // a double given to %d is truncated
        {L"-999", StrPrintf(L"%d", -999.9)},
        {L"1", StrPrintf(L"%d", true)},
        {L"65", StrPrintf(L"%d", L'A')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST_F(LocaleFreeFormat, TextsCharactersAndPercent) {
    const std::wstring wide = L"km/h";
    const Case cases[] = {
        {L"12km", StrPrintf(L"%d%s", 12, L"km")},
        {L"12 km/h", StrPrintf(L"%d %s", 12, wide)},
        {L"12 km/h", StrPrintf(L"%d %ls", 12, std::wstring_view(wide))},
        {L"abc", StrPrintf(L"%s", "abc")},
        {L"\u00E9t\u00E9", StrPrintf(L"%s", "\xE9t\xE9")}, // narrow bytes are Latin-1
        {L"ab", StrPrintf(L"%.2s", L"abcdef")},
        {L"   ab", StrPrintf(L"%5s", L"ab")},
        {L"ab   |", StrPrintf(L"%-5s|", L"ab")},
        {L"(null)", StrPrintf(L"%s", static_cast<const wchar_t*>(nullptr))},
        {L"47\u00B030'", StrPrintf(L"%02d%c%02d%c", 47, L'\u00B0', 30, L'\'')},
        {L"x", StrPrintf(L"%c", 'x')},
        {L"100%", StrPrintf(L"%d%%", 100)},
        {L"A", StrPrintf(L"%c", 65)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST_F(LocaleFreeFormat, MalformedFormatsAndMissingArgumentsAreSafe) {
    const Case cases[] = {
        {L"a", StrPrintf(L"a%d")}, // missing argument prints nothing
        {L"1 ", StrPrintf(L"%d %d", 1)},  {L"%", StrPrintf(L"%")}, // lone percent at the end
        {L"%5", StrPrintf(L"%5")},                                 // cut off inside a conversion
        {L"%y", StrPrintf(L"%y", 1)},                              // unknown conversion copied
        {L"", StrPrintf(L"%d", L"text")},                          // a text given to %d
        {L"", StrPrintf(L"%s", 12)},                               // a number given to %s
        {L"x", StrPrintf(L"x", 1, 2)},                             // extra arguments ignored
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
    }
    // A huge width is capped instead of asking for gigabytes.
    EXPECT_EQ(StrPrintf(L"%999999999d", 1).size(), 65536u);
    EXPECT_EQ(StrPrintf(L"%.999999999f", 1.0).size(), 65538u);
}

TEST_F(LocaleFreeFormat, NarrowOutput) {
    EXPECT_EQ(StrPrintfA("%02d%05d%c", 47, 30000, 'N'), "4730000N");
    EXPECT_EQ(StrPrintfA("%.3f", 1.0005), "1.000"); // 1.0005 lies just below the tie
    EXPECT_EQ(StrPrintfA("%s|%s", L"a\u00E9", L"\u20AC"), "a\xE9|?");
    EXPECT_EQ(StrPrintfA("%c", L'\u20AC'), "?");
}

} // namespace
