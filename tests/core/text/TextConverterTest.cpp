// ctest-labels: locale
#include "core/text/TextConverter.h"
#include "core/types/Unknown.h"
#include "platform/os/Clock.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string FromHex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

// ----- numbers and booleans under 1033 -------------------------------------------------

struct IntCase {
    std::wstring text;
    std::int32_t expected; // the default 7 where the text does not convert
    bool error;
};

TEST(TextConverterNumbers, TextToIntTable) {
    const std::vector<IntCase> cases = {
        {L"42", 42, false},
        {L" -17 ", -17, false},
        {L"+5", 5, false},
        {L"1,000", 1000, false},
        {L"12,345,678", 12345678, false},
        {L"2.5", 2, false}, // half to even
        {L"3.5", 4, false},
        {L"-2.5", -2, false},
        {L"2.51", 3, false},
        {L"1e3", 1000, false},
        {L"2147483647", 2147483647, false},
        {L"-2147483648", INT32_MIN, false},
        {std::wstring(L"5\0"
                      L"9",
                      3),
         5, false}, // read as a C text: up to the zero
        {L"2147483648", 7, true},
        {L"12x", 7, true},
        {L"", 7, true},
        {L"   ", 7, true},
        {L"-", 7, true},
        {L".", 7, true},
        {L"1e", 7, true},
        {L"abc", 7, true},
        {L"0x10", 7, true},
        {L"1 2", 7, true},
        {L"1,5", 7, true}, // not a digit group: refused rather than read as 15
        {L"1000,000", 7, true},
        {L"--1", 7, true},
        {std::wstring(1000, L'9'), 7, true},
        {L"1e999999999999", 7, true},
    };
    CTextConverter cv;
    for (const auto& c : cases) {
        bool error = false;
        EXPECT_EQ(cv.TextToInt(c.text, 7, &error), c.expected)
            << "text '" << std::string(c.text.begin(), c.text.end()) << "'";
        EXPECT_EQ(error, c.error) << "text '" << std::string(c.text.begin(), c.text.end()) << "'";
        EXPECT_EQ(cv.TextToInt(c.text, 7), c.expected); // no flag: no crash either
    }
    // The flag is set on failure and never cleared.
    bool error = true;
    cv.TextToInt(L"1", 0, &error);
    EXPECT_TRUE(error);
}

struct DoubleCase {
    std::wstring text;
    double expected;
    bool error;
};

TEST(TextConverterNumbers, TextToDoubleTable) {
    const std::vector<DoubleCase> cases = {
        {L"1.5", 1.5, false},        {L"-0.25", -0.25, false},  {L".5", 0.5, false},
        {L"5.", 5.0, false},         {L"1.5E3", 1500.0, false}, {L"1e-3", 0.001, false},
        {L"1,234.5", 1234.5, false}, {L" 3.25\t", 3.25, false}, {L"-0", 0.0, false},
        {L"1E+20", 1e20, false},     {L"1.5.3", -1.0, true},    {L"1,5", -1.0, true},
        {L"nan", -1.0, true},        {L"inf", -1.0, true},      {L"1e400", -1.0, true},
        {L"", -1.0, true},           {L"e5", -1.0, true},       {L"1.5 m", -1.0, true},
        {L"\x00E4", -1.0, true},     {L"1e+", -1.0, true},      {L"+-1", -1.0, true},
    };
    CTextConverter cv;
    for (const auto& c : cases) {
        bool error = false;
        double v = cv.TextToDouble(c.text, -1.0, &error);
        EXPECT_EQ(v, c.expected) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(error, c.error) << std::string(c.text.begin(), c.text.end());
    }
    EXPECT_FALSE(std::signbit(cv.TextToDouble(L"-0", 1.0)));
}

