// The GPS-NAV emulator driven with raw bytes, no driver code: what the driver's tests stand on
// must itself be right (answer lengths and checks, block mode and its speed, stored writes,
// faults). The XOR and sum checks here are written out again, independently of the emulator's.

#include "support/emulators/GpsNavEmulator.h"
#include "support/Eventually.h"
#include "support/emulators/PtyDevice.h"
#include "support/emulators/TerminalEnd.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using Bytes = std::vector<std::uint8_t>;
using test::GpsNavEmulator;

// Goes by the view's length, so a zero byte inside the text would be kept.
Bytes Text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// Feeds the bytes and collects everything the recorder then has to say.
Bytes Exchange(GpsNavEmulator& nav, const Bytes& in) {
    // All input goes in before any output is taken, so the answers to several commands in one call
    // come back joined in one result.
    for (std::uint8_t b : in) {
        nav.Feed(b);
    }
    Bytes out;
    for (std::string chunk = nav.TakeOutput(4096); !chunk.empty(); chunk = nav.TakeOutput(4096)) {
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

Bytes Exchange(GpsNavEmulator& nav, std::string_view in) {
    return Exchange(nav, Text(in));
}

// Zero bytes give 0, which is therefore the right payload check for an answer that is a bare
// three-byte header.
std::uint8_t XorOf(const std::uint8_t* p, std::size_t n) {
    std::uint8_t x = 0;
    while (n--) {
        x ^= *p++;
    }
    return x;
}

// A framed answer: its length, the XOR of the command, the XOR of the payload.
::testing::AssertionResult FrameOk(const Bytes& answer, std::string_view command) {
    // The first byte counts the whole answer, its three header bytes included: the 109 bytes for
    // "x" are 3 of header and 106 of payload. The command must be passed without its line end, as
    // that is not part of the XOR.
    if (answer.size() < 3 || answer[0] != answer.size()) {
        return ::testing::AssertionFailure() << "length " << answer.size();
    }
    if (answer[1] != XorOf(reinterpret_cast<const std::uint8_t*>(command.data()), command.size())) {
        return ::testing::AssertionFailure() << "command XOR " << int(answer[1]);
    }
    if (answer[2] != XorOf(answer.data() + 3, answer.size() - 3)) {
        return ::testing::AssertionFailure() << "payload XOR " << int(answer[2]);
    }
    return ::testing::AssertionSuccess();
}

// A block with its two check bytes: data sum plus the check is 0 modulo 65536.
bool SumOk(const Bytes& block) {
    if (block.size() < 2) {
        return false;
    }
    unsigned sum = 0;
    // Written as i + 2 < size so that the two check bytes stay out of the data sum. They are added
    // afterwards as one number, high byte first: a data sum of 0x0123 needs the check 0xFEDD, and
    // together they make 0x10000.
    for (std::size_t i = 0; i + 2 < block.size(); ++i) {
        sum += block[i];
    }
    sum += block[block.size() - 2] * 256u + block.back();
    return (sum & 0xFFFFu) == 0;
}

Bytes Pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The i >> 8 term keeps the pattern from repeating every 256 bytes. Byte 0 is 0 but byte
        // 1024 is 4, so a block delivered from the wrong offset does not compare equal.
        b[i] = static_cast<std::uint8_t>(i * 13 + (i >> 8));
    }
    return b;
}

Bytes Payload(const Bytes& answer) {
    // The answer must hold at least the three header bytes, so callers need to know that one came.
    return Bytes(answer.begin() + 3, answer.end());
}

// Block mode is driven by two-byte pairs that start with 0x03: ask for the table's length, send
// the next block, send the last block again, and leave block mode.
const Bytes kLengthQuery = {0x03, 0x03}, kNext = {0x03, 0x11}, kRepeat = {0x03, 0x07},
            kEnd = {0x03, 0x1B};

