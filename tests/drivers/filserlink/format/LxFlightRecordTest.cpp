#include "drivers/filserlink/format/LxFlightRecord.h"

#include "core/codec/BigEndian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The recorder's flight records, file names and list lines, and the memory layout they point
// into: the flight's range with the wrap, the range requests and the block length table.

namespace {

using namespace lx;
using Request6 = std::array<std::uint8_t, 6>;

struct Fields {
    std::uint16_t startAddress = 0x100, startBank = 8, endAddress = 0x200, endBank = 9;
    std::string date = "05.11.04", takeoff = "10:01:02", landing = "12:03:04";
    std::string pilot = "Jan Nowak", maker = "LXNAV Nano";
    std::uint16_t serial = 1234, flightOfDay = 2;
};

// Texts are written whole, without a zero when they fill their field.
void PutText(std::vector<std::uint8_t>& r, std::size_t offset, std::size_t size,
             const std::string& text) {
    std::copy_n(text.begin(), std::min(text.size(), size), r.begin() + offset);
}

std::vector<std::uint8_t> RecordBytes(const Fields& f, std::uint8_t flag = 1) {
    std::vector<std::uint8_t> r(kFlightRecordSize, 0);
    r[0] = flag;
    codec::PutBe<std::uint16_t>(&r[1], f.startAddress);
    codec::PutBe<std::uint16_t>(&r[3], f.startBank);
    codec::PutBe<std::uint16_t>(&r[5], f.endAddress);
    codec::PutBe<std::uint16_t>(&r[7], f.endBank);
    PutText(r, 9, 9, f.date);
    PutText(r, 18, 9, f.takeoff);
    PutText(r, 27, 13, f.landing);
    PutText(r, 40, 19, f.pilot);
    PutText(r, 59, 32, f.maker);
    codec::PutBe<std::uint16_t>(&r[91], f.serial);
    codec::PutBe<std::uint16_t>(&r[93], f.flightOfDay);
    return r;
}

LxFlightRecord Parsed(const Fields& f, std::uint8_t flag = 1) {
    LxFlightRecord record;
    EXPECT_TRUE(ParseFlightRecord(RecordBytes(f, flag), record));
    return record;
}

TEST(LxFlightRecord, FieldsAndListLine) {
    const LxFlightRecord r = Parsed(Fields{});
    EXPECT_TRUE(r.used);
    EXPECT_EQ(r.startAddress, 0x100);
    EXPECT_EQ(r.startBank, 8);
    EXPECT_EQ(r.endAddress, 0x200);
    EXPECT_EQ(r.endBank, 9);
    EXPECT_EQ(r.pilot, "Jan Nowak");
    EXPECT_EQ(r.serial, 1234);
    EXPECT_EQ(r.raw[0], 1);
    EXPECT_EQ(LxFlightListLine(1, r), "1,4B5L0YA2.LXN,05.11.04,10:01:02,12:03:04,Jan Nowak");
    EXPECT_FALSE(Parsed(Fields{}, 0).used);
    EXPECT_EQ(std::string(kFlightListHeader), "flid,file,date,tkf,lnd,plt");
}

TEST(LxFlightRecord, OnlyWholeRecordsAreParsed) {
    LxFlightRecord record;
    const std::vector<std::uint8_t> shortRecord(94, 1), longRecord(96, 1);
    EXPECT_FALSE(ParseFlightRecord(shortRecord, record));
    EXPECT_FALSE(ParseFlightRecord(longRecord, record));
}

TEST(LxFlightRecord, TextsStayInTheirFieldsWithoutControlCharacters) {
    Fields f;
    f.date = "05.11.04X";           // fills the field: no zero before the takeoff
    f.takeoff = "10:01\r\n02";      // a line break inside
    f.pilot = std::string(19, 'P'); // runs on into the maker text
    f.landing = "12,03,\"04";       // the list's delimiter and quote
    const LxFlightRecord r = Parsed(f);
    EXPECT_EQ(r.date, "05.11.04X");
    EXPECT_EQ(r.takeoff, "10:01  02");
    EXPECT_EQ(r.pilot, std::string(19, 'P'));
    EXPECT_EQ(r.landing, "12,03,\"04");
    const std::string line = LxFlightListLine(7, r);
    EXPECT_EQ(line, "7,4B5L0YA2.LXN,05.11.04X,10:01  02,12 03  04," + std::string(19, 'P'));
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 5);
}

struct NameCase {
    const char* date;
    const char* maker;
    std::uint16_t serial, flightOfDay;
    const char* name;
};

