#include "drivers/filserlink/format/LxnToIgc.h"

#include "support/IgcLines.h"
#include "support/IgcReaders.h"
#include "support/LxnStream.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

// The LX recorders' flight log turned into IGC text: the records one by one, logs that are cut
// short or carry values outside their tables, and public flights made into a recorder's log and
// back, read by gpsbabel and igc-parser in its strict mode.

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::LxnWriter;
namespace lxn = test::lxn;

// The stream followed by a tail, exactly as large as it is (a read past it is a sanitizer
// finding).
Bytes WithTail(const Bytes& stream, const Bytes& tail = test::LxnTail()) {
    Bytes data = stream;
    data.insert(data.end(), tail.begin(), tail.end());
    return data;
}

struct Converted {
    int result = 0;
    std::string igc;
    std::vector<std::string> lines;
};

Converted Convert(const Bytes& data) {
    Converted c;
    c.result = lx::ConvertLxnToIgc(data, c.igc);
    c.lines = test::Lines(c.igc);
    return c;
}

// "Mmm d yyyy", the day without a padding blank.
const std::regex kConversionLine(R"(LZMConversion-DLL-[A-Z][a-z]{2} [1-9][0-9]? [0-9]{4})");
constexpr const char* kConv = "<conversion line>";

LxnWriter OriginAndFix(LxnWriter w = {}) {
    w.Origin(36000, 2760000, 870000).FixOffsets(true, 0, 0, 0, 512, 530);
    return w;
}

test::LxnFlightInfo Info(std::uint8_t classIndex, std::uint8_t datum = 100) {
    test::LxnFlightInfo info;
    info.pilot = "JANE DOE";
    info.gliderType = "LS 4";
    info.gliderId = "D-1234";
    info.competitionId = "XY";
    info.gps = "UBLOX";
    info.classIndex = classIndex;
    info.datum = datum;
    info.fixAccuracy = 35;
    return info;
}

