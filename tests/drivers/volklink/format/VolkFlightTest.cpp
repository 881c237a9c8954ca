/*
 * Builds binary Volkslogger flights in memory, converts them with ConvertVolkFlight and checks the
 * IGC text that comes out. Small flights from VolkStreamBuilder pin the exact lines, the G record
 * encoding and the inputs that must fail. The VolkFlightReaders fixture takes a long flight in
 * format version 0 or 1, names it through DecodeVolkDirectory and writes it to a temporary
 * directory, where gpsbabel and igc-parser read it. Its Convert() must run before Fixes() or a
 * look at m_igc, because it fills that string.
 */
#include "drivers/volklink/format/VolkFlight.h"

#include "drivers/volklink/format/VolkDirectory.h"
#include "drivers/volklink/format/VolkStreamBuilder.h"
#include "drivers/volklink/format/VolkTestFlights.h"
#include "support/IgcReaders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// Flights in the Volkslogger's binary record stream converted into IGC files, read back by
// the conversion's own G-record decoding, gpsbabel and igc-parser in its strict mode.

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::DecodeGRecords;
using test::Lines;
using test::LinesStartingWith;
using test::LongFlight;
using test::Point;
using test::VolkStreamBuilder;

// The small flight: every header record, a declared task with two turnpoints, a full fix, a
// differential fix, both events and a fix south and west.
VolkStreamBuilder SmallFlight() {
    VolkStreamBuilder f;
    // Positions are in thousandths of a minute, negative for south and west: 2850000 is 2850.000
    // minutes, or 47 degrees 30.000 minutes north. The clock starts at 10:00:00 with the date
    // record, and each timed record adds its own seconds to it, events included: 1, 4, 2, 1 and 2
    // give 10:00:01, :05, :07, :08 and :10.
    f.Start(1)
        .Text(1, "JANE DOE", 40)
        .Text(5, "LS 4", 50)
        .Text(6, "D-1234", 50)
        .Text(7, "XY", 50)
        .Text(8, "STANDARD", 50)
        .Tag(9, {4})
        .Recorder(1000, 0x34, 0x25)
        .Tag(16, {2})
        .Tag(18, {0, 7})
        .Tag(32, Point("TAKOFF", 2850000, 690000))
        .Tag(33, Point("START", 2851000, 691000))
        .Tag(49, Point("TURN1", -2852000, 692000))
        .Tag(50, Point("turn$2", 2853000, -693000))
        .Tag(34, Point("FINISH", 2854000, 694000))
        .Tag(35, Point("LAND", 2855000, 695000))
        .DateTime(0, 10 * 3600, 4, 7, 5)
        .FullFix(1, true, 3500, 2850000, 690000, 200, 3, 100)
        .DiffFix(4, true, 3490, -120, 250, 205, 2, 200)
        .Tag(96, {}, true, 2)
        .Tag(97, {}, true, 1)
        .FullFix(2, false, 3000, -600000, -1200000, 0, 15, 255)
        .End();
    return f;
}