TEST(LxFlightRecord, FileNamesUseTheIgcAlphabetOnly) {
    const NameCase cases[] = {
        {"05.11.04", "LXNAV Colibri II", 1234, 2, "4B5L0YA2.LXN"},
        {"05.11.04", "LX Colibri", 1234, 2, "4B5F0YA2.FIL"},
        {"31.12.99", "SDI Nano", 0, 0, "9CVS0000.SDI"},
        {"01.01.10", "lxnav", 35, 35, "011F00ZZ.FIL"}, // the maker's code is matched exactly
        // Beyond the alphabet: reduced into it, never an index outside it.
        {"99.99.99", "LXNAV", 65535, 65535, "9RRLEKFF.LXN"},
        {"", "", 46655, 36, "000FZZZ0.FIL"},
        {"ab.cd.ef", "SD", 0, 1, "000F0001.FIL"},
    };
    for (const NameCase& c : cases) {
        Fields f;
        f.date = c.date;
        f.maker = c.maker;
        f.serial = c.serial;
        f.flightOfDay = c.flightOfDay;
        EXPECT_EQ(LxFlightFileName(Parsed(f)), c.name) << c.date << " " << c.maker;
    }
}

TEST(LxFlightRecord, FileNameNumbersStopAtTheEndOfTheDateField) {
    // A date field full of digits: the year is read up to the field's end, never on into the
    // takeoff text.
    Fields f;
    f.date = "123456789";
    f.takeoff = "987654321";
    const std::string name = LxFlightFileName(Parsed(f));
    // day 123456789 % 36, month 456789 % 36, year 789 % 10
    EXPECT_EQ(name.substr(0, 3), "9L9");
}

TEST(LxMemoryInfo, ParsedDefaultsAndFallback) {
    LxMemoryInfo info;
    EXPECT_EQ(info.firstBank, 6);
    EXPECT_EQ(info.lastBank, 15);
    EXPECT_EQ(info.endAddress, 0x8000);
    EXPECT_EQ(FallbackMemoryInfo().firstBank, 8);
    EXPECT_EQ(FallbackMemoryInfo().lastBank, 15);

    const std::vector<std::uint8_t> answer = {0x01, 0x20, 4, 0x7F, 0xFF, 20};
    ASSERT_TRUE(ParseMemoryInfo(answer, info));
    EXPECT_EQ(info.startAddress, 0x0120);
    EXPECT_EQ(info.firstBank, 4);
    EXPECT_EQ(info.endAddress, 0x7FFF);
    EXPECT_EQ(info.lastBank, 20);

    // A short answer and a ring with its banks backwards leave the info as it was.
    const std::vector<std::uint8_t> shortAnswer = {0, 0, 8, 0x80, 0};
    const std::vector<std::uint8_t> backwards = {0, 0, 9, 0x80, 0, 8};
    EXPECT_FALSE(ParseMemoryInfo(shortAnswer, info));
    EXPECT_FALSE(ParseMemoryInfo(backwards, info));
    EXPECT_EQ(info.firstBank, 4);
}

struct RangeCase {
    std::uint16_t startAddress, startBank, endAddress, endBank;
    bool ok;
    std::uint32_t start, end;
};

TEST(LxMemoryInfo, FlightRangeWrapsAndRefusesOutsideTheMemory) {
    const LxMemoryInfo info; // banks 6 to 15: ten banks
    const RangeCase cases[] = {
        {0x100, 8, 0x200, 9, true, 8 * 0x8000 + 0x100, 9 * 0x8000 + 0x200},
        {0x7000, 15, 0x1000, 6, true, 15 * 0x8000 + 0x7000, 16 * 0x8000 + 0x1000},
        {0x4000, 10, 0x3000, 10, true, 10 * 0x8000 + 0x4000, 20 * 0x8000 + 0x3000},
        {0, 6, 0x8000, 15, true, 6 * 0x8000, 16 * 0x8000},
        {0, 6, 0, 6, true, 6 * 0x8000, 6 * 0x8000},
        {0, 5, 0, 6, false, 0, 0},  // start bank below the memory
        {0, 6, 0, 16, false, 0, 0}, // end bank above it
        {0, 0xFFFF, 0, 0xFFFF, false, 0, 0},
        {0x8000, 6, 0, 7, false, 0, 0}, // start address outside its bank
        {0, 6, 0x8001, 7, false, 0, 0},
        {0xFFFF, 7, 0xFFFF, 6, false, 0, 0},
    };
    for (const RangeCase& c : cases) {
        Fields f;
        f.startAddress = c.startAddress;
        f.startBank = c.startBank;
        f.endAddress = c.endAddress;
        f.endBank = c.endBank;
        std::uint32_t start = 1, end = 1;
        ASSERT_EQ(FlightRange(Parsed(f), info, start, end), c.ok)
            << c.startBank << ":" << c.startAddress << " " << c.endBank << ":" << c.endAddress;
        if (c.ok) {
            EXPECT_EQ(start, c.start);
            EXPECT_EQ(end, c.end);
            EXPECT_LE(end - start, 10u * 0x8000);
        }
    }
    LxMemoryInfo backwards;
    backwards.firstBank = 9;
    backwards.lastBank = 8;
    std::uint32_t start = 0, end = 0;
    EXPECT_FALSE(FlightRange(Parsed(Fields{}), backwards, start, end));
}

