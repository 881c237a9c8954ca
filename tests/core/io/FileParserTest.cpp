// ctest-labels: locale
#include "core/io/FileParser.h"
#include "core/io/RawBuffer.h"
#include "platform/os/CodePage.h"
#include "support/Capabilities.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The locale from the environment, as the program takes it at start-up: the run under
// LC_ALL=de_DE.UTF-8 then shows that nothing here depends on it.
[[maybe_unused]] const bool kLocaleFromEnvironment = std::setlocale(LC_ALL, "") != nullptr;

using Record = std::vector<std::string>;

// A field's characters as the bytes they stand for; a character above 255 fails the test.
std::string FieldBytes(const CFileParser& p, int i) {
    const char16_t* f = p.GetField(i);
    const int n = p.GetFieldLength(i);
    std::string out;
    for (int k = 0; k < n; ++k) {
        EXPECT_LE(f[k], 255) << "field " << i;
        out.push_back(static_cast<char>(f[k] & 0xFF));
    }
    return out;
}

struct Parsed {
    std::vector<int> firstPassCounts; // field count after each ReadRecord
    std::vector<Record> records;      // fields of the walk
};

// The whole calling order: first pass, walk, restore.
Parsed ParseAll(CFileParser& p) {
    Parsed out;
    if (!p.Rewind(0)) {
        return out;
    }
    while (p.ReadRecord()) {
        out.firstPassCounts.push_back(p.GetFieldCount());
    }
    EXPECT_TRUE(p.SeekItem(0));
    while (p.NextRecord()) {
        Record r;
        for (int i = 0; i < p.GetFieldCount(); ++i) {
            r.push_back(FieldBytes(p, i));
        }
        out.records.push_back(r);
    }
    p.RestoreEndMark();
    return out;
}

Parsed ParseBlock(const std::string& bytes, int maxFields = 100) {
    CFileParser p(L"block", maxFields);
    EXPECT_TRUE(p.SetData(bytes.data(), static_cast<int>(bytes.size())));
    return ParseAll(p);
}

Parsed ParseFileBytes(const std::string& bytes, int maxFields = 100) {
    test::TempDir dir;
    const auto path = dir / "f.csv";
    test::WriteFileBytes(path, bytes);
    CFileParser p(path.wstring(), maxFields);
    EXPECT_TRUE(p.LoadFile());
    return ParseAll(p);
}

struct Case {
    const char* name;
    std::string bytes;
    bool asFile; // a file has no CR LF appended after its data
    std::vector<int> counts;
    std::vector<Record> records;
};