std::vector<std::string> HeaderLines(const std::string& datum, const std::string& className) {
    return {"HFFXA035",
            "HFPLTPILOT:JANE DOE",
            "HFGTYGLIDERTYPE:LS 4",
            "HFGIDGLIDERID:D-1234",
            datum,
            "HFCIDCOMPETITIONID:XY",
            "HFCCLCOMPETITIONCLASS:" + className,
            "HFGPSGPS:UBLOX"};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

struct Case {
    const char* what;
    Bytes stream;
    std::vector<std::string> lines; // kConv stands for the conversion line
    int result = 2;
    Bytes tail = test::LxnTail();
};

void Check(const Case& k) {
    const Converted c = Convert(WithTail(k.stream, k.tail));
    EXPECT_EQ(c.result, k.result) << k.what;
    ASSERT_EQ(c.lines.size(), k.lines.size()) << k.what << "\n" << c.igc;
    for (std::size_t i = 0; i < k.lines.size(); ++i) {
        if (k.lines[i] == kConv) {
            EXPECT_TRUE(std::regex_match(c.lines[i], kConversionLine))
                << k.what << ": " << c.lines[i];
        } else {
            EXPECT_EQ(c.lines[i], k.lines[i]) << k.what << ", line " << i;
        }
    }
}

TEST(LxnToIgc, RecordsBecomeTheseLines) {
    const auto tail = [](std::uint8_t tag, std::uint8_t length) {
        Bytes t = test::LxnTail();
        t[tag] = length;
        return t;
    };
    const std::vector<Case> cases = {
        {"origin, one fix, end",
         OriginAndFix().End().bytes,
         {"L???ORIGIN1000004600000N01430000E", kConv, "B1000004600000N01430000EA0051200530"}},
        {"I definition with FXA and ENL, the fix completed by its values",
         OriginAndFix(LxnWriter().IDefinition(0x2001)).IValues({25, 7}).End().bytes,
         {"I023638FXA3941ENL", "L???ORIGIN1000004600000N01430000E", kConv,
          "B1000004600000N01430000EA0051200530025007"}},
        {"VAR is signed, RPM is not",
         LxnWriter()
             .IDefinition(0x4004)
             .Origin(36000, 2760000, 870000)
             .FixOffsets(true, 1, 0, 0, 512, 530)
             .IValues({0xFFF6, 0xFFF6})
             .End()
             .bytes,
         {"I023640RPM4143VAR", "L???ORIGIN1000004600000N01430000E", kConv,
          "B1000014600000N01430000EA005120053065526-10"}},
        {"a second fix has no conversion line, offsets and negative values",
         OriginAndFix().FixOffsets(false, 65535, -32768, 32767, -10, 0).End().bytes,
         {"L???ORIGIN1000004600000N01430000E", kConv, "B1000004600000N01430000EA0051200530",
          "B0412154527232N01502767EV-001000000"}},
        {"south and west, a time past midnight wraps",
         LxnWriter().Origin(86399, -30000, -10860000).FixOffsets(true, 2, 0, 0, 0, 0).End().bytes,
         {"L???ORIGIN2359590030000S18100000W", kConv, "B0000010030000S18100000WA0000000000"}},
        {"event before the fix, with the fix's time",
         LxnWriter()
             .Origin(36000, 2760000, 870000)
             .Event("PEV")
             .FixOffsets(true, 5, 0, 0, 512, 530)
             .End()
             .bytes,
         {"L???ORIGIN1000004600000N01430000E", kConv, "E100005PEV",
          "B1000054600000N01430000EA0051200530"}},
        {"unknown tag before the A record",
         LxnWriter().Record(0x52, {1, 2, 3}).End().bytes,
         {"L???UNKNOWN52010203"},
         2,
         tail(0x52, 3)},
        {"date, flight number and A record",
         LxnWriter().Date(5, 11, 2004).FlightNumber(3).ARecord("LXNGII").End().bytes,
         {"ALXNGIIFLIGHT:3", "HFDTE051104"}},
        {"versions",
         LxnWriter().Versions(34, 25).End().bytes,
         {"HFRFWFIRMWAREVERSION:2.5", "HFRHWHARDWAREVERSION:3.4"}},
        {"class index 2", LxnWriter().FlightInfo(Info(2)).End().bytes,
         HeaderLines("HFDTM100GPSDATUM:WGS-1984       ", "OPEN")},
        {"class index 7 waits for the class name record",
         LxnWriter().FlightInfo(Info(7)).TextLine("LLXNWAIT").ClassName("CLUB").End().bytes,
         Join({{"LLXNWAIT"}, HeaderLines("HFDTM100GPSDATUM:WGS-1984       ", "CLUB")})},
        {"a class name record without class index 7 is ignored",
         LxnWriter().ClassName("CLUB").FlightInfo(Info(0, 83)).ClassName("CLUB").End().bytes,
         HeaderLines("HFDTM083GPSDATUM:S.AMERICA  1956", "STANDARD")},
        {"datum 255, class index 9, datum 103",
         LxnWriter().FlightInfo(Info(9, 255)).FlightInfo(Info(6, 103)).End().bytes,
         Join({HeaderLines("HFDTM255GPSDATUM:UNKNOWN", "UNKNOWN"),
               HeaderLines("HFDTM103GPSDATUM:UNKNOWN", "MOTOR_GL")})},
        {"task",
         LxnWriter()
             .Task(36000 + 5 * 60 + 7, {4, 7, 5}, {5, 7, 5}, 12, 2,
                   {{2850000, 690000, "TAKOFF"}, {-2852000, -692000, "TURN1"}})
             .End()
             .bytes,
         {"C040705100507050705001202", "C4730000N01130000ETAKOFF", "C4732000S01132000WTURN1"}},
        {"J definition and K record",
         OriginAndFix(LxnWriter().JDefinition(0x0800)).KRecord(30, {270}).End().bytes,
         {"J010810WDI", "L???ORIGIN1000004600000N01430000E", kConv,
          "B1000004600000N01430000EA0051200530", "K100030270"}},
        {"text lines, G text, padding between records",
         LxnWriter()
             .TextLine("HFFTYFRTYPE:LX")
             .Raw({0, 0, 0})
             .TextG("ABC")
             .Record(1, {0})
             .End()
             .bytes,
         {"HFFTYFRTYPE:LX", "G" + std::string(19, ' ') + "ABC"}},
        {"no end record",
         OriginAndFix().bytes,
         {"L???ORIGIN1000004600000N01430000E", kConv, "B1000004600000N01430000EA0051200530"},
         64},
        {"a fix without its extension values still ends its line; values without a fix are "
         "dropped",
         LxnWriter()
             .IDefinition(0x0001)
             .IValues({9})
             .Origin(36000, 2760000, 870000)
             .FixOffsets(true, 0, 0, 0, 512, 530)
             .Event("X")
             .FixOffsets(true, 1, 0, 0, 512, 530)
             .End()
             .bytes,
         {"I013638FXA", "L???ORIGIN1000004600000N01430000E", kConv,
          "B1000004600000N01430000EA0051200530", "E100001X",
          "B1000014600000N01430000EA0051200530"}},
    };
    for (const Case& k : cases) {
        Check(k);
    }
}

std::string Hex(const Bytes& bytes) {
    std::string s;
    for (std::uint8_t b : bytes) {
        static const char digits[] = "0123456789ABCDEF";
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// An unknown record of 40 bytes: with its tag 41 bytes, 20 to a line, each line under the
// L record's head with the code of the A record.
TEST(LxnToIgc, LongUnknownRecordIsSplitIntoLinesOfTwentyBytes) {
    Bytes tail = test::LxnTail();
    tail[0x81] = 40;
    const Converted c = Convert(
        WithTail(LxnWriter().ARecord("LXNGII").Record(0x81, Bytes(40, 0xAB)).End().bytes, tail));
    EXPECT_EQ(c.result, 2);
    const std::vector<std::string> expected = {
        "ALXNGIIFLIGHT:0", "HFDTE000000", "LLXNUNKNOWN81" + Hex(Bytes(19, 0xAB)),
        "LLXNUNKNOWN" + Hex(Bytes(20, 0xAB)), "LLXNUNKNOWNAB"};
    EXPECT_EQ(c.lines, expected);
}

bool Printable(const std::string& line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// A log with a record of every kind the converter knows.
Bytes EveryRecord() {
    test::LxnFlightInfo info;
    info.pilot = "JANE DOE";
    info.classIndex = 7;
    const Bytes security = test::LxnOptions::DefaultSecurity();
    return LxnWriter()
        .TextLine("HFFTYFRTYPE:LX")
        .Date(5, 11, 2004)
        .FlightNumber(2)
        .ARecord("LXNGII")
        .Versions(34, 25)
        .FlightInfo(info)
        .ClassName("CLUB")
        .Task(36000, {4, 7, 5}, {5, 7, 5}, 1, 1, {{2850000, 690000, "TP"}})
        .IDefinition(0x2001)
        .JDefinition(0x0800)
        .Origin(36000, 2760000, 870000)
        .Event("PEV")
        .FixOffsets(true, 1, 2, 3, 4, 5)
        .IValues({1, 2})
        .KRecord(1, {3})
        .FixOffsets(false, 2, 2, 3, 4, 5)
        .IValues({1, 2})
        .TextG("GTEXT")
        .Security(13, std::span(security).first(64))
        .Security3(std::span(security).first(100))
        .Record(0x52, {1, 2, 3})
        .End()
        .bytes;
}

// Every log cut short, at every byte, ends with 64 and nothing read past the data (the
// sanitizers watch the reads: each input is a buffer of exactly its size); shorter than the
// tail is refused with nothing written.
TEST(LxnToIgc, LogsCutShortEndWithoutReadingPastTheData) {
    Bytes tail = test::LxnTail();
    tail[0x52] = 3;
    const Bytes whole = EveryRecord();
    const Converted full = Convert(WithTail(whole, tail));
    ASSERT_EQ(full.result, 2);
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const Bytes cut =
            WithTail(Bytes(whole.begin(), whole.begin() + static_cast<long>(n)), tail);
        const Converted c = Convert(cut);
        EXPECT_EQ(c.result, 64) << n;
        ASSERT_TRUE(std::all_of(c.lines.begin(), c.lines.end(), Printable)) << n;
        // What was written is what the whole log gives up to the record that was cut (the
        // last line may be a fix whose extension values were cut off).
        ASSERT_LE(c.lines.size(), full.lines.size()) << n;
        for (std::size_t i = 0; i + 1 < c.lines.size(); ++i) {
            ASSERT_EQ(c.lines[i], full.lines[i]) << n;
        }
    }
    for (std::size_t n : {0u, 1u, 255u}) {
        std::string igc = "old";
        EXPECT_EQ(lx::ConvertLxnToIgc(Bytes(n, 0x40), igc), -1) << n;
        EXPECT_TRUE(igc.empty());
    }
    // Only the tail: an empty log.
    const Converted empty = Convert(test::LxnTail());
    EXPECT_EQ(empty.result, 64);
    EXPECT_TRUE(empty.igc.empty());
}

// Lengths from the log and the tail never reach past the record or the data: a security
// record's count of 255, an unknown record longer than what is left, a fix's values after the
// data.
TEST(LxnToIgc, LengthsFromTheLogAreBounded) {
    Bytes body3(131);
    for (std::size_t i = 0; i < body3.size(); ++i) {
        body3[i] = static_cast<std::uint8_t>(i);
    }
    body3[0] = 255;
    Bytes body(66);
    for (std::size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<std::uint8_t>(200 + i);
    }
    body[0] = 255;
    body[1] = 14;
    Bytes other = body;
    other[1] = 12; // no G kind: nothing written
    const Converted c = Convert(WithTail(LxnWriter()
                                             .Record(lxn::kSecurity3, body3)
                                             .Record(lxn::kSecurity, body)
                                             .Record(lxn::kSecurity, other)
                                             .End()
                                             .bytes));
    EXPECT_EQ(c.result, 2);
    std::string g3, g1;
    bool first = true;
    for (const std::string& l : c.lines) {
        ASSERT_EQ(l[0], 'G');
        EXPECT_LE(l.size(), 65u); // "G" and 32 bytes
        if (l.starts_with("G3")) {
            first = true;
            g3 += l.substr(2);
        } else if (l.starts_with("G1") && g3.size() == 260) {
            first = false;
            g1 += l.substr(2);
        } else {
            (first ? g3 : g1) += l.substr(1);
        }
    }
    EXPECT_EQ(g3, Hex(Bytes(body3.begin() + 1, body3.end()))); // bytes 1 to 130
    EXPECT_EQ(g1, Hex(Bytes(body.begin() + 2, body.end())));   // bytes 2 to 65
    EXPECT_EQ(c.lines.size(), 5u + 3u);

    // An unknown tag whose table length is more than what is left.
    Bytes tail = test::LxnTail();
    tail[0x99] = 255;
    const Converted u = Convert(WithTail(LxnWriter().Record(0x99, Bytes(40, 1)).End().bytes, tail));
    EXPECT_EQ(u.result, 64);
    EXPECT_TRUE(u.igc.empty());

    // A fix's extension values cut by the end of the data: the fix's line is still ended.
    const Converted f = Convert(WithTail(
        OriginAndFix(LxnWriter().IDefinition(0xFFFF)).Record(lxn::kIValues, Bytes(20, 0)).bytes));
    EXPECT_EQ(f.result, 64);
    ASSERT_FALSE(f.lines.empty());
    EXPECT_EQ(f.lines.back(), "B1000004600000N01430000EA0051200530");
}

// Text fields hold no terminating zero when full, and any bytes: each is cut at its size and
// every byte outside printable ASCII becomes a blank.
TEST(LxnToIgc, TextFieldsAreBoundedAndPrintable) {
    Bytes info(lxn::kFlightInfoSize, 0);
    std::fill_n(info.begin() + 2, 19, 'P');
    std::fill_n(info.begin() + 21, 12, 'T');
    std::fill_n(info.begin() + 33, 8, 'I');
    std::fill_n(info.begin() + 41, 4, 'C');
    info[45] = 1;
    info[56] = 100;
    info[57] = 7;
    std::fill_n(info.begin() + 58, 60, 'G');
    info[58] = 0x01;
    info[59] = 0xFC;
    info[117] = 0x7F;
    const Bytes a = {'L', 'X', 0x0A, 'G', 'I', 'I', 'A', 'B', 'C'};
    const Bytes event = {'E', 'V', 0x0D, 'T', 0xFF, 'X', 'Y', 'Z', 'W'};
    const Bytes text = {'L', 'L', 'X', 'N', 0x09, 'A', 0x80};
    const Converted c = Convert(WithTail(LxnWriter()
                                             .Record(lxn::kFlightInfo, info)
                                             .Record(lxn::kARecord, a)
                                             .Record(static_cast<std::uint8_t>(text.size()), text)
                                             .Record(0x33, Bytes(0x33, 'Q'))
                                             .Record(0x52, {0x0A})
                                             .Origin(0, 0, 0)
                                             .Record(lxn::kEvent, event)
                                             .FixOffsets(true, 0, 0, 0, 0, 0)
                                             .End()
                                             .bytes,
                                         [] {
                                             Bytes t = test::LxnTail();
                                             t[0x52] = 1;
                                             return t;
                                         }()));
    EXPECT_EQ(c.result, 2);
    const std::vector<std::string> expected = {
        "HFFXA007",
        "HFPLTPILOT:" + std::string(19, 'P'),
        "HFGTYGLIDERTYPE:" + std::string(12, 'T'),
        "HFGIDGLIDERID:" + std::string(8, 'I'),
        "HFDTM100GPSDATUM:WGS-1984       ",
        "HFCIDCOMPETITIONID:CCCC",
        "HFCCLCOMPETITIONCLASS:15-METER",
        "HFGPSGPS:  " + std::string(57, 'G') + " ",
        "ALX GIIABCFLIGHT:0",
        "HFDTE000000",
        "LLXN A ",
        std::string(0x33, 'Q'),
        "LLX UNKNOWN520A",
        "LLX ORIGIN0000000000000N00000000E",
        kConv,
        "E000000EV T XYZW",
        "B0000000000000N00000000EA0000000000",
    };
    ASSERT_EQ(c.lines.size(), expected.size()) << c.igc;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == kConv) {
            EXPECT_TRUE(std::regex_match(c.lines[i], kConversionLine)) << c.lines[i];
        } else {
            EXPECT_EQ(c.lines[i], expected[i]) << "line " << i;
        }
    }
}

// Progress once per record, rising, in percent of the whole data (tail included).
TEST(LxnToIgc, ProgressOncePerRecord) {
    Bytes tail = test::LxnTail();
    tail[0x52] = 3;
    const Bytes data = WithTail(EveryRecord(), tail);
    std::vector<int> seen;
    std::string igc;
    EXPECT_EQ(lx::ConvertLxnToIgc(data, igc, [&](int p) { seen.push_back(p); }), 2);
    EXPECT_EQ(seen.size(), 22u); // the records of EveryRecord, its end record included
    EXPECT_EQ(seen.front(), 0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LT(seen.back(), 100);
    EXPECT_GE(seen.back(), static_cast<int>((data.size() - 256 - 10) * 100 / data.size()));
}

// Lines of one security record as the recorder's bytes give them: the kind, then 31 bytes in
// hex on the first line and 32 on every further one.
std::vector<std::string> GLines(const std::string& kind, const Bytes& bytes) {
    std::vector<std::string> lines{kind};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 31 || (i > 31 && (i - 31) % 32 == 0)) {
            lines.push_back("G");
        }
        lines.back() += Hex({bytes[i]});
    }
    return lines;
}

