/*
 * Checks the layer below the records: whether an answer belongs to its command and arrived whole,
 * and how baud rates, identity, coordinates and text fields are converted. Answers are built with
 * matching checks and then damaged in one place, so that a refusal has a single cause. The parsers
 * don't repeat the answer checks, so a caller runs CheckShortAnswer or CheckBlockAnswer first. The
 * conversions hold no state and are tested as tables of input and result.
 */
#include "drivers/camloglink/format/Cai302Protocol.h"

#include "Cai302Answers.h"
#include "core/types/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

// The CAI302's answer checks, baud codes, identity answer and coordinate forms.

namespace {

using namespace cai;
using caitest::BlockAnswer;
using caitest::ShortAnswer;

// The tables are in degrees because they are easier to read; the conversions under test take and
// return radians.
double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

TEST(Cai302Answer, ShortAnswerChecks) {
    // The answer has 11 bytes: length 11, the command XOR (here just the letter O), the data XOR,
    // then the 8 data bytes.
    const std::vector<std::uint8_t> good = ShortAnswer("O\r", {0, 44, 7, 9, 1, 2, 3, 4});
    EXPECT_TRUE(CheckShortAnswer("O\r", good));
    EXPECT_TRUE(CheckShortAnswer("O", good)) << "the CR is not part of the command's XOR";

    // The command XOR is wrong while the data XOR is right: still refused.
    std::vector<std::uint8_t> answer = good;
    answer[1] ^= 0x01;
    EXPECT_TRUE(answer[2] == good[2]);
    EXPECT_FALSE(CheckShortAnswer("O\r", answer));
    EXPECT_FALSE(CheckShortAnswer("G\r", good)) << "an answer to another command";

    answer = good;
    answer[5] ^= 0x40;
    EXPECT_FALSE(CheckShortAnswer("O\r", answer)) << "data XOR";

    // The length byte must lie within what arrived and cover the header.
    answer = good;
    // One more than the 11 bytes that arrived would read past the end, and the 2 below would not
    // even cover the 3 header bytes.
    answer[0] = static_cast<std::uint8_t>(good.size() + 1);
    EXPECT_FALSE(CheckShortAnswer("O\r", answer));
    answer[0] = 2;
    EXPECT_FALSE(CheckShortAnswer("O\r", answer));
    EXPECT_FALSE(CheckShortAnswer("O\r", std::span(good).first(2)));
    EXPECT_FALSE(CheckShortAnswer("O\r", {}));
}

TEST(Cai302Answer, BlockAnswerChecks) {
    std::vector<std::uint8_t> data(295);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7 + 200); // the sum carries past 16 bits
    }
    const std::vector<std::uint8_t> good = BlockAnswer("B 196\r", data);
    ASSERT_EQ(good.size(), 300u);
    EXPECT_TRUE(CheckBlockAnswer("B 196\r", good));
    EXPECT_FALSE(CheckBlockAnswer("B 197\r", good)) << "command XOR";

    std::vector<std::uint8_t> answer = good;
    // Byte 4 is the low byte of the stored sum, so here the data is intact and the sum is off by
    // one. The next case is the reverse: a data byte changes and the sum stays.
    answer[4] ^= 0x01;
    EXPECT_FALSE(CheckBlockAnswer("B 196\r", answer)) << "a wrong 16-bit sum";
    answer = good;
    answer[100] = static_cast<std::uint8_t>(answer[100] + 1);
    EXPECT_FALSE(CheckBlockAnswer("B 196\r", answer));

    answer = good;
    codec::PutBe(answer.data(), std::uint16_t{301});
    EXPECT_FALSE(CheckBlockAnswer("B 196\r", answer)) << "longer than what arrived";
    // A length of 4 is less than the 5-byte header.
    codec::PutBe(answer.data(), std::uint16_t{4});
    EXPECT_FALSE(CheckBlockAnswer("B 196\r", answer));
    EXPECT_FALSE(CheckBlockAnswer("B 196\r", std::span(good).first(4)));
}

