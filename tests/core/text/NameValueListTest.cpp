// ctest-labels: locale
#include "core/text/NameValueList.h"
#include "platform/os/CodePage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <utility>
#include <vector>

namespace {

// The locale from the environment, as the program takes it at start-up: the run under
// LC_ALL=de_DE.UTF-8 then shows that nothing here depends on it.
[[maybe_unused]] const bool kLocaleFromEnvironment = std::setlocale(LC_ALL, "") != nullptr;

using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

Pairs PairsOf(const CNameValueList& l) {
    Pairs out;
    for (int i = 0; i < l.GetCount(); ++i) {
        out.emplace_back(l.GetNameAt(i), l.GetValueAt(i));
    }
    return out;
}

std::wstring FixtureText(const char* name) {
    plat::SetSystemCodePage("WINDOWS-1252");
    return plat::AnsiToWide(test::ReadFileBytes(test::Fixture(name)));
}

TEST(NameValueList, Reading) {
    struct Case {
        const wchar_t* text;
        Pairs pairs;
    };
    const std::vector<Case> cases = {
        {L"a=1;b=2", {{L"a", L"1"}, {L"b", L"2"}}},
        {L"b= 2", {{L"b", L"2"}}},
        {L"x", {{L"x", L""}}},
        {L"=5", {{L"", L"5"}}},
        {L"a=1;A=2", {{L"a", L"1"}, {L"A", L"2"}}},
        {L"a=1\tb=2\r\nc=3\nd=4", {{L"a", L"1"}, {L"b", L"2"}, {L"c", L"3"}, {L"d", L"4"}}},
        {L"", {}},
        {L";;", {{L"", L""}, {L"", L""}}},
        {L"k=v=w", {{L"k", L"v=w"}}},
        {L"name = two words ", {{L"name", L"two words"}}},
        {L"\"q=a;b\"", {{L"q", L"a;b"}}},
        {L"\"q= x\r\n\"", {{L"q", L"x"}}},
    };
    for (const auto& c : cases) {
        CNameValueList l(c.text);
        EXPECT_EQ(PairsOf(l), c.pairs) << std::string(c.text, c.text + wcslen(c.text));
    }
    CNameValueList dup(L"a=1;A=2");
    EXPECT_EQ(dup.GetValue(L"A", L"def"), L"1");
    EXPECT_EQ(dup.GetValue(L"missing", L"def"), L"def");
    EXPECT_EQ(dup.IndexOfName(L"A"), 0);
}

TEST(NameValueList, Writing) {
    CNameValueList l;
    EXPECT_EQ(l.GetText(), L"");
    l.SetValue(L"intf", L"COM1:");
    l.SetValue(L"desc", L"with spaces = fine");
    l.SetValue(L"semi", L"a;b");
    l.SetValue(L"quote", L"say \"hi\"");
    l.SetValue(L"ctl", L"x\ty");
    l.SetValue(L"empty", L"");
    l.SetValue(L"INTF", L"COM2:"); // replaces the first pair of that name
    EXPECT_EQ(l.GetText(), L"intf=COM2:;desc=with spaces = fine;\"semi=a;b\";"
                           L"\"quote=say \"\"hi\"\"\";\"ctl=x\ty\";empty=");
    CNameValueList back(l.GetText());
    EXPECT_EQ(PairsOf(back), PairsOf(l));
    CNameValueList copy(back);
    EXPECT_EQ(copy.GetText(), l.GetText());
}

TEST(NameValueList, DriverRequestFixtureIsBuiltByteForByte) {
    CNameValueList l;
    l.SetValue(L"intf", L"COM1:");
    l.SetValue(L"param", L"AUTO");
    l.SetValue(L"timeout", L"2000");
    l.SetValue(L"desc", L"say \"hi\" \u00e4 \u20ac");
    l.SetValue(L"list", L"a;b");
    l.SetValue(L"file", L"/home/pilot/Fl\u00fcge 1.igc");
    l.SetValue(L"flag", L"");
    l.SetValue(L"tab", L"x\ty");
    // The bytes that cross the plug-in interface: the text in the system code page.
    plat::SetSystemCodePage("WINDOWS-1252");
    EXPECT_EQ(plat::WideToAnsi(l.GetText()),
              test::ReadFileBytes(test::Fixture("keyvalue_request.txt")));

    CNameValueList parsed(FixtureText("keyvalue_request.txt"));
    EXPECT_EQ(PairsOf(parsed), PairsOf(l));
    EXPECT_EQ(parsed.GetText(), l.GetText());
}

TEST(NameValueList, PluginAnswerFixtureWithLinesTabsAndBlanks) {
    CNameValueList l(FixtureText("keyvalue_answer.txt"));
    const Pairs expected = {
        {L"desc", L"Volkslogger"}, {L"intf", L"COM1,COM2"}, {L"param", L"9600"},
        {L"empty", L""},           {L"novalue", L""},       {L"", L"5"},
        {L"quoted", L"a\"b;c"},
    };
    EXPECT_EQ(PairsOf(l), expected);
    EXPECT_EQ(l.GetValue(L"PARAM"), L"9600");
    EXPECT_EQ(l.GetText(), L"desc=Volkslogger;intf=COM1,COM2;param=9600;empty=;novalue=;=5;"
                           L"\"quoted=a\"\"b;c\"");
    l.SetText(L"");
    EXPECT_EQ(l.GetCount(), 0);
    l.Clear();
    EXPECT_EQ(l.GetNameAt(0), L"");
}

} // namespace
