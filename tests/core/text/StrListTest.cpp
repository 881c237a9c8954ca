// ctest-labels: locale
#include "core/text/StrList.h"
#include "platform/os/CodePage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

// The locale from the environment, as the program takes it at start-up: the run under
// LC_ALL=de_DE.UTF-8 then shows that nothing here depends on it.
[[maybe_unused]] const bool kLocaleFromEnvironment = std::setlocale(LC_ALL, "") != nullptr;

using Items = std::vector<std::wstring>;

Items ItemsOf(const CStrList& l) {
    return l.GetData();
}

TEST(StrList, DelimitedTextReading) {
    struct Case {
        const wchar_t* text;
        bool strict;
        wchar_t delimiter;
        Items items;
    };
    const std::vector<Case> cases = {
        {L"a;;b", true, L';', {L"a", L"", L"b"}},
        {L";a", true, L';', {L"", L"a"}},
        {L"a;", true, L';', {L"a"}},
        {L"", true, L';', {}},
        {L"a b;c", false, L';', {L"a", L"b", L"c"}},
        {L"a b;c", true, L';', {L"a b", L"c"}},
        {L"a\tb\r\nc", true, L';', {L"a", L"b", L"c"}},
        {L"\"x;y\";\"say \"\"hi\"\"\"", true, L';', {L"x;y", L"say \"hi\""}},
        {L"\"ab\"cd", true, L';', {L"ab", L"cd"}},
        {L"\"\"", true, L',', {L""}},
        {L"\"unclosed", true, L',', {L"unclose"}},
        {L"  a , b  ", false, L',', {L"a", L"b"}},
        {L"COM1:4800,N,8,1,D-", true, L',', {L"COM1:4800", L"N", L"8", L"1", L"D-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << std::string(c.text, c.text + wcslen(c.text)));
        CStrList l(true, CStrList::DupAccept, L'"', c.delimiter, true);
        l.Add(L"old");
        EXPECT_EQ(l.SetDelimitedText(c.text, c.strict, 0), static_cast<int>(c.items.size()));
        EXPECT_EQ(ItemsOf(l), c.items);
    }
}

TEST(StrList, DelimitedTextMinimumCountKeepsTheRest) {
    CStrList l(true, CStrList::DupAccept, L'"', L',', true);
    l.SetDelimitedText(L"1,2,3,4", true, 0);
    EXPECT_EQ(l.SetDelimitedText(L"a,b", true, 3), 2);
    EXPECT_EQ(ItemsOf(l), (Items{L"a", L"b", L"3", L"4"}));
    CStrList m(true, CStrList::DupAccept, L'"', L',', true);
    EXPECT_EQ(m.SetDelimitedText(L"a", true, 3), 1);
    EXPECT_EQ(ItemsOf(m), (Items{L"a", L"", L""}));
}

TEST(StrList, DelimitedTextWriting) {
    CStrList l(true, CStrList::DupAccept, L'"', L';', true);
    EXPECT_EQ(l.GetDelimitedText(true), L"");
    l.Add(L"");
    EXPECT_EQ(l.GetDelimitedText(true), L"\"\"");
    l.Clear();
    for (const wchar_t* s :
         {L"plain", L"with space", L"semi;colon", L"q\"uote", L"tab\there", L"", L"end"}) {
        l.Add(s);
    }
    EXPECT_EQ(l.GetDelimitedText(true),
              L"plain;with space;\"semi;colon\";\"q\"\"uote\";\"tab\there\";;end");
    EXPECT_EQ(l.GetDelimitedText(false),
              L"plain;\"with space\";\"semi;colon\";\"q\"\"uote\";\"tab\there\";;end");

    CStrList all(true, CStrList::DupAccept, L'\'', L',', false);
    all.Add(L"a");
    all.Add(L"it's");
    EXPECT_EQ(all.GetDelimitedText(true), L"'a','it''s'");

    // Round trip of what the writer quotes.
    CStrList back(true, CStrList::DupAccept, L'"', L';', true);
    back.SetDelimitedText(l.GetDelimitedText(true), true, 0);
    EXPECT_EQ(ItemsOf(back), ItemsOf(l));
    CStrList one(true, CStrList::DupAccept, L'"', L';', true);
    one.SetDelimitedText(L"\"\"", true, 0);
    EXPECT_EQ(ItemsOf(one), (Items{L""}));
}

// Empty items read back where they were: the last one, and every one where the delimiter is a
// blank (the blanks around items are skipped), are written quoted.
TEST(StrList, DelimitedTextKeepsEmptyItems) {
    struct Case {
        wchar_t delimiter;
        bool strict;
        Items items;
        std::wstring text;
    };
    const std::vector<Case> cases = {
        {L',', true, {L"a", L""}, L"a,\"\""},
        {L',', false, {L"", L"a", L""}, L",a,\"\""},
        {L';', true, {L"", L""}, L";\"\""},
        {L' ', false, {L"", L"a", L"", L"b"}, L"\"\" a \"\" b"},
        {L'\t', true, {L"x", L"", L"y", L""}, L"x\t\"\"\ty\t\"\""},
    };
    for (const Case& c : cases) {
        CStrList l(true, CStrList::DupAccept, L'"', c.delimiter, true);
        for (const std::wstring& item : c.items) {
            l.Add(item);
        }
        const std::wstring text = l.GetDelimitedText(c.strict);
        EXPECT_EQ(text, c.text);
        CStrList back(true, CStrList::DupAccept, L'"', c.delimiter, true);
        back.SetDelimitedText(text, c.strict, 0);
        EXPECT_EQ(ItemsOf(back), c.items) << std::string(text.begin(), text.end());
    }
}

TEST(StrList, Lines) {
    struct Case {
        std::wstring text;
        Items lines;
    };
    const std::vector<Case> cases = {
        {L"a\r\nb", {L"a", L"b"}},
        {L"a\r\n", {L"a"}},
        {L"a\r\n\r\n", {L"a", L""}},
        {L"a\rb\r", {L"a", L"b"}},
        {L"a\nb\r\nc", {L"a\nb", L"c"}},
        {L"\r\n", {L""}},
        {L"", {}},
    };
    for (const auto& c : cases) {
        CStrList l;
        l.SetText(c.text);
        EXPECT_EQ(ItemsOf(l), c.lines);
    }
    CStrList l;
    l.SetText(L"x");
    l.SetText(L"y\r\nz", false);
    EXPECT_EQ(ItemsOf(l), (Items{L"x", L"y", L"z"}));
    const wchar_t withLength[] = L"p\r\nq\r\nr";
    l.SetText(withLength, true, 4);
    EXPECT_EQ(ItemsOf(l), (Items{L"p", L"q"})); // the length ends the text, not a CR
    EXPECT_EQ(l.GetText(L"H:", L"|"), L"H:p|q|");
    EXPECT_EQ(l.GetText(), L"p\r\nq\r\n");

    plat::SetSystemCodePage("WINDOWS-1252");
    CStrList a;
    a.SetTextA("M\xfcnchen\r\n\x80uro\r\n");
    EXPECT_EQ(ItemsOf(a), (Items{L"M\u00fcnchen", L"\u20acuro"}));
    a.SetTextA("a\0b\r\nc", true, 6);
    EXPECT_EQ(ItemsOf(a), (Items{std::wstring(L"a\0b", 3), L"c"}));
    a.SetTextA("a\0b\r\nc");
    EXPECT_EQ(ItemsOf(a), (Items{L"a"}));
}

TEST(StrList, FilesInTheSystemCodePage) {
    plat::SetSystemCodePage("WINDOWS-1252");
    test::TempDir dir;
    const std::wstring path = (dir / "list.txt").wstring();
    CStrList l;
    l.Add(L"\u00e4\u20ac");
    l.Add(L"");
    l.Add(L"z");
    ASSERT_TRUE(l.SaveToFile(path, L"HDR"));
    EXPECT_EQ(test::ReadFileBytes(dir / "list.txt"), "HDR\xE4\x80\r\n\r\nz\r\n");

    CStrList back;
    back.Add(L"stale");
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(ItemsOf(back), (Items{L"HDR\u00e4\u20ac", L"", L"z"}));

    test::WriteFileBytes(dir / "empty.txt", "");
    EXPECT_TRUE(back.LoadFromFile((dir / "empty.txt").wstring()));
    EXPECT_TRUE(back.IsEmpty());
    back.Add(L"stale");
    EXPECT_FALSE(back.LoadFromFile((dir / "missing.txt").wstring()));
    EXPECT_TRUE(back.IsEmpty());
    EXPECT_FALSE(l.SaveToFile((dir / "no" / "such" / "folder.txt").wstring()));
}

TEST(StrList, LineReader) {
    CStrList l;
    std::wstring line;
    EXPECT_FALSE(l.ReadLine(line));
    EXPECT_FALSE(l.CloseLineReader());

    ASSERT_TRUE(l.AttachBuffer("a\r\rb", 4));
    EXPECT_EQ(l.CountLines(), 2);
    std::vector<std::wstring> got;
    while (l.ReadLine(line)) {
        got.push_back(line);
    }
    EXPECT_EQ(got, (Items{L"a", L"", L"b"}));
    EXPECT_EQ(l.GetReadPos(), 4);

    ASSERT_TRUE(l.AttachBuffer("x\r\ny\0zz", 7));
    ASSERT_TRUE(l.ReadLine(line));
    EXPECT_EQ(line, L"x");
    EXPECT_EQ(l.GetReadPos(), 3);
    ASSERT_TRUE(l.ReadLine(line));
    EXPECT_EQ(line, L"y"); // the last line ends at a zero byte
    EXPECT_FALSE(l.ReadLine(line));
    EXPECT_TRUE(l.SetReadPos(1));
    ASSERT_TRUE(l.ReadLine(line));
    EXPECT_EQ(line, L"");
    EXPECT_FALSE(l.SetReadPos(8));
    EXPECT_FALSE(l.SetReadPos(-1));
    EXPECT_TRUE(l.SetReadPos(7));
    EXPECT_FALSE(l.ReadLine(line));

    plat::SetSystemCodePage("WINDOWS-1252");
    test::TempDir dir;
    test::WriteFileBytes(dir / "replay.nmea", "RATE=2\r\n$GPGGA,\xB0\r\nlast");
    ASSERT_TRUE(l.LoadFileMapped((dir / "replay.nmea").wstring()));
    EXPECT_EQ(l.CountLines(), 2);
    got.clear();
    while (l.ReadLine(line)) {
        got.push_back(line);
    }
    EXPECT_EQ(got, (Items{L"RATE=2", L"$GPGGA,\u00b0", L"last"}));
    EXPECT_TRUE(l.CloseLineReader());
    EXPECT_FALSE(l.ReadLine(line));
    EXPECT_FALSE(l.LoadFileMapped((dir / "missing").wstring()));

    test::WriteFileBytes(dir / "empty", "");
    ASSERT_TRUE(l.LoadFileMapped((dir / "empty").wstring()));
    EXPECT_EQ(l.CountLines(), 0);
    EXPECT_FALSE(l.ReadLine(line));
}

// Counts its destructions, to see what the list deletes.
struct Tracked : CZelBase {
    explicit Tracked(int* deaths) : d(deaths) {}
    ~Tracked() override { ++*d; }
    int* d;
};

TEST(StrList, ObjectsMoveWithTheStringsAndOwnedOnesAreDeleted) {
    int deaths = 0;
    {
        CStrList l;
        l.SetOwnsObjects(true);
        l.AddObject(L"a", new Tracked(&deaths));
        l.AddObject(L"b", new Tracked(&deaths));
        l.AddObject(L"c", new Tracked(&deaths));
        l.InsertAt(1, L"x", nullptr, 2);
        EXPECT_EQ(ItemsOf(l), (Items{L"a", L"x", L"x", L"b", L"c"}));
        EXPECT_NE(l.GetObject(3), nullptr);
        EXPECT_EQ(l.GetObject(1), nullptr);
        l.RemoveAt(3, 1); // b's object goes with it
        EXPECT_EQ(deaths, 1);
        l.SetObject(0, new Tracked(&deaths)); // replaces a's object
        EXPECT_EQ(deaths, 2);
        l.SetSize(2); // drops "x" and "c"
        EXPECT_EQ(deaths, 3);
        EXPECT_EQ(l.GetObject(99), nullptr);
        l.RemoveAt(5, 3); // out of range: nothing
        EXPECT_EQ(l.GetCount(), 2);
    }
    EXPECT_EQ(deaths, 4); // the last one with the list

    Tracked keep(&deaths);
    deaths = 0;
    {
        CStrList plain;
        plain.AddObject(L"k", &keep);
        CStrList copy;
        copy.Copy(plain);
        EXPECT_EQ(copy.GetObject(0), &keep);
        CStrList owner;
        owner.SetOwnsObjects(true);
        owner.Append(plain); // an owning list takes no foreign pointers
        EXPECT_EQ(owner.GetObject(0), nullptr);
        EXPECT_FALSE(plain.SetUseObjects(false) == false);
        EXPECT_EQ(plain.GetObject(0), nullptr);
    }
    EXPECT_EQ(deaths, 0);
}

TEST(StrList, EditingOperations) {
    CStrList l;
    l.Add(L"b");
    CStrList other;
    other.Add(L"x");
    other.Add(L"y");
    EXPECT_EQ(l.Append(other), 1);
    l.InsertList(0, other);
    l.InsertEmpty(1, 1);
    EXPECT_EQ(ItemsOf(l), (Items{L"x", L"", L"y", L"b", L"x", L"y"}));
    l.InsertList(0, l); // itself
    EXPECT_EQ(l.GetCount(), 12);
    l.SetAt(0, L"stra\u00dfe \u00e4");
    l.MakeUpperAt(0);
    EXPECT_EQ(l.GetAt(0), L"STRA\u00dfE \u00c4");
    l.MakeUpperAt(1, 1); // outside the limit: ignored
    EXPECT_EQ(l.GetAt(1), L"");
    EXPECT_EQ(l.GetSafe(11), L"y");
    EXPECT_EQ(l.GetSafe(11, 5), L"");
    EXPECT_EQ(l.GetSafe(-1), L"");
    EXPECT_EQ(l.GetAt(100), L"");
    EXPECT_EQ(l.IndexOf(L"strasse \u00e4"), -1);
    EXPECT_EQ(l.IndexOf(L"Stra\u00dfe \u00c4"), 0);
    EXPECT_EQ(l.IndexOf(L"Y"), 2);
    EXPECT_TRUE(CStrList::EqualNoCase(L"\u00c4RGER", L"\u00e4rger"));
    EXPECT_FALSE(CStrList::EqualNoCase(L"a", L"ab"));
}

TEST(StrList, SortedListsAndDuplicateModes) {
    CStrList unsorted;
    int index = -5;
    EXPECT_FALSE(unsorted.Find(L"a", index));
    EXPECT_EQ(index, -5);
    EXPECT_EQ(unsorted.AddOrCount(L"a"), -1);

    CStrList accept(false, CStrList::DupAccept);
    for (const wchar_t* s : {L"m", L"b", L"z", L"b", L"B"}) {
        accept.Add(s);
    }
    EXPECT_EQ(ItemsOf(accept), (Items{L"B", L"b", L"b", L"m", L"z"}));
    EXPECT_TRUE(accept.Find(L"b", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(accept.Find(L"c", index));
    EXPECT_EQ(index, 3);
    accept.SetAt(0, L"zz"); // a write into a sorted list does nothing
    accept.InsertAt(0, L"zz");
    EXPECT_EQ(accept.GetAt(0), L"B");
    EXPECT_EQ(accept.GetCount(), 5);

    CStrList ignore(false, CStrList::DupIgnore);
    EXPECT_EQ(ignore.Add(L"k"), 0);
    EXPECT_EQ(ignore.Add(L"a"), 0);
    EXPECT_EQ(ignore.Add(L"k"), 1);
    EXPECT_EQ(ignore.GetCount(), 2);
    CStrList error(false, CStrList::DupError);
    error.Add(L"k");
    error.Add(L"k");
    EXPECT_EQ(error.GetCount(), 1);

    // UTF-16 code-unit order: a character beyond the basic plane (first unit a surrogate)
    // sorts before U+FFFD.
    CStrList order(false, CStrList::DupAccept);
    order.Add(L"\uFFFD");
    order.Add(L"\U0001F600");
    order.Add(L"\u00e4");
    EXPECT_EQ(ItemsOf(order), (Items{L"\u00e4", L"\U0001F600", L"\uFFFD"}));

    CStrList counts(false, CStrList::DupIgnore);
    counts.AddOrCount(L"x");
    counts.AddOrCount(L"a");
    const int x = counts.AddOrCount(L"x");
    EXPECT_EQ(x, 1);
    EXPECT_EQ(counts.GetAddCount(x), 2);
    EXPECT_EQ(counts.GetAddCount(0), 1);
}

} // namespace