// A public flight made into the recorder's log (its fixes as offsets from origins) and
// converted back: the fixes are the flight's, the security records the recorder's bytes
// unchanged, and gpsbabel and igc-parser (strict) read the file.
class LxnFlight : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        m_source = test::ReadFileBytes(test::Fixture(GetParam()));
        ASSERT_FALSE(m_source.empty());
        m_data = test::LxnFromIgc(m_source);
        ASSERT_EQ(lx::ConvertLxnToIgc(m_data, m_igc), 2);
        m_lines = test::Lines(m_igc);
        std::string source = m_source;
        std::erase(source, '\r');
        for (std::size_t from = 0; from < source.size();) {
            std::size_t eol = source.find('\n', from);
            eol = eol == std::string::npos ? source.size() : eol;
            if (source[from] == 'B') {
                m_sourceFixes.push_back(source.substr(from, eol - from));
            }
            from = eol + 1;
        }
        ASSERT_FALSE(m_sourceFixes.empty());
        m_file = m_dir / (fs::path(GetParam()).stem().string() + ".IGC");
        test::WriteFileBytes(m_file, m_igc);
    }

    std::string m_source;
    Bytes m_data;
    std::string m_igc;
    std::vector<std::string> m_lines;
    std::vector<std::string> m_sourceFixes;
    test::TempDir m_dir;
    fs::path m_file;
};