TEST(VolkFlight, SmallFlightBecomesTheseRecords) {
    const VolkStreamBuilder f = SmallFlight();
    std::string igc;
    ASSERT_TRUE(ConvertVolkFlight(f.bytes, igc));
    const std::vector<std::string> lines = Lines(igc);
    // The differential fix counts from the fix before it: 2850000 - 120 = 2849880, written
    // 4729880N. GPS altitudes are stored in steps of 10 m from -1000 m, so 200 becomes 01000, 205
    // becomes 01050 and 0 becomes -1000. The serial 1000 is 27 * 36 + 28, the base 36 digits 0RS.
    // The $ in "turn$2" comes out as a blank.
    const std::vector<std::string> expected = {
        "AGCS0RS",
        "HFDTE050704",
        "HFFXA050",
        "HFPLTPILOT:JANE DOE",
        "HFGTYGLIDERTYPE:LS 4",
        "HFGIDGLIDERID:D-1234",
        "HFDTM100GPSDATUM:WGS84",
        "HFRFWFIRMWAREVERSION:2.5",
        "HFRHWHARDWAREVERSION:3.4",
        "HFFTYFR TYPE:GARRECHT INGENIEURGESELLSCHAFT,VOLKSLOGGER 1.0",
        "HFCIDCOMPETITIONID:XY",
        "HFCCLCOMPETITIONCLASS:STANDARD",
        "HFTZNTIMEZONE:UTC+01:00",
        "I023638FXA3941ENL",
        "LCONV-VER:4.24",
        "C050704100000000000000702",
        "C4730000N01130000ETAKOFF",
        "C4731000N01131000ESTART",
        "C4732000S01132000ETURN1",
        "C4733000N01133000Wturn 2",
        "C4734000N01134000EFINISH",
        "C4735000N01135000ELAND",
        "B1000014730000N01130000EA0062801000100200",
        "B1000054729880N01130250EA0065201050066825",
        "E100007PEVEVENTBUTTON PRESSED",
        "LGCSTKF100008TAKEOFF DETECTED",
        "B1000101000000S02000000WV01892-1000500999",
    };
    // Stops the test here if lines are missing, since the loop below indexes lines by the expected
    // count.
    ASSERT_GE(lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    }
    // The rest are the G records of the whole flight, signature included, unchanged.
    const std::vector<std::string> g = LinesStartingWith(lines, 'G');
    // The counts agree only if each line after the expected ones is a G record, so no other record
    // can slip in behind them.
    EXPECT_EQ(g.size(), lines.size() - expected.size());
    const Bytes decoded = DecodeGRecords(lines);
    ASSERT_GE(decoded.size(), f.bytes.size());
    // The decoded bytes can be longer than the flight because the last G line is padded, so just
    // the flight's length is compared here and the rest must be 0xFF.
    EXPECT_EQ(Bytes(decoded.begin(), decoded.begin() + static_cast<long>(f.bytes.size())), f.bytes);
    for (std::size_t i = f.bytes.size(); i < decoded.size(); ++i) {
        EXPECT_EQ(decoded[i], 0xFF) << "padding byte " << i;
    }
}

TEST(VolkFlight, EmptyFieldsAndNoTimeZone) {
    VolkStreamBuilder f;
    // The clock starts two seconds before midnight on 31 December 1999. The fixes come 1 s and
    // then 3 s later, at 23:59:59 and 00:00:02.
    f.Start(0)
        .Recorder(50000, 0x32, 0x10)
        .DateTime(0, 23 * 3600 + 59 * 60 + 58, 99, 12, 31)
        .FullFix(1, true, 3500, 100, 200, 150, 1, 0, 0)
        .FullFix(3, true, 3500, 100, 200, 150, 1, 0, 0)
        .End();
    std::string igc;
    ASSERT_TRUE(ConvertVolkFlight(f.bytes, igc));
    const std::vector<std::string> lines = Lines(igc);
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // 46655 is 36 * 36 * 36 - 1, the largest number three base 36 digits can show, so 50000 is
    // held at ZZZ.
    EXPECT_TRUE(has("AGCSZZZ")); // serial above 46655
    EXPECT_TRUE(has("HFDTE311299"));
    // Pilot, glider type and glider id keep their lines when the flight has no text for them, with
    // HO in place of HF. The time zone, competition id and class lines are dropped instead, as the
    // loop below checks.
    EXPECT_TRUE(has("HOPLTPILOT:"));
    EXPECT_TRUE(has("HOGTYGLIDERTYPE:"));
    EXPECT_TRUE(has("HOGIDGLIDERID:"));
    EXPECT_TRUE(has("I013638FXA")); // hardware 3.2: no noise column
    for (const std::string& l : lines) {
        EXPECT_NE(l.substr(0, 5), "HFTZN");
        EXPECT_NE(l.substr(0, 5), "HFCID");
        EXPECT_NE(l.substr(0, 5), "HFCCL");
        EXPECT_NE(l[0], 'C'); // no declaration records
    }
    // The second fix runs past midnight.
    const std::vector<std::string> b = LinesStartingWith(lines, 'B');
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].substr(1, 6), "235959");
    EXPECT_EQ(b[1].substr(1, 6), "000002");
    // 35 characters of the basic B record and the three of FXA; with a noise column it would be
    // 41.
    EXPECT_EQ(b[1].size(), 38u);
}

