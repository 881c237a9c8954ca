/*
 * Builds recorder data and checks what the format code reads out of it. Fixes become nibble
 * records through the test builder, MakeImage lays a log, a configuration, a declaration and
 * waypoints into one image, and CamLogToIgc turns that image into IGC text. Expectations are then
 * made on the text split into lines, and on the image that ImageFromLbin recovers from its LBIN
 * lines. The small tests each pin one layer, from digits to records, directory entries and file
 * names, so a failure there explains a failure further up. The parameterised CamFlight suite runs
 * the whole chain on complete flights and hands the file written in SetUp to two outside readers
 * where they are installed.
 */
#include "drivers/camnavlink/format/CamLog.h"

#include "support/CamLogBuilder.h"
#include "support/IgcReaders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The GPS-NAV's logs: nibble fields and records, the log directory, the flight list and its
// file names, the log image and its IGC text, and public flights made into a recorder's log
// and back, read by gpsbabel and igc-parser in its strict mode.

namespace {

namespace fs = std::filesystem;
using namespace camnav;
using Bytes = std::vector<std::uint8_t>;

// Splits at CR LF alone, so a lone CR or LF stays inside its line and shows up in a comparison. A
// last line without an ending is still returned, and text that ends in CR LF gives no empty line
// after it.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t eol = text.find("\r\n", from);
        eol = eol == std::string::npos ? text.size() : eol;
        lines.push_back(text.substr(from, eol - from));
        // After a last line without CR LF this steps beyond the size of the text, which ends the
        // loop as well.
        from = eol + 2;
    }
    return lines;
}

// Keeps the order of the lines. Position 0 limits rfind to a match at the very start, so a head
// that occurs further along a line does not count.
std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& head) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        if (l.rfind(head, 0) == 0) {
            out.push_back(l);
        }
    }
    return out;
}

// One nibble per byte, the unpacked form that NibbleField and NthSeparator take. The log itself
// packs two into a byte.
Bytes Nibbles(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

// Digits run from 0 to 13 with the most significant first, and 14 separates fields. From position
// 0, {1, 2, 14, 5} gives 1 * 14 + 2 = 16 and leaves next at 2, on the separator and not behind it.
// Five digits of 13 give 14^5 - 1 = 537823, the largest value a field can hold.
TEST(CamNibbles, FieldsAreBase14UpToFiveDigits) {
    struct Case {
        Bytes nibbles;
        std::size_t pos;
        std::uint32_t value;
        std::size_t next;
    };
    const std::vector<Case> cases = {
        {Nibbles({1, 2, 14, 5}), 0, 16, 2},
        {Nibbles({1, 2, 14, 5}), 3, 5, 4},
        {Nibbles({13, 13, 13, 13, 13}), 0, 537823, 5},
        {Nibbles({1, 0, 0, 0, 0, 0, 14}), 0, 0, 6}, // six digits read as 0
        {Nibbles({14, 3}), 0, 0, 0},                // an empty field
        {Nibbles({3}), 5, 0, 5},                    // beyond the end
    };
    for (const Case& c : cases) {
        // No case expects 99, so a call that leaves next unwritten fails.
        std::size_t next = 99;
        EXPECT_EQ(NibbleField(c.nibbles, c.pos, &next), c.value) << c.nibbles.size();
        EXPECT_EQ(next, c.next);
    }
    const Bytes n = Nibbles({1, 14, 2, 14, 14, 3});
    // Separators are counted from 1. Here they stand at 1, 3 and 4; the two neighbours enclose an
    // empty field but both count. A fourth does not exist, which is reported as the largest
    // size_t.
    EXPECT_EQ(NthSeparator(n, 1), 1u);
    EXPECT_EQ(NthSeparator(n, 3), 4u);
    EXPECT_EQ(NthSeparator(n, 4), static_cast<std::size_t>(-1));
}

// The high nibble comes first. 0x12 0x3F gives 1, 2, 3 and the closing 15, two bytes in all. 0x45
// 0xFF gives 4, 5 and a 15 in the high half of 0xFF; its low half is dropped, because the next
// record starts on a fresh byte. That makes 0xF0 an empty record of its own.
TEST(CamNibbles, RecordsEndAtNibble15AndStartOnAByte) {
    const Bytes data = {0x12, 0x3F, 0x45, 0xFF, 0xF0, 0x67};
    const auto records = SplitNibbleRecords(data);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].nibbles, Nibbles({1, 2, 3}));
    EXPECT_EQ(records[0].bytes, 2u);
    EXPECT_EQ(records[1].nibbles, Nibbles({4, 5}));
    EXPECT_EQ(records[1].bytes, 2u);
    EXPECT_TRUE(records[2].nibbles.empty());        // a byte of 0xF0 and above ends a record
    EXPECT_EQ(records[3].nibbles, Nibbles({6, 7})); // cut off by the end of the data
    // A log record is read as at most 80 nibbles.
    const auto limited = SplitNibbleRecords(Bytes(45, 0x11), kMaxLogRecordNibbles);
    // 45 bytes of 0x11 are 90 nibbles without a 15 among them, so the limit alone cuts them, into
    // 80 and the remaining 10.
    ASSERT_EQ(limited.size(), 2u);
    EXPECT_EQ(limited[0].nibbles.size(), 80u);
    EXPECT_EQ(limited[1].nibbles.size(), 10u);
}