// Codes 4 to 11 stand for the listed rates from 1200 to 115200. A rate between them, such as
// 14400, is not rounded to a neighbour but gives -19, as 0 and negative rates do.
TEST(Cai302Baud, Codes) {
    const struct {
        int baud, code;
    } cases[] = {{1200, 4},   {2400, 5},    {4800, 6},    {9600, 7}, {19200, 8},   {38400, 9},
                 {57600, 10}, {115200, 11}, {14400, -19}, {0, -19},  {-4800, -19}, {230400, -19}};
    for (const auto& c : cases) {
        EXPECT_EQ(CaiBaudCode(c.baud), c.code) << c.baud;
    }
    EXPECT_EQ(kBaudWithoutCode, -19);
    const std::string command = CaiBaudCommand(CaiBaudCode(57600));
    EXPECT_EQ(command, "BAU 10\r");
    EXPECT_EQ(command.size(), 7u);
}

TEST(Cai302Identity, SerialAndVersion) {
    // 38 data bytes and the 3 header bytes make 41. Data byte 15 is thus answer byte 18, where 3
    // bytes of serial and 6 of version begin.
    std::vector<std::uint8_t> data(38, '#');
    caitest::PutText(data, 15, "ABC123456"); // answer bytes 18 to 26
    const std::vector<std::uint8_t> answer = ShortAnswer("W\r", data);
    ASSERT_EQ(answer.size(), kIdentityAnswerLength);
    ASSERT_TRUE(CheckShortAnswer(kIdentityCommand, answer));
    CaiIdentity identity;
    EXPECT_EQ(identity.deviceName, "CAI302");
    EXPECT_EQ(identity.serial, "Unknown");
    EXPECT_EQ(identity.version, "Unknown");
    ASSERT_TRUE(ParseIdentity(answer, identity));
    EXPECT_EQ(identity.deviceName, "CAI302");
    EXPECT_EQ(identity.serial, "ABC");
    EXPECT_EQ(identity.version, "123456");

    // A 0 byte ends the text; a line end inside it cannot start another key of the info text.
    std::vector<std::uint8_t> odd = answer;
    caitest::PutText(odd, 18, "A\nC12");
    // The digits 456 still stand behind this 0 and must not reach the version. The XOR no longer
    // fits either, which ParseIdentity doesn't look at.
    odd[23] = 0;
    ASSERT_TRUE(ParseIdentity(odd, identity));
    EXPECT_EQ(identity.serial, "A C");
    EXPECT_EQ(identity.version, "12");
    EXPECT_EQ(CaiSerialForFileName(identity.serial), "AC");

    CaiIdentity untouched;
    // The version ends with byte 26, so 27 bytes are needed; a refused answer leaves the defaults.
    EXPECT_FALSE(ParseIdentity(std::span(answer).first(26), untouched));
    EXPECT_EQ(untouched.serial, "Unknown");
}

// ASCII letters and digits stay and everything else is dropped, so the result can be empty.
TEST(Cai302Identity, SerialInFileNames) {
    EXPECT_EQ(CaiSerialForFileName("ABC"), "ABC");
    EXPECT_EQ(CaiSerialForFileName("a/b\\..z9"), "abz9");
    EXPECT_EQ(CaiSerialForFileName("\xE4:* "), "");
}

