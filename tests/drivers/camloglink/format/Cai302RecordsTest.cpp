/*
 * Checks reading the recorder's pilot, glider, declaration and waypoint answers and writing them
 * back as commands. For pilot and glider the record length is read first and then passed to the
 * record parser, which tests it again against the bytes that arrived. Values that a declaration
 * doesn't carry must survive the way from answer to command, since a write sends the whole record.
 * Texts are trimmed when read, and padded or cut to a fixed width when written.
 */
#include "drivers/camloglink/format/Cai302Records.h"

#include "Cai302Answers.h"
#include "core/types/Unknown.h"
#include "drivers/camloglink/format/Cai302Protocol.h"
#include "navdata/igc/Declaration.h"

#include <gtest/gtest.h>

#include <clocale>
#include <numbers>
#include <string>
#include <vector>

// The pilot and glider records, the declared points and the waypoints: what is read from the
// recorder's answers and the commands that write them.

namespace {

using namespace cai;

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// Sets the length byte and leaves both XOR bytes 0, because the record parsers don't look at them.
// The length must be 1 to 255 to fit its byte.
std::vector<std::uint8_t> Answer(std::size_t length) {
    std::vector<std::uint8_t> answer(length, 0);
    answer[0] = static_cast<std::uint8_t>(length);
    return answer;
}

void PutBe16(std::vector<std::uint8_t>& answer, std::size_t at, std::uint16_t value) {
    codec::PutBe(answer.data() + at, value);
}

// A pilot record answer of R + 9 bytes with recognisable values.
std::vector<std::uint8_t> PilotAnswer(int r, std::string_view name) {
    // The name takes bytes 3 to 26, six single bytes follow from 27 and six 16-bit values from 33.
    // Different numbers in each place make a mixed-up field show in the command.
    std::vector<std::uint8_t> answer = Answer(static_cast<std::size_t>(r) + 9);
    caitest::PutText(answer, 3, name);
    for (std::size_t i = 0; i < 6; ++i) {
        answer[27 + i] = static_cast<std::uint8_t>(11 + i);
        PutBe16(answer, 33 + 2 * i, static_cast<std::uint16_t>(1000 + i));
    }
    answer[45] = 17;
    // The last value takes bytes 51 and 52, so it needs R = 44. With R = 43 there are 52 bytes,
    // and these four values stay 0.
    if (answer.size() >= 53) {
        answer[46] = 18;
        PutBe16(answer, 47, 60000);
        PutBe16(answer, 49, 4242);
        PutBe16(answer, 51, 2000);
    }
    return answer;
}

// R stands in answer byte 4, so 5 bytes are enough to read it. The upper limit comes from the
// record answer: 246 + 9 = 255 is the most its length byte can say.
TEST(Cai302Pilot, RecordLength) {
    const struct {
        std::size_t answerLength;
        int r;
        std::optional<int> accepted;
    } cases[] = {
        {11, 44, 44},
        {11, 42, 42},
        {11, 246, 246},
        {5, 50, 50},
        {11, 41, std::nullopt},
        {11, 0, std::nullopt},
        {11, 247, std::nullopt},
        {11, 255, std::nullopt},
        {4, 44, std::nullopt},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> answer = Answer(11);
        answer[4] = static_cast<std::uint8_t>(c.r);
        answer.resize(c.answerLength);
        EXPECT_EQ(ParsePilotRecordLength(answer), c.accepted) << c.r << " in " << c.answerLength;
    }
    EXPECT_EQ(PilotRecordAnswerLength(44), 53u);
}

TEST(Cai302Pilot, ReadAndWriteBack) {
    CaiPilotRecord pilot;
    ASSERT_TRUE(ParsePilotRecord(PilotAnswer(44, "Hans Muster"), 44, pilot));
    EXPECT_EQ(pilot.name, "Hans Muster");
    EXPECT_EQ(pilot.recordLength, 44);
    EXPECT_EQ(pilot.readOnly, 4242);
    // The value 4242 is read but has no place in the command. The name is padded to 24 characters,
    // and a comma stands before the CR.
    EXPECT_EQ(CaiPilotCommand(pilot), "O,Hans Muster             ,11,12,13,14,15,16,1000,1001,1002,"
                                      "1003,1004,1005,17,18,60000,2000,\r");

    // Up to R = 43 the record ends before p8, w7 and w8: they go back as 0.
    ASSERT_TRUE(ParsePilotRecord(PilotAnswer(43, "X"), 43, pilot));
    EXPECT_EQ(pilot.p8, 0);
    EXPECT_EQ(pilot.w7, 0);
    EXPECT_EQ(pilot.w8, 0);
    EXPECT_EQ(CaiPilotCommand(pilot), "O,X                       ,11,12,13,14,15,16,1000,1001,1002,"
                                      "1003,1004,1005,17,0,0,0,\r");

    // A name of all 24 bytes is kept whole and written in full; a longer one is cut.
    ASSERT_TRUE(ParsePilotRecord(PilotAnswer(44, "ABCDEFGHIJKLMNOPQRSTUVWX"), 44, pilot));
    EXPECT_EQ(pilot.name, "ABCDEFGHIJKLMNOPQRSTUVWX");
    pilot.name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    EXPECT_EQ(CaiPilotCommand(pilot).substr(0, 27), "O,ABCDEFGHIJKLMNOPQRSTUVWX,");
    // Neither a comma nor a CR of a name can move a field or end the command.
    pilot.name = "Muster,Hans\r";
    const std::string command = CaiPilotCommand(pilot);
    EXPECT_EQ(command.substr(0, 27), "O,Muster Hans             ,");
    EXPECT_EQ(command.find('\r'), command.size() - 1);
}

// The record needs R + 9 bytes: 52 are one short for R = 44, and R = 100 would need 109. For 41
// and 247 enough bytes arrived, so those are refused for R itself. A refused record must keep its
// old content, or a later write would send half-read values.
TEST(Cai302Pilot, RecordCheckedAgainstTheAnswer) {
    const CaiPilotRecord before = [] {
        CaiPilotRecord r;
        r.name = "before";
        return r;
    }();
    const struct {
        int r;
        std::size_t arrived;
    } refused[] = {{44, 52}, {41, 50}, {247, 256}, {-1, 53}, {100, 53}};
    for (const auto& c : refused) {
        std::vector<std::uint8_t> answer = PilotAnswer(44, "Y");
        answer.resize(c.arrived);
        CaiPilotRecord pilot = before;
        EXPECT_FALSE(ParsePilotRecord(answer, c.r, pilot)) << c.r << " " << c.arrived;
        EXPECT_EQ(pilot.name, "before");
    }
}

TEST(Cai302Glider, ReadAndWriteBack) {
    std::vector<std::uint8_t> answer = Answer(39);
    caitest::PutText(answer, 3, "LS8-18");
    caitest::PutText(answer, 15, "ABCDEFGHIJKL");
    answer[27] = 1;
    answer[28] = 2;
    answer[29] = 3;
    answer[30] = 99; // not part of the record's values
    PutBe16(answer, 31, 100);
    PutBe16(answer, 33, 65535);
    // This value is not kept: the command below has a 0 in its place, between 65535 and 300.
    PutBe16(answer, 35, 7777);
    PutBe16(answer, 37, 300);

    std::vector<std::uint8_t> lengthAnswer = Answer(10);
    // The glider's R stands in byte 3, not in byte 4 as for the pilot, and 30 is the least
    // accepted.
    lengthAnswer[3] = 30;
    ASSERT_EQ(ParseGliderRecordLength(lengthAnswer), 30);
    lengthAnswer[3] = 29;
    EXPECT_EQ(ParseGliderRecordLength(lengthAnswer), std::nullopt);
    EXPECT_EQ(ParseGliderRecordLength(std::span(lengthAnswer).first(3)), std::nullopt);
    EXPECT_EQ(GliderRecordAnswerLength(30), 39u);

    CaiGliderRecord glider;
    EXPECT_FALSE(ParseGliderRecord(std::span(answer).first(38), 30, glider));
    // R = 31 calls for 40 bytes, one more than arrived.
    EXPECT_FALSE(ParseGliderRecord(answer, 31, glider));
    ASSERT_TRUE(ParseGliderRecord(answer, 30, glider));
    EXPECT_EQ(glider.gliderType, "LS8-18");
    EXPECT_EQ(glider.competitionId, "ABCDEFGHIJKL");
    EXPECT_EQ(CaiGliderCommand(glider), "G,LS8-18      ,ABCDEFGHIJKL,1,2,3,100,65535,0,300\r");
}

TEST(Cai302PilotGlider, DeclarationTexts) {
    CaiPilotRecord pilot;
    pilot.name = "  Hans Muster          ";
    pilot.w[2] = 77;
    CaiGliderRecord glider;
    glider.gliderType = "Discus 2    ";
    glider.competitionId = " XY         ";
    glider.h3 = 9;
    CDeclaration declaration;
    declaration.gid = L"D-1234";
    // Fills the three texts the records hold, without their padding, and leaves gid as it was.
    DeclarationFromRecords(pilot, glider, declaration);
    EXPECT_EQ(declaration.plt, L"Hans Muster");
    EXPECT_EQ(declaration.gty, L"Discus 2");
    EXPECT_EQ(declaration.cid, L"XY");
    EXPECT_EQ(declaration.gid, L"D-1234");

    declaration.plt = L"Jane Doe";
    declaration.gty = L"ASG 29";
    declaration.cid = L"JD";
    // Replaces the name, the glider type and the competition id and nothing else, so the records
    // have to be read from the recorder beforehand.
    ApplyDeclaration(declaration, pilot, glider);
    EXPECT_EQ(pilot.name, "Jane Doe");
    EXPECT_EQ(pilot.w[2], 77) << "every other field as read";
    EXPECT_EQ(glider.gliderType, "ASG 29");
    EXPECT_EQ(glider.competitionId, "JD");
    EXPECT_EQ(glider.h3, 9);
    EXPECT_EQ(CaiGliderCommand(glider), "G,ASG 29      ,JD          ,0,0,0,0,0,0,9\r");
}

// ---- declared points ----------------------------------------------------------------------

std::vector<std::uint8_t> DeclarationAnswer(int count, int written) {
    // The count and the number of points written are separate, so that the count can disagree with
    // the content. A point takes 20 bytes: latitude, longitude and a 12-byte name. Point i lies i
    // degrees west of the zero meridian: for i = 4, 105600000 / 600000 - 180 = -4.
    std::vector<std::uint8_t> data(kDeclarationAnswerLength - 5, 0);
    data[6] = static_cast<std::uint8_t>(count); // answer byte 11
    for (int i = 0; i < written; ++i) {
        const std::size_t at = 8 + 20 * static_cast<std::size_t>(i); // answer byte 13 + 20 i
        codec::PutBe(data.data() + at, static_cast<std::uint32_t>(84000000u + 305000u));
        codec::PutBe(data.data() + at + 4, static_cast<std::uint32_t>(108000000u - 600000u * i));
        caitest::PutText(data, at + 8, " TP" + std::to_string(i) + "      ");
    }
    return caitest::BlockAnswer(kDeclarationCommand, data);
}

TEST(Cai302Declaration, PointsRead) {
    const std::vector<std::uint8_t> answer = DeclarationAnswer(5, 5);
    ASSERT_EQ(answer.size(), kDeclarationAnswerLength);
    const auto points = ParseDeclarationBlock(answer);
    ASSERT_TRUE(points.has_value());
    ASSERT_EQ(points->size(), 5u);
    EXPECT_EQ((*points)[4].name, "TP4");
    EXPECT_NEAR((*points)[4].latitude, Radians(50.0 + 30.5 / 60.0), 1e-12);
    EXPECT_NEAR((*points)[4].longitude, Radians(-4.0), 1e-12);

    // At most 14 points, and never more than the answer holds.
    EXPECT_EQ(ParseDeclarationBlock(DeclarationAnswer(255, 14))->size(), 14u);
    // 92 bytes hold three whole points and 19 of the fourth's 20 bytes, so the fourth is dropped
    // and not read in part. A shortened answer is still accepted from 13 bytes on, where the first
    // point would start.
    EXPECT_EQ(ParseDeclarationBlock(std::span(answer).first(13 + 3 * 20 + 19))->size(), 3u);
    EXPECT_EQ(ParseDeclarationBlock(std::span(answer).first(13))->size(), 0u);
    EXPECT_EQ(ParseDeclarationBlock(DeclarationAnswer(0, 3))->size(), 0u);
    EXPECT_FALSE(ParseDeclarationBlock(std::span(answer).first(12)).has_value());
}

// Point i is sent as number 128 + i, and number 255 closes the list. Names are padded or cut to 12
// characters, and a comma in one becomes a space.
TEST(Cai302Declaration, FivePointsNumbered128To132) {
    std::vector<std::string> commands;
    for (int i = 0; i < 5; ++i) {
        commands.push_back(CaiDeclarationPointCommand(
            i, Radians(50.0 + 30.5 / 60.0), Radians(7.0 + 12.25 / 60.0), "TP" + std::to_string(i)));
    }
    commands.emplace_back(kDeclarationEndCommand);
    EXPECT_EQ(commands, (std::vector<std::string>{
                            "D,128,5030.5000N,00712.2500E,TP0         \r",
                            "D,129,5030.5000N,00712.2500E,TP1         \r",
                            "D,130,5030.5000N,00712.2500E,TP2         \r",
                            "D,131,5030.5000N,00712.2500E,TP3         \r",
                            "D,132,5030.5000N,00712.2500E,TP4         \r",
                            "D,255\r",
                        }));
    EXPECT_EQ(CaiDeclarationPointCommand(0, UnknownValue, UnknownValue, "A,very long name"),
              "D,128,0000.0000N,00000.0000E,A very long \r");
}

// ---- waypoints ----------------------------------------------------------------------------

TEST(Cai302Waypoints, CountAndRecords) {
    std::vector<std::uint8_t> count = Answer(kWaypointCountAnswerLength);
    PutBe16(count, 3, 600);
    count[5] = 32;
    const auto parsed = ParseWaypointCount(count);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->count, 600);
    EXPECT_EQ(parsed->recordLength, 32);
    count[5] = 31;
    EXPECT_FALSE(ParseWaypointCount(count).has_value());
    // Such records would need answers of 250 + 9 = 259 bytes, more than a length byte can say.
    count[5] = 250;
    EXPECT_FALSE(ParseWaypointCount(count).has_value());
    EXPECT_FALSE(ParseWaypointCount(std::span(count).first(5)).has_value());