TEST_P(LxnFlight, FixesAreTheFlightsFixes) {
    const std::vector<std::string> fixes = test::LinesStartingWith(m_lines, "B");
    ASSERT_EQ(fixes.size(), m_sourceFixes.size());
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        // Time, position, validity, pressure and GNSS altitude.
        ASSERT_EQ(fixes[i].substr(0, 35), m_sourceFixes[i].substr(0, 35)) << "fix " << i;
    }
    EXPECT_TRUE(std::all_of(m_lines.begin(), m_lines.end(), Printable));
    EXPECT_EQ(test::LinesStartingWith(m_lines, "LZMConversion-DLL-").size(), 1u);
    // The raw file as the driver writes it beside the IGC file, for the lxn2igc tool.
    const fs::path keep = fs::path(ZEL_SNAPSHOT_DIR) / "lxn";
    fs::create_directories(keep);
    test::WriteFileBytes(keep / (fs::path(GetParam()).stem().string() + ".LXN"),
                         std::string(m_data.begin(), m_data.end()));
}

TEST_P(LxnFlight, SecurityRecordsAreTheRecordersBytes) {
    const Bytes s = test::LxnOptions::DefaultSecurity();
    const auto part = [&](std::size_t from, std::size_t n) {
        return Bytes(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(from + n));
    };
    const std::vector<std::string> expected =
        Join({GLines("G0", part(0, 64)), GLines("G1", part(64, 64)), GLines("G2", part(128, 64)),
              GLines("G3", part(192, 8))});
    EXPECT_EQ(test::LinesStartingWith(m_lines, "G"), expected);
}