// A recorder at 4800 with one 2500-byte log, in block mode for it at 57600.
void EnterLogTable(GpsNavEmulator& nav, const Bytes& log) {
    // The log must be 2500 bytes long, because the length answer is compared with that number
    // below. An ASSERT that fails here ends just this helper, and the calling test goes on.
    nav.AddLog(log, Bytes(12, 0x11));
    nav.SetLineBaud(4800);
    // A table that is granted answers with fewer than three bytes, while a refusal has exactly
    // three. The speed may be raised after this answer and not before, as the command itself is
    // heard at 4800.
    ASSERT_LT(Exchange(nav, "b 1\r\n").size(), 3u);
    nav.SetLineBaud(57600);
    const Bytes length = Exchange(nav, kLengthQuery);
    ASSERT_TRUE(FrameOk(length, std::string_view("\x03\x03", 2)));
    // The second byte is 0 because the query's two equal bytes cancel in the XOR. The length
    // follows in three bytes, high byte first: 0x0009C4 is 9 * 256 + 196 = 2500.
    ASSERT_EQ((Bytes{6, 0, XorOf(length.data() + 3, 3), 0x00, 0x09, 0xC4}), length);
}

TEST(GpsNavEmulator, TextCommandsAnswerWithTheirLengthsAndChecks) {
    struct Case {
        std::string_view sent;
        std::size_t length;
        std::string_view checkedAgainst; // empty: only the length counts
    };
    // One, four or five 0x03 bytes in a row give the same single 22-byte answer. The last three
    // entries get no answer at all, whether the command was carried out or not understood.
    const Case cases[] = {
        {"\x03", 22, ""},
        {"\x03\x03\x03\x03", 22, ""},
        {"\x03\x03\x03\x03\x03", 22, ""},
        {"upl 1\r", 25, ""},
        {"dow 1\r", 27, ""},
        {"bau 6\r\n", 50, ""},
        {"c\r", 13, "c"},
        {"d\r", 78, "d"},
        {"t\r", 99, "t"},
        {"w\r", 41, "w"},
        {"x\r", 109, "x"},
        {"X\r", 109, "X"},
        {"b 128\r\n", 52, "b 128"},
        {"b 129\r\n", 22, "b 129"},
        {"cle poi\r", 0, ""},
        {"what\r", 0, ""},
        {"C,1,garbage\r", 0, ""},
    };
    // Each command gets a new emulator, so that one which changes the mode or the stored data
    // cannot affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sent));
        GpsNavEmulator nav;
        nav.SetLineBaud(4800);
        const Bytes answer = Exchange(nav, c.sent);
        ASSERT_EQ(c.length, answer.size());
        if (!c.checkedAgainst.empty()) {
            EXPECT_TRUE(FrameOk(answer, c.checkedAgainst));
        }
    }
}

TEST(GpsNavEmulator, ABreakDropsAHalfTypedLineAndIsAnsweredOncePerRun) {
    GpsNavEmulator nav;
    nav.SetLineBaud(4800);
    // "upl" is thrown away by the break, the two 0x03 bytes are answered once with 22 bytes, and
    // "x" then gives its 109. The command list confirms that "upl" was not joined to the "x".
    EXPECT_EQ(22u + 109u, Exchange(nav, "upl\x03\x03x\r").size());
    EXPECT_EQ((std::vector<std::string>{"x"}), nav.Commands());
}

