#include "core/codec/Unicode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

std::wstring Wide(std::initializer_list<std::uint32_t> codes) {
    std::wstring out;
    for (std::uint32_t c : codes) {
        out += static_cast<wchar_t>(c);
    }
    return out;
}

std::vector<std::uint8_t> Le16(std::initializer_list<std::uint16_t> units) {
    std::vector<std::uint8_t> out;
    for (std::uint16_t u : units) {
        codec::AppendLe(out, u);
    }
    return out;
}

// ---- UTF-8 --------------------------------------------------------------------------------

// {text, UTF-8 with U+FFFD for what is no character, the same with '?', clean}
TEST(Unicode, Utf8EncodeTableWithBothReplacements) {
    struct Case {
        std::wstring text;
        std::string fffd;
        std::string question;
        bool clean;
    };
    const Case cases[] = {
        {L"", "", "", true},
        {L"a", "61", "61", true},
        {Wide({0x7F, 0x80, 0x7FF, 0x800}), "7fc280dfbfe0a080", "7fc280dfbfe0a080", true},
        {Wide({0xFFFF, 0x10000, 0x10FFFF}), "efbfbff0908080f48fbfbf", "efbfbff0908080f48fbfbf",
         true},
        {Wide({0xD7FF, 0xE000}), "ed9fbfee8080", "ed9fbfee8080", true},
        {Wide({0xD800, 'a'}), "efbfbd61", "3f61", false},
        {Wide({0xDFFF}), "efbfbd", "3f", false},
        {Wide({0x110000}), "efbfbd", "3f", false},
        {std::wstring(1, static_cast<wchar_t>(-1)), "efbfbd", "3f", false},
        {std::wstring(L"a\0b", 3), "610062", "610062", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fffd);
        std::string a = "x";
        EXPECT_EQ(codec::AppendUtf8(a, c.text), c.clean);
        EXPECT_EQ(Hex(a), "78" + c.fffd); // appended, not replaced
        std::string q;
        EXPECT_EQ(codec::AppendUtf8(q, c.text, U'?'), c.clean);
        EXPECT_EQ(Hex(q), c.question);
    }
}

// Strict decoding, checked against its definition on every sequence of up to three bytes
// with the lead bytes of multi-byte forms, and a spread of four-byte ones: a sequence is
// taken exactly when it is the encoder's own spelling of a scalar value.
TEST(Unicode, Utf8DecodeAcceptsExactlyTheShortestForms) {
    auto check = [](const std::string& bytes) {
        std::size_t pos = 0;
        char32_t c = 0;
        const bool ok = codec::DecodeUtf8(bytes, pos, c);
        bool canonical = false;
        if (ok) {
            std::string again;
            canonical = codec::AppendUtf8(again, static_cast<std::uint32_t>(c)) &&
                        again == bytes.substr(0, pos);
        }
        if (ok != (ok && canonical) || (ok && pos != bytes.size())) {
            ADD_FAILURE() << Hex(bytes) << " ok=" << ok << " pos=" << pos;
            return false;
        }
        if (!ok) {
            // A failed decode leaves the position where it was.
            EXPECT_EQ(pos, 0u) << Hex(bytes);
        }
        return ok;
    };
    int accepted = 0;
    for (int b0 = 0; b0 < 0x100; ++b0) {
        accepted += check(std::string(1, static_cast<char>(b0)));
    }
    EXPECT_EQ(accepted, 0x80);
    accepted = 0;
    for (int b0 = 0xC0; b0 < 0x100; ++b0) {
        for (int b1 = 0; b1 < 0x100; ++b1) {
            accepted += check({static_cast<char>(b0), static_cast<char>(b1)});
        }
    }
    EXPECT_EQ(accepted, 0x800 - 0x80);
    accepted = 0;
    for (int b0 = 0xE0; b0 < 0xF0; ++b0) {
        for (int b1 = 0; b1 < 0x100; ++b1) {
            for (int b2 = 0; b2 < 0x100; ++b2) {
                accepted +=
                    check({static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2)});
            }
        }
    }
    EXPECT_EQ(accepted, 0x10000 - 0x800 - 0x800); // without the surrogates
    accepted = 0;
    for (int b0 = 0xF0; b0 < 0x100; ++b0) {
        for (int b1 = 0; b1 < 0x100; ++b1) {
            for (int b2 : {0x00, 0x7F, 0x80, 0xA5, 0xBF, 0xC0}) {
                for (int b3 : {0x41, 0x80, 0xBF, 0xFF}) {
                    accepted += check({static_cast<char>(b0), static_cast<char>(b1),
                                       static_cast<char>(b2), static_cast<char>(b3)});
                }
            }
        }
    }
    // Lead bytes F0 (second byte 90-BF), F1-F3 (80-BF) and F4 (80-8F), with three of the
    // six third bytes and two of the four last bytes in range.
    EXPECT_EQ(accepted, (0x30 + 3 * 0x40 + 0x10) * 3 * 2);
}