TEST(LxMemoryInfo, RangeRequestsCarryWrappedBanks) {
    const LxMemoryInfo info; // banks 6 to 15
    using Request = std::array<std::uint8_t, 6>;
    // Address low byte first, then the bank.
    EXPECT_EQ(RangeRequest(8 * 0x8000 + 0x1234, 8 * 0x8000 + 0x3234, info),
              (Request{0x34, 0x12, 8, 0x34, 0x32, 8}));
    // A flight from bank 15 on into bank 6: the linear addresses past bank 15 go back to 6.
    const std::uint32_t start = 15 * 0x8000 + 0x7000;
    EXPECT_EQ(RangeRequest(start, start + 0x2000, info), (Request{0x00, 0x70, 15, 0x00, 0x10, 6}));
    EXPECT_EQ(RangeRequest(16 * 0x8000 + 0x1000, 16 * 0x8000 + 0x3000, info),
              (Request{0x00, 0x10, 6, 0x00, 0x30, 6}));
    EXPECT_EQ(RangeRequest(25 * 0x8000 + 0x10, 25 * 0x8000 + 0x20, info),
              (Request{0x10, 0x00, 15, 0x20, 0x00, 15}));
}

TEST(LxMemoryInfo, TwentyThousandBytesAreReadAsThreeRanges) {
    // What the download loop asks for a flight of 20000 bytes starting in bank 15 (wrapping).
    const LxMemoryInfo info;
    const std::uint32_t start = 15 * 0x8000 + 0x6000, end = start + 20000;
    std::vector<std::uint32_t> sizes;
    std::vector<Request6> requests;
    for (std::uint32_t from = start; from < end; from = std::min(from + 0x2000, end)) {
        const std::uint32_t to = std::min(from + 0x2000, end);
        sizes.push_back(to - from);
        requests.push_back(RangeRequest(from, to, info));
    }
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{8192, 8192, 3616}));
    EXPECT_EQ(requests[0], (Request6{0x00, 0x60, 15, 0x00, 0x00, 6}));
    EXPECT_EQ(requests[1], (Request6{0x00, 0x00, 6, 0x00, 0x20, 6}));
    EXPECT_EQ(requests[2], (Request6{0x00, 0x20, 6, 0x20, 0x2E, 6}));
}

std::vector<std::uint8_t> Table(std::initializer_list<std::uint16_t> lengths) {
    std::vector<std::uint8_t> bytes(32, 0);
    std::size_t n = 0;
    for (const std::uint16_t length : lengths) {
        codec::PutBe<std::uint16_t>(&bytes[2 * n++], length);
    }
    return bytes;
}

TEST(LxBlockLengths, TableWithinTheRange) {
    std::array<std::uint16_t, 16> lengths{};
    ASSERT_TRUE(ParseBlockLengths(Table({4096, 4096}), 8192, lengths));
    EXPECT_EQ(lengths[0], 4096);
    EXPECT_EQ(lengths[1], 4096);
    EXPECT_EQ(lengths[2], 0);
    // Entries after the ending zero are not part of the range.
    ASSERT_TRUE(ParseBlockLengths(Table({3000, 0, 60000, 60000}), 3616, lengths));
    EXPECT_EQ(lengths[0], 3000);
    EXPECT_EQ(lengths[2], 0);
    EXPECT_EQ(lengths[3], 0);
    // Sixteen blocks, the sum exactly the range.
    std::vector<std::uint8_t> full(32);
    for (std::size_t n = 0; n < 16; ++n) {
        codec::PutBe<std::uint16_t>(&full[2 * n], 512);
    }
    ASSERT_TRUE(ParseBlockLengths(full, 8192, lengths));
    EXPECT_EQ(lengths[15], 512);
    // The largest block still leaves room for its CRC in the transfer buffer.
    ASSERT_TRUE(ParseBlockLengths(Table({65535, 65535}), 131070, lengths));
    EXPECT_EQ(lengths[1], 65535);
}

TEST(LxBlockLengths, RefusedTables) {
    std::array<std::uint16_t, 16> lengths{};
    lengths.fill(7);
    EXPECT_FALSE(ParseBlockLengths(Table({4096, 4097}), 8192, lengths)); // beyond the range
    EXPECT_FALSE(ParseBlockLengths(Table({65535}), 8192, lengths));
    EXPECT_FALSE(ParseBlockLengths(Table({}), 8192, lengths)); // no block for the range
    const std::vector<std::uint8_t> shortTable(31, 0);
    EXPECT_FALSE(ParseBlockLengths(shortTable, 8192, lengths));
    EXPECT_EQ(lengths[0], 7); // a refused table leaves the lengths alone
}

} // namespace
