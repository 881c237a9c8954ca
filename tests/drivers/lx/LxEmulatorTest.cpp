// The LX recorder emulator driven with raw bytes, no driver code: what the drivers' tests stand
// on must itself be right (answers, CRC, the memory ring, faults, line speed, NMEA mode).

#include "support/emulators/LxEmulator.h"
#include "core/codec/Crc.h"
#include "support/Eventually.h"
#include "support/FakeClock.h"
#include "support/emulators/ModelDriverPort.h"
#include "support/emulators/PtyDevice.h"
#include "support/emulators/TerminalEnd.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Bytes = std::vector<std::uint8_t>;
using test::LxEmulator;

// SYN is the probe byte and ACK its answer. STX announces that the next byte is a command code.
constexpr std::uint8_t kSyn = 0x16, kAck = 0x06, kStx = 0x02;

// Feeds the bytes and collects everything the recorder then has to say.
Bytes Exchange(LxEmulator& lx, const Bytes& in) {
    for (std::uint8_t b : in) {
        lx.Feed(b);
    }
    Bytes out;
    // One TakeOutput call may hand out just part of what is waiting: a flight list comes one
    // record per call. Looping until an empty chunk collects the whole answer, so an empty result
    // here means the recorder said nothing.
    for (std::string chunk = lx.TakeOutput(4096); !chunk.empty(); chunk = lx.TakeOutput(4096)) {
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

Bytes Command(std::uint8_t command) {
    return {kStx, command};
}

// The data followed by its CRC, computed by the codec, not by the emulator.
Bytes WithCrc(Bytes data) {
    // The CRC is worked out over the data before the byte is appended. A receiver can then run the
    // CRC over the whole block and expect 0.
    data.push_back(codec::Crc8Lx::Of(data));
    return data;
}

// Since 7 is odd, i * 7 repeats after 256 bytes; XOR with i >> 8 makes the 256-byte pages within
// the first 64 KiB differ, so a block delivered a page too early or too late is noticed. With seed
// 3, byte 0 is 3, while byte 256 is 3 ^ 1 = 2.
Bytes Pattern(std::size_t n, unsigned seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
        b[i] = static_cast<std::uint8_t>((i * 7 + seed) ^ (i >> 8));
    }
    return b;
}

Bytes Text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

TEST(LxEmulator, CrcIsTheRecordersAndAgreesWithTheCodec) {
    // A fixed value for a known text comes first: comparing the two implementations alone would
    // not show an error they share.
    const Bytes abc = Text("abc");
    EXPECT_EQ(0x97, LxEmulator::Crc(abc.data(), abc.size()));
    const Bytes data = Pattern(1000, 3);
    EXPECT_EQ(codec::Crc8Lx::Of(data), LxEmulator::Crc(data.data(), data.size()));
    const Bytes framed = WithCrc(data);
    EXPECT_EQ(0, LxEmulator::Crc(framed.data(), framed.size()));
}

TEST(LxEmulator, EverySynIsAnsweredWithAck) {
    LxEmulator lx;
    EXPECT_EQ(Bytes({kAck}), Exchange(lx, {kSyn}));
    // The bytes are fed without taking any output in between, so the answers pile up. The 'x' is
    // ignored and does not disturb the SYNs around it: three SYNs give three ACKs.
    for (std::uint8_t b : {kSyn, kSyn, std::uint8_t{'x'}, kSyn}) {
        lx.Feed(b);
    }
    EXPECT_EQ("\x06\x06\x06", lx.TakeOutput(4096)); // all waiting at once
    LxEmulator lo4(LxEmulator::Kind::Lo4);
    EXPECT_EQ(Bytes({kAck}), Exchange(lo4, {kSyn}));
}

TEST(LxEmulator, ReadCommandsAnswerTheirBlockWithItsCrc) {
    LxEmulator lx;
    // The four values come back high byte first: 0x1234 as 12 34, bank 6, 0x5678 as 56 78, bank
    // 15. The range request of command 0xCE has its offsets the other way round, low byte first.
    lx.SetMemoryInfo(0x1234, 6, 0x5678, 15);
    const Bytes declaration = Pattern(349, 1),
                classBlock = {'M', 'Y', 'C', 'L', 'A', 'S', 'S', 0, 0},
                waypoints = Pattern(21800, 2), tail = Pattern(256, 4);
    lx.SetDeclaration(declaration);
    lx.SetClassBlock(classBlock);
    lx.SetWaypointImage(waypoints);
    lx.SetTail(tail);
    const Bytes lo4Memory = Pattern(LxEmulator::kLo4MemorySize, 5);
    LxEmulator lo4(LxEmulator::Kind::Lo4);
    lo4.SetLo4Memory(lo4Memory);
    // Bank n is the n-th 0x8000-byte slice of the memory, which the Lo4 kind sends for command
    // 0x30 + n.
    const auto bank = [&](std::size_t n) {
        return Bytes(lo4Memory.begin() + static_cast<long>(n * 0x8000),
                     lo4Memory.begin() + static_cast<long>((n + 1) * 0x8000));
    };

    // Each case names the recorder it is sent to, as the two kinds know different commands. The
    // Lo4 was given no waypoints, so its answer to 0x52 is the empty image.
    struct Case {
        LxEmulator* recorder;
        std::uint8_t command;
        Bytes data;
    } const cases[] = {
        {&lx, 0xD1, {0x12, 0x34, 6, 0x56, 0x78, 15}},
        {&lx, 0xC9, declaration},
        {&lx, 0xCF, classBlock},
        {&lx, 0x52, waypoints},
        {&lx, 0xCB, tail},
        {&lo4, 0x52, LxEmulator::EmptyWaypointImage()},
        {&lo4, 0x30, bank(0)},
        {&lo4, 0x31, bank(1)},
        {&lo4, 0x32, bank(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.command));
        EXPECT_EQ(WithCrc(c.data), Exchange(*c.recorder, Command(c.command)));
    }
    // Commands of the other kind, and unknown ones, are not answered.
    for (std::uint8_t command : {0x30, 0x4C, 0x99}) {
        EXPECT_TRUE(Exchange(lx, Command(command)).empty()) << int(command);
    }
    for (std::uint8_t command : {0xD1, 0xC9, 0xCD, 0xE6}) {
        EXPECT_TRUE(Exchange(lo4, Command(command)).empty()) << int(command);
    }
    // Commands are logged as they arrive, whether answered or not: the five answered ones come
    // first, then the three that met silence.
    EXPECT_EQ(Bytes({0xD1, 0xC9, 0xCF, 0x52, 0xCB, 0x30, 0x4C, 0x99}), lx.Commands());
}

TEST(LxEmulator, EmptyWaypointImageHasBlankNamesAndItsMarkers) {
    const Bytes image = LxEmulator::EmptyWaypointImage();
    ASSERT_EQ(21800u, image.size());
    // Records 0 and 599 are the first and last of 600, each 31 bytes long. They fill 600 * 31 =
    // 18600 bytes, which leaves 3200 zero bytes up to the image's 21800.
    for (std::size_t rec : {0u, 599u}) {
        const std::uint8_t* r = image.data() + rec * 31;
        EXPECT_EQ(0, r[0]);
        EXPECT_EQ("        ", std::string(r + 1, r + 9));
        EXPECT_EQ(0, r[9]);
        EXPECT_EQ('G', r[27]);
        EXPECT_EQ('I', r[28]);
    }
    EXPECT_TRUE(std::all_of(image.begin() + 600 * 31, image.end(), [](auto b) { return b == 0; }));
}

TEST(LxEmulator, RangeTableAndBlocksGiveBackTheMemoryAcrossTheRingsEnd) {
    LxEmulator lx;
    lx.SetMemoryInfo(0, 8, 0x8000, 15);
    const std::uint32_t start = 15 * 0x8000 + 0x7000; // 0x1000 before the ring's end
    // 0x1F80 bytes in all: 0x1000 fill bank 15 to its end, the other 0xF80 go to bank 8.
    const Bytes flight = Pattern(0x2000 - 0x80, 9);
    lx.WriteMemory(start, flight); // its second half lands at the start of bank 8
    // from bank 15 0x7000 to bank 16 0x0F80, sent as bank 8 (wrapped back into the ring)
    const Bytes request = {0x00, 0x70, 15, 0x80, 0x0F, 8};
    // The command alone draws no answer. The recorder then waits for the six request bytes and
    // their CRC: start offset and bank, end offset and bank. It acknowledges when the block is
    // complete.
    EXPECT_TRUE(Exchange(lx, Command(0xCE)).empty());
    EXPECT_EQ(Bytes({kAck}), Exchange(lx, WithCrc(request)));

    // The table holds 16-bit block sizes, high byte first, with zero for unused entries. The range
    // is split at the ring's end, hence two blocks: 0x1000 + 0xF80 = 0x1F80, the length of the
    // flight.
    Bytes table(32, 0);
    table[0] = 0x10;                  // 0x1000
    table[2] = 0x0F, table[3] = 0x80; // 0x0F80
    EXPECT_EQ(WithCrc(table), Exchange(lx, Command(0xCC)));
    Bytes got;
    // Block n of the table is fetched with command 0xE6 + n. Each carries its own CRC, which is
    // checked and then stripped, so that the joined data can be compared with the flight.
    for (std::uint8_t n : {0, 1}) {
        Bytes block = Exchange(lx, Command(static_cast<std::uint8_t>(0xE6 + n)));
        ASSERT_FALSE(block.empty());
        ASSERT_EQ(codec::Crc8Lx::Of(Bytes(block.begin(), block.end() - 1)), block.back());
        got.insert(got.end(), block.begin(), block.end() - 1);
    }
    EXPECT_EQ(flight, got);
    EXPECT_TRUE(Exchange(lx, Command(0xE8)).empty()); // past the table's last entry

    // The second half really is at the start of the first bank.
    Exchange(lx, Command(0xCE));
    EXPECT_EQ(Bytes({kAck}), Exchange(lx, WithCrc({0x00, 0x00, 8, 0x80, 0x0F, 8})));
    // This range starts at bank 8, offset 0, so its first block is the flight from byte 0x1000 on.
    EXPECT_EQ(WithCrc(Bytes(flight.begin() + 0x1000, flight.end())), Exchange(lx, Command(0xE6)));

    // A bank outside the flight memory is not acknowledged, nor is a bad CRC.
    Exchange(lx, Command(0xCE));
    // Bank 7 lies just below the first flight bank, 8.
    EXPECT_TRUE(Exchange(lx, WithCrc({0, 0, 7, 0, 0x10, 8})).empty());
    Exchange(lx, Command(0xCE));
    Bytes bad = WithCrc(request);
    bad.back() ^= 1;
    EXPECT_TRUE(Exchange(lx, bad).empty());
    // Writes() counts the acknowledged range requests too; the two refused ones leave it at 2.
    EXPECT_EQ(2, lx.Writes());
}

TEST(LxEmulator, BlockWritesAreStoredAndAcknowledgedOnlyWithAGoodCrc) {
    struct Case {
        std::uint8_t command;
        std::size_t size;
        std::function<Bytes(const LxEmulator&)> stored;
    } const cases[] = {
        {0xCA, 349, [](const LxEmulator& e) { return e.Declaration(); }},
        {0xD0, 9, [](const LxEmulator& e) { return e.ClassBlock(); }},
        {0x57, 21800, [](const LxEmulator& e) { return e.WaypointImage(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.command));
        LxEmulator lx;
        // The content before the bad block is kept to show that a block with a wrong CRC changes
        // nothing.
        const Bytes before = c.stored(lx);
        // The command code serves as seed, so the three blocks carry different data.
        const Bytes data = Pattern(c.size, c.command);
        Bytes bad = WithCrc(data);
        bad.back() ^= 0x40;
        EXPECT_TRUE(Exchange(lx, Command(c.command)).empty());
        EXPECT_TRUE(Exchange(lx, bad).empty());
        EXPECT_EQ(before, c.stored(lx));
        EXPECT_EQ(Bytes({kAck}), Exchange(lx, {kSyn})); // back to idle after the bad block

        EXPECT_TRUE(Exchange(lx, Command(c.command)).empty());
        EXPECT_EQ(Bytes({kAck}), Exchange(lx, WithCrc(data)));
        EXPECT_EQ(data, c.stored(lx));
        EXPECT_EQ(1, lx.Writes());
    }
    LxEmulator lo4(LxEmulator::Kind::Lo4);
    const Bytes image = Pattern(21800, 77);
    Exchange(lo4, Command(0x57));
    EXPECT_EQ(Bytes({kAck}), Exchange(lo4, WithCrc(image)));
    EXPECT_EQ(image, lo4.WaypointImage());
}

TEST(LxEmulator, FlightListComesRecordByRecordEndedByAnEmptyOne) {
    // Both addresses are linear, bank * 0x8000 + offset. The record stores them as offset (high
    // byte first), a zero byte and the bank: 9 * 0x8000 + 0x10 becomes 00 10 00 09.
    const auto r1 = LxEmulator::FlightRecord(
        9 * 0x8000 + 0x10, 10 * 0x8000 + 0x20, "05.11.04", "10:00:00", "12:30:00", "Jan Kowalski",
        "LXNAV Colibri with a rather long maker text", 1234, 2);
    EXPECT_EQ(1, r1[0]);
    EXPECT_EQ(Bytes({0x00, 0x10, 0x00, 9, 0x00, 0x20, 0x00, 10}), Bytes(&r1[1], &r1[9]));
    EXPECT_EQ("05.11.04", std::string(reinterpret_cast<const char*>(&r1[9])));
    EXPECT_EQ("Jan Kowalski", std::string(reinterpret_cast<const char*>(&r1[40])));
    EXPECT_EQ(0, r1[59 + 31]); // the maker text cut within its field
    // The maker field starts at byte 59 and has 32 bytes: 31 characters stay and the last byte is
    // the terminating zero.
    EXPECT_EQ(31u, std::string(reinterpret_cast<const char*>(&r1[59])).size());
    // The two closing numbers are 16 bits wide, high byte first: 1234 is 04 D2, 2 is 00 02.
    EXPECT_EQ(Bytes({0x04, 0xD2, 0x00, 0x02}), Bytes(&r1[91], &r1[95]));

    LxEmulator lx;
    auto r2 = r1;
    // Byte 94 is the low byte of the last number; changing it from 2 to 3 tells the second record
    // from the first.
    r2[94] = 3;
    lx.AddFlightRecord(r1);
    lx.AddFlightRecord(r2);
    // The command is fed by hand because Exchange would drain the whole list at once and hide the
    // steps between records.
    for (std::uint8_t b : Command(0xCD)) {
        lx.Feed(b);
    }
    // One record at a time: the next comes once the one before was taken.
    const auto take = [&] {
        const std::string chunk = lx.TakeOutput(4096);
        return Bytes(chunk.begin(), chunk.end());
    };
    EXPECT_EQ(WithCrc(Bytes(r1.begin(), r1.end())), take());
    EXPECT_EQ(WithCrc(Bytes(r2.begin(), r2.end())), take());
    // A record of 95 zero bytes, with its CRC, marks the end of the list; after it nothing more
    // comes.
    EXPECT_EQ(WithCrc(Bytes(95, 0)), take());
    EXPECT_TRUE(take().empty());
}

TEST(LxEmulator, IdentityIsPlainText) {
    LxEmulator lx;
    lx.SetIdentity("LX20 V5.2 12345678\r\nSN 4711\r\n");
    // A short identity is sent as it is, with no CRC behind it. The 1500-character text below is
    // cut to 1024 bytes, and that block does carry a CRC.
    EXPECT_EQ(Text("LX20 V5.2 12345678\r\nSN 4711\r\n"), Exchange(lx, Command(0xC4)));
    const std::string longText(1500, 'x');
    lx.SetIdentity(longText);
    EXPECT_EQ(WithCrc(Bytes(1024, 'x')), Exchange(lx, Command(0xC4)));
}

TEST(LxEmulator, Lo4EraseClearsTheMemoryWithoutAnswer) {
    LxEmulator lo4(LxEmulator::Kind::Lo4);
    lo4.SetLo4Memory(Pattern(LxEmulator::kLo4MemorySize, 1));
    EXPECT_FALSE(lo4.Erased());
    EXPECT_TRUE(Exchange(lo4, Command(0x4C)).empty());
    EXPECT_TRUE(lo4.Erased());
    EXPECT_EQ(Bytes(LxEmulator::kLo4MemorySize, 0), lo4.Lo4Memory());
}

TEST(LxEmulator, FaultsDoWhatTheySay) {
    const Bytes declaration = Pattern(349, 8);
    const Bytes good = WithCrc(declaration);
    struct Case {
        const char* name;
        LxEmulator::Faults faults;
        std::function<void(LxEmulator&)> check;
    };
    // One variable is reused and reset before each case, so no fault leaks into the next; every
    // case keeps its own copy.
    LxEmulator::Faults f;
    std::vector<Case> cases;
    f = {};
    f.silent = true;
    cases.push_back({"silent", f, [&](LxEmulator& lx) {
                         EXPECT_TRUE(Exchange(lx, {kSyn, kSyn}).empty());
                         EXPECT_TRUE(Exchange(lx, Command(0xC9)).empty());
                     }});
    f = {};
    f.garbage = true;
    cases.push_back({"garbage", f, [&](LxEmulator& lx) {
                         // Each SYN still draws one byte, but none of the 200 is an ACK.
                         const Bytes out = Exchange(lx, Bytes(200, kSyn));
                         EXPECT_EQ(200u, out.size());
                         EXPECT_EQ(out.end(), std::find(out.begin(), out.end(), kAck));
                     }});
    f = {};
    f.baud = 19200;
    cases.push_back({"baud", f, [&](LxEmulator& lx) {
                         lx.SetLineBaud(9600);
                         EXPECT_TRUE(Exchange(lx, {kSyn}).empty());
                         EXPECT_TRUE(Exchange(lx, Command(0xC9)).empty());
                         lx.SetLineBaud(19200);
                         EXPECT_EQ(Bytes({kAck}), Exchange(lx, {kSyn}));
                         EXPECT_EQ(good, Exchange(lx, Command(0xC9)));
                     }});
    f = {};
    f.cutBlockAfter = 100;
    cases.push_back(
        {"cut", f, [&](LxEmulator& lx) {
             // The limit applies to each block: the declaration's 350 bytes stop at 100, while a
             // flight record of 95 bytes and a CRC stays below it. One record and the closing
             // empty one thus give 2 * 96 bytes.
             EXPECT_EQ(Bytes(good.begin(), good.begin() + 100), Exchange(lx, Command(0xC9)));
             EXPECT_EQ(Bytes({kAck}), Exchange(lx, {kSyn}));
             lx.AddFlightRecord(LxEmulator::FlightRecord(0, 0, "", "", "", "", "", 0, 1));
             EXPECT_EQ(2u * 96, Exchange(lx, Command(0xCD)).size()); // whole
         }});
    f = {};
    f.cutBlockAfter = 50;
    cases.push_back({"cut list", f, [&](LxEmulator& lx) {
                         lx.AddFlightRecord(
                             LxEmulator::FlightRecord(0, 0, "", "", "", "", "", 0, 1));
                         // Here the limit is below 96, so the first record is cut, and the list
                         // ends there without its closing record.
                         EXPECT_EQ(50u, Exchange(lx, Command(0xCD)).size());
                     }});
    f = {};
    f.badCrc = true;
    cases.push_back({"bad crc", f, [&](LxEmulator& lx) {
                         const Bytes out = Exchange(lx, Command(0xC9));
                         ASSERT_EQ(good.size(), out.size());
                         EXPECT_TRUE(std::equal(good.begin(), good.end() - 1, out.begin()));
                         EXPECT_NE(good.back(), out.back());
                     }});
    f = {};
    f.refuse = {0xC9, 0xCA};
    cases.push_back({"refuse", f, [&](LxEmulator& lx) {
                         EXPECT_TRUE(Exchange(lx, Command(0xC9)).empty());
                         EXPECT_EQ(Bytes({kAck}), Exchange(lx, {kSyn}));
                         EXPECT_EQ(WithCrc(Bytes(9, 0)), Exchange(lx, Command(0xCF)));
                         // a refused write takes its block and does not acknowledge it
                         Exchange(lx, Command(0xCA));
                         // The block is filled with the SYN value on purpose: if the recorder did
                         // not take these bytes as data, they would be answered with ACKs.
                         EXPECT_TRUE(Exchange(lx, WithCrc(Bytes(349, 0x16))).empty());
                         EXPECT_EQ(declaration, lx.Declaration());
                         EXPECT_EQ(Bytes({kAck}), Exchange(lx, {kSyn}));
                     }});
    f = {};
    f.noMemoryInfoBlock = true;
    cases.push_back({"no memory info", f, [&](LxEmulator& lx) {
                         EXPECT_TRUE(Exchange(lx, Command(0xD1)).empty());
                         EXPECT_EQ(Bytes({kAck}), Exchange(lx, {kSyn}));
                     }});
    f = {};
    f.noWriteAck = true;
    cases.push_back({"no write ack", f, [&](LxEmulator& lx) {
                         Exchange(lx, Command(0xCA));
                         EXPECT_TRUE(Exchange(lx, WithCrc(Bytes(349, 1))).empty());
                         // Without the acknowledgement the block is not stored either, and the
                         // write is not counted.
                         EXPECT_EQ(declaration, lx.Declaration());
                         EXPECT_EQ(0, lx.Writes());
                     }});
    f = {};
    f.goQuietAfterCommands = 2;
    cases.push_back({"quiet", f, [&](LxEmulator& lx) {
                         EXPECT_EQ(good, Exchange(lx, Command(0xC9)));
                         EXPECT_EQ(good, Exchange(lx, Command(0xC9)));
                         // The first two commands are still answered; from the third on the
                         // recorder ignores everything, SYN included.
                         EXPECT_TRUE(Exchange(lx, Command(0xC9)).empty());
                         EXPECT_TRUE(Exchange(lx, {kSyn}).empty());
                     }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LxEmulator lx;
        lx.SetDeclaration(declaration);
        lx.SetFaults(c.faults);
        c.check(lx);
        lx.SetFaults({}); // cleared faults: the recorder answers again
        EXPECT_EQ(Bytes({kAck}), Exchange(lx, {kSyn}));
    }
}

TEST(LxEmulator, NmeaModeTurnsBinaryOnlyOnItsSentenceAt4800) {
    const std::string toBinary = "$PFLX0,COLIBRI*4E\r\n", toNmea = "$PFLX0,LX1600*0D\r\n";
    ASSERT_EQ(19u, toBinary.size());
    LxEmulator::Faults f;
    f.nmeaMode = true;
    LxEmulator lx;
    lx.SetFaults(f);
    lx.SetLineBaud(19200);
    EXPECT_TRUE(Exchange(lx, {kSyn}).empty());
    EXPECT_TRUE(Exchange(lx, Text(toBinary)).empty()); // at the wrong speed
    EXPECT_TRUE(lx.InNmeaMode());

    lx.SetLineBaud(4800);
    // Eight SYNs are enough to bring out NMEA output; a single one, as sent further down, draws
    // nothing.
    Bytes chatter = Exchange(lx, Bytes(8, kSyn)); // NMEA talk, never ACK
    EXPECT_EQ(chatter.end(), std::find(chatter.begin(), chatter.end(), kAck));
    EXPECT_EQ('$', chatter.at(0));
    EXPECT_TRUE(Exchange(lx, Text("$PFLX0,COLIBRI*4F\r\n")).empty()); // wrong checksum
    EXPECT_TRUE(lx.InNmeaMode());
    // A SYN in front of the sentence does not spoil it: the driver may probe before it switches.
    Bytes sw = {kSyn};
    sw.insert(sw.end(), toBinary.begin(), toBinary.end());
    EXPECT_TRUE(Exchange(lx, sw).empty());
    EXPECT_FALSE(lx.InNmeaMode());
    EXPECT_EQ(Bytes({kAck}), Exchange(lx, {kSyn}));
    // Once binary, the recorder answers at either speed, as no fixed baud is set. The way back to
    // NMEA is again tried at 4800.
    lx.SetLineBaud(19200);
    EXPECT_EQ(Bytes({kAck}), Exchange(lx, {kSyn}));
    EXPECT_EQ(WithCrc(Bytes(349, 0)), Exchange(lx, Command(0xC9)));

    lx.SetLineBaud(4800);
    // the SYN after the sentence already meets an NMEA recorder
    EXPECT_EQ(Bytes({kAck}), Exchange(lx, Text("\x16" + toNmea + "\x16")));
    EXPECT_TRUE(lx.InNmeaMode());
    EXPECT_TRUE(Exchange(lx, {kSyn}).empty());
    // The sentence with the wrong checksum is recorded as well, but the one sent at 19200 is not.
    EXPECT_EQ("$PFLX0,COLIBRI*4F\r\n" + toBinary + toNmea, lx.NmeaReceived());

    // A recorder without NMEA mode takes the sentence and stays binary.
    LxEmulator plain;
    Exchange(plain, Text(toNmea));
    EXPECT_FALSE(plain.InNmeaMode());
    EXPECT_EQ(Bytes({kAck}), Exchange(plain, {kSyn}));
}

TEST(LxEmulator, AHalfWrittenBlockIsDroppedAfterSilence) {
    test::FakeClock clock;
    LxEmulator lx;
    const Bytes before = lx.Declaration();
    Exchange(lx, Command(0xCA));
    EXPECT_TRUE(Exchange(lx, Bytes(100, 1)).empty()); // the driver gave up here
    EXPECT_TRUE(Exchange(lx, {kSyn}).empty());        // still part of the block
    // The silence is measured on the fake clock, so no real time passes. One millisecond past the
    // limit, the 101 bytes taken so far are dropped and the next SYN is a probe again.
    clock.Advance(LxEmulator::kReceiveTimeoutMs + 1);
    EXPECT_EQ(Bytes({kAck}), Exchange(lx, {kSyn}));
    EXPECT_EQ(before, lx.Declaration());
}

TEST(LxEmulator, DriverPortsTellTheLineSpeed) {
    LxEmulator lx;
    test::ModelDriverPort port(lx);
    ASSERT_TRUE(port.Open(L"COM1:"));
    // Opening the port already reports its default speed, before any SetBaud.
    EXPECT_EQ(9600, lx.LineBaud());
    ASSERT_TRUE(port.SetBaud(38400));
    EXPECT_EQ(38400, lx.LineBaud());

    LxEmulator onPty;
    LxEmulator::Faults f;
    f.baud = 4800;
    onPty.SetFaults(f);
    test::PtyDevice device(onPty);
    ASSERT_TRUE(device.Ok());
    test::TerminalEnd line(device.Path());
    ASSERT_TRUE(line.Ok());
    ASSERT_TRUE(line.SetSpeed(B4800));
    // The speed set at the terminal's end reaches the emulator with a delay. The SYN must wait for
    // it, since a recorder fixed to 4800 does not answer at another speed.
    EXPECT_TRUE(test::Eventually([&] { return onPty.LineBaud() == 4800; }));
    ASSERT_TRUE(line.Write(std::string(1, static_cast<char>(kSyn))));
    EXPECT_EQ(std::string(1, static_cast<char>(kAck)), line.Read(1));
}

} // namespace