TEST(Unicode, Utf8DecodeWholeTextAndPositions) {
    std::wstring text = L"unchanged";
    // Every one of these is refused by Python's strict decoder as well.
    for (const char* bad : {"\xc3", "\x80", "\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                            "\xf8\x88\x80\x80", "\xe2\x82", "\xff",
                            "a\xff"
                            "b",
                            "\xc3\xa4\xc3"}) {
        EXPECT_FALSE(codec::Utf8ToWide(bad, text)) << Hex(bad);
        EXPECT_EQ(text, L"unchanged");
    }
    EXPECT_TRUE(codec::Utf8ToWide(std::string("Z\xc3\xbc\0\xf0\x9f\x98\x80", 8), text));
    EXPECT_EQ(text, Wide({'Z', 0xFC, 0, 0x1F600}));
    EXPECT_TRUE(codec::Utf8ToWide("", text));
    EXPECT_EQ(text, L"");

    // One sequence at a time, from a position inside a line.
    const std::string line = "\"\xe2\x82\xac"
                             "a\"";
    std::size_t pos = 1;
    char32_t c = 0;
    ASSERT_TRUE(codec::DecodeUtf8(line, pos, c));
    EXPECT_EQ(c, U'\u20AC');
    EXPECT_EQ(pos, 4u);
    ASSERT_TRUE(codec::DecodeUtf8(line, pos, c));
    EXPECT_EQ(c, U'a');
    EXPECT_EQ(pos, 5u);
    pos = line.size();
    EXPECT_FALSE(codec::DecodeUtf8(line, pos, c)); // nothing left
    EXPECT_EQ(pos, line.size());
}

// ---- UTF-16 -------------------------------------------------------------------------------