// A raw unit is a ten-thousandth of a minute, 600000 to the degree, counted from 90 degrees south
// and 180 degrees west: 84000000 / 600000 = 140 gives latitude 50 and longitude -40.
TEST(Cai302Coordinates, FromRaw) {
    const struct {
        std::uint32_t raw;
        double latitude, longitude; // degrees
    } cases[] = {
        {54000000u, 0.0, -90.0},
        {84000000u, 50.0, -40.0},
        {0u, -90.0, -180.0},
        {108000000u, 90.0, 0.0},
        {216000000u, 270.0, 180.0}, // out of range values stay what the record says
        {0xFFFFFFFFu, 4294967295.0 / 600000.0 - 90.0, 4294967295.0 / 600000.0 - 180.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(CaiLatitudeFromRaw(c.raw), Radians(c.latitude), 1e-12) << c.raw;
        EXPECT_NEAR(CaiLongitudeFromRaw(c.raw), Radians(c.longitude), 1e-12) << c.raw;
    }
    EXPECT_EQ(CaiLatitudeFromRaw(54000000u), 0.0);
}

TEST(Cai302Coordinates, CommandTexts) {
    const struct {
        double degrees;
        const char* latitude;
        const char* longitude;
    } cases[] = {
        {50.0 + 30.5 / 60.0, "5030.5000N", "05030.5000E"},
        {-(7.0 + 12.25 / 60.0), "0712.2500S", "00712.2500W"},
        {0.0, "0000.0000N", "00000.0000E"},
        {-0.0, "0000.0000N", "00000.0000E"},
        {90.0, "9000.0000N", "09000.0000E"},
        {-179.999, "9000.0000S", "17959.9400W"},
        {179.0 + 59.9999 / 60.0, "9000.0000N", "18000.0000E"}, // rounds up to a whole degree
        {1.0 / 60000.0 * 0.6, "0000.0010N", "00000.0010E"},    // whole thousandths of a minute
        {1.0 / 60000.0 * 0.4, "0000.0000N", "00000.0000E"},
        {123.0, "9000.0000N", "12300.0000E"},
        {-400.0, "9000.0000S", "18000.0000W"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaiLatitudeText(Radians(c.degrees)), c.latitude) << c.degrees;
        EXPECT_EQ(CaiLongitudeText(Radians(c.degrees)), c.longitude) << c.degrees;
    }
    EXPECT_EQ(CaiLatitudeText(UnknownValue), "0000.0000N");
    EXPECT_EQ(CaiLongitudeText(UnknownValue), "00000.0000E");
    EXPECT_EQ(CaiLatitudeText(std::numeric_limits<double>::quiet_NaN()), "0000.0000N");
    EXPECT_EQ(CaiLongitudeText(-std::numeric_limits<double>::infinity()), "18000.0000W");
}

TEST(Cai302Coordinates, RecordToCommandText) {
    // A point read from a record goes back to the recorder as the same text.
    const std::uint32_t raw = 84000000u + 305000u; // 50 degrees 30.5 minutes
    EXPECT_EQ(CaiLatitudeText(CaiLatitudeFromRaw(raw)), "5030.5000N");
    EXPECT_EQ(CaiLongitudeText(CaiLongitudeFromRaw(108000000u + 4322500u)), "00712.2500E");
    for (std::uint32_t r = 54000000u - 3000u; r <= 54000000u + 3000u; r += 7u) {
        const std::string text = CaiLatitudeText(CaiLatitudeFromRaw(r));
        ASSERT_EQ(text.size(), 10u);
        EXPECT_EQ(text[8], '0') << "the fourth decimal of the minutes is always 0";
        // The letter follows the sign before rounding: r = 53999996 is 0.0004 minutes south, whose
        // digits are all 0 while the letter is still S.
        EXPECT_EQ(text[9], r < 54000000u ? 'S' : 'N') << r;
    }
}

TEST(Cai302Text, CommandFields) {
    EXPECT_EQ(CaiCommandField("Hans Muster"), "Hans Muster");
    EXPECT_EQ(CaiCommandField("A,B\rC\nD\x7f"), "A B C D ");
    EXPECT_EQ(CaiCommandField("\xC4rger"), "\xC4rger"); // code page letters stay
    const std::uint8_t field[] = {'A', 'B', '\t', 'C', 0, 'D'};
    EXPECT_EQ(CaiFieldText(field), "AB C");
}

// Progress is index * 100 / (count - 1), held within 0 to 100, so the last item gives 100: 5 of 11
// is 500 / 10 = 50. Counts of 0 and 1 must not divide by 0 or less.
TEST(Cai302Text, TransferProgress) {
    const struct {
        int index, count, progress;
    } cases[] = {{0, 1, 0},   {0, 0, 0},  {0, 2, 0},  {1, 2, 100}, {5, 11, 50},
                 {3, 4, 100}, {1, 4, 33}, {-1, 4, 0}, {9, 4, 100}, {65535, 65536, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(CaiTransferProgress(c.index, c.count), c.progress) << c.index << "/" << c.count;
    }
}

} // namespace