// Three bytes are cut into four 6-bit indices, and each index picks a character: 0 to 9 give the
// digits, 10 starts the run at @, 37 starts the next at the backquote, and 63 is z. The inputs
// below sit on the ends of these runs.
TEST(VolkFlight, GRecordTripletsAndLastLine) {
    // There is no room for a terminating zero, so the strings below are built with an explicit
    // length of 4.
    char out[4];
    const std::uint8_t zeros[3] = {0, 0, 0};
    EncodeGRecordTriplet(zeros, out);
    EXPECT_EQ(std::string(out, 4), "0000");
    const std::uint8_t ones[3] = {0xFF, 0xFF, 0xFF};
    EncodeGRecordTriplet(ones, out);
    EXPECT_EQ(std::string(out, 4), "zzzz");
    // 0x04 0x20 0xC4: indices 1, 2, 3, 4; 0x28 0xA2 0x8A: 10 (0x40) twice; 37 (0x60) ...
    const std::uint8_t a[3] = {0x04, 0x20, 0xC4};
    EncodeGRecordTriplet(a, out);
    EXPECT_EQ(std::string(out, 4), "1234");
    const std::uint8_t b[3] = {0x28, 0xA2, 0x8A};
    EncodeGRecordTriplet(b, out);
    EXPECT_EQ(std::string(out, 4), "@@@@");
    const std::uint8_t c[3] = {0x96, 0x59, 0x65};
    EncodeGRecordTriplet(c, out);
    EXPECT_EQ(std::string(out, 4), "````");

    struct Case {
        std::size_t length;
        std::size_t lines;
        std::string lastTail; // the end of the last line
    };
    // A full line holds 54 bytes. If the last line is shorter, 0xFF bytes fill it up: 55 bytes
    // leave one zero byte, which with two 0xFF gives the indices 0, 15, 63, 63, or "0Ezz". 57 and
    // 60 already end on a whole triplet and still get one more of 0xFF, while 54 and 108 fill
    // their lines and get none.
    for (const Case& k :
         {Case{54, 1, "0"}, Case{108, 2, "0"}, Case{57, 2, "zzzz"}, Case{60, 2, "zzzz"},
          Case{55, 2, "0Ezz"}, Case{1, 1, "G0Ezz"}, Case{0, 0, ""}}) {
        const std::string text = WriteGRecords(Bytes(k.length, 0));
        const std::vector<std::string> lines = Lines(text);
        ASSERT_EQ(lines.size(), k.lines) << k.length;
        if (!lines.empty()) {
            EXPECT_EQ(lines.back().substr(lines.back().size() - k.lastTail.size()), k.lastTail)
                << k.length;
            // The letter G and 18 triplets of four characters.
            EXPECT_LE(lines.back().size(), 73u);
        }
    }
    EXPECT_EQ(Lines(WriteGRecords(Bytes(54, 0)))[0], "G" + std::string(72, '0'));
}

// Every prefix of a flight that stops before the end of its signature fails, as do records
// of length 0, an unknown format version and a flight without its date.
TEST(VolkFlight, TruncatedAndMalformedFlightsFail) {
    const Bytes whole = SmallFlight().bytes;
    std::string igc;
    for (std::size_t n = 0; n < whole.size(); ++n) {
        EXPECT_FALSE(ConvertVolkFlight(std::span(whole).first(n), igc)) << n;
        EXPECT_TRUE(igc.empty());
    }
    // This success leaves text in igc, so the first failing case below also shows that a failure
    // clears it.
    EXPECT_TRUE(ConvertVolkFlight(whole, igc));

    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Starts a version 1 flight and leaves the rest to edit, which must add the end record itself.
    // Otherwise a case would fail for being cut off and not for the fault it names.
    const auto flight = [](auto&& edit) {
        VolkStreamBuilder f;
        f.Start(1);
        edit(f);
        return f.bytes;
    };
    const std::vector<Case> cases = {
        {"tag of length 0", flight([](VolkStreamBuilder& f) {
             f.DateTime(0, 0, 4, 1, 1);
             // Written straight into the bytes: tag 32 with a length of 0, by which a reader could
             // not move on.
             f.bytes.insert(f.bytes.end(), {0x20, 0x00, 0x05});
             f.End();
         })},
        {"timed tag shorter than its header", flight([](VolkStreamBuilder& f) {
             f.DateTime(0, 0, 4, 1, 1);
             // The length byte says 3, but the header of a timed record alone takes four bytes,
             // the last being the tag, here 96.
             f.bytes.insert(f.bytes.end(), {0x00, 0x03, 0x01, 0x60});
             f.End();
         })},
        {"differential fix in format version 0",
         [] {
             VolkStreamBuilder f;
             f.Start(0).DateTime(0, 0, 4, 1, 1).FullFix(1, true, 3500, 0, 0, 0, 0, 0, 0);
             f.DiffFix(1, true, 3500, 1, 1, 0, 0, 0).End();
             return f.bytes;
         }()},
        {"format version 2",
         [] {
             VolkStreamBuilder f;
             f.Start(2).DateTime(0, 0, 4, 1, 1).End();
             return f.bytes;
         }()},
        {"no date and time record",
         flight([](VolkStreamBuilder& f) { f.FullFix(1, true, 3500, 0, 0, 0, 0, 0).End(); })},
        {"stream end before the end record",
         flight([](VolkStreamBuilder& f) { f.DateTime(0, 0, 4, 1, 1).StreamEnd().End(); })},
        {"only 0xFF bytes", Bytes(300, 0xFF)},
    };
    for (const Case& k : cases) {
        EXPECT_FALSE(ConvertVolkFlight(k.bytes, igc)) << k.what;
        EXPECT_TRUE(igc.empty()) << k.what;
    }
}

