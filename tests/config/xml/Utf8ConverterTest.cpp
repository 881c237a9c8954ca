#include "config/xml/Utf8Converter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Utf8(const CUtf8Converter& cvt, const std::wstring& text, bool* clean = nullptr) {
    std::string out;
    const bool ok = cvt.WideToUtf8(text, out);
    if (clean) {
        *clean = ok;
    }
    return out;
}

} // namespace

TEST(Utf8Converter, EncodesOneSequencePerCharacter) {
    const CUtf8Converter cvt(L"cvt");
    EXPECT_EQ(cvt.GetName(), L"cvt");
    const struct {
        std::wstring text;
        std::string bytes;
    } cases[] = {
        {L"A", "A"},
        {std::wstring(1, 0x0416), "\xD0\x96"},
        {std::wstring(1, 0x20AC), "\xE2\x82\xAC"},
        {std::wstring(1, 0xFFFD), "\xEF\xBF\xBD"},
        // Outside the basic plane: one four-byte sequence, never two three-byte surrogates,
        // whether the text holds the character or the UTF-16 pair for it.
        {std::wstring(1, static_cast<wchar_t>(0x1F600)), "\xF0\x9F\x98\x80"},
        {std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)},
         "\xF0\x9F\x98\x80"},
        {L"", ""},
    };
    for (const auto& c : cases) {
        bool clean = false;
        EXPECT_EQ(Utf8(cvt, c.text, &clean), c.bytes);
        EXPECT_TRUE(clean);
    }
}

TEST(Utf8Converter, NonCharactersBecomeReplacementAndReportIt) {
    const CUtf8Converter cvt;
    for (const std::wstring& text :
         {std::wstring(1, static_cast<wchar_t>(0xD800)),
          std::wstring(1, static_cast<wchar_t>(0xDC00)),
          std::wstring{static_cast<wchar_t>(0xDE00), static_cast<wchar_t>(0xD83D)},
          std::wstring(1, static_cast<wchar_t>(0x110000))}) {
        bool clean = true;
        const std::string bytes = Utf8(cvt, text, &clean);
        EXPECT_FALSE(clean);
        EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBF\xBD");
    }
}

TEST(Utf8Converter, DecodesStrictlyUnlessAskedToReplace) {
    const CUtf8Converter cvt;
    const struct {
        std::string bytes;
        bool ok;
        std::wstring text; // when ok
    } cases[] = {
        {"\xC3\xA4", true, std::wstring(1, 0xE4)},
        {"\xD0\x96", true, std::wstring(1, 0x416)},
        {"\xF0\x9F\x98\x80", true, std::wstring(1, static_cast<wchar_t>(0x1F600))},
        // A pair written unit by unit, as the handheld's writer did: one character.
        {"\xED\xA0\xBD\xED\xB8\x80", true, std::wstring(1, static_cast<wchar_t>(0x1F600))},
        {"\xC3", false, {}},                     // cut off
        {"\x80", false, {}},                     // continuation byte as a lead
        {"\xF0", false, {}},                     // 0xF0 starting no sequence
        {"\xF0\x41", false, {}},                 //
        {"\xC0\x80", false, {}},                 // overlong NUL
        {"\xED\xA0\xBD", false, {}},             // half of a pair
        {"\xED\xB8\x80\xED\xA0\xBD", false, {}}, // halves in the wrong order
    };
    for (const auto& c : cases) {
        std::wstring out = L"kept";
        EXPECT_EQ(cvt.Utf8ToWide(c.bytes, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.text : L"kept");
    }
    std::wstring out;
    EXPECT_TRUE(cvt.Utf8ToWide("a\xFF"
                               "b\xC3",
                               out, CUtf8Converter::Invalid::Replace));
    EXPECT_EQ(out, std::wstring(L"a\uFFFDb\uFFFD"));
}

TEST(Utf8Converter, EveryCharacterRoundTrips) {
    const CUtf8Converter cvt;
    std::wstring all;
    for (std::uint32_t c = 1; c <= 0x10FFFF; c += (c < 0x20000 ? 1 : 97)) {
        if (c < 0xD800 || c > 0xDFFF) {
            all += static_cast<wchar_t>(c);
        }
    }
    std::string bytes;
    ASSERT_TRUE(cvt.WideToUtf8(all, bytes));
    std::wstring back;
    ASSERT_TRUE(cvt.Utf8ToWide(bytes, back));
    EXPECT_EQ(back, all);
}