// The fix after 65535 empty records is number 65536 and still found. One more 0xFF in front makes
// it number 65537, and the result is empty.
TEST(CamLogRecord, AtMost65536RecordsAreLookedAt) {
    test::CamFix f;
    f.hour = 10;
    const Bytes fix = test::CamLogRecord(f);
    Bytes data(65535, 0xFF); // records without a date: no fix, but each one counts
    data.insert(data.end(), fix.begin(), fix.end());
    EXPECT_EQ(ParseLogData(data).size(), 1u);
    data.insert(data.begin(), 0xFF);
    EXPECT_TRUE(ParseLogData(data).empty());
}

// A fix on 15 July 2026, with the year in two digits. The remaining fields get values that differ
// from each other, so two swapped fields cannot pass unnoticed. The expected B lines further down
// depend on these values: 1150 and 1200 appear there as 01150 and 01200, the noise as 120 and the
// accuracy of 3 as 045.
test::CamFix Fix(int hour, int minute, int second, double lat, double lon) {
    test::CamFix f;
    f.year = 26;
    f.month = 7;
    f.day = 15;
    f.hour = hour;
    f.minute = minute;
    f.second = second;
    f.lat = lat;
    f.lon = lon;
    f.gpsAltitude = 1200;
    f.pressureAltitude = 1150;
    f.accuracy = 3;
    f.value6 = 4;
    f.noise = 120;
    return f;
}