TEST(TextConverterNumbers, NumberToTextTable) {
    CTextConverter cv;
    const std::vector<std::pair<double, std::wstring>> cases = {
        {1.5, L"1.5"},
        {-0.25, L"-0.25"},
        {0.0, L"0"},
        {-0.0, L"0"},
        {100.0, L"100"},
        {0.1, L"0.1"},
        {1.0 / 3.0, L"0.333333333333333"},
        {1e20, L"1E+20"},
        {123456789012345678.0, L"1.23456789012346E+17"},
        {0.0001, L"0.0001"},
        {1e-5, L"1E-05"},
        {UnknownValue, L"-16384"},
        {std::nan(""), L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cv.DoubleToText(c.first), c.second);
    }
    EXPECT_EQ(cv.IntToText(0), L"0");
    EXPECT_EQ(cv.IntToText(INT32_MIN), L"-2147483648");
    EXPECT_EQ(cv.IntToText(2147483647), L"2147483647");
    // Fifteen significant digits survive the round trip.
    for (double v : {3.14159265358979, -1234.5678, 6.02214076e23, 1.0e-7}) {
        double back = cv.TextToDouble(cv.DoubleToText(v), 0.0);
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
    }
}

TEST(TextConverterNumbers, Booleans) {
    CTextConverter cv;
    EXPECT_EQ(cv.BoolToText(true), L"-1");
    EXPECT_EQ(cv.BoolToText(false), L"0");
    struct Case {
        std::wstring text;
        bool expected;
        bool error;
    };
    const std::vector<Case> cases = {
        {L"-1", true, false},   {L"0", false, false},     {L"1", true, false},
        {L"True", true, false}, {L"FALSE", false, false}, {L" true ", true, false},
        {L"2.5", true, false},  {L"0.0", false, false},   {L"yes", true, true},
        {L"", true, true},      {L"truex", true, true},
    };
    for (const auto& c : cases) {
        bool error = false;
        EXPECT_EQ(cv.TextToBool(c.text, true, &error), c.expected)
            << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(error, c.error) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(TextConverterNumbers, OtherLocaleSeparators) {
    CTextConverter cv;
    cv.SetLocale(1031); // German: ',' decimal, '.' groups
    EXPECT_EQ(cv.DoubleToText(1.5), L"1,5");
    EXPECT_EQ(cv.TextToDouble(L"1.234,5", 0.0), 1234.5);
    EXPECT_EQ(cv.TextToInt(L"1,5", 0), 2);
    bool error = false;
    cv.TextToDouble(L"1.5", 0.0, &error);
    EXPECT_TRUE(error);
    EXPECT_EQ(cv.BoolToText(true), L"-1");
    cv.SetLocale(1033);
    EXPECT_EQ(cv.DoubleToText(1.5), L"1.5");
}

// ----- dates ------------------------------------------------------------------------------

TEST(TextConverterDates, VariantDateTable) {
    CTextConverter cv;
    const std::vector<std::pair<double, std::wstring>> toText = {
        {38457.0, L"4/15/2005"},
        {38457.75, L"4/15/2005 6:00:00 PM"},
        {38457.0 + 1.0 / 86400.0, L"4/15/2005 12:00:01 AM"},
        {0.5, L"12:00:00 PM"},
        {0.0, L"12:00:00 AM"},
        {2.0, L"1/1/1900"},
        {-1.25, L"12/29/1899 6:00:00 AM"},
        {2958465.0, L"12/31/9999"},
        {-657434.0, L"1/1/100"},
        {1e10, L""},
        {std::nan(""), L""},
    };
    for (const auto& c : toText) {
        EXPECT_EQ(cv.DateVariantToText(c.first), c.second) << c.first;
    }
    struct Case {
        std::wstring text;
        double expected; // -1 where the text does not convert
    };
    const std::vector<Case> fromText = {
        {L"4/15/2005", 38457.0},
        {L"4/15/2005 6:00:00 PM", 38457.75},
        {L"4/15/05", 38457.0},
        {L"2005-04-15 18:00", 38457.75},
        {L"April 15, 2005", 38457.0},
        {L"15 Apr 2005", 38457.0},
        {L"12:00:00 PM", 0.5},
        {L"12:00:00 AM", 0.0},
        {L"18:30", 0.7708333333333334},
        {L"6 PM", 0.75},
        {L"1/1/1900 12:00:00 AM", 2.0},
        {L"12/29/1899 6:00:00 AM", -1.25},
        {L"2/30/2005", -1.0},
        {L"13/1/2005", -1.0},
        {L"25:00", -1.0},
        {L"13:00 PM", -1.0},
        {L"garbage", -1.0},
        {L"", -1.0},
        {L"5", -1.0},
        {L"4/15/2005 6:00:00 PM PM", -1.0},
        {L"99999999999/1/1", -1.0},
        {L"1/2/3/4/5/6/7/8/9/1/2/3/4/5/6/7/8/9/1/2/3/4/5/6/7/8/9/1/2/3/4/5/6/7/8/9", -1.0},
    };
    for (const auto& c : fromText) {
        bool error = false;
        double v = cv.TextToDateVariant(c.text, -1.0, &error);
        EXPECT_NEAR(v, c.expected, 1e-9) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(error, c.expected == -1.0) << std::string(c.text.begin(), c.text.end());
    }
    for (double d : {38457.520833333336, 22386.0, 0.25, 58546.999988425925}) {
        EXPECT_NEAR(cv.TextToDateVariant(cv.DateVariantToText(d), -1.0), d, 1.0 / 86400.0);
    }
}

TEST(TextConverterDates, FixedForm) {
    CTextConverter cv;
    EXPECT_EQ(cv.DateToText(38457.0), L"15.04.05");
    EXPECT_EQ(cv.DateToText(0.5), L"12:00:00");
    EXPECT_EQ(cv.DateToText(38457.75), L"15.04.05 18:00:00");
    EXPECT_EQ(cv.DateToText(0.0), L"00:00:00");
    EXPECT_EQ(cv.DateToText(-1.25), L"29.12.99 06:00:00");
    EXPECT_EQ(cv.DateToText(std::nan("")), L"");

    struct Case {
        std::wstring text;
        double expected;
    };
    const std::vector<Case> cases = {
        {L"15.04.05 12:30:00", 38457.520833333336},
        {L"15.04.61", 22386.0},
        {L"15.04.60", 58546.0},
        {L"12:30:00", 0.5208333333333334},
        {L"  15.04.05  ", 38457.0},
        {L"15.04.2005", 38457.0}, // a four-digit year is taken whole
        {L"15.04.2005 18:00:00", 38457.75},
        {L"31.02.05", 0.0}, // no such day
        {L"abc", 0.0},
        {L"", 0.0},
        // Hours and minutes that do not convert count 0; only the 9 seconds remain.
        {L"99999999999:99999999999:9", 9.0 / 86400.0},
    };
    for (const auto& c : cases) {
        bool error = true;
        double v = cv.TextToDate(c.text, &error);
        EXPECT_NEAR(v, c.expected, 1e-9) << std::string(c.text.begin(), c.text.end());
        EXPECT_FALSE(error); // this form reports no error
    }
    // A missing date part gives today; a date without its year is in this year. The clock is
    // a fake one, so that the day cannot change in between.
    {
        test::FakeClock clock;
        const double today = std::floor(plat::NowLocalOle());
        EXPECT_EQ(cv.TextToDate(L"15..05"), today);
        EXPECT_EQ(cv.TextToDateVariant(L"4/15", -1.0), 45031.0); // 2023-04-15
    }

    for (double d : {38457.520833333336, 22386.25, 58546.0}) {
        EXPECT_NEAR(cv.TextToDate(cv.DateToText(d)), d, 1.0 / 86400.0);
    }
}

TEST(TextConverterDates, CutToken) {
    std::wstring s = L"15.04.05 12";
    EXPECT_EQ(CutToken(s, L'.', 2), L"15");
    EXPECT_EQ(s, L"04.05 12");
    EXPECT_EQ(CutToken(s, L'.', 2), L"04");
    EXPECT_EQ(CutToken(s, L'.', 2), L"05");
    EXPECT_EQ(s, L" 12");
    std::wstring empty;
    EXPECT_EQ(CutToken(empty, L'.', 2), L"");
    std::wstring shortText = L"7";
    EXPECT_EQ(CutToken(shortText, L':', 2), L"7");
    EXPECT_EQ(shortText, L"");
    std::wstring neg = L"abc";
    EXPECT_EQ(CutToken(neg, L':', -3), L"");
    EXPECT_EQ(neg, L"abc");
}

// ----- UTF-8 and base64, against references computed with Python --------------------------
// (str.encode('utf-8'); base64.b64encode(...).translate('/' -> '*'))

TEST(TextConverterUtf8, EncodeDecodeTable) {
    const std::vector<std::pair<std::wstring, std::string>> cases = {
        {L"", ""},
        {L"a", "61"},
        {L"\u00e4", "c3a4"},
        {L"\u0410", "d090"},
        {L"\u20ac", "e282ac"},
        {L"\uffff", "efbfbf"},
        {L"\U00010000", "f0908080"},
        {L"\U0001F600", "f09f9880"},
        {L"\U0010FFFF", "f48fbfbf"},
        {L"Z\u00fcrich \u20ac\U0001F600", "5ac3bc7269636820e282acf09f9880"},
        {L"\u007f\u0080\u07ff\u0800", "7fc280dfbfe0a080"},
    };
    CTextConverter cv;
    for (const auto& c : cases) {
        std::string bytes;
        EXPECT_TRUE(cv.WideToUtf8(c.first, bytes));
        EXPECT_EQ(Hex(bytes), c.second);
        std::wstring text = L"unchanged";
        EXPECT_TRUE(cv.Utf8ToWide(FromHex(c.second), text)) << c.second;
        EXPECT_EQ(text, c.first);
    }
    // An embedded zero is a character like any other.
    std::wstring text;
    EXPECT_TRUE(cv.Utf8ToWide(std::string("a\0b", 3), text));
    EXPECT_EQ(text, std::wstring(L"a\0b", 3));
}

TEST(TextConverterUtf8, InvalidInputFails) {
    // Every one of these is refused by Python's strict decoder as well.
    const std::vector<std::string> invalid = {
        "c3", "80",     "c080",   "eda080", "f4908080", "f8888080", "e282",
        "ff", "f09f98", "c3a4c3", "e0808f", "f0808080", "c2",       "61ff62",
    };
    CTextConverter cv;
    for (const auto& hex : invalid) {
        std::wstring text = L"unchanged";
        EXPECT_FALSE(cv.Utf8ToWide(FromHex(hex), text)) << hex;
        EXPECT_EQ(text, L"unchanged") << hex;
    }
    // Characters that are not Unicode scalar values are encoded as U+FFFD and reported.
    std::string bytes;
    EXPECT_FALSE(cv.WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800)) + L"a", bytes));
    EXPECT_EQ(Hex(bytes), "efbfbd61");
    EXPECT_FALSE(cv.WideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000)), bytes));
    EXPECT_EQ(Hex(bytes), "efbfbd");
}