// {code, units when lone surrogates are replaced, units when they are kept}
TEST(Unicode, Utf16EncodeTableWithBothPolicies) {
    struct Case {
        std::uint32_t code;
        std::u16string replace;
        std::u16string keep;
    };
    const Case cases[] = {
        {0x0000, std::u16string(1, u'\0'), std::u16string(1, u'\0')},
        {0x0041, u"A", u"A"},
        {0xD7FF, u"\uD7FF", u"\uD7FF"},
        {0xD800, u"\uFFFD", std::u16string(1, char16_t(0xD800))},
        {0xDBFF, u"\uFFFD", std::u16string(1, char16_t(0xDBFF))},
        {0xDC00, u"\uFFFD", std::u16string(1, char16_t(0xDC00))},
        {0xDFFF, u"\uFFFD", std::u16string(1, char16_t(0xDFFF))},
        {0xE000, u"\uE000", u"\uE000"},
        {0xFFFF, u"\uFFFF", u"\uFFFF"},
        {0x10000, u"\U00010000", u"\U00010000"},
        {0x1F600, u"\U0001F600", u"\U0001F600"},
        {0x10FFFF, u"\U0010FFFF", u"\U0010FFFF"},
        {0x110000, u"\uFFFD", u"\uFFFD"},
        {0xFFFFFFFF, u"\uFFFD", u"\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        char16_t units[2] = {};
        std::size_t n = codec::EncodeUtf16(c.code, units, codec::LoneSurrogates::Replace);
        EXPECT_EQ(std::u16string(units, n), c.replace);
        n = codec::EncodeUtf16(c.code, units, codec::LoneSurrogates::Keep);
        EXPECT_EQ(std::u16string(units, n), c.keep);
    }
}

TEST(Unicode, Utf16LeBytesOfText) {
    std::vector<std::uint8_t> bytes;
    codec::AppendUtf16Le(bytes, Wide({'A', 0, 0x20AC, 0x1F600, 0xDC00}));
    EXPECT_EQ(bytes, Le16({0x0041, 0x0000, 0x20AC, 0xD83D, 0xDE00, 0xFFFD}));
    std::string kept;
    codec::AppendUtf16Le(kept, Wide({0xD83D, 'b'}), codec::LoneSurrogates::Keep);
    EXPECT_EQ(kept, std::string("\x3d\xd8\x62\x00", 4));
}

// {units, text}: pairs join, a half standing alone becomes U+FFFD, the text ends at a zero.
TEST(Unicode, Utf16LeDecodeTable) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::wstring text;
    };
    const Case cases[] = {
        {{}, L""},
        {Le16({'h', 'i'}), L"hi"},
        {Le16({'a', 0, 'b'}), L"a"},
        {Le16({0xD83D, 0xDE00}), Wide({0x1F600})},
        {Le16({0xDBFF, 0xDFFF, 'x'}), Wide({0x10FFFF, 'x'})},
        {Le16({0xD800}), L"\uFFFD"},               // high half at the end
        {Le16({0xD800, 'C'}), L"\uFFFDC"},         // high half before no low half
        {Le16({0xDC00, 0xD800}), L"\uFFFD\uFFFD"}, // the halves in the wrong order
        {Le16({0xD800, 0xD800, 0xDC00}), Wide({0xFFFD, 0x10000})},
        {Le16({0xD800, 0}), L"\uFFFD"},
        {{0x41, 0x00, 0x42}, L"A"}, // an odd last byte is no unit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codec::Utf16LeToWide(c.bytes), c.text);
    }
}

// Every scalar value survives both encodings and back.
TEST(Unicode, EveryScalarValueRoundTrips) {
    std::wstring all;
    for (std::uint32_t c = 1; c <= 0x10FFFF; ++c) {
        if (codec::IsScalarValue(c)) {
            all += static_cast<wchar_t>(c);
        }
    }
    ASSERT_EQ(all.size(), 0x10FFFFu - 0x800u);
    std::string utf8;
    ASSERT_TRUE(codec::AppendUtf8(utf8, all));
    std::wstring back;
    ASSERT_TRUE(codec::Utf8ToWide(utf8, back));
    EXPECT_TRUE(back == all);
    std::vector<std::uint8_t> utf16;
    codec::AppendUtf16Le(utf16, all);
    EXPECT_EQ(utf16.size(), 2 * (all.size() + 0x100000)); // one extra unit above U+FFFF
    EXPECT_TRUE(codec::Utf16LeToWide(utf16) == all);
}

} // namespace

TEST(Unicode, NextCodePointTakesAPairAsOneCharacter) {
    // A pair, its halves in the wrong order, a character beyond the basic plane.
    const std::wstring text = Wide({'a', 0xD83D, 0xDE00, 0xDE00, 0xD83D, 0x1F600});
    std::vector<std::uint32_t> got;
    for (std::size_t i = 0; i < text.size();) {
        got.push_back(codec::NextCodePoint(text, i));
    }
    EXPECT_EQ(got, (std::vector<std::uint32_t>{'a', 0x1F600, 0xDE00, 0xD83D, 0x1F600}));
    EXPECT_EQ(codec::CombineSurrogates(0xDBFF, 0xDFFF), U'\U0010FFFF');
}