TEST(CamLogRecord, FieldsAfterTheirSeparators) {
    test::CamFix f = Fix(13, 5, 59, -33.123456, -70.654321);
    // 0x84 joins 0x80, which makes a fix invalid, and 0x04, which marks an event, so Invalid and
    // Event must both hold below.
    f.flags = 0x84;
    f.gpsAltitude = -20;
    const Bytes bytes = test::CamLogRecord(f);
    const auto records = SplitNibbleRecords(bytes, kMaxLogRecordNibbles);
    ASSERT_EQ(records.size(), 1u);
    CCamLogRecord r;
    ASSERT_TRUE(ParseLogRecord(records[0].nibbles, r));
    EXPECT_EQ(r.time.year, 26);
    EXPECT_EQ(r.time.month, 7);
    EXPECT_EQ(r.time.day, 15);
    EXPECT_EQ(r.time.hour, 13);
    EXPECT_EQ(r.time.minute, 5);
    EXPECT_EQ(r.time.second, 59);
    // The tolerance is one step of a 24-bit coordinate, 360 / 2^24 or about 0.00002 degree. South
    // and west positions check that the sign survives.
    EXPECT_NEAR(r.lat, -33.123456, 360.0 / 16777216.0);
    EXPECT_NEAR(r.lon, -70.654321, 360.0 / 16777216.0);
    EXPECT_EQ(r.gpsAltitude, -20);
    EXPECT_EQ(r.pressureAltitude, 1150);
    EXPECT_EQ(r.accuracy, 3);
    EXPECT_EQ(r.value6, 4);
    EXPECT_EQ(r.flags, 0x84);
    EXPECT_EQ(r.noise, 120);
    EXPECT_TRUE(r.Invalid());
    EXPECT_TRUE(r.Event());

    // A record that stops after its latitude: the missing fields read as 0.
    const Bytes shortRecord(records[0].nibbles.begin(),
                            records[0].nibbles.begin() +
                                static_cast<long>(NthSeparator(records[0].nibbles, 2)));
    // The same r is filled again, so the fields behind the cut have to be overwritten and not left
    // from the first call: the longitude goes from about -70.65 to 0.
    ASSERT_TRUE(ParseLogRecord(shortRecord, r));
    EXPECT_NEAR(r.lat, -33.123456, 360.0 / 16777216.0);
    EXPECT_EQ(r.lon, 0.0);
    // A missing field reads as 0, and 0 stands for an altitude of -1000. Stored altitudes start
    // there, so heights below sea level need no sign.
    EXPECT_EQ(r.gpsAltitude, -1000);
    EXPECT_EQ(r.flags, 0);
    // Eleven digits without any separator are not a readable record.
    EXPECT_FALSE(ParseLogRecord(Nibbles({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), r));
}

// Two entries are joined that were built with opposite settings of the odd switch, and both orders
// are run. The second entry comes out right only if the end of the first was found, whichever kind
// stands in front.
TEST(CamLogDirectory, EndAndCountFollowOddSeparators) {
    const test::CamFix start = Fix(10, 0, 0, 0, 0);
    test::CamFix end = Fix(14, 30, 15, 0, 0);
    // The end lies on the next day, so an end date copied from the start would show as 15 instead
    // of 16.
    end.day = 16;
    for (bool odd : {false, true}) {
        Bytes dir = test::CamDirectoryRecord(start, end, 5432, odd);
        const Bytes second = test::CamDirectoryRecord(end, end, 7, !odd);
        dir.insert(dir.end(), second.begin(), second.end());
        dir.insert(dir.end(), {0x12, 0x34, 0xFF}); // a record of 10 bytes or fewer is skipped
        const auto entries = ParseLogDirectory(dir);
        ASSERT_EQ(entries.size(), 2u) << odd;
        EXPECT_EQ(entries[0].start.hour, 10);
        EXPECT_EQ(entries[0].start.day, 15);
        EXPECT_EQ(entries[0].end.day, 16);
        EXPECT_EQ(entries[0].end.hour, 14);
        EXPECT_EQ(entries[0].end.minute, 30);
        EXPECT_EQ(entries[0].end.second, 15);
        EXPECT_EQ(entries[0].records, 5432u);
        EXPECT_EQ(entries[1].records, 7u);
    }
}

// A name starts with one character each for year, month and day, counting 1 to 9 and then on
// through the alphabet. 18 April 2025 gives 5, 4 and i, since a is 10 and i is 18. Only the last
// digit of the year is kept, so 195 gives 5. Month and day are held within 1 to 12 and 1 to 31: 13
// and 40 become c and v, and 0 becomes 1. The serial loses everything but its letters and digits,
// which keeps path separators out of the name.
TEST(CamFlightList, FileNamesClampDayAndMonth) {
    struct Case {
        int year, month, day, n;
        std::string serial, list, download;
    };
    const std::vector<Case> cases = {
        {25, 4, 18, 1, "G2OT", "54iG2OT1.igc", "54IG2OT1.igc"},
        {24, 11, 5, 2, "CABC", "4b5CABC2.igc", "4B5CABC2.igc"},
        {20, 0, 0, 1, "C0YA", "011C0YA1.igc", "011C0YA1.igc"},
        {29, 13, 40, 12, "C0YA", "9cvC0YA12.igc", "9CVC0YAC.igc"},
        {195, 12, 31, 36, "G2/../O\rT", "5cvG2OT36.igc", "5CVG2OTZ.igc"},
        {7, 1, 1, 0, "", "7110.igc", "7111.igc"},
    };
    for (const Case& c : cases) {
        CCamDateTime t;
        t.year = c.year;
        t.month = c.month;
        t.day = c.day;
        // The listed name has the flight number in decimal. The download name has upper-case
        // letters and a single character for it: flight 12 ends in 12 and in C, flight 36 in 36
        // and, held at the last character, in Z. Flight 0 stays 0 in the list and becomes 1 in the
        // download name.
        EXPECT_EQ(GpsNavFileName(t, c.serial, c.n), c.list) << c.list;
        EXPECT_EQ(GpsNavDownloadFileName(t, c.serial, c.n), c.download) << c.download;
    }
}

// Numbers in the file names start again with each date: the two flights of 15 July get 1 and 2,
// that of 16 July gets 1, while the first column counts on to 3. The date prefix 67f is 2026,
// July, 15. Blanks and the tab around the pilot's name are trimmed off.
TEST(CamFlightList, SameDateLogsAreNumbered) {
    test::CamFix a = Fix(10, 0, 0, 0, 0);
    test::CamFix b = Fix(12, 0, 5, 0, 0);
    test::CamFix other = Fix(9, 1, 2, 0, 0);
    other.day = 16;
    Bytes dir;
    for (const auto& [s, e] : {std::pair{a, b}, std::pair{b, b}, std::pair{other, other}}) {
        const Bytes r = test::CamDirectoryRecord(s, e, 10);
        dir.insert(dir.end(), r.begin(), r.end());
    }
    const auto entries = ParseLogDirectory(dir);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(GpsNavFlightListText(entries, "C0YA", "  Jane Doe\t "),
              "flid,file,date,tkf,lnd,plt\r\n"
              "1,67fC0YA1.igc,15.07.26,10:00:00,12:00:05,Jane Doe\r\n"
              "2,67fC0YA2.igc,15.07.26,12:00:05,12:00:05,Jane Doe\r\n"
              "3,67gC0YA1.igc,16.07.26,09:01:02,09:01:02,Jane Doe\r\n");
}

// An image as the download assembles it.
struct ImageParts {
    Bytes log;
    CGpsNavConfig config;
    CGpsNavDeclaration decl;
    // Six characters with the padding, and the HFRFW line shows the trailing blanks too.
    std::string firmware = "1.23  ";
    std::string site = "Alps 2026";
    std::vector<CGpsNavWaypoint> waypoints;
    // 42 bytes is the shortest waypoint record that can be decoded. A later test sets 41 to see
    // the waypoints left out.
    std::uint32_t recordLength = 42;
    // Counted from the start of the database part. The site name lies in front of it, so a name
    // longer than this would be overwritten by the first waypoint.
    std::uint32_t firstOffset = 32;
    std::string serial = "C0YA";
};

// Places each part at the offset that CGpsNavImageLayout computes, the same type the reader fills.
// An offset wrong in both directions would therefore cancel out here; HeaderTextAndLayout guards
// against that with offsets written as plain numbers. Bytes that no part covers stay 0.
Bytes MakeImage(const ImageParts& p, CGpsNavImageLayout* layoutOut = nullptr) {
    CGpsNavImageLayout layout;
    layout.logLength = static_cast<std::uint32_t>(p.log.size());
    layout.waypointCount = static_cast<std::uint32_t>(p.waypoints.size());
    layout.recordLength = p.recordLength;
    layout.firstOffset = p.firstOffset;
    // The size follows from the four values set above, so they have to be complete before the
    // image is allocated. The copies below do not check the space their part has.
    Bytes image(layout.ImageSize(), 0);
    const std::string header = ImageHeaderText(p.serial, layout);
    std::copy(header.begin(), header.end(), image.begin());
    std::copy(p.log.begin(), p.log.end(), image.begin() + kImageLogOffset);
    const Bytes config = PackConfiguration(p.config);
    std::copy(config.begin(), config.end(),
              image.begin() + static_cast<long>(layout.ConfigOffset()));
    const Bytes decl = PackDeclaration(p.decl);
    std::copy(decl.begin(), decl.end(),
              image.begin() + static_cast<long>(layout.DeclarationOffset()));
    // The firmware text begins 9 bytes into the 32-byte version part.
    std::copy(p.firmware.begin(), p.firmware.end(),
              image.begin() + static_cast<long>(layout.VersionOffset()) + 9);
    const auto db = image.begin() + static_cast<long>(layout.DatabaseOffset());
    std::copy(p.site.begin(), p.site.end(), db);
    for (std::size_t i = 0; i < p.waypoints.size(); ++i) {
        // No more than recordLength bytes are taken, whatever the encoder returns, so a record
        // cannot reach into the next one or past the end of the image.
        const Bytes r = EncodeWaypointRecord(p.waypoints[i], p.recordLength);
        std::copy_n(r.begin(), std::min<std::size_t>(r.size(), p.recordLength),
                    db + static_cast<long>(p.firstOffset + i * p.recordLength));
    }
    if (layoutOut) {
        *layoutOut = layout;
    }
    return image;
}

// The offsets add up from the front: 164 bytes and a log of 2200 put the configuration at 2364,
// its 100 bytes put the declaration at 2464, 69 more the version at 2533, and 32 more the database
// at 2565. The name area of 32 and three records of 42 end the image at 2723.
TEST(CamImage, HeaderTextAndLayout) {
    CGpsNavImageLayout layout;
    layout.logLength = 2200;
    layout.waypointCount = 3;
    layout.recordLength = 42;
    layout.firstOffset = 32;
    EXPECT_EQ(ImageHeaderText("C0YA", layout),
              "C0YA,0,,0,,100,0,100,64,2200,2369,2364,100,69,32,42,3,32|");
    EXPECT_EQ(layout.ConfigOffset(), 2364u);
    EXPECT_EQ(layout.DeclarationOffset(), 2464u);
    EXPECT_EQ(layout.VersionOffset(), 2533u);
    EXPECT_EQ(layout.DatabaseOffset(), 2565u);
    EXPECT_EQ(layout.ImageSize(), 64u + 100 + 2200 + 100 + 69 + 32 + 32 + 3 * 42);

    ImageParts p;
    p.log = Bytes(2200, 0xFF);
    p.waypoints = {MakeUploadWaypoint(1, "A", "", 1, 2, 3, 1),
                   MakeUploadWaypoint(2, "B", "", 1, 2, 3, 1),
                   MakeUploadWaypoint(3, "C", "", 1, 2, 3, 1)};
    const Bytes image = MakeImage(p);
    CGpsNavImageLayout read;
    std::string serial;
    ASSERT_TRUE(ParseImageLayout(image, read, &serial));
    EXPECT_EQ(read.logLength, 2200u);
    EXPECT_EQ(read.waypointCount, 3u);
    EXPECT_EQ(read.recordLength, 42u);
    EXPECT_EQ(read.firstOffset, 32u);
    EXPECT_EQ(serial, "C0YA");

    // Bounded by what arrived: one byte short of the layout, or a layout that cannot fit.
    std::string igc;
    EXPECT_FALSE(ParseImageLayout(std::span(image).first(image.size() - 1), read));
    EXPECT_FALSE(CamLogToIgc(std::span(image).first(image.size() - 1), igc));
    EXPECT_TRUE(igc.empty());
    // In order: a log length of 2^32 - 1, which wraps if added up in 32 bits; a record length and
    // count whose product does the same; a negative log length; a header that stops after the log
    // length; and one complete but for the closing bar.
    for (const std::string header :
         {"C0YA,0,,0,,0,0,100,64,4294967295,0,0,100,69,32,42,3,32|",
          "C0YA,0,,0,,0,0,100,64,10,0,0,100,69,32,4294967295,4294967295,32|",
          "C0YA,0,,0,,0,0,100,64,-1,0,0,100,69,32,42,3,32|", "C0YA,0,,0,,100,0,100,64,2200|",
          "C0YA,0,,0,,100,0,100,64,2200,2369,2364,100,69,32,42,3,32"}) {
        Bytes bad = image;
        // Clears the valid header first. Otherwise its tail would remain behind a shorter
        // replacement and could complete it.
        std::fill(bad.begin(), bad.begin() + 100, 0);
        std::copy(header.begin(), header.end(), bad.begin());
        EXPECT_FALSE(ParseImageLayout(bad, read)) << header;
        EXPECT_FALSE(CamLogToIgc(bad, igc)) << header;
    }
    EXPECT_FALSE(CamLogToIgc(Bytes{}, igc));
}

// Five fixes a second apart, each 0.001 degree further north and west, with a configuration, two
// waypoints and a declared task from point 1 to 2 and back. Other tests start from this and change
// single parts, so a new value here also changes the text they expect.
ImageParts SmallFlight() {
    ImageParts p;
    std::vector<test::CamFix> fixes;
    for (int i = 0; i < 5; ++i) {
        fixes.push_back(Fix(12, 0, i, 47.5 + i * 0.001, 9.25 - i * 0.001));
    }
    // This fix gets an E line in front of its B line, and the last fix has V in place of A.
    fixes[2].flags = 0x04;
    fixes[4].flags = 0x80;
    p.log = test::CamLogData(fixes);
    p.config.units = 1;
    p.config.pilot = "Jane Doe";
    p.config.gliderType = "LS8";
    p.config.competitionId = "H14";
    p.config.datum = 100;
    p.config.hardwareValue = 25;
    p.waypoints = {MakeUploadWaypoint(1, "LAUF", "", 47.5, 9.25, 500, 3),
                   MakeUploadWaypoint(2, "HORN", "", 47.6, 9.4, 420, 1)};
    // Replaces the flags that came from style 1. T and E appear as letters in the waypoint's LCAMN
    // line, while W leaves none there.
    p.waypoints[1].flags = kFlagT | kFlagE | kFlagW;
    // Declared on the evening before the flight, so the C line has to carry two different dates:
    // 140726 for the declaration and 150726 for the flight.
    p.decl.year = 26;
    p.decl.month = 7;
    p.decl.day = 14;
    p.decl.hour = 20;
    p.decl.points[0] = MakeDeclPoint(1, 47.5, 9.25);
    p.decl.points[1] = MakeDeclPoint(2, 47.6, 9.4);
    p.decl.points[2] = MakeDeclPoint(1, 47.5, 9.25);
    return p;
}

TEST(CamIgc, LinesOfASmallFlight) {
    const ImageParts parts = SmallFlight();
    const Bytes image = MakeImage(parts);
    std::string igc;
    ASSERT_TRUE(CamLogToIgc(image, igc));
    const std::vector<std::string> lines = Lines(igc);
    // The text has a fixed order: 21 lines up to the last declared point, the landing line at
    // index 21, six fix and event lines from 22 to 27, then LBIN lines to the end. These slices
    // count on at least 28 lines being there.
    const std::vector<std::string> head(lines.begin(), lines.begin() + 21);
    // Positions of the database and the fixes as their 24-bit values hold them (47.5 degrees
    // is stored as 47.49999 and shown as 4729999N); the declaration's are in hundredths of a
    // minute.
    EXPECT_EQ(head, (std::vector<std::string>{
                        "ACAMC0YA",
                        "HFDTE150726",
                        "HFFXA050",
                        "HFPLTPilot: Jane Doe",
                        "HFGTYGliderType: LS8",
                        "HFCIDCompetitionID: H14",
                        "HFDTM100Datum: WGS-84",
                        "HFRFWFIRMWAREVERSION: 1.23  ",
                        "HFRHWHARDWAREVERSION: 2.25 ",
                        "HFSITSite: Alps 2026",
                        "HFTZOTimezone: 0",
                        "HFUNTUnits: km,m,m/s",
                        "I033638FXA3941ENL4247REX",
                        "LCAMN CAI Zelmar conversion",
                        "LCAMN000014729999N00915000E000500TAL     LAUF        ",
                        "LCAMN000024736000N00924000E000420TE      HORN        ",
                        "C"
                        "140726"
                        "200000"
                        "150726"
                        "0001"
                        "01",
                        "C0000000N00000000E0000TAKEOFF    ",
                        "C4730000N00915000ELAUF        ",
                        "C4736000N00924000EHORN        ",
                        "C4730000N00915000ELAUF        ",
                    }));
    const std::vector<std::string> fixes(lines.begin() + 22, lines.begin() + 28);
    EXPECT_EQ(lines[21], "C0000000N00000000E0000LANDING    ");
    EXPECT_EQ(fixes, (std::vector<std::string>{
                         "B1200004729999N00915000EA"
                         "01150"
                         "01200"
                         "045"
                         "120"
                         "060"
                         "000",
                         "B1200014730060N00914940EA"
                         "01150"
                         "01200"
                         "045"
                         "120"
                         "060"
                         "000",
                         "E120002PEV",
                         "B1200024730120N00914880EA"
                         "01150"
                         "01200"
                         "045"
                         "120"
                         "060"
                         "004",
                         "B1200034730180N00914819EA"
                         "01150"
                         "01200"
                         "045"
                         "120"
                         "060"
                         "000",
                         "B1200044730240N00914760EV"
                         "01150"
                         "01200"
                         "045"
                         "120"
                         "060"
                         "128",
                     }));
    const auto lbin = Starting(lines, "LBIN");
    ASSERT_FALSE(lbin.empty());
    EXPECT_EQ(lines.size(), 28 + lbin.size());
    for (const std::string& l : lbin) {
        // LBIN and 72 characters of data, on the last line too.
        EXPECT_EQ(l.size(), 76u);
    }
    Bytes back;
    ASSERT_TRUE(ImageFromLbin(igc, back));
    EXPECT_EQ(back, image);
}

// Units 0 to 3 each have their own text; 4 has none, and the HFUNT line is then left out instead
// of being written with a wrong unit.
TEST(CamIgc, UnitsCodesAndShortRecords) {
    const std::vector<std::pair<int, std::string>> cases = {{0, "HFUNTUnits: nmi,ft,kt"},
                                                            {1, "HFUNTUnits: km,m,m/s"},
                                                            {2, "HFUNTUnits: km,ft,kt"},
                                                            {3, "HFUNTUnits: mi,ft,kt"},
                                                            {4, ""}};
    for (const auto& [units, line] : cases) {
        ImageParts p = SmallFlight();
        p.config.units = units;
        std::string igc;
        ASSERT_TRUE(CamLogToIgc(MakeImage(p), igc));
        const auto found = Starting(Lines(igc), "HFUNT");
        EXPECT_EQ(found.size(), line.empty() ? 0u : 1u) << units;
        // EXPECT_EQ does not end the test, so an empty result has to be ruled out before its first
        // element is read.
        if (!line.empty() && !found.empty()) {
            EXPECT_EQ(found[0], line);
        }
    }
    // Records too short to be read: the image is still converted and carried whole, the
    // waypoints' lines and names are left out.
    ImageParts p = SmallFlight();
    p.recordLength = 41;
    for (auto& wp : p.waypoints) {
        wp.name.clear();
    }
    std::string igc;
    const Bytes image = MakeImage(p);
    ASSERT_TRUE(CamLogToIgc(image, igc));
    const auto lines = Lines(igc);
    EXPECT_EQ(Starting(lines, "LCAMN0").size(), 0u);
    // The declared points do not depend on the waypoint records. Without a name they show their
    // number in four digits, and 0001 occurs twice because the task starts and ends at point 1.
    EXPECT_EQ(Starting(lines, "C4730000N00915000E0001").size(), 2u);
    Bytes back;
    ASSERT_TRUE(ImageFromLbin(igc, back));
    EXPECT_EQ(back, image);
}

// Numbers too large for their columns are held at nines: 200000 becomes 99999, and the accuracy
// and noise become 999. The line keeps its 47 characters, so every column behind them stays in
// place.
TEST(CamIgc, ValuesBeyondTheirColumnsKeepTheLineShape) {
    test::CamFix f = Fix(12, 0, 0, 47.5, 9.25);
    f.accuracy = 500000;
    f.noise = 5000;
    f.gpsAltitude = 200000;
    test::CamFix late = f;
    late.hour = 99; // no such time: left out
    ImageParts p = SmallFlight();
    p.log = test::CamLogData({f, late, f});
    std::string igc;
    ASSERT_TRUE(CamLogToIgc(MakeImage(p), igc));
    const auto fixes = Starting(Lines(igc), "B");
    ASSERT_EQ(fixes.size(), 2u);
    EXPECT_EQ(fixes[0], "B1200004729999N00915000EA"
                        "01150"
                        "99999"
                        "999"
                        "999"
                        "060"
                        "000");
}

// A public flight made into the recorder's log and converted back.
class CamFlight : public ::testing::TestWithParam<const char*> {
protected:
    // Runs before each test and leaves the image, its IGC text and the file on disk ready. A
    // failed ASSERT here keeps the test body from running, so the tests can use the members
    // without checking them again.
    void SetUp() override {
        const std::string source = test::ReadFileBytes(test::Fixture(GetParam()));
        ASSERT_FALSE(source.empty());
        m_log = test::CamLogFromIgc(source);
        ASSERT_FALSE(m_log.fixes.empty());
        std::string text = source;
        // With CR removed, files with either line ending split alike, and the kept B lines have no
        // stray character at their end.
        std::erase(text, '\r');
        for (std::size_t from = 0; from < text.size();) {
            std::size_t eol = text.find('\n', from);
            eol = eol == std::string::npos ? text.size() : eol;
            if (text[from] == 'B') {
                m_sourceFixes.push_back(text.substr(from, eol - from));
            }
            from = eol + 1;
        }
        // Only the log comes from the flight. Configuration, waypoints and declaration are those
        // of the small flight, which is where the serial C0YA and the five task points checked
        // below come from.
        ImageParts parts = SmallFlight();
        parts.log = m_log.data;
        m_image = MakeImage(parts);
        ASSERT_TRUE(CamLogToIgc(m_image, m_igc));
        m_lines = Lines(m_igc);
        m_file = m_dir / (fs::path(GetParam()).stem().string() + ".igc");
        test::WriteFileBytes(m_file, m_igc);
    }

    test::CamLog m_log;
    // The source's B lines without line ends, the reference for both the number of fixes and their
    // content.
    std::vector<std::string> m_sourceFixes;
    Bytes m_image;
    std::string m_igc;
    std::vector<std::string> m_lines;
    test::TempDir m_dir;
    fs::path m_file;
};

// Minutes in thousandths from an IGC coordinate (DDMMmmm or DDDMMmmm).
long Thousandths(const std::string& text, int degreeDigits) {
    // One degree is 60 minutes of 1000 thousandths, so 4730060 gives 47 * 60000 + 30060 = 2850060.
    // The hemisphere letter is not looked at; the caller compares it separately.
    const long degrees = std::stol(text.substr(0, static_cast<std::size_t>(degreeDigits)));
    return degrees * 60000 + std::stol(text.substr(static_cast<std::size_t>(degreeDigits), 5));
}

TEST_P(CamFlight, FixesAreTheFlightsFixes) {
    const std::vector<std::string> fixes = Starting(m_lines, "B");
    // Equal counts are required first, because the lines are then compared pair by pair under one
    // index.
    ASSERT_EQ(fixes.size(), m_sourceFixes.size());
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        const std::string& ours = fixes[i];
        const std::string& theirs = m_sourceFixes[i];
        // The cuts below rely on fixed columns, counted from 0: time 1 to 6, latitude 7 to 14,
        // longitude 15 to 23, validity 24, both altitudes 25 to 34.
        ASSERT_EQ(ours.size(), 47u) << ours;
        // Time, hemispheres, validity and both altitudes exactly.
        EXPECT_EQ(ours.substr(0, 7), theirs.substr(0, 7)) << i;
        EXPECT_EQ(ours[14], theirs[14]) << i;
        EXPECT_EQ(ours[23], theirs[23]) << i;
        EXPECT_EQ(ours.substr(24, 11), theirs.substr(24, 11)) << i;
        // The position to the recorder's 24-bit precision (360 / 2^24 degree, about 0.0013
        // minute): at most one thousandth of a minute off.
        EXPECT_LE(
            std::labs(Thousandths(ours.substr(7, 7), 2) - Thousandths(theirs.substr(7, 7), 2)), 1)
            << i << " " << ours << " " << theirs;
        EXPECT_LE(
            std::labs(Thousandths(ours.substr(15, 8), 3) - Thousandths(theirs.substr(15, 8), 3)), 1)
            << i << " " << ours << " " << theirs;
    }
    // The header has the date of the first fix, which matters for a flight that runs past
    // midnight. Without an HFDTE line, at throws and the test fails.
    const std::string date = Starting(m_lines, "HFDTE").at(0);
    const auto& first = m_log.fixes.front();
    char expected[16];
    std::snprintf(expected, sizeof expected, "HFDTE%02d%02d%02d", first.day, first.month,
                  first.year);
    EXPECT_EQ(date, expected);
}