TEST(FileParser, RecordsAndFieldsOfTypicalTexts) {
    const std::vector<Case> cases = {
        {"line with CR LF", "a,b\r\n", false, {2}, {{"a", "b"}}},
        {"file ends without line break", "a,b", true, {3}, {{"a", "b", ""}}},
        {"blanks around commas", "a, b ,c\r\n", false, {3}, {{"a", "b", "c"}}},
        {"comma at the end of the line", "x,\r\n", false, {2}, {{"x", ""}}},
        {"doubled quotes", "\"a\"\"b\",'c''d'\r\n", false, {2}, {{"a\"b", "c'd"}}},
        {"quoted comma and line break", "\"a,b\r\nc\",d\r\n", false, {2}, {{"a,b\r\nc", "d"}}},
        {"quoted field followed directly by text", "\"ab\"cd\r\n", false, {2}, {{"ab", "cd"}}},
        {"empty quotes", "\"\",x\r\n", false, {2}, {{"", "x"}}},
        {"blank line and empty line", "   \r\n\r\nz\r\n", false, {0, 0, 1}, {{""}, {""}, {"z"}}},
        {"byte-order mark at the start and blanks before a field are dropped",
         "\xEF\xBB\xBF"
         "abc,d\xE4\xBB \xFC\r\n\t \xA0q\r\n",
         false,
         {2, 1},
         {{"abc", "d\xE4\xBB \xFC"}, {"\xA0q"}}},
        {"tab after the comma joins the next line",
         "a,\t\r\nb,c\r\n",
         false,
         {3},
         {{"a", "b", "c"}}},
        {"CR, LF and CR LF all end a record",
         "a\rb\nc\r\nd",
         true,
         {1, 1, 1, 2},
         {{"a"}, {"b"}, {"c"}, {"d", ""}}},
        {"a second LF after an LF-ended record is consumed",
         "a\n\nb\n",
         false,
         {1, 1},
         {{"a"}, {"b"}}},
        {"unclosed quote runs to the end less one byte", "x,\"abc", true, {3}, {{"x", "ab", ""}}},
        {"blanks inside a field stay",
         "New York ,  Big Apple\r\n",
         false,
         {2},
         {{"New York", "Big Apple"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed got = c.asFile ? ParseFileBytes(c.bytes) : ParseBlock(c.bytes);
        EXPECT_EQ(got.firstPassCounts, c.counts);
        EXPECT_EQ(got.records, c.records);
    }
}

// The bytes 0 and 2 end a field and a record in the item buffer; in the data they are never
// structure but read as a space, in quotes or not (a quoted 2 once split its record, a
// quoted 0 its field, and a 0 outside quotes filled the record with empty fields).
TEST(FileParser, ZeroAndTwoBytesReadAsSpaces) {
    using namespace std::string_literals;
    const std::vector<Case> cases = {
        {"2 in quotes", "\"a\002b\",c\r\nd\r\n"s, false, {2, 1}, {{"a b", "c"}, {"d"}}},
        {"0 in quotes", "\"a\000b\",c\r\nd\r\n"s, false, {2, 1}, {{"a b", "c"}, {"d"}}},
        {"both in single quotes", "x,'\000\002y\002\000z'\r\n"s, false, {2}, {{"x", "  y  z"}}},
        {"2 outside quotes", "a\002b,c\r\nd\r\n"s, false, {2, 1}, {{"a b", "c"}, {"d"}}},
        {"0 outside quotes", "a\000b,c\r\nd\r\n"s, false, {2, 1}, {{"a b", "c"}, {"d"}}},
        {"leading and trailing",
         "\000\002x,y\002\000\r\nz\r\n"s,
         false,
         {2, 1},
         {{"x", "y"}, {"z"}}},
        {"a field of them alone", "a,\000\002,b\r\n"s, false, {3}, {{"a", "", "b"}}},
        {"in a file without a line break",
         "\"p\002q\000r\",s\000t"s,
         true,
         {3},
         {{"p q r", "s t", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool asFile : {false, true}) {
            if (c.asFile && !asFile) {
                continue;
            }
            SCOPED_TRACE(asFile ? "file" : "block");
            const Parsed got = asFile ? ParseFileBytes(c.bytes) : ParseBlock(c.bytes);
            if (c.asFile || !asFile) {
                EXPECT_EQ(got.firstPassCounts, c.counts);
            }
            EXPECT_EQ(got.records, c.records);
        }
    }

    // One line of text, as the zone and option texts are read.
    CFileParser line(L"Zone=1,\"R1=\x02"
                     L"5\0km\",A1=90"s,
                     100);
    ASSERT_TRUE(line.ParseLine());
    ASSERT_EQ(line.GetFieldCount(), 3);
    EXPECT_EQ(line.GetFieldText(1), L"R1= 5 km");
    EXPECT_EQ(line.GetFieldText(2), L"A1=90");
}

TEST(FileParser, MixedFixtureFile) {
    CFileParser p(test::Fixture("parser_mixed.csv").wstring(), 100);
    ASSERT_TRUE(p.LoadFile());
    const Parsed got = ParseAll(p);
    const std::vector<Record> expected = {
        {"name", "code", "lat"},
        {"Hof \"Alt\"", "HA1", "4612.345N"},
        {"spaced", "value", "x"},
        {"M\xfc"
         "nchen",
         "a,b", ""},
        {"multi\r\nline", "end"},
        {""},
        {"last", "no newline", ""},
    };
    EXPECT_EQ(got.records, expected);
    EXPECT_EQ(got.firstPassCounts, (std::vector<int>{3, 3, 3, 3, 2, 0, 3}));
}

TEST(FileParser, RawBytesStayCharactersUntilConverted) {
    CFileParser p(L"x", 100);
    const std::string bytes = "\x80\xE4,\xFC";
    const std::string line = "a" + bytes + "\r\n";
    ASSERT_TRUE(p.SetData(line.data(), static_cast<int>(line.size())));
    ASSERT_TRUE(p.Rewind(0));
    ASSERT_TRUE(p.ReadRecord());
    ASSERT_TRUE(p.SeekItem(0));
    ASSERT_TRUE(p.NextRecord());
    ASSERT_EQ(p.GetFieldCount(), 2);
    EXPECT_EQ(p.GetFieldRaw(0), std::wstring(L"a\x80\xE4"));
    EXPECT_EQ(p.GetFieldRaw(1), std::wstring(L"\xFC"));
    // Converted through windows-1252 only when asked.
    plat::SetSystemCodePage("WINDOWS-1252");
    EXPECT_EQ(p.GetFieldText(0), std::wstring(L"a\u20AC\u00E4"));
}

TEST(FileParser, FieldLimitSplitsALongRecord) {
    std::string line;
    for (int i = 0; i < 150; ++i) {
        line += (i ? "," : "") + std::string("v") + std::to_string(i);
    }
    line += "\r\n";
    const Parsed got = ParseBlock(line, 100);
    ASSERT_EQ(got.records.size(), 2u);
    ASSERT_EQ(got.records[0].size(), 100u);
    EXPECT_EQ(got.records[0][0], "v0");
    EXPECT_EQ(got.records[0][98], "v98");
    EXPECT_EQ(got.records[0][99], "");
    ASSERT_EQ(got.records[1].size(), 51u);
    EXPECT_EQ(got.records[1][0], "v99");
    EXPECT_EQ(got.records[1][50], "v149");
}

TEST(FileParser, RecordsCutAtTheFieldLimitKeepTheRestOfTheFile) {
    // Each cut record closes one empty field that no byte of an LF-only file pays for: the
    // items must still hold everything up to the last record.
    std::string bytes;
    std::vector<Record> expected;
    for (int line = 0; line < 3; ++line) {
        Record head;
        Record tail;
        for (int i = 0; i < 150; ++i) {
            const std::string v = std::to_string(line) + "v" + std::to_string(i);
            bytes += (i ? "," : "") + v;
            (i < 99 ? head : tail).push_back(v);
        }
        bytes += "\n";
        head.push_back("");
        expected.push_back(head);
        expected.push_back(tail);
    }
    bytes += "LAST,RECORD\n";
    expected.push_back({"LAST", "RECORD"});

    const Parsed got = ParseFileBytes(bytes, 100);
    EXPECT_EQ(got.firstPassCounts, (std::vector<int>{100, 51, 100, 51, 100, 51, 2}));
    ASSERT_EQ(got.records.size(), expected.size());
    EXPECT_EQ(got.records, expected);
    EXPECT_EQ(got.records.back(), (Record{"LAST", "RECORD"}));

    // The smallest limit cuts after every field: "a,b,c,...", no line break at the end.
    std::string many;
    for (int i = 0; i < 40; ++i) {
        many += (i ? "," : "") + std::string(1, static_cast<char>('a' + i % 26));
    }
    const Parsed cut = ParseFileBytes(many + "\nz\n", 2);
    ASSERT_EQ(cut.records.size(), 41u);
    EXPECT_EQ(cut.records[0], (Record{"a", ""}));
    EXPECT_EQ(cut.records[39], (Record{"n"}));
    EXPECT_EQ(cut.records[40], (Record{"z"}));
}

TEST(FileParser, FlaggedFieldIsUpperCased) {
    CFileParser p(L"4612.345n,01412.345e,\xE4\xFF", 100);
    ASSERT_TRUE(p.SetFieldFlag(1));
    ASSERT_TRUE(p.SetFieldFlag(2));
    EXPECT_FALSE(p.SetFieldFlag(100));
    EXPECT_FALSE(p.SetFieldFlag(-1));
    ASSERT_TRUE(p.ParseLine());
    ASSERT_EQ(p.GetFieldCount(), 3);
    EXPECT_EQ(FieldBytes(p, 0), "4612.345n");
    EXPECT_EQ(FieldBytes(p, 1), "01412.345E");
    // A field keeps one byte per character: y-diaeresis has no capital below 256.
    EXPECT_EQ(FieldBytes(p, 2), "\xC4\xFF");
}

TEST(FileParser, ParseLineOfTextAndEmptySource) {
    CFileParser zone(L"Line, 1000 , 'a''b'", 100);
    ASSERT_TRUE(zone.ParseLine());
    ASSERT_EQ(zone.GetFieldCount(), 3);
    EXPECT_EQ(zone.GetFieldRaw(0), L"Line");
    EXPECT_EQ(zone.GetFieldRaw(1), L"1000");
    EXPECT_EQ(zone.GetFieldRaw(2), L"a'b");
    // The last field reads as a string: the walk turned the record mark into a terminator.
    EXPECT_EQ(std::u16string(zone.GetField(2)), u"a'b");

    CFileParser empty(L"", 100);
    EXPECT_FALSE(empty.ParseLine());
    EXPECT_EQ(empty.GetFieldCount(), 0);
    EXPECT_EQ(std::u16string(empty.GetField(0)), u"");
}

TEST(FileParser, EndMarkAndHeaderThenContinue) {
    const std::string text = "hdr,x\r\na,b\r\nc\r\n";
    CFileParser p(L"t", 100);
    ASSERT_TRUE(p.SetData(text.data(), static_cast<int>(text.size())));
    ASSERT_TRUE(p.Rewind(0));
    int start = -1;
    ASSERT_TRUE(p.ReadRecord(&start));
    EXPECT_EQ(start, 0);
    // The record's last field ends with the mark until SetEndMark turns it into a
    // terminator.
    EXPECT_EQ(p.GetField(1)[1], u'\x02');
    ASSERT_TRUE(p.SetEndMark(true));
    EXPECT_EQ(std::u16string(p.GetField(1)), u"x");
    ASSERT_TRUE(p.SetEndMark(false));
    const int saved = p.GetItemPos();

    // Walk the header alone, then continue the first pass from where it stopped.
    ASSERT_TRUE(p.SeekItem(0));
    ASSERT_TRUE(p.NextRecord());
    EXPECT_EQ(p.GetFieldRaw(0), L"hdr");
    p.RestoreEndMark();
    ASSERT_TRUE(p.Rewind(saved));
    int records = 0;
    while (p.ReadRecord()) {
        ++records;
    }
    EXPECT_EQ(records, 2);
    ASSERT_TRUE(p.SeekItem(saved));
    ASSERT_TRUE(p.NextRecord());
    EXPECT_EQ(p.GetFieldRaw(1), L"b");
    ASSERT_TRUE(p.NextRecord());
    EXPECT_EQ(p.GetFieldRaw(0), L"c");
    EXPECT_FALSE(p.NextRecord());
    p.RestoreEndMark();

    // An empty line writes no mark in place of a terminator.
    CFileParser e(L"e", 100);
    ASSERT_TRUE(e.SetData("\r\n", 2));
    ASSERT_TRUE(e.Rewind(0));
    ASSERT_TRUE(e.ReadRecord());
    EXPECT_EQ(e.GetFieldCount(), 0);
    EXPECT_FALSE(e.SetEndMark(true));
}

TEST(FileParser, NoBuffersMeansNoRecords) {
    CFileParser p(L"p", 100);
    EXPECT_FALSE(p.Rewind(0));
    EXPECT_FALSE(p.SeekItem(0));
    EXPECT_FALSE(p.ReadRecord());
    EXPECT_FALSE(p.NextRecord());
    EXPECT_TRUE(p.SetData(nullptr, 0));
    EXPECT_FALSE(p.ReadRecord());

    test::TempDir dir;
    test::WriteFileBytes(dir / "empty.csv", "");
    CFileParser empty((dir / "empty.csv").wstring(), 100);
    EXPECT_TRUE(empty.LoadFile());
    EXPECT_EQ(empty.GetDataSize(), 0);
    EXPECT_FALSE(empty.Rewind(0));

    CFileParser missing((dir / "missing.csv").wstring(), 100);
    EXPECT_FALSE(missing.LoadFile());
    CFileParser folder(dir.path().wstring(), 100);
    EXPECT_FALSE(folder.LoadFile());
}

TEST(FileParser, NonAsciiPathLoads) {
    test::TempDir dir;
    const std::wstring path = dir.path().wstring() + L"/Fl\u00fcge \u20ac.csv";
    std::string narrow;
    plat::FromWide(path, "UTF-8", narrow);
    test::WriteFileBytes(narrow, "a,b\r\n");
    CFileParser p(path, 100);
    ASSERT_TRUE(p.LoadFile());
    EXPECT_EQ(ParseAll(p).records, (std::vector<Record>{{"a", "b"}}));
}

TEST(FileParser, ReadOnlyFileParses) {
    test::TempDir dir;
    const auto path = dir / "ro.csv";
    test::WriteFileBytes(path, "a,b\r\nc\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);

    CFileParser p(path.wstring(), 100);
    ASSERT_TRUE(p.LoadFile());
    EXPECT_EQ(ParseAll(p).records, (std::vector<Record>{{"a", "b"}, {"c"}}));

    // Root passes any permission check, so in a child that gave up its capabilities the
    // file must still load: it is opened for reading only.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!test::DropEffectiveCapabilities()) {
            _exit(3);
        }
        // Proof that the permissions now bind: opening for writing is refused.
        const int fd = open(path.c_str(), O_WRONLY);
        if (fd >= 0) {
            _exit(4);
        }
        CFileParser q(path.wstring(), 100);
        _exit(q.LoadFile() && q.Rewind(0) && q.ReadRecord() && q.GetFieldCount() == 2 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FileParser, BinaryAndHugeLinesNeverLeaveTheBuffers) {
    std::mt19937 rng(12345);
    // Bytes weighted towards the ones the tokenizer treats on their own.
    const std::string tricky = std::string("\0\x02,\"'\r\n\t \xFF\x80", 12);
    for (int round = 0; round < 300; ++round) {
        const std::size_t n = rng() % 600;
        std::string bytes(n, '\0');
        for (auto& b : bytes) {
            b = (rng() % 2) ? tricky[rng() % tricky.size()] : static_cast<char>(rng() % 256);
        }
        const int maxFields = (round % 3 == 0) ? 2 : (round % 3 == 1) ? 3 : 100;
        CFileParser block(L"b", maxFields);
        ASSERT_TRUE(block.SetData(bytes.data(), static_cast<int>(bytes.size())));
        ParseAll(block); // reads every field of every record
        if (round % 10 == 0) {
            ParseFileBytes(bytes, maxFields);
        }
        std::wstring wide;
        for (unsigned char b : bytes) {
            wide.push_back(static_cast<wchar_t>(b));
        }
        CFileParser line(wide, maxFields);
        line.ParseLine();
        for (int i = -1; i <= line.GetFieldCount(); ++i) {
            (void)line.GetFieldRaw(i);
        }
    }

    // One line of 3 MB with no line break, and one long quoted field that never closes.
    std::string huge(3 * 1024 * 1024, 'x');
    for (std::size_t i = 1000; i < huge.size(); i += 1000) {
        huge[i] = ',';
    }
    const Parsed got = ParseFileBytes(huge);
    ASSERT_FALSE(got.records.empty());
    EXPECT_EQ(got.records[0][0], std::string(1000, 'x'));
    std::size_t fields = 0;
    for (const auto& r : got.records) {
        fields += r.size();
    }
    EXPECT_GE(fields, huge.size() / 1000);

    const std::string unclosed = "\"" + std::string(100000, 'q');
    const Parsed open = ParseFileBytes(unclosed);
    ASSERT_EQ(open.records.size(), 1u);
    EXPECT_EQ(open.records[0][0], std::string(99999, 'q'));
}

// Letters beyond ASCII are text wherever they stand, also as the first letters of a line: only
// the UTF-8 byte-order mark at the very start of the data is no text. Each text encoding the
// program may read its files in, from a file and from a memory block.
TEST(FileParser, LettersBeyondAsciiStartALineOnlyTheLeadingMarkIsDropped) {
    const std::string mark = "\xEF\xBB\xBF";
    struct TextCase {
        const char* name;
        std::string prefix; // raw bytes before the encoded text
        std::wstring text;  // encoded in the code page
        std::string infix;  // raw bytes after it
        std::wstring rest;  // encoded in the code page
        std::vector<std::vector<std::wstring>> records;
    };
    // The mark's bytes as text of the code page: what a mark in the middle reads as.
    const auto markText = [&](const std::string& codePage) {
        std::wstring out;
        plat::ToWide(mark, codePage, out);
        return out;
    };
    const std::string saved = plat::SystemCodePage();
    for (const char* name : {"WINDOWS-1252", "UTF-8", "CP437"}) {
        const std::string codePage = name;
        SCOPED_TRACE(codePage);
        plat::SetSystemCodePage(codePage);
        const std::vector<TextCase> cases = {
            {"letters beyond ASCII start lines of the middle and the first line",
             "",
             L"\u00e9t\u00e9,1\r\nname,x\r\n\u00e9t\u00e9,2\r\nzone,\u00e9t\u00e9\r\n",
             "",
             L"",
             {{L"\u00e9t\u00e9", L"1"},
              {L"name", L"x"},
              {L"\u00e9t\u00e9", L"2"},
              {L"zone", L"\u00e9t\u00e9"}}},
            {"a name of only letters beyond ASCII",
             "",
             L"a,1\r\n\u00c4\u00d6\u00dc\r\n\u00c4\u00d6\u00dc,2\r\n",
             "",
             L"",
             {{L"a", L"1"}, {L"\u00c4\u00d6\u00dc"}, {L"\u00c4\u00d6\u00dc", L"2"}}},
            {"blanks and tabs before such a name are still dropped",
             "",
             L" \t \u00e9t\u00e9,1\r\n",
             "",
             L"",
             {{L"\u00e9t\u00e9", L"1"}}},
            {"the byte-order mark at the start of the data",
             mark,
             L"\u00e9t\u00e9,1\r\n",
             "",
             L"",
             {{L"\u00e9t\u00e9", L"1"}}},
            {"the same bytes at the start of a later line are text",
             mark,
             L"a,1\r\n",
             mark,
             L"b,2\r\n",
             {{L"a", L"1"}, {markText(codePage) + L"b", L"2"}}},
            {"only the whole mark is dropped", "\xEF\xBB", L"x,1\r\n", "", L"", {{L"", L"1"}}},
        };
        for (const TextCase& c : cases) {
            SCOPED_TRACE(c.name);
            std::string text;
            std::string rest;
            ASSERT_TRUE(plat::FromWide(c.text, codePage, text));
            ASSERT_TRUE(plat::FromWide(c.rest, codePage, rest));
            const std::string bytes = c.prefix + text + c.infix + rest;
            std::vector<std::vector<std::wstring>> expected = c.records;
            if (c.prefix == "\xEF\xBB") {
                // The two bytes stay and read as whatever the code page makes of them.
                std::wstring kept;
                plat::ToWide(c.prefix + "x", codePage, kept);
                expected[0][0] = kept;
            }
            for (const bool asFile : {true, false}) {
                SCOPED_TRACE(asFile ? "file" : "memory block");
                test::TempDir dir;
                const auto path = dir / "f.zmp";
                test::WriteFileBytes(path, bytes);
                CFileParser p(asFile ? path.wstring() : std::wstring(L"block"), 100);
                ASSERT_TRUE(asFile ? p.LoadFile()
                                   : p.SetData(bytes.data(), static_cast<int>(bytes.size())));
                ASSERT_TRUE(p.Rewind(0));
                while (p.ReadRecord()) {
                }
                ASSERT_TRUE(p.SeekItem(0));
                std::vector<std::vector<std::wstring>> got;
                while (p.NextRecord()) {
                    std::vector<std::wstring> record;
                    for (int i = 0; i < p.GetFieldCount(); ++i) {
                        record.push_back(p.GetFieldText(i));
                    }
                    got.push_back(record);
                }
                p.RestoreEndMark();
                EXPECT_EQ(got, expected);
            }
        }
        // A one-line text, as the zone and task point texts are read.
        CFileParser line(L"\u00e9t\u00e9, \u00c4\u00d6\u00dc", 100);
        ASSERT_TRUE(line.ParseLine());
        ASSERT_EQ(line.GetFieldCount(), 2);
        EXPECT_EQ(line.GetFieldText(0), L"\u00e9t\u00e9");
        EXPECT_EQ(line.GetFieldText(1), L"\u00c4\u00d6\u00dc");
    }
    plat::SetSystemCodePage(saved);
}

TEST(FileParser, RepeatedFirstPassAfterRewind) {
    const std::string text = "a,b\r\nc\r\n";
    CFileParser p(L"t", 100);
    ASSERT_TRUE(p.SetData(text.data(), static_cast<int>(text.size())));
    const Parsed first = ParseAll(p);
    const Parsed second = ParseAll(p);
    EXPECT_EQ(first.records, second.records);
    EXPECT_EQ(second.records, (std::vector<Record>{{"a", "b"}, {"c"}}));
}

TEST(RawBuffer, ReserveLoadAndSave) {
    CRawBuffer b;
    EXPECT_EQ(b.GetSize(), 0);
    ASSERT_NE(b.Reserve(0), nullptr);
    EXPECT_EQ(b.GetSize(), 1024);
    ASSERT_NE(b.Reserve(1024), nullptr);
    EXPECT_EQ(b.GetSize(), 1024); // big enough already
    ASSERT_NE(b.Reserve(1025), nullptr);
    EXPECT_EQ(b.GetSize(), 2048); // always more than asked
    ASSERT_NE(b.Reserve(100), nullptr);
    EXPECT_EQ(b.GetSize(), 2048); // never shrinks
    ASSERT_NE(b.ReserveChars(1000), nullptr);
    EXPECT_EQ(b.GetSize(), 3072);
    EXPECT_EQ(b.Reserve(-1), nullptr);
    EXPECT_EQ(b.ReserveChars(0x7FFFFFFF), nullptr);
    b.Free();
    EXPECT_NE(b.GetData(), nullptr);
    EXPECT_EQ(b.GetSize(), 1024);

    test::TempDir dir;
    test::WriteFileBytes(dir / "in.bin", std::string("ab\0c", 4));
    ASSERT_TRUE(b.LoadFile((dir / "in.bin").wstring()));
    EXPECT_EQ(b.GetSize(), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetData()), 6),
              std::string("ab\0c\0\0", 6));
    ASSERT_TRUE(b.SaveFile((dir / "out.txt").wstring(), true));
    EXPECT_EQ(test::ReadFileBytes(dir / "out.txt"), "ab");
    EXPECT_FALSE(b.LoadFile((dir / "missing").wstring()));
    EXPECT_EQ(b.GetSize(), 0);

    const wchar_t wide[] = L"\u00e4\U0001F600";
    std::memcpy(b.Reserve(sizeof wide), wide, sizeof wide);
    ASSERT_TRUE(b.SaveFile((dir / "wide.txt").wstring(), false));
    EXPECT_EQ(test::ReadFileBytes(dir / "wide.txt"), std::string("\xE4\x00\x3D\xD8\x00\xDE", 6));
}

} // namespace
