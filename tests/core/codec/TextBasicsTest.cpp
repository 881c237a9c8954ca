#include "core/codec/TextBasics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using codec::Blanks;

// ---- blanks -------------------------------------------------------------------------------

// {character, blank in SpaceTab, SpaceTabLineEnds, CSpace, CSpaceNoBreak}
TEST(TextBasics, BlankSets) {
    struct Case {
        wchar_t c;
        bool spaceTab, lineEnds, cSpace, noBreak;
    };
    const Case cases[] = {
        {L' ', true, true, true, true},
        {L'\t', true, true, true, true},
        {L'\r', false, true, true, true},
        {L'\n', false, true, true, true},
        {L'\v', false, false, true, true},
        {L'\f', false, false, true, true},
        {L'\xA0', false, false, false, true},
        {L'\0', false, false, false, false},
        {L'a', false, false, false, false},
        {L'\x1F', false, false, false, false},
        {L'\u2003', false, false, false, false},
        {L'\u3000', false, false, false, false},
        {static_cast<wchar_t>(0x1000A0), false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(codec::IsBlank(c.c, Blanks::SpaceTab), c.spaceTab);
        EXPECT_EQ(codec::IsBlank(c.c, Blanks::SpaceTabLineEnds), c.lineEnds);
        EXPECT_EQ(codec::IsBlank(c.c, Blanks::CSpace), c.cSpace);
        EXPECT_EQ(codec::IsBlank(c.c, Blanks::CSpaceNoBreak), c.noBreak);
    }
    // A narrow byte 0xA0 is no no-break space: narrow text has no code page here.
    EXPECT_FALSE(codec::IsBlank('\xA0', Blanks::CSpaceNoBreak));
    EXPECT_TRUE(codec::IsBlank('\f', Blanks::CSpace));
}

TEST(TextBasics, TrimKeepsInnerBlanks) {
    struct Case {
        std::wstring_view text;
        Blanks set;
        std::wstring_view trimmed;
    };
    const Case cases[] = {
        {L"", Blanks::CSpace, L""},
        {L" \t ", Blanks::SpaceTab, L""},
        {L" a b\t", Blanks::SpaceTab, L"a b"},
        {L"\r\n a \r\n", Blanks::SpaceTab, L"\r\n a \r\n"},
        {L"\r\n a \r\n", Blanks::SpaceTabLineEnds, L"a"},
        {L"\v\fa\v", Blanks::SpaceTabLineEnds, L"\v\fa\v"},
        {L"\v\fa\v", Blanks::CSpace, L"a"},
        {L"\xA0"
         L"1 000\xA0",
         Blanks::CSpace,
         L"\xA0"
         L"1 000\xA0"},
        {L"\xA0"
         L"1 000\xA0",
         Blanks::CSpaceNoBreak, L"1 000"},
        {std::wstring_view(L" \0 ", 3), Blanks::CSpace, std::wstring_view(L"\0", 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codec::Trim(c.text, c.set), c.trimmed);
    }
    EXPECT_EQ(codec::Trim(std::string_view("  x "), Blanks::SpaceTab), "x");
}

// ---- case ---------------------------------------------------------------------------------

TEST(TextBasics, AsciiCaseTouchesOnlyAsciiLetters) {
    EXPECT_EQ(codec::AsciiUpper(std::wstring_view(L"abz@[`{AZ\u00e4\u00ff")),
              L"ABZ@[`{AZ\u00e4\u00ff");
    EXPECT_EQ(codec::AsciiUpper(std::string_view("com1:\xe4")), "COM1:\xe4");
    EXPECT_EQ(codec::AsciiLower(L'Q'), L'q');
    EXPECT_EQ(codec::AsciiLower(L'\u00c4'), L'\u00c4');
    EXPECT_EQ(codec::AsciiUpper('a'), 'A');

    struct Case {
        std::wstring_view a, b;
        bool equal;
    };
    const Case cases[] = {
        {L"", L"", true},
        {L"2.3", L"2.3", true},
        {L"True", L"tRUE", true},
        {L"DTE", L"dte", true},
        {L"dte", L"dt", false},
        {L"\u00c4", L"\u00e4", false},
        {L"[", L"{", false},
        {L"@", L"`", false},
        {std::wstring_view(L"a\0b", 3), std::wstring_view(L"A\0B", 3), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codec::EqualsNoCaseAscii(c.a, c.b), c.equal) << c.a.size();
        std::string a(c.a.begin(), c.a.end()), b(c.b.begin(), c.b.end());
        if (c.a.find_first_of(L"\u00c4\u00e4") == std::wstring_view::npos &&
            c.b.find_first_of(L"\u00c4\u00e4") == std::wstring_view::npos) {
            EXPECT_EQ(codec::EqualsNoCaseAscii(a, b), c.equal) << a;
        }
    }
}

// {character, its fixed fold}: the registry's names compare by this table on every machine.
TEST(TextBasics, FixedFoldTable) {
    struct Case {
        std::uint32_t c, folded;
    };
    const Case cases[] = {
        {'A', 'a'},       {'Z', 'z'},       {'a', 'a'},         {'@', '@'},     {'[', '['},
        {0xC0, 0xE0},     {0xD6, 0xF6},     {0xD7, 0xD7},       {0xDE, 0xFE},   {0xDF, 0xDF},
        {0xFF, 0xFF},     {0x100, 0x101},   {0x101, 0x101},     {0x12E, 0x12F}, {0x130, 0x130},
        {0x131, 0x131},   {0x132, 0x133},   {0x138, 0x138},     {0x139, 0x13A}, {0x13A, 0x13A},
        {0x147, 0x148},   {0x149, 0x149},   {0x14A, 0x14B},     {0x176, 0x177}, {0x178, 0xFF},
        {0x179, 0x17A},   {0x17D, 0x17E},   {0x17E, 0x17E},     {0x17F, 0x17F}, {0x391, 0x3B1},
        {0x3A1, 0x3C1},   {0x3A2, 0x3A2},   {0x3A3, 0x3C3},     {0x3A9, 0x3C9}, {0x3B1, 0x3B1},
        {0x400, 0x450},   {0x40F, 0x45F},   {0x410, 0x430},     {0x42F, 0x44F}, {0x430, 0x430},
        {0x1E9E, 0x1E9E}, {0xFF21, 0xFF21}, {0x10400, 0x10400},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codec::FoldFixed(c.c), c.folded) << std::hex << c.c;
    }
    EXPECT_EQ(codec::FoldFixed(std::wstring_view(L"Software\\\u00c4\u0411")),
              L"software\\\u00e4\u0431");
    EXPECT_TRUE(codec::EqualsNoCaseFixed(L"HKEY\u0178\u0391", L"hkey\u00ff\u03b1"));
    EXPECT_FALSE(codec::EqualsNoCaseFixed(L"I", L"\u0131")); // dotless i has no simple pair
    EXPECT_FALSE(codec::EqualsNoCaseFixed(L"ab", L"abc"));
}

TEST(TextBasics, UnicodeCaseIgnoresTheProcessLocale) {
    struct Case {
        wchar_t c, lower, upper;
    };
    const Case cases[] = {
        {L'a', L'a', L'A'},
        {L'Z', L'z', L'Z'},
        {L'1', L'1', L'1'},
        {L'\u00e4', L'\u00e4', L'\u00c4'},
        {L'\u00c4', L'\u00e4', L'\u00c4'},
        {L'\u00df', L'\u00df', L'\u00df'}, // no single upper-case letter
        {L'\u03c9', L'\u03c9', L'\u03a9'},
        {L'\u0416', L'\u0436', L'\u0416'},
        {L'\uff41', L'\uff41', L'\uff21'},
        {static_cast<wchar_t>(-5), static_cast<wchar_t>(-5), static_cast<wchar_t>(-5)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codec::UnicodeLower(c.c), c.lower) << static_cast<unsigned>(c.c);
        EXPECT_EQ(codec::UnicodeUpper(c.c), c.upper) << static_cast<unsigned>(c.c);
    }
    EXPECT_EQ(codec::UnicodeUpper(std::wstring_view(L"stra\u00dfe \u00e4")), L"STRA\u00dfE \u00c4");
    EXPECT_TRUE(codec::EqualsNoCaseUnicode(L"\u00c4rger", L"\u00e4RGER"));
    EXPECT_FALSE(codec::EqualsNoCaseUnicode(L"\u00c4rger", L"Arger"));
    EXPECT_FALSE(codec::EqualsNoCaseUnicode(L"a", L"ab"));
    EXPECT_EQ(codec::CompareNoCaseUnicode(L"\u00c4rger", L"\u00e4RGER"), 0);
    EXPECT_EQ(codec::CompareNoCaseUnicode(L"alpha", L"BRAVO"), -1);
    EXPECT_EQ(codec::CompareNoCaseUnicode(L"Bravo", L"alpha"), 1);
    EXPECT_EQ(codec::CompareNoCaseUnicode(L"ab", L"AB c"), -1) << "a prefix comes first";
    EXPECT_EQ(codec::CompareNoCaseUnicode(L"", L""), 0);
}

TEST(TextBasics, UpperInProcessLocaleTakesAsciiAnywhere) {
    EXPECT_EQ(codec::UpperInProcessLocale(L"deg"), L"DEG");
    EXPECT_EQ(codec::UpperInProcessLocale(L"Type=1"), L"TYPE=1");
    EXPECT_EQ(codec::UpperInProcessLocale(L""), L"");
}

// ---- hexadecimal --------------------------------------------------------------------------

// ---- control characters -------------------------------------------------------------------

TEST(TextBasics, ControlCharacters) {
    struct Case {
        std::uint32_t c;
        bool control;
    };
    const Case cases[] = {{0x00, true},    {0x09, true},   {0x0A, true},   {0x0D, true},
                          {0x1F, true},    {0x20, false},  {0x7E, false},  {0x7F, true},
                          {0x80, true},    {0x85, true},   {0x9F, true},   {0xA0, false},
                          {0x2027, false}, {0x2028, true}, {0x2029, true}, {0x202A, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(codec::IsControlChar(static_cast<wchar_t>(c.c)), c.control) << c.c;
    }
    // A single byte of 0x80 and up is a character of the code page, not a control.
    EXPECT_FALSE(codec::IsControlChar(static_cast<char>(0x85)));
    EXPECT_TRUE(codec::IsControlChar('\x7F'));

    EXPECT_EQ(codec::BlankControls(L"Hof\r\nC4700000N\x85\x2028x"), L"Hof  C4700000N  x");
    EXPECT_EQ(codec::BlankControls(L""), L"");
}

TEST(TextBasics, HexDigits) {
    const std::wstring digits = L"0123456789ABCDEFabcdef";
    const int values[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                          11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
    for (std::size_t i = 0; i < digits.size(); ++i) {
        EXPECT_EQ(codec::HexDigitValue(digits[i]), values[i]);
        EXPECT_EQ(codec::HexDigitValue(static_cast<char>(digits[i])), values[i]);
    }
    for (wchar_t c : {L'g', L'G', L'/', L':', L'@', L'`', L' ', L'\0', L'\uFF10'}) {
        EXPECT_EQ(codec::HexDigitValue(c), -1);
    }
    for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '\xB0', '\xE1'}) {
        EXPECT_EQ(codec::HexDigitValue(c), -1) << static_cast<int>(c);
    }
}

TEST(TextBasics, HexFormatting) {
    EXPECT_EQ(codec::HexDigitLower(0), '0');
    EXPECT_EQ(codec::HexDigitLower(10), 'a');
    EXPECT_EQ(codec::HexDigitLower(0x1F), 'f'); // the low four bits only
    struct Case {
        std::uint64_t value;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        {0, 2, "00"},
        {0xAB, 2, "ab"},
        {0x5, 1, "5"},
        {0xCBF43926, 8, "cbf43926"},
        {0x1234, 8, "00001234"},
        {0x1234, 2, "34"},
        {~std::uint64_t{0}, 16, "ffffffffffffffff"},
        {0x1, 18, "000000000000000001"},
        {0xFF, 0, ""},
    };
    for (const Case& c : cases) {
        std::string out = "x";
        codec::AppendHexLower(out, c.value, c.digits);
        EXPECT_EQ(out, std::string("x") + c.text);
    }
}

} // namespace