TEST(GpsNavEmulator, ReadsCarryTheRecordersRecords) {
    GpsNavEmulator nav;
    nav.SetLineBaud(4800);
    nav.SetSerial(1234);
    Bytes config = Payload(Exchange(nav, "x\r"));
    ASSERT_EQ(106u, config.size());
    // The serial number is stored high byte first: 1234 is 0x04D2.
    EXPECT_EQ(0x04, config[2]);
    EXPECT_EQ(0xD2, config[3]);
    // The payload has 106 bytes, of which the first 100 are the stored configuration. The last six
    // are not compared.
    EXPECT_EQ(Bytes(config.begin(), config.begin() + 100), nav.Configuration());

    Bytes version(32, 0);
    // Copies exactly the 15 characters of the literal and leaves the rest of the 32 bytes zero.
    std::copy_n("xxxxxxxxxV2.07 ", 15, version.begin());
    nav.SetVersion(version);
    for (std::string_view read : {"w\r", "W\r"}) {
        const Bytes w = Payload(Exchange(nav, read));
        EXPECT_EQ(version, Bytes(w.begin(), w.begin() + 32));
    }

    nav.SetWaypointDatabase("DB", {Bytes(40, 1), Bytes(40, 2), Bytes(40, 3)}, 40, 36);
    const Bytes c = Payload(Exchange(nav, "c\r"));
    // The payload of "c" starts with the number of records, then the record length and the offset
    // of the first record, as they were given above.
    EXPECT_EQ((Bytes{0, 3, 40, 36}), Bytes(c.begin(), c.begin() + 4));

    std::array<std::array<std::uint8_t, 9>, 10> tasks{};
    tasks[0] = {1, 2, 3};
    tasks[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    nav.SetTaskTable(tasks);
    const Bytes t = Payload(Exchange(nav, "t\r"));
    // The table is sent row after row, nine bytes to a task. Task 9 therefore starts at 9 * 9 = 81
    // and ends at byte 89.
    EXPECT_EQ(1, t[0]);
    EXPECT_EQ(3, t[2]);
    EXPECT_EQ(9, t[81]);
    EXPECT_EQ(1, t[89]);

    // 69 bytes are six for the date and time and seven for each of nine points.
    const Bytes declaration = Pattern(69);
    nav.SetDeclaration(declaration);
    const Bytes d = Payload(Exchange(nav, "d\r"));
    EXPECT_EQ(declaration, Bytes(d.begin(), d.begin() + 69));
}

TEST(GpsNavEmulator, BlockModeReadsA2500ByteTableAs1024_1024_452) {
    GpsNavEmulator nav;
    const Bytes log = Pattern(2500);
    EnterLogTable(nav, log);
    EXPECT_TRUE(nav.InBlockMode());

    Bytes data;
    std::vector<std::size_t> sizes;
    for (int i = 0; i < 3; ++i) {
        const Bytes block = Exchange(nav, kNext);
        EXPECT_TRUE(SumOk(block));
        // The two check bytes are taken off each block, so the collected data can be compared with
        // the log itself.
        sizes.push_back(block.size() - 2);
        data.insert(data.end(), block.begin(), block.end() - 2);
    }
    EXPECT_EQ((std::vector<std::size_t>{1024, 1024, 452}), sizes);
    EXPECT_EQ(log, data);
    EXPECT_TRUE(Exchange(nav, kNext).empty()); // nothing left
    // Running out of blocks does not forget the last one: a repeat still brings its 452 bytes and
    // two check bytes.
    EXPECT_EQ(454u, Exchange(nav, kRepeat).size());

    // a new length query starts again at the beginning
    ASSERT_EQ(6u, Exchange(nav, kLengthQuery).size());
    const Bytes first = Exchange(nav, kNext);
    EXPECT_EQ(Bytes(log.begin(), log.begin() + 1024), Bytes(first.begin(), first.end() - 2));

    // stray bytes between the pairs mean nothing
    EXPECT_TRUE(Exchange(nav, Text("\n")).empty());
    // Leaving block mode has no answer, so success shows in the mode flag and, once the line is
    // back at 4800, in the answer to a break.
    EXPECT_TRUE(Exchange(nav, kEnd).empty());
    EXPECT_FALSE(nav.InBlockMode());
    EXPECT_TRUE(Exchange(nav, "\x03").empty()); // the line still runs at 57600
    nav.SetLineBaud(4800);
    EXPECT_EQ(22u, Exchange(nav, "\x03").size());
}

TEST(GpsNavEmulator, BlockModeIsDeafAtTheTextSpeed) {
    GpsNavEmulator nav;
    nav.AddLog(Pattern(10), Bytes(12, 0x11));
    nav.SetLineBaud(4800);
    ASSERT_LT(Exchange(nav, "b 1\r\n").size(), 3u);
    // At 4800 the pairs are ignored, the one for leaving included. A driver that wants to get out
    // of block mode must therefore send it at 57600.
    EXPECT_TRUE(Exchange(nav, kLengthQuery).empty());
    EXPECT_TRUE(Exchange(nav, kEnd).empty());
    EXPECT_TRUE(nav.InBlockMode());
    nav.SetLineBaud(57600);
    EXPECT_EQ(6u, Exchange(nav, kLengthQuery).size());
}

TEST(GpsNavEmulator, AnEmptyLogHasLengthZeroAndNoBlocks) {
    GpsNavEmulator nav;
    nav.AddLog({}, Bytes(12, 0x11));
    nav.SetLineBaud(4800);
    ASSERT_LT(Exchange(nav, "b 1\r\n").size(), 3u);
    nav.SetLineBaud(57600);
    // An empty log is still granted and has a valid length answer. Next and repeat then stay
    // silent, because there is no block to send and none was sent before.
    const Bytes length = Exchange(nav, kLengthQuery);
    EXPECT_TRUE(FrameOk(length, std::string_view("\x03\x03", 2)));
    EXPECT_EQ((Bytes{0, 0, 0}), Payload(length));
    EXPECT_TRUE(Exchange(nav, kNext).empty());
    EXPECT_TRUE(Exchange(nav, kRepeat).empty());
}

TEST(GpsNavEmulator, ABadSumOnTheFirstSendingIsRightOnTheRepeat) {
    GpsNavEmulator nav;
    GpsNavEmulator::Faults f;
    // This fault spoils the first sending of every block, not just of the first block: the second
    // block below is also wrong until it is repeated.
    f.badBlockSum = true;
    nav.SetFaults(f);
    const Bytes log = Pattern(2500);
    EnterLogTable(nav, log);

    const Bytes bad = Exchange(nav, kNext);
    EXPECT_EQ(1026u, bad.size());
    EXPECT_FALSE(SumOk(bad));
    const Bytes good = Exchange(nav, kRepeat);
    EXPECT_TRUE(SumOk(good));
    EXPECT_EQ(Bytes(log.begin(), log.begin() + 1024), Bytes(good.begin(), good.end() - 2));
    EXPECT_TRUE(SumOk(Exchange(nav, kRepeat)));

    const Bytes second = Exchange(nav, kNext);
    EXPECT_FALSE(SumOk(second));
    const Bytes secondAgain = Exchange(nav, kRepeat);
    EXPECT_TRUE(SumOk(secondAgain));
    EXPECT_EQ(Bytes(log.begin() + 1024, log.begin() + 2048),
              Bytes(secondAgain.begin(), secondAgain.end() - 2));
    // Every sending counts, damaged or not: two for the next blocks and three for the repeats.
    EXPECT_EQ(5, nav.BlockSendings());
}

TEST(GpsNavEmulator, ACutBlockStaysCutOnEveryRepeat) {
    GpsNavEmulator nav;
    GpsNavEmulator::Faults f;
    // The limit counts the bytes that go out, so 100 arrive in place of 1026 and the check bytes
    // are lost with the rest.
    f.cutBlockAfter = 100;
    nav.SetFaults(f);
    EnterLogTable(nav, Pattern(2500));
    EXPECT_EQ(100u, Exchange(nav, kNext).size());
    EXPECT_EQ(100u, Exchange(nav, kRepeat).size());
    EXPECT_EQ(100u, Exchange(nav, kRepeat).size());
}

TEST(GpsNavEmulator, RefusedTablesAnswerThreeBytesAndStayAtTheTextSpeed) {
    struct Case {
        std::string_view command;
        bool refuse130;
    };
    // One log is stored, so table 2 does not exist. Table 130 would be granted, as another test
    // shows, and is refused here through the fault. The others are numbers with no table behind
    // them and a word that is no number.
    const Case cases[] = {
        {"b 130\r\n", true},  {"b 2\r\n", false},   {"b 0\r\n", false},
        {"b 131\r\n", false}, {"b one\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command));
        GpsNavEmulator nav;
        nav.AddLog(Pattern(10), Bytes(12, 0x11));
        GpsNavEmulator::Faults f;
        if (c.refuse130) {
            f.refuseTables = {130};
        }
        nav.SetFaults(f);
        nav.SetLineBaud(4800);
        EXPECT_EQ(3u, Exchange(nav, c.command).size());
        EXPECT_FALSE(nav.InBlockMode());
        // An answered break at 4800 proves that the recorder is still in text mode.
        EXPECT_EQ(22u, Exchange(nav, "\x03").size());
    }
}

TEST(GpsNavEmulator, TheWaypointTableIsTheNameThenTheRecords) {
    struct Case {
        int recordLength, firstOffset;
    };
    // The three cases have the records starting right after the 32-byte name, behind a gap of
    // eight bytes, and inside the name field.
    for (const Case c : {Case{42, 32}, Case{44, 40}, Case{42, 20}}) {
        SCOPED_TRACE(c.firstOffset);
        GpsNavEmulator nav;
        const Bytes a = GpsNavEmulator::WaypointRecord(51.5, 7.25, 100, 1, 1, "ALPHA", "");
        const Bytes b = GpsNavEmulator::WaypointRecord(-33.0, -70.0, 500, 2, 3, "BRAVO", "X");
        nav.SetWaypointDatabase("MY DATABASE", {a, b}, c.recordLength, c.firstOffset);
        nav.SetLineBaud(4800);
        ASSERT_LT(Exchange(nav, "b 130\r\n").size(), 3u);
        nav.SetLineBaud(57600);
        const Bytes length = Exchange(nav, kLengthQuery);
        const std::size_t n = static_cast<std::size_t>(c.firstOffset + 2 * c.recordLength);
        // The length's highest byte is left out because these tables are small: the first is 32 +
        // 2 * 42 = 116 bytes.
        ASSERT_EQ(n, static_cast<std::size_t>(length[4] << 8 | length[5]));
        const Bytes block = Exchange(nav, kNext);
        ASSERT_TRUE(SumOk(block));
        ASSERT_EQ(n + 2, block.size());
        // The name is padded with spaces to 11 + 21 = 32 characters. Resizing then adds zeros up
        // to offset 40, or cuts the name at 20.
        std::string name = "MY DATABASE" + std::string(21, ' ');
        name.resize(static_cast<std::size_t>(c.firstOffset), '\0');
        EXPECT_EQ(Text(name), Bytes(block.begin(), block.begin() + c.firstOffset));
        Bytes first(block.begin() + c.firstOffset, block.begin() + c.firstOffset + c.recordLength);
        Bytes expected = a;
        // A record shorter than the table's record length is filled up with zeros.
        expected.resize(static_cast<std::size_t>(c.recordLength), 0);
        EXPECT_EQ(expected, first);
    }
}

TEST(GpsNavEmulator, TheLogDirectoryComesWithItsLengthAndXor) {
    GpsNavEmulator nav;
    const Bytes one = Pattern(30), two = Bytes(25, 0x5A);
    nav.AddLog(Pattern(10), one);
    nav.AddLog(Pattern(20), two);
    nav.SetLineBaud(4800);
    // "b 129" brings just the directory's length and XOR. The plain "b" that follows brings the
    // directory itself, with no header, and both stay in text mode.
    const Bytes answer = Exchange(nav, "b 129\r\n");
    ASSERT_TRUE(FrameOk(answer, "b 129"));
    Bytes directory = one;
    directory.insert(directory.end(), two.begin(), two.end());
    // Both entries count together: 30 + 25 = 55 bytes, and the XOR runs over them as one piece.
    EXPECT_EQ(55, answer[3] << 8 | answer[4]);
    EXPECT_EQ(XorOf(directory.data(), directory.size()), answer[5]);
    EXPECT_EQ(directory, Exchange(nav, "b\r\n"));
    EXPECT_FALSE(nav.InBlockMode());
}

TEST(GpsNavEmulator, WritesAreStoredAndAnswered) {
    GpsNavEmulator nav;
    nav.SetLineBaud(4800);
    nav.SetClock({26, 7, 14, 9, 30, 5});
    nav.SetWaypointDatabase("OLD", {GpsNavEmulator::WaypointRecord(1, 1, 1, 7, 1, "OLD", "")});
    // An accepted write gets a nine-byte framed answer, checked against the line without its
    // carriage return.
    const auto write = [&](const std::string& line) {
        const Bytes answer = Exchange(nav, line + "\r");
        return answer.size() == 9 && FrameOk(answer, line);
    };

    // Clearing the waypoints gives no answer, so the effect has to be read from the emulator.
    EXPECT_TRUE(Exchange(nav, "cle poi\r").empty());
    EXPECT_TRUE(nav.Cleared());
    EXPECT_TRUE(nav.WaypointRecords().empty());
    // The line carries 64 characters after the "Y", of which the first 32 become the database
    // name.
    EXPECT_TRUE(write("Y" + std::string("Zelmar") + std::string(58, ' ')));
    EXPECT_EQ("Zelmar" + std::string(26, ' '), nav.DatabaseName());

    EXPECT_TRUE(write("C,1,5130.5000N,00712.2500E,123,1,11,NAME1       DESC1       "));
    // Name and description are cut out by width, 12 characters each, and not at commas, so a comma
    // inside the name survives.
    EXPECT_TRUE(write("C,2,3300.0000S,07000.0000W,-5,2,1,TWO,COMMA   D           "));
    // A second write with number 1 replaces the first record, which is why two records remain
    // after three writes.
    EXPECT_TRUE(write("C,1,5130.5000N,00712.2500E,124,1,11,ONE         DESC1       "));
    const auto records = nav.WaypointRecords();
    ASSERT_EQ(2u, records.size());
    // Coordinates arrive as degrees and minutes: 5130.5000N is 51 + 30.5 / 60 degrees. South and
    // west turn negative, as the next record shows.
    EXPECT_EQ(
        GpsNavEmulator::WaypointRecord(51 + 30.5 / 60, 7 + 12.25 / 60, 124, 1, 11, "ONE", "DESC1"),
        records[0]);
    EXPECT_EQ(GpsNavEmulator::WaypointRecord(-33, -70, -5, 2, 1, "TWO,COMMA", "D"), records[1]);

    EXPECT_TRUE(write("T,3,1,2,0,0,0,0,0,0,0"));
    EXPECT_EQ((std::array<std::uint8_t, 9>{1, 2}), nav.TaskTable()[3]);
    // Declaring task 3 stamps the clock's six bytes and copies the task's waypoints behind them,
    // so the clock, the waypoints and the task must be set first.
    EXPECT_TRUE(write("D,3"));
    const Bytes d = nav.Declaration();
    EXPECT_EQ((Bytes{26, 7, 14, 9, 30, 5}), Bytes(d.begin(), d.begin() + 6));
    // A point is its number, then degrees, minutes and hundredths of a minute for latitude and
    // longitude: 30.5 minutes become 30 and 50.
    EXPECT_EQ((Bytes{1, 51, 30, 50, 7, 12, 25}), Bytes(d.begin() + 6, d.begin() + 13));
    // South and west are marked by the top bit of the minutes byte, so 0 minutes south is 0x80.
    EXPECT_EQ((Bytes{2, 33, 0x80, 0, 70, 0x80, 0}), Bytes(d.begin() + 13, d.begin() + 20));
    // The seven unused points are zero: 7 * 7 = 49 bytes.
    EXPECT_EQ(Bytes(49, 0), Bytes(d.begin() + 20, d.end()));

    // the configuration: unchanged names keep the logs, a new pilot erases them
    nav.AddLog(Pattern(10), Bytes(12, 0x11));
    Bytes config = nav.Configuration();
    // Bytes 4 to 39 hold the 36 characters of names. Sending them back unchanged is what keeps the
    // log in the next check.
    const std::string names(config.begin() + 4, config.begin() + 40);
    EXPECT_TRUE(write("x,2," + names + ",100,18,52,1328"));
    EXPECT_EQ(1, nav.LogCount());
    config = nav.Configuration();
    EXPECT_EQ(2, config[0]);
    // The last number of the line is stored in two bytes, high byte first: 1328 is 5 * 256 + 48.
    EXPECT_EQ(5, config[44]);
    EXPECT_EQ(48, config[45]);
    // The widths must add up to 36: 9 + 15 for the pilot, then 9 and 3.
    const std::string pilot = "NEW PILOT" + std::string(15, ' ') + "ASW 20   " + "ZZ ";
    EXPECT_TRUE(write("x,1," + pilot + ",101,1,2,258"));
    EXPECT_EQ(0, nav.LogCount());
    config = nav.Configuration();
    EXPECT_EQ(pilot, std::string(config.begin() + 4, config.begin() + 40));
    // 258 is stored as 1 and 2, since 256 + 2 = 258.
    EXPECT_EQ((Bytes{101, 1, 2, 1, 2}), Bytes(config.begin() + 41, config.begin() + 46));

    // malformed writes are neither stored nor answered
    for (const std::string bad :
         {"C,3,51305000N,00712.2500E,1,3,1,NAME        DESC        ",
          "C,3,5130.5000N,00712.2500E,1,3,1,SHORT", "T,10,1,2,3,4,5,6,7,8,9", "T,1,1,2,3",
          "T,1,1,2,3,4,5,6,7,8,256", "D,x", "x,1,short"}) {
        SCOPED_TRACE(bad);
        // Each line breaks one rule: the decimal point, the full text width, a task number from 0
        // to 9, nine points, a point that fits in a byte, a numeric argument, or a complete
        // configuration.
        EXPECT_TRUE(Exchange(nav, bad + "\r").empty());
    }
    EXPECT_EQ(2u, nav.WaypointRecords().size());
    EXPECT_EQ(std::string("cle poi"), nav.Commands().front());
    // The command list also keeps lines that were rejected, so it shows what was received and not
    // what was carried out.
    EXPECT_EQ(std::string("x,1,short"), nav.Commands().back());
}

TEST(GpsNavEmulator, FaultsOnRequest) {
    GpsNavEmulator nav;
    nav.SetLineBaud(4800);
    GpsNavEmulator::Faults f;
    f.silent = true;
    nav.SetFaults(f);
    EXPECT_TRUE(Exchange(nav, "\x03x\r").empty());

    // Resetting the whole structure removes the fault before, so each one is tested alone.
    f = {};
    f.garbage = true;
    nav.SetFaults(f);
    EXPECT_EQ(3u, Exchange(nav, "\x03x\r").size());

    f = {};
    f.badCheck = true;
    nav.SetFaults(f);
    Bytes answer = Exchange(nav, "x\r");
    ASSERT_EQ(109u, answer.size());
    EXPECT_FALSE(FrameOk(answer, "x"));
    // The answer has its full size and the right command XOR, so a reader has to check the payload
    // to notice the damage.
    EXPECT_EQ(XorOf(reinterpret_cast<const std::uint8_t*>("x"), 1), answer[1]);
    EXPECT_FALSE(FrameOk(Exchange(nav, "Yname\r"), "Yname"));

    f = {};
    // The count runs across different commands: "x" and "c" use up the two bad answers, and the
    // third answer is right.
    f.badCheckFirst = 2;
    nav.SetFaults(f);
    EXPECT_FALSE(FrameOk(Exchange(nav, "x\r"), "x"));
    EXPECT_FALSE(FrameOk(Exchange(nav, "c\r"), "c"));
    EXPECT_TRUE(FrameOk(Exchange(nav, "x\r"), "x"));

    nav.SetFaults({});
    EXPECT_TRUE(FrameOk(Exchange(nav, "x\r"), "x"));
}

TEST(GpsNavEmulator, ABlockWithABadSumOnEverySendingNeverComesRight) {
    GpsNavEmulator nav;
    GpsNavEmulator::Faults f;
    f.badBlockSumAlways = true;
    nav.SetFaults(f);
    const Bytes log = Pattern(2500);
    EnterLogTable(nav, log);
    for (const Bytes& ask : {kNext, kRepeat, kRepeat}) {
        const Bytes block = Exchange(nav, ask);
        EXPECT_EQ(1026u, block.size());
        EXPECT_FALSE(SumOk(block));
        // The data itself is intact, and what stays wrong is the check.
        EXPECT_EQ(Bytes(log.begin(), log.begin() + 1024), Bytes(block.begin(), block.end() - 2));
    }
}

TEST(GpsNavEmulator, AnswersOnlyAtItsOwnSpeedUnlessTold) {
    GpsNavEmulator nav;
    // Until a line speed is reported the emulator answers anyway, so tests that never set a speed
    // can still talk to it.
    EXPECT_EQ(22u, Exchange(nav, "\x03").size()); // the line's speed was never told
    nav.SetLineBaud(9600);
    EXPECT_TRUE(Exchange(nav, "\x03").empty());
    EXPECT_EQ(9600, nav.LineBaud());
    GpsNavEmulator::Faults f;
    // Turning this off makes the emulator answer at 9600 too, a speed at which it was silent a
    // moment ago.
    f.wrongBaudIgnored = false;
    nav.SetFaults(f);
    EXPECT_EQ(22u, Exchange(nav, "\x03").size());
}

TEST(GpsNavEmulator, OnAPseudoTerminalTheLineSpeedSwitchesWithBlockMode) {
    GpsNavEmulator nav;
    nav.AddLog(Pattern(1500), Bytes(12, 0x11));
    test::PtyDevice device(nav);
    ASSERT_TRUE(device.Ok());
    test::TerminalEnd line(device.Path());
    ASSERT_TRUE(line.Ok());
    ASSERT_TRUE(line.SetSpeed(B4800));
    // The emulator learns of a speed change on the terminal with some delay, so the test waits for
    // it before writing.
    EXPECT_TRUE(test::Eventually([&] { return nav.LineBaud() == 4800; }));
    ASSERT_TRUE(line.Write("\x03"));
    EXPECT_EQ(22u, line.Read(22).size());
    // The query must be ignored here. An answer to it would leave extra bytes in front of the ones
    // read after the speed change.
    ASSERT_TRUE(line.Write("b 1\r\n\x03\x03")); // the length query at the wrong speed
    EXPECT_EQ(1u, line.Read(1).size());
    EXPECT_TRUE(test::Eventually([&] { return nav.InBlockMode(); }));
    ASSERT_TRUE(line.SetSpeed(B57600));
    ASSERT_TRUE(line.Write("\x03\x03\x03\x11"));
    // Both pairs are answered in order: six bytes of length, then the first 1024 of the log's 1500
    // bytes with their two check bytes.
    const std::string raw = line.Read(6 + 1026);
    const Bytes got(raw.begin(), raw.end());
    ASSERT_EQ(6u + 1026u, got.size());
    EXPECT_TRUE(FrameOk(Bytes(got.begin(), got.begin() + 6), std::string_view("\x03\x03", 2)));
    EXPECT_TRUE(SumOk(Bytes(got.begin() + 6, got.end())));
}

} // namespace
