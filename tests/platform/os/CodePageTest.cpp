// ctest-labels: threads
#include "platform/os/CodePage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Bytes(std::initializer_list<unsigned> values) {
    std::string out;
    for (unsigned v : values) {
        out += static_cast<char>(v);
    }
    return out;
}

// Code page 437 bytes 0x80-0xFF as Python's cp437 codec decodes them.
const std::wstring kCp437High =
    L"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓"
    L"╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

TEST(CodePage, Windows1252RoundTrip) {
    std::string bytes;
    EXPECT_TRUE(plat::FromWide(L"\u00e4\u00f6\u00fc\u20ac", "WINDOWS-1252", bytes));
    EXPECT_EQ(bytes, Bytes({0xE4, 0xF6, 0xFC, 0x80}));
    std::wstring text;
    EXPECT_TRUE(plat::ToWide(bytes, "WINDOWS-1252", text));
    EXPECT_EQ(text, L"\u00e4\u00f6\u00fc\u20ac");
}

TEST(CodePage, Cp437WholeUpperHalf) {
    std::string high;
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        high += static_cast<char>(b);
    }
    std::wstring text;
    EXPECT_TRUE(plat::ToWide(high, "CP437", text));
    EXPECT_EQ(text, kCp437High);
    std::string back;
    EXPECT_TRUE(plat::FromWide(text, "CP437", back));
    EXPECT_EQ(back, high);
}

TEST(CodePage, UnmappableBecomesQuestionMark) {
    std::string bytes;
    EXPECT_FALSE(plat::FromWide(L"a\u20acb\u0141", "CP437", bytes));
    EXPECT_EQ(bytes, "a?b?");
    // 0x81 is not assigned in windows-1252.
    std::wstring text;
    EXPECT_FALSE(plat::ToWide(Bytes({'x', 0x81, 'y'}), "WINDOWS-1252", text));
    EXPECT_EQ(text, L"x?y");
    // Invalid and cut-off UTF-8.
    EXPECT_FALSE(plat::ToWide(Bytes({'a', 0xFF, 'b', 0xE2, 0x82}), "UTF-8", text));
    EXPECT_EQ(text, L"a?b??");
    // A character outside Unicode cannot be encoded anywhere.
    EXPECT_FALSE(plat::FromWide(std::wstring(1, static_cast<wchar_t>(0x110000)), "UTF-8", bytes));
    EXPECT_EQ(bytes, "?");
}

TEST(CodePage, Utf16KeepsNonBmpAndReplacesWholeUnits) {
    std::string bytes;
    EXPECT_TRUE(plat::FromWide(L"A\U0001F600", "UTF-16LE", bytes));
    EXPECT_EQ(bytes, Bytes({0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE}));
    std::wstring text;
    EXPECT_TRUE(plat::ToWide(bytes, "UTF-16LE", text));
    EXPECT_EQ(text, L"A\U0001F600");
    // A lone low surrogate is one bad 16-bit unit; the text after it stays aligned.
    EXPECT_FALSE(plat::ToWide(Bytes({0x00, 0xDC, 0x42, 0x00}), "UTF-16LE", text));
    EXPECT_EQ(text, L"?B");
    // '?' in the target's own form.
    EXPECT_FALSE(
        plat::FromWide(std::wstring(1, static_cast<wchar_t>(0x110000)), "UTF-16LE", bytes));
    EXPECT_EQ(bytes, Bytes({0x3F, 0x00}));
}

TEST(CodePage, UnknownCodePageFails) {
    std::string bytes = "old";
    EXPECT_FALSE(plat::FromWide(L"abc", "NO-SUCH-CODEPAGE", bytes));
    EXPECT_TRUE(bytes.empty());
    std::wstring text = L"old";
    EXPECT_FALSE(plat::ToWide("abc", "NO-SUCH-CODEPAGE", text));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(plat::ToWide("abc", "", text));
}

TEST(CodePage, EmptyAndLongTexts) {
    std::string bytes = "x";
    EXPECT_TRUE(plat::FromWide(L"", "CP437", bytes));
    EXPECT_TRUE(bytes.empty());
    std::wstring longText(100000, L'\u00e4');
    EXPECT_TRUE(plat::FromWide(longText, "UTF-8", bytes));
    EXPECT_EQ(bytes.size(), 200000u);
    std::wstring back;
    EXPECT_TRUE(plat::ToWide(bytes, "UTF-8", back));
    EXPECT_EQ(back, longText);
}

TEST(CodePage, SystemCodePage) {
    const std::string old = plat::SystemCodePage();
    EXPECT_EQ(old, "WINDOWS-1252");
    EXPECT_EQ(plat::WideToAnsi(L"\u20ac"), Bytes({0x80}));
    plat::SetSystemCodePage("CP437");
    EXPECT_EQ(plat::WideToAnsi(L"\u00e4"), Bytes({0x84}));
    EXPECT_EQ(plat::AnsiToWide(Bytes({0x84})), L"\u00e4");
    plat::SetSystemCodePage(old);
    EXPECT_EQ(plat::AnsiToWide(Bytes({0x84})), L"\u201e");
}

TEST(CodePage, ConcurrentConversions) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t, &failures] {
            const bool dos = t % 2 == 0;
            const std::string cp = dos ? "CP437" : "WINDOWS-1252";
            const std::string expected =
                dos ? Bytes({0x84, 0x94, 0x81}) : Bytes({0xE4, 0xF6, 0xFC});
            for (int i = 0; i < 300; ++i) {
                std::string bytes;
                std::wstring text;
                if (!plat::FromWide(L"\u00e4\u00f6\u00fc", cp, bytes) || bytes != expected ||
                    !plat::ToWide(bytes, cp, text) || text != L"\u00e4\u00f6\u00fc") {
                    ++failures;
                }
                if (i % 50 == 0) {
                    plat::SetSystemCodePage("WINDOWS-1252");
                    plat::AnsiToWide("abc");
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