TEST_P(CamFlight, LbinLinesCarryTheImageUnchanged) {
    Bytes back;
    ASSERT_TRUE(ImageFromLbin(m_igc, back));
    EXPECT_EQ(back, m_image);
    const auto lbin = Starting(m_lines, "LBIN");
    // Each group of three bytes, begun or full, takes four characters, and 72 of them fill a line,
    // both rounded up. An image of 2723 bytes would need 908 groups, 3632 characters and 51 lines.
    EXPECT_EQ(lbin.size(), (((m_image.size() + 2) / 3) * 4 + 71) / 72);
}

TEST_P(CamFlight, GpsbabelReadsTheFile) {
    // A missing program skips the test and does not fail it, so the suite still runs on a machine
    // without it.
    if (!test::HasGpsbabel()) {
        GTEST_SKIP() << "gpsbabel is not installed";
    }
    EXPECT_TRUE(test::GpsbabelReads(m_file, static_cast<long>(m_sourceFixes.size())));
}

TEST_P(CamFlight, IgcParserAcceptsTheFileInStrictMode) {
    if (!test::HasIgcParser()) {
        GTEST_SKIP() << "node or igc-parser is missing (scripts/setup installs them)";
    }
    std::string json;
    ASSERT_TRUE(test::IgcStrictAccepts(m_file, static_cast<long>(m_sourceFixes.size()), &json));
    EXPECT_NE(json.find("\"errors\":0"), std::string::npos) << json;
    // Takeoff, the three declared points and landing.
    EXPECT_NE(json.find("\"taskPoints\":5"), std::string::npos) << json;
    // The LBIN lines are L records: read past without a complaint.
    EXPECT_NE(json.find("\"loggerId\":\"C0YA\""), std::string::npos) << json;
}

INSTANTIATE_TEST_SUITE_P(PublicFlights, CamFlight,
                         ::testing::Values("fltopt_local_45km.igc", "igc_midnight.igc"),
                         [](const auto& info) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // so the extension has to go. The underscores are removed too:
                             // igc_midnight.igc becomes igcmidnight.
                             std::string name = fs::path(info.param).stem().string();
                             std::erase(name, '_');
                             return name;
                         });

} // namespace