TEST(TextConverterBase64, AgreesWithReference) {
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all += static_cast<char>(i);
    }
    const std::vector<std::pair<std::string, std::wstring>> cases = {
        {"", L""},
        {"a", L"YQ=="},
        {"ab", L"YWI="},
        {"abc", L"YWJj"},
        {"abcd", L"YWJjZA=="},
        {"\xff", L"*w=="},
        {"\xff\xff", L"**8="},
        {"\xff\xff\xff", L"****"},
        {"\xfb\xef\xbe", L"++++"},
        {std::string(1, '\0'), L"AA=="},
        {std::string(5, '\0'), L"AAAAAAA="},
        {all,
         L"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+"
         L"P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9"
         L"fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8"
         L"vb6*wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t*g4eLj5OXm5+jp6uvs7e7v8PHy8*T19vf4+fr7"
         L"*P3+*w=="},
    };
    CTextConverter cv;
    for (const auto& c : cases) {
        std::wstring text = L"x";
        EXPECT_TRUE(cv.Base64Encode(c.first.data(), c.first.size(), text));
        EXPECT_EQ(text, c.second);
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(cv.Base64Decode(c.second, bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.first);
    }
}

TEST(TextConverterBase64, DecoderEdges) {
    CTextConverter cv;
    std::vector<std::uint8_t> bytes;
    // The end of the text counts as '='.
    EXPECT_TRUE(cv.Base64Decode(L"YQ", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "a");
    EXPECT_TRUE(cv.Base64Decode(L"YWI", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "ab");
    // A group starting with '=' gives nothing.
    EXPECT_TRUE(cv.Base64Decode(L"====YWJj", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
    // '/' belongs to the usual alphabet, not to this one.
    EXPECT_FALSE(cv.Base64Decode(L"//8=", bytes));
    EXPECT_FALSE(cv.Base64Decode(L"YW\nJj", bytes));

    // The caller's buffer is never overrun.
    std::uint8_t small[4] = {0, 0, 0, 0xAA};
    std::size_t count = 99;
    EXPECT_FALSE(cv.Base64Decode(L"YWJjZA==", small, 3, count));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(small[3], 0xAA);
    EXPECT_TRUE(cv.Base64Decode(L"YWJjZA==", small, 4, count));
    EXPECT_EQ(count, 4u);
    EXPECT_FALSE(cv.Base64Decode(L"YQ==", nullptr, 0, count));
    EXPECT_EQ(count, 0u);
    std::wstring text;
    EXPECT_FALSE(cv.Base64Encode(nullptr, 3, text));
}

TEST(TextConverterBase64, StandardAlphabetEndsWithSlash) {
    using Alphabet = CTextConverter::Base64Alphabet;
    CTextConverter cv;
    const std::string bytes = "\xff\xff\xfb\xef\xbe";
    std::wstring text;
    EXPECT_TRUE(cv.Base64Encode(bytes.data(), bytes.size(), text, Alphabet::Standard));
    EXPECT_EQ(text, L"///7774=");
    std::vector<std::uint8_t> back;
    EXPECT_TRUE(cv.Base64Decode(text, back, Alphabet::Standard));
    EXPECT_EQ(std::string(back.begin(), back.end()), bytes);
    // Each alphabet refuses the other's last character.
    EXPECT_FALSE(cv.Base64Decode(L"**8=", back, Alphabet::Standard));
    EXPECT_FALSE(cv.Base64Decode(L"//8=", back, Alphabet::System));
}

// ----- code pages --------------------------------------------------------------------------

TEST(TextConverterCodePages, RoundTrips) {
    CTextConverter cv;
    cv.SetCodePage(1252);
    EXPECT_EQ(Hex(cv.ToMultiByte(L"\u00e4\u00f6\u00fc\u20ac")), "e4f6fc80");
    EXPECT_EQ(cv.ToWide(FromHex("e4f6fc80")), L"\u00e4\u00f6\u00fc\u20ac");
    cv.SetCodePage(437);
    EXPECT_EQ(Hex(cv.ToMultiByte(L"\u00e4\u00f6\u00fc")), "849481");
    EXPECT_EQ(cv.ToWide(FromHex("849481")), L"\u00e4\u00f6\u00fc");
    EXPECT_EQ(cv.ToMultiByte(L"\u20ac"), "?"); // not in code page 437
    cv.SetCodePage(65001);
    EXPECT_EQ(Hex(cv.ToMultiByte(L"\u20ac")), "e282ac");
    // The system code page (windows-1252 unless configured).
    cv.SetCodePage(0);
    EXPECT_EQ(Hex(cv.ToMultiByte(L"\u00e4")), "e4");
    // A code page iconv does not know: low bytes out, bytes widened in.
    cv.SetCodePage(4242424);
    EXPECT_EQ(Hex(cv.ToMultiByte(L"\u00e4\u0141")), "e441");
    EXPECT_EQ(cv.ToWide(FromHex("e4ff")), L"\u00e4\u00ff");
    EXPECT_EQ(cv.ToMultiByte(L""), "");
}

TEST(TextConverterCodePages, Names) {
    EXPECT_EQ(CTextConverter::CodePageName(1252), "WINDOWS-1252");
    EXPECT_EQ(CTextConverter::CodePageName(437), "CP437");
    EXPECT_EQ(CTextConverter::CodePageName(65001), "UTF-8");
    EXPECT_EQ(CTextConverter::CodePageName(28591), "ISO-8859-1");
}

} // namespace
