/*
 * Pins the bytes and command texts used with the recorder, working up from frames and block sums
 * through single records to whole tables and texts. Many records are packed, parsed back and
 * compared. Literal bytes or strings stand beside that, because an error made alike in both
 * directions would survive a round trip. Inputs that are cut short have to be refused, and several
 * tests also check what a refused call leaves in its output. SampleConfig, TwoWaypoints and
 * SampleDeclaration are shared by the tests, so changing them changes texts expected elsewhere.
 */
#include "drivers/camnavlink/format/GpsNavRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The GPS-NAV's records and command texts: answer and block checks, the configuration and its
// coded intervals, waypoint records and their 24-bit coordinates, the database, the task table,
// the declaration, and the texts exchanged with the host and sent to the recorder.

namespace {

using namespace camnav;
using Bytes = std::vector<std::uint8_t>;

constexpr double kUnit = 360.0 / 16777216.0; // one step of the 24-bit coordinates

// An answer frame as the recorder sends it for a command.
Bytes Frame(std::string_view command, const Bytes& payload) {
    // Three bytes lead the frame: the total length with these three included, the XOR of the
    // command and the XOR of the payload. A payload of 106 bytes gives a length of 109. The length
    // has to fit one byte, so the payload can have at most 252.
    Bytes frame{static_cast<std::uint8_t>(payload.size() + 3), CommandXor(command),
                XorBytes(payload)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

TEST(GpsNavFrame, AnswerPassesWhenBothXorsMatch) {
    const Bytes payload(106, 0x5A);
    const Bytes good = Frame("x", payload);
    EXPECT_TRUE(GpsNavAnswerOk(good, CommandXor("x")));
    // The command's final CR (or CR LF) is not part of its check.
    EXPECT_EQ(CommandXor("b 128\r\n"), CommandXor("b 128"));
    EXPECT_EQ(CommandXor("C,1,2\r"), CommandXor("C,1,2"));

    Bytes wrongCommand = good;
    // Byte 1 holds the command's check and byte 50 lies in the payload. Each error is tried alone,
    // so neither check can stand in for the other.
    wrongCommand[1] ^= 1;
    EXPECT_FALSE(GpsNavAnswerOk(wrongCommand, CommandXor("x")));
    Bytes damaged = good;
    damaged[50] ^= 0x10;
    EXPECT_FALSE(GpsNavAnswerOk(damaged, CommandXor("x")));
    // The three leading bytes are the least an answer can have. {3, 0, 0} is one without payload,
    // whose XOR is 0; with two bytes a check is missing.
    EXPECT_FALSE(GpsNavAnswerOk(Bytes{3, 0}, 0));
    EXPECT_TRUE(GpsNavAnswerOk(Bytes{3, 0, 0}, 0));
}

// The lengths include the three leading bytes, so t with 99 stands for the 96-byte task table
// payload. C and X answer like their small letters, and a letter without a known answer gives 0.
TEST(GpsNavFrame, AnswerLengthsOfTheSingleLetterReads) {
    const std::vector<std::pair<char, std::size_t>> cases = {
        {'c', 13}, {'d', 78}, {'t', 99}, {'w', 41}, {'x', 109}, {'X', 109}, {'C', 13}, {'q', 0}};
    for (const auto& [letter, length] : cases) {
        EXPECT_EQ(SingleLetterAnswerLength(letter), length) << letter;
    }
}

// The value stands in the three bytes after the leading ones. If one of them is missing the result
// is 0, not a number made from the rest.
TEST(GpsNavFrame, LengthQueryAnswerIsBigEndian) {
    EXPECT_EQ(LengthFromAnswer(Bytes{6, 0, 0, 0x01, 0x02, 0x03}), 0x010203u);
    EXPECT_EQ(LengthFromAnswer(Bytes{6, 0, 0, 0x01, 0x02}), 0u);
}

// The check is the 16-bit two's complement of the byte sum, appended to the block with the high
// byte first. Two zero bytes are therefore a valid empty block, while a single byte cannot hold a
// check.
TEST(GpsNavBlock, ComplementOfTheByteSumIsAccepted) {
    Bytes block(1024);
    for (std::size_t i = 0; i < block.size(); ++i) {
        // The factor 7 is odd, so each run of 256 bytes takes every byte value once. The sum is 4
        // * 32640 = 130560, beyond 65535, which takes this block through the wrap to 16 bits.
        block[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    const auto sum = GpsNavBlockSum(block);
    Bytes sent = block;
    sent.insert(sent.end(), sum.begin(), sum.end());
    EXPECT_TRUE(GpsNavBlockSumOk(sent));

    Bytes damaged = sent;
    damaged[10] ^= 0x01;
    EXPECT_FALSE(GpsNavBlockSumOk(damaged));
    Bytes wrongSum = sent;
    wrongSum.back() ^= 0x80;
    EXPECT_FALSE(GpsNavBlockSumOk(wrongSum));

    // Worked values: 1 + 2 + 3 = 6, whose complement is 0xFFFA, high byte first.
    EXPECT_TRUE(GpsNavBlockSumOk(Bytes{1, 2, 3, 0xFF, 0xFA}));
    EXPECT_TRUE(GpsNavBlockSumOk(Bytes{0, 0}));
    EXPECT_FALSE(GpsNavBlockSumOk(Bytes{0}));
}

// The last block holds what is left: 2500 is 1024 + 1024 + 452. An exact multiple gets no empty
// block after it.
TEST(GpsNavBlock, TableIsReadInBlocksOf1024) {
    EXPECT_EQ(BlockSizes(2500), (std::vector<std::size_t>{1024, 1024, 452}));
    EXPECT_EQ(BlockSizes(1024), (std::vector<std::size_t>{1024}));
    EXPECT_TRUE(BlockSizes(0).empty());
}

// The serial is written in base 36 after the C, filled with zeros to three digits. 1234 is 0 *
// 1296 + 34 * 36 + 10, and 34 and 10 are Y and A, hence C0YA. Three digits reach up to 46655.
TEST(GpsNavSerial, SerialTextTakesBase36OverItsLastCharacters) {
    const std::vector<std::pair<std::uint16_t, std::string>> cases = {
        {1234, "C0YA"},
        {0, "C000"},
        {35, "C00Z"},
        {36, "C010"},
        {46655, "CZZZ"},
        // Four digits keep the leading C.
        {46656, "C1000"},
        {65535, "C1EKF"}};
    for (const auto& [serial, text] : cases) {
        EXPECT_EQ(GpsNavSerialText(serial), text) << serial;
    }
    EXPECT_EQ(IdentityChars("G2-O/T.\r\x80z"), "G2OTz");
}

CGpsNavConfig SampleConfig() {
    CGpsNavConfig c;
    c.units = 1;
    c.serial = 1234;
    c.pilot = "Jane Doe";
    c.gliderType = "LS8";
    c.competitionId = "H14";
    c.datum = 100;
    c.setting42 = 3;
    c.setting43 = 7;
    // 120 falls in a coded range and 5 is stored as it is, so the two intervals cover both ways.
    c.interval44 = 120;
    c.interval45 = 5;
    c.hardwareValue = 25;
    return c;
}

// Texts come back at the full width of their fields, 24, 9 and 3 characters, with the blanks still
// on. Code that compares them has to allow for the padding.
TEST(GpsNavConfiguration, RecordRoundTripsWithBlankPaddedTexts) {
    const Bytes record = PackConfiguration(SampleConfig());
    ASSERT_EQ(record.size(), kConfigRecordSize);
    EXPECT_EQ(record[44], 48); // 120 s
    EXPECT_EQ(record[45], 5);
    CGpsNavConfig back;
    ASSERT_TRUE(ParseConfiguration(record, back));
    EXPECT_EQ(back.units, 1);
    EXPECT_EQ(back.serial, 1234);
    EXPECT_EQ(back.pilot, "Jane Doe                ");
    EXPECT_EQ(back.gliderType, "LS8      ");
    EXPECT_EQ(back.competitionId, "H14");
    EXPECT_EQ(back.datum, 100);
    EXPECT_EQ(back.setting42, 3);
    EXPECT_EQ(back.setting43, 7);
    EXPECT_EQ(back.interval44, 120);
    EXPECT_EQ(back.interval45, 5);
    EXPECT_EQ(back.hardwareValue, 25);

    // A record one byte too short is refused before anything is written, so the caller keeps its
    // earlier values.
    CGpsNavConfig untouched = SampleConfig();
    EXPECT_FALSE(ParseConfiguration(Bytes(kConfigMinSize - 1, 0x41), untouched));
    EXPECT_EQ(untouched.pilot, "Jane Doe");
}

// Up to 30 seconds the code is the interval itself. From there to 180 it grows by one per 5
// seconds, so 120 gives 30 + 90 / 5 = 48, and above 180 by one per 30 seconds, so 3600 gives 60 +
// 3420 / 30 = 174. Values between steps round down, as 181 does to 180. The ends are held at 0 and
// at 255, which is 6030 seconds.
TEST(GpsNavConfiguration, IntervalsAreCodedInThreeRanges) {
    struct Case {
        int seconds, code, back;
    };
    const std::vector<Case> cases = {
        {0, 0, 0},         {1, 1, 1},           {30, 30, 30},   {31, 30, 30},   {35, 31, 35},
        {120, 48, 120},    {180, 60, 180},      {181, 60, 180}, {210, 61, 210}, {3600, 174, 3600},
        {6030, 255, 6030}, {100000, 255, 6030}, {-5, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeInterval(c.seconds), c.code) << c.seconds;
        EXPECT_EQ(DecodeInterval(EncodeInterval(c.seconds)), c.back) << c.seconds;
    }
}

// The three texts follow each other without commas, found only by their widths, so they are cut or
// padded exactly and control characters become blanks. The datum has three digits. The last number
// joins both interval codes: 48 * 256 + 5 = 12293.
TEST(GpsNavConfiguration, WriteCommandText) {
    EXPECT_EQ(PackConfigurationCommand(SampleConfig()),
              "x,1,Jane Doe                LS8      H14,100,3,7,12293\r");
    CGpsNavConfig c = SampleConfig();
    c.pilot = "A very long pilot name that is cut\r";
    c.gliderType = "Duo\nDiscus";
    c.competitionId = "";
    c.datum = 7;
    EXPECT_EQ(PackConfigurationCommand(c),
              "x,1,A very long pilot name tDuo Discu   ,007,3,7,12293\r");
}

TEST(GpsNavConfiguration, IdentityComparedWithoutRegardToCase) {
    CGpsNavConfig c;
    // Goes through the packed record to get texts with their padding, so the comparisons below
    // also show that trailing blanks are ignored.
    ASSERT_TRUE(ParseConfiguration(PackConfiguration(SampleConfig()), c));
    EXPECT_FALSE(IdentityDiffers(c, "JANE DOE", "ls8", "h14"));
    // An empty text means that nothing is asked for that field, so it counts as no difference;
    // ApplyIdentity likewise leaves such a field as it was.
    EXPECT_FALSE(IdentityDiffers(c, "jane doe", "", ""));
    EXPECT_TRUE(IdentityDiffers(c, "John Doe", "LS8", "H14"));
    EXPECT_TRUE(IdentityDiffers(c, "Jane Doe", "LS4", "H14"));
    EXPECT_TRUE(IdentityDiffers(c, "Jane Doe", "LS8", "X1"));

    CGpsNavConfig applied = c;
    ApplyIdentity(applied, "A pilot whose name is longer", "", "ABCD");
    EXPECT_EQ(applied.pilot, "A pilot whose name is lo");
    EXPECT_EQ(applied.gliderType, c.gliderType);
    EXPECT_EQ(applied.competitionId, "ABC");

    EXPECT_EQ(NormalizePilot("  Jane    Doe  "), "Jane Doe");
    EXPECT_EQ(NormalizePilot("Jan  Doe"), "Jan Doe");
}

// A step is 360 / 2^24 degree, so 90 degrees is 2^22 steps or 0x400000. The range runs from -180
// up to one step below 180, because +180 itself has no code.
TEST(GpsNavWaypoint, CoordinatesAre24BitTwosComplement) {
    struct Case {
        Bytes bytes;
        double degrees;
    };
    const std::vector<Case> cases = {
        {{0x40, 0x00, 0x00}, 90.0},   {{0xC0, 0x00, 0x00}, -90.0},
        {{0x80, 0x00, 0x00}, -180.0}, {{0x7F, 0xFF, 0xFF}, 180.0 - kUnit},
        {{0xFF, 0xFF, 0xFF}, -kUnit}, {{0x00, 0x00, 0x00}, 0.0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(DecodeCoord24(c.bytes.data()), c.degrees);
        std::uint8_t out[3] = {};
        EncodeCoord24(c.degrees, out);
        EXPECT_EQ(Bytes(out, out + 3), c.bytes) << c.degrees;
    }
    std::uint8_t out[3] = {};
    EncodeCoord24(47.123456, out);
    // Half a step is the most that rounding to the nearest value can be off.
    EXPECT_NEAR(DecodeCoord24(out), 47.123456, kUnit / 2);
}

// The number 300 needs more than one byte, and the negative elevation and coordinates need their
// sign kept. Name and description come back padded to 12 characters, and 41 bytes are too few for
// a record.
TEST(GpsNavWaypoint, RecordRoundTrip) {
    CGpsNavWaypoint wp;
    wp.lat = -33.5;
    wp.lon = -70.75;
    wp.elevation = -12;
    wp.number = 300;
    wp.flags = kFlagT | kFlagA | kFlagW | kFlagR;
    wp.name = "SANTIAGO";
    wp.description = "Airport";
    const Bytes record = EncodeWaypointRecord(wp, 48);
    ASSERT_EQ(record.size(), 48u);
    CGpsNavWaypoint back;
    ASSERT_TRUE(DecodeWaypointRecord(record, back));
    EXPECT_NEAR(back.lat, wp.lat, kUnit);
    EXPECT_NEAR(back.lon, wp.lon, kUnit);
    EXPECT_EQ(back.elevation, -12);
    EXPECT_EQ(back.number, 300);
    EXPECT_EQ(back.flags, wp.flags);
    EXPECT_EQ(back.name, "SANTIAGO    ");
    EXPECT_EQ(back.description, "Airport     ");
    EXPECT_FALSE(DecodeWaypointRecord(std::span(record).first(41), back));
}

// On reading, A decides for style 3 even with L set, L alone gives 4 and everything else 1. On
// writing, styles 3, 5 and 6 share the value 11, so they cannot be told apart once stored.
TEST(GpsNavWaypoint, StylesAndFlags) {
    const std::vector<std::pair<std::uint16_t, int>> read = {
        {kFlagA, 3}, {kFlagA | kFlagL, 3}, {kFlagL, 4}, {kFlagT | kFlagL, 4}, {kFlagT, 1}, {0, 1}};
    for (const auto& [flags, style] : read) {
        EXPECT_EQ(StyleFromFlags(flags), style) << flags;
    }
    const std::vector<std::pair<int, std::uint16_t>> write = {{3, 11}, {5, 11}, {6, 11}, {4, 9},
                                                              {1, 1},  {2, 1},  {0, 1},  {7, 1}};
    for (const auto& [style, flags] : write) {
        EXPECT_EQ(FlagsFromStyle(style), flags) << style;
    }
}

Bytes Table(const std::string& name, const std::vector<CGpsNavWaypoint>& list, int length,
            int first) {
    // The name area is first bytes long and filled with zeros. The name has to fit into it, since
    // the copy does not check.
    Bytes table(static_cast<std::size_t>(first), 0);
    std::copy(name.begin(), name.end(), table.begin());
    for (const CGpsNavWaypoint& wp : list) {
        const Bytes r = EncodeWaypointRecord(wp, static_cast<std::size_t>(length));
        table.insert(table.end(), r.begin(), r.end());
    }
    return table;
}

// North, south, east and west each occur once, so a lost sign shows in the tests that print or
// match these positions.
std::vector<CGpsNavWaypoint> TwoWaypoints() {
    return {MakeUploadWaypoint(1, "LAUF", "Lauf Nord", 47.5, -9.25, 500, 3),
            MakeUploadWaypoint(2, "HORN", "", -33.5, 70.75, 12, 4)};
}

TEST(GpsNavDatabase, TableDecodedWithinWhatArrived) {
    // The table has 40 + 2 * 44 = 128 bytes. The three numbers in the info are the record count,
    // the record length and the offset of the first record.
    const Bytes table = Table("Alps 2026", TwoWaypoints(), 44, 40);
    CGpsNavDatabase db;
    ASSERT_EQ(DecodeWaypointDatabase(table, {2, 44, 40}, db), DbResult::Ok);
    EXPECT_EQ(db.name, "Alps 2026");
    ASSERT_EQ(db.waypoints.size(), 2u);
    EXPECT_EQ(db.waypoints[1].name, "HORN        ");
    EXPECT_EQ(db.waypoints[1].number, 2);

    struct Case {
        CGpsNavDbInfo info;
        std::size_t size;
        DbResult result;
    };
    const std::vector<Case> cases = {
        {{2, 44, 40}, table.size() - 1, DbResult::Short}, // the last record is cut off
        {{3, 44, 40}, table.size(), DbResult::Short},     // announces more than arrived
        {{2, 41, 40}, table.size(), DbResult::Short},     // records too short to read
        {{2, 44, 100000}, table.size(), DbResult::Short},
        {{257, 44, 40}, table.size(), DbResult::TooMany},
        {{0, 0, 0}, 32, DbResult::Ok},
        {{0, 44, 40}, 31, DbResult::Short}, // not even the name
    };
    // The same db serves all cases and still holds two waypoints from the decoding above, so a
    // failed call has to clear it. 257 records would not fit into the table either, yet the answer
    // is TooMany: the count is judged before the size.
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeWaypointDatabase(std::span(table).first(c.size), c.info, db), c.result)
            << c.info.count << " " << c.info.recordLength << " " << c.info.firstOffset;
        if (c.result != DbResult::Ok) {
            EXPECT_TRUE(db.waypoints.empty());
        }
    }
    CGpsNavDbInfo info;
    // The count is two bytes with the high one first, 0x0102 = 258. That is accepted here although
    // it is above the limit, which applies only when the table is decoded.
    ASSERT_TRUE(ParseDatabaseInfo(Bytes{0x01, 0x02, 42, 32, 0, 0}, info));
    EXPECT_EQ(info.count, 258);
    EXPECT_EQ(info.recordLength, 42);
    EXPECT_EQ(info.firstOffset, 32);
    EXPECT_FALSE(ParseDatabaseInfo(Bytes{1, 2, 3}, info));
}

TEST(GpsNavDatabase, DeclarationPointMatchesWithinAThousandthDegree) {
    const auto list = TwoWaypoints();
    EXPECT_EQ(FindDeclarationWaypoint(list, "LAUF", 47.5005, -9.2495), 1);
    EXPECT_EQ(FindDeclarationWaypoint(list, "LAUF  ", 47.5, -9.25), 1);
    EXPECT_EQ(FindDeclarationWaypoint(list, "LAUF", 47.502, -9.25), -1);
    EXPECT_EQ(FindDeclarationWaypoint(list, "LAUF", 47.5, -9.248), -1);
    EXPECT_EQ(FindDeclarationWaypoint(list, "lauf", 47.5, -9.25), -1);
    EXPECT_EQ(FindDeclarationWaypoint(list, "HORN", -33.5, 70.75), 2);
}

TEST(GpsNavTexts, WaypointsReadTextWithRelatedTasks) {
    auto list = TwoWaypoints();
    // A comma or CR taken over as it is would split the line into wrong columns. The comma becomes
    // a blank and the CR at the end disappears, giving HO RN.
    list[1].name = "HO,RN\r";
    TaskTable tasks{};
    EXPECT_EQ(WaypointsReadText(list, tasks), "name,code,lat,lon,elev,style,desc\r\n"
                                              "LAUF,1,4730.000N,00915.000W,500m,3,Lauf Nord\r\n"
                                              "HO RN,2,3330.000S,07045.000E,12m,4,\r\n");
    tasks[0] = {1, 2, 1};
    // No waypoint has the number 9, so the task line shows it in four digits as 0009.
    tasks[1] = {2, 9};
    tasks[3] = {1}; // after the first empty row: not listed
    EXPECT_EQ(RelatedTasksText(list, tasks), "-------Related Tasks------\r\n"
                                             "Task A,,LAUF,HO RN,LAUF,,\r\n"
                                             "Task B,,HO RN,0009,,\r\n");
    TaskTable full{};
    for (auto& row : full) {
        row = {2};
    }
    const std::string all = RelatedTasksText(list, full);
    EXPECT_NE(all.find("Task I,,HO RN,,\r\nTask ,,HO RN,,\r\n"), std::string::npos) << all;
}

// Rows follow each other nine bytes apart: byte 9 opens row 1, which makes table[1][0] 10, and
// byte 89 ends row 9. The six bytes behind that are not kept, and the tenth place of a row stays
// 0, an end mark behind a full row. With 89 bytes the call fails and clears the table.
TEST(GpsNavTexts, TaskTableKeepsNineNumbersARow) {
    Bytes payload(96);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<std::uint8_t>(i + 1);
    }
    TaskTable table;
    ASSERT_TRUE(ParseTaskTable(payload, table));
    EXPECT_EQ(table[1][0], 10);
    EXPECT_EQ(table[9][8], 90);
    EXPECT_EQ(table[9][9], 0);
    EXPECT_EQ(PackTaskTable(table), Bytes(payload.begin(), payload.begin() + 90));
    EXPECT_FALSE(ParseTaskTable(std::span(payload).first(89), table));
    EXPECT_EQ(table[0][0], 0);
}

CGpsNavDeclaration SampleDeclaration() {
    CGpsNavDeclaration d;
    d.year = 26;
    d.month = 12;
    d.day = 18;
    d.hour = 8;
    d.minute = 30;
    d.points[0] = MakeDeclPoint(1, 47.5, -9.25);
    d.points[2] = MakeDeclPoint(2, -33.5, 70.75); // an unused slot between points
    d.points[3] = MakeDeclPoint(7, 10.0, 20.0);   // no waypoint with that number
    return d;
}

TEST(GpsNavDeclaration, RecordRoundTrip) {
    const Bytes record = PackDeclaration(SampleDeclaration());
    ASSERT_EQ(record.size(), kDeclarationSize);
    // Six bytes of date and time lead the record and each point takes seven, so this is the third
    // byte of slot 2. Its top bit marks south and the rest holds the minutes.
    EXPECT_EQ(record[6 + 7 * 2 + 2], 0x80 | 30); // 33 deg 30.00 min S
    CGpsNavDeclaration back;
    ASSERT_TRUE(ParseDeclaration(record, back));
    const auto used = back.UsedPoints();
    // The empty slot 1 is passed over, so slots 0, 2 and 3 become points 0, 1 and 2.
    ASSERT_EQ(used.size(), 3u);
    EXPECT_DOUBLE_EQ(used[0].Latitude(), 47.5);
    EXPECT_DOUBLE_EQ(used[0].Longitude(), -9.25);
    EXPECT_DOUBLE_EQ(used[1].Latitude(), -33.5);
    EXPECT_EQ(used[2].number, 7);
    // Minutes are rounded to hundredths. 46.999999 degrees is 59.99994 minutes, which rounds to
    // 60.00 and has to carry into the degrees as 47 and 0. The longitude has 7.407 minutes, stored
    // as 7 and 41.
    const CGpsNavDeclPoint p = MakeDeclPoint(3, 46.999999, 7.12345);
    EXPECT_EQ(p.latDeg, 47);
    EXPECT_EQ(p.latMin, 0);
    EXPECT_EQ(p.lonMin, 7);
    EXPECT_EQ(p.lonHundredths, 41);
    EXPECT_FALSE(ParseDeclaration(std::span(record).first(68), back));
    EXPECT_TRUE(back.UsedPoints().empty());
    // Start and finish are not turnpoints, so 3 points have 1 and 22 have 20. Counts outside the
    // range give 0 and not a negative or oversized number.
    EXPECT_EQ(TurnpointCount(3), 1);
    EXPECT_EQ(TurnpointCount(1), 0);
    EXPECT_EQ(TurnpointCount(22), 20);
    EXPECT_EQ(TurnpointCount(23), 0);
}

// The first C line holds the declaration's date and time, zeros for the flight date, the task
// number and the turnpoint count, 3 - 2 = 01. Takeoff and landing lines with zero positions
// enclose the points. Number 7 has no waypoint, so 0007 takes the place of its name. A declaration
// without points gives only the three header lines.
TEST(GpsNavDeclaration, ReadTextHasHeadersAndCRecords) {
    CGpsNavConfig c = SampleConfig();
    c.pilot = "  Jane    Doe  ";
    c.gliderType = "LS8      ";
    const std::string text = DeclarationReadText(c, SampleDeclaration(), TwoWaypoints());
    EXPECT_EQ(text, "HFPLTPILOT: Jane Doe\r\n"
                    "HFGTYGLIDERTYPE: LS8\r\n"
                    "HFCIDCOMPETITIONID: H14\r\n"
                    "C"
                    "181226"
                    "083000"
                    "000000"
                    "0001"
                    "01\r\n"
                    "C0000000N00000000E0000TAKEOFF    \r\n"
                    "C4730000N00915000WLAUF        \r\n"
                    "C3330000S07045000EHORN        \r\n"
                    "C1000000N02000000E0007\r\n"
                    "C0000000N00000000E0000LANDING    \r\n");
    EXPECT_EQ(DeclarationReadText(c, CGpsNavDeclaration{}, TwoWaypoints()),
              "HFPLTPILOT: Jane Doe\r\nHFGTYGLIDERTYPE: LS8\r\nHFCIDCOMPETITIONID: H14\r\n");
}

TEST(GpsNavUpload, CommandTexts) {
    // Elevation 512.9 is cut to 512, not rounded. Name and description are joined without a comma,
    // 12 characters each, and the CR inside the description becomes a blank so that it cannot end
    // the command early. Style 4 is sent as the flags value 9.
    const CGpsNavWaypoint wp =
        MakeUploadWaypoint(1, "LAUFENBURG-NORD", "Field\rnorth of the town", 47.5, 9.25, 512.9, 4);
    EXPECT_EQ(WaypointUploadCommand(wp),
              "C,1,4730.0000N,00915.0000E,512,1,9,LAUFENBURG-NField north \r");
    // A position this close to the equator has 0 degrees and 0.0006 minutes, so the S has to come
    // from the sign of the whole value and not from the degrees.
    const CGpsNavWaypoint south = MakeUploadWaypoint(256, "S", "", -0.00001, -179.99999, -3, 1);
    EXPECT_EQ(WaypointUploadCommand(south),
              "C,256,0000.0006S,17959.9994W,-3,256,1,S                       \r");
    // Three numbers are filled up with zeros to the nine a task row holds.
    const Bytes row = {5, 6, 7};
    EXPECT_EQ(TaskCommand(3, row), "T,3,5,6,7,0,0,0,0,0,0\r");
    EXPECT_EQ(DeclarationCommand(9), "D,9\r");
    const std::string name = DatabaseNameCommand(kUploadDatabaseName);
    // The name is padded to 64 characters: 6 and 58 blanks. With the Y in front and the CR behind,
    // the command has 66.
    EXPECT_EQ(name, "YZelmar" + std::string(58, ' ') + "\r");
    EXPECT_EQ(name.size(), 66u);
}

} // namespace