TEST_P(LxnFlight, GpsbabelReadsTheFile) {
    if (!test::HasGpsbabel()) {
        GTEST_SKIP() << "gpsbabel is not installed";
    }
    EXPECT_TRUE(test::GpsbabelReads(m_file, static_cast<long>(m_sourceFixes.size())));
}

TEST_P(LxnFlight, IgcParserAcceptsTheFileInStrictMode) {
    if (!test::HasIgcParser()) {
        GTEST_SKIP() << "node or igc-parser is missing (scripts/setup installs them)";
    }
    std::string json;
    ASSERT_TRUE(test::IgcStrictAccepts(m_file, static_cast<long>(m_sourceFixes.size()), &json));
    EXPECT_NE(json.find("\"errors\":0"), std::string::npos) << json;
}

INSTANTIATE_TEST_SUITE_P(PublicFlights, LxnFlight,
                         ::testing::Values("fltopt_local_45km.igc", "igc_flight.igc",
                                           "igc_midnight.igc"),
                         [](const auto& info) {
                             std::string name = fs::path(info.param).stem().string();
                             std::erase(name, '_');
                             return name;
                         });

// The origin is written again exactly when an offset would leave its 16 bits: the time going
// back (past midnight) or more than 65535 s on, a coordinate more than 32767 away.
TEST(LxnStream, NewOriginWhenAnOffsetLeavesSixteenBits) {
    struct Step {
        std::uint32_t time;
        std::int32_t lat, lon;
        bool origin;
    };
    const std::vector<Step> steps = {{86000, 1000, 1000, true},
                                     {86000 + 65535, 1000 + 32767, 1000 - 32768, false},
                                     {86000 + 65536, 1000, 1000, true},
                                     {100, 1000, 1000, true},
                                     {101, 1000 + 32768, 1000, true},
                                     {102, 1000 + 32768, 1000 + 32768, true},
                                     {103, 1000 + 32768, 1000 + 32768 - 32768, false}};
    LxnWriter w;
    for (const Step& s : steps) {
        const std::size_t before = w.bytes.size();
        w.Fix(true, s.time, s.lat, s.lon, 0, 0);
        EXPECT_EQ(w.bytes[before] == lxn::kOrigin, s.origin) << s.time;
    }
    const Converted c = Convert(WithTail(w.End().bytes));
    const std::vector<std::string> fixes = test::LinesStartingWith(c.lines, "B");
    ASSERT_EQ(fixes.size(), steps.size());
    EXPECT_EQ(fixes[1].substr(1, 6), "180535"); // 151535 s: the next day's 18:05:35
    EXPECT_EQ(fixes[3].substr(1, 6), "000140");
}

} // namespace