    EXPECT_EQ(WaypointRecordCommand(7), "C 7\r");
    EXPECT_EQ(WaypointRecordAnswerLength(32), 41u);
    // 32 + 9 = 41 bytes: name and description take 12 each, from 17 and 29, so a single missing
    // byte would cut the description.
    std::vector<std::uint8_t> answer = Answer(41);
    codec::PutBe(answer.data() + 3, std::uint32_t{84000000u + 305000u});
    codec::PutBe(answer.data() + 7, std::uint32_t{108000000u - 4322500u});
    PutBe16(answer, 11, static_cast<std::uint16_t>(-12)); // below sea level
    caitest::PutText(answer, 17, "  Dead,Sea  ");
    caitest::PutText(answer, 29, "Lowest\r\npnt ");
    CaiWaypoint waypoint;
    EXPECT_FALSE(ParseWaypointRecord(std::span(answer).first(40), 32, waypoint));
    EXPECT_FALSE(ParseWaypointRecord(answer, 33, waypoint));
    EXPECT_EQ(waypoint.name, "");
    ASSERT_TRUE(ParseWaypointRecord(answer, 32, waypoint));
    // The 16 bits are read as signed; unsigned they would give 65524.
    EXPECT_EQ(waypoint.elevation, -12);
    // The comma is still there after reading and becomes a space when the list line is written,
    // where it would add a column. Line ends are replaced while reading.
    EXPECT_EQ(waypoint.name, "Dead,Sea");
    EXPECT_EQ(waypoint.description, "Lowest  pnt");
    EXPECT_EQ(std::string(kWaypointListHeader), "name,lat,lon,elev,style,desc\r\n");
    EXPECT_EQ(CaiWaypointListLine(waypoint),
              "Dead Sea,5030.500N,00712.250W,-12ft,1,Lowest  pnt\r\n");
}