// The parameter is the format version of the flight and of its directory.
class VolkFlightReaders : public ::testing::TestWithParam<unsigned> {
protected:
    // The long flight converted and written under the name the directory gives it.
    fs::path Convert() {
        // The checks in this method are EXPECT ones because gtest's ASSERT macros can only be used
        // in functions returning void.
        const Bytes flight = LongFlight(GetParam());
        EXPECT_TRUE(ConvertVolkFlight(flight, m_igc));
        VolkStreamBuilder dir;
        // Three flights on one day make the last one number 3. The recorder record stands only
        // before the first, and its serial holds for the later ones too. The last flight starts at
        // 23:00 and lasts two hours, yet is named by the day it starts: 475 for 2004, July, the
        // 5th.
        dir.Start(GetParam())
            .Recorder(1000, 0x34, 0x25)
            .DateTime(0, 8 * 3600, 4, 7, 5)
            .Summary(3600, 0)
            .DateTime(0, 12 * 3600, 4, 7, 5)
            .Summary(3600, 0)
            .DateTime(0, 23 * 3600, 4, 7, 5)
            .Summary(7200, 0)
            .StreamEnd();
        std::vector<CVolkDirEntry> entries;
        EXPECT_TRUE(DecodeVolkDirectory(dir.bytes, entries));
        EXPECT_EQ(entries.size(), 3u);
        // The fallback name avoids calling back() on an empty vector when decoding has already
        // failed.
        const fs::path file = m_dir / (entries.empty() ? "X.IGC" : entries.back().fileName);
        test::WriteFileBytes(file, m_igc);
        return file;
    }
    std::size_t Fixes() const { return LinesStartingWith(Lines(m_igc), 'B').size(); }

    test::TempDir m_dir;
    std::string m_igc;
};

TEST_P(VolkFlightReaders, FileIsNamedByTheDirectory) {
    EXPECT_EQ(Convert().filename(), "475A0RS3.IGC");
    EXPECT_EQ(Fixes(), 3000u);
}

TEST_P(VolkFlightReaders, GRecordsHoldTheFlightUnchanged) {
    Convert();
    const Bytes flight = LongFlight(GetParam());
    const Bytes decoded = DecodeGRecords(Lines(m_igc));
    ASSERT_GE(decoded.size(), flight.size());
    // Padding adds at most one triplet.
    ASSERT_LE(decoded.size(), flight.size() + 3);
    EXPECT_TRUE(std::equal(flight.begin(), flight.end(), decoded.begin()));
}

TEST_P(VolkFlightReaders, GpsbabelReadsTheFile) {
    if (!test::HasGpsbabel()) {
        GTEST_SKIP() << "gpsbabel is not installed";
    }
    // Convert() comes first, so that Fixes() counts the B records of the text just written.
    const fs::path file = Convert();
    EXPECT_TRUE(test::GpsbabelReads(file, static_cast<long>(Fixes())));
}

TEST_P(VolkFlightReaders, IgcParserAcceptsTheFileInStrictMode) {
    if (!test::HasIgcParser()) {
        GTEST_SKIP() << "node or igc-parser is missing (scripts/setup installs them)";
    }
    std::string json;
    ASSERT_TRUE(test::IgcStrictAccepts(Convert(), 3000, &json));
    EXPECT_NE(json.find("\"loggerId\":\"0RS\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"date\":\"2004-07-05\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"pilot\":\"JANE DOE\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"registration\":\"D-5678\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"gliderType\":\"ASW 20\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"taskPoints\":5"), std::string::npos) << json;
    EXPECT_NE(json.find("\"errors\":0"), std::string::npos) << json;
    // The security record as the parser collects it: every G line's characters.
    std::string g;
    for (const std::string& l : LinesStartingWith(Lines(m_igc), 'G')) {
        g += l.substr(1);
    }
    // The G record characters include neither a quote nor a backslash, so the text can be searched
    // for in the JSON without escaping.
    EXPECT_NE(json.find("\"security\":\"" + g + "\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Versions, VolkFlightReaders, ::testing::Values(0u, 1u),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

} // namespace