TEST(Cai302Waypoints, UploadLineWithItsSum) {
    // The number behind ~ adds up the character codes of the line up to the comma before it, that
    // comma not included: here 2866. After the elevation comes the index plus 1. Any change to
    // padding or decimals therefore changes the sum too.
    const std::string line = CaiWaypointLine(0, Radians(50.0 + 30.5 / 60.0),
                                             Radians(7.0 + 12.25 / 60.0), 350.0, "ABC", "XY");
    EXPECT_EQ(line, "c,0,5030.5000N,00712.2500E,350,1,11,ABC         ,XY          ,~2866\r");

    const struct {
        double elevation;
        const char* sent;
    } cases[] = {{UnknownValue, ",0,"}, {std::numeric_limits<double>::quiet_NaN(), ",0,"},
                 {1e300, ",32767,"},    {-1e300, ",-32768,"},
                 {-12.0, ",-12,"},      {1234.4, ",1234,"}};
    // The elevation is rounded and held within 16 signed bits, and an unknown one is sent as 0.
    // The searched text starts with the E of the longitude, which ties the number to its field.
    for (const auto& c : cases) {
        const std::string sent = CaiWaypointLine(4, 0.0, 0.0, c.elevation, "N,A\rME", "");
        EXPECT_NE(sent.find(std::string("E") + c.sent + "5,11,N A ME      ,"), std::string::npos)
            << sent;
        EXPECT_EQ(sent.find('\r'), sent.size() - 1);
    }
    EXPECT_EQ(std::string(kWaypointEndCommand), "c,-1\r");
}

// A German locale writes a decimal comma, which would split a coordinate into two fields of the
// command.
TEST(Cai302Waypoints, CommandsIndependentOfTheProcessLocale) {
    const auto commands = [] {
        return CaiWaypointLine(3, Radians(-33.5), Radians(151.25), 1234.4, "SYD", "") +
               CaiDeclarationPointCommand(1, Radians(-33.5), Radians(151.25), "SYD");
    };
    const std::string expected = commands();
    // Copied into a string, because the next setlocale call may overwrite the text the pointer
    // refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.utf8") == nullptr) {
        GTEST_SKIP() << "no German locale here";
    }
    const std::string german = commands();
    // Restored before the comparisons, so that later tests run in the old locale whatever the
    // outcome.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(german, expected);
    EXPECT_NE(expected.find("c,3,3330.0000S,15115.0000E,1234,4,11,SYD"), std::string::npos);
}

} // namespace
