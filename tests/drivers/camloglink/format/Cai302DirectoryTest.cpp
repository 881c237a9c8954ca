/*
 * Checks how CAI302 directory answers become flight entries, file names and list lines, and how a
 * flight's header, data blocks and security block are taken apart. The helpers build answers with
 * matching checks from plain values, so a test can cut or alter one detail and see it refused.
 * Directory tests feed blocks in rising order into one CaiFlightDirectory until DirectoryComplete
 * stops them, and NameFlights runs after that. The flight tests follow the order of a transfer:
 * header, next blocks until a short one, then the security block.
 */
#include "drivers/camloglink/format/Cai302Directory.h"

#include "Cai302Answers.h"
#include "drivers/camloglink/format/Cai302Protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The flight directory, the flights' file names and list lines, and a flight's blocks.

namespace {

using namespace cai;

struct Flight {
    std::uint8_t year, month, day, hour;
    std::string pilot = "Pilot";
};

// The answer to directory block `block` for a recorder holding `flights` (newest first).
std::vector<std::uint8_t> DirectoryBlock(const std::vector<Flight>& flights, int block,
                                         int count = -1) {
    // BlockAnswer puts 5 header bytes in front, so data byte n becomes answer byte n + 5. The zero
    // fill also ends a pilot name shorter than 24 bytes.
    std::vector<std::uint8_t> data(kDirectoryAnswerLength - 5, 0);
    // A negative count stands for the true number of flights; any other value lets the recorder
    // claim a different one.
    data[0] = static_cast<std::uint8_t>(count < 0 ? flights.size() : count);
    for (int k = 0; k < kEntriesPerBlock; ++k) {
        const std::size_t index = static_cast<std::size_t>(block * kEntriesPerBlock + k);
        if (index >= flights.size()) {
            break;
        }
        const Flight& f = flights[index];
        // Entries of 36 bytes follow the count byte: 12 for the two times, 24 for the pilot. The
        // eighth starts at 1 + 36 * 7 = 253 and ends before data byte 289, which is answer byte
        // 294.
        const std::size_t at = 1 + 36 * static_cast<std::size_t>(k);
        // Start date and time, then the landing's: hour 10 gives 10:05:09 and 12:00:59. The
        // landing keeps the start's date, so the hour should stay below 22.
        const std::uint8_t entry[12] = {
            f.year, f.month, f.day,   f.hour, 5,
            9,      f.year,  f.month, f.day,  static_cast<std::uint8_t>(f.hour + 2),
            0,      59};
        std::copy(std::begin(entry), std::end(entry), data.begin() + static_cast<long>(at));
        caitest::PutText(data, at + 12, f.pilot.substr(0, 24));
    }
    return caitest::BlockAnswer(DirectoryBlockCommand(block), data);
}

// Reads blocks as the session does: from 0 until the directory is complete.
std::vector<int> ReadDirectory(const std::vector<Flight>& flights, CaiFlightDirectory& directory,
                               int count = -1) {
    std::vector<int> blocks;
    for (int b = 0; b < kDirectoryBlocks; ++b) {
        const std::vector<std::uint8_t> answer = DirectoryBlock(flights, b, count);
        EXPECT_TRUE(CheckBlockAnswer(DirectoryBlockCommand(b), answer));
        EXPECT_TRUE(ParseDirectoryBlock(answer, b, directory)) << b;
        blocks.push_back(kFirstDirectoryBlock + b);
        // Asked after parsing, because the number of flights is first known from block 0.
        if (DirectoryComplete(directory)) {
            break;
        }
    }
    return blocks;
}

// The pilot names P0, P1 and so on give away each flight's position, so a lost or doubled entry
// shows. The remainders keep month, day and hour in range for a large n.
std::vector<Flight> Flights(int n) {
    std::vector<Flight> flights;
    for (int i = 0; i < n; ++i) {
        flights.push_back({static_cast<std::uint8_t>(4), static_cast<std::uint8_t>(1 + i % 12),
                           static_cast<std::uint8_t>(1 + i % 28), static_cast<std::uint8_t>(i % 20),
                           "P" + std::to_string(i)});
    }
    return flights;
}

// The cases sit on the edges of 8 entries per block: 8 flights fit in block 196, the ninth needs
// 197, and 64 fill the blocks up to 203. Without flights block 196 is still read, since it holds
// the count.
TEST(Cai302Directory, BlocksNeededForTheFlights) {
    const struct {
        int flights;
        std::vector<int> blocks;
        std::size_t kept;
    } cases[] = {
        {20, {196, 197, 198}, 20},
        {0, {196}, 0},
        {8, {196}, 8},
        {9, {196, 197}, 9},
        {64, {196, 197, 198, 199, 200, 201, 202, 203}, 64},
    };
    for (const auto& c : cases) {
        CaiFlightDirectory directory;
        EXPECT_EQ(ReadDirectory(Flights(c.flights), directory), c.blocks) << c.flights;
        EXPECT_EQ(directory.flightCount, c.flights);
        ASSERT_EQ(directory.entries.size(), c.kept);
        for (std::size_t i = 0; i < c.kept; ++i) {
            EXPECT_EQ(directory.entries[i].pilot, "P" + std::to_string(i));
        }
    }
    EXPECT_EQ(DirectoryBlockCommand(2), "B 198\r");
}

// flightCount stays what the recorder claims, while entries holds what could be read.
// DirectoryComplete must accept 64 entries despite the claim of 200, or a reader waiting for it
// would never be satisfied.
TEST(Cai302Directory, MoreThanSixtyFourFlightsKeepSixtyFour) {
    CaiFlightDirectory directory;
    // The recorder claims 200 flights; the eight blocks can only carry 64.
    const std::vector<Flight> flights = Flights(64);
    EXPECT_EQ(ReadDirectory(flights, directory, 200).size(), 8u);
    EXPECT_EQ(directory.flightCount, 200);
    EXPECT_EQ(directory.entries.size(), 64u);
    EXPECT_TRUE(DirectoryComplete(directory));
}

// Blocks must come in order and hold every entry the flight count calls for, and a refused block
// may not leave part of its entries behind. The directory therefore stays at 8 entries through the
// first failures and grows to 16 and 20 with the accepted blocks.
TEST(Cai302Directory, BadBlocksLeaveTheDirectoryUnchanged) {
    const std::vector<Flight> flights = Flights(20);
    CaiFlightDirectory directory;
    ASSERT_TRUE(ParseDirectoryBlock(DirectoryBlock(flights, 0), 0, directory));
    ASSERT_EQ(directory.entries.size(), 8u);

    EXPECT_FALSE(ParseDirectoryBlock(DirectoryBlock(flights, 2), 2, directory))
        << "block 1 skipped";
    EXPECT_FALSE(ParseDirectoryBlock(DirectoryBlock(flights, 1), 8, directory));
    EXPECT_FALSE(ParseDirectoryBlock(DirectoryBlock(flights, 1), -1, directory));
    // Block 1 carries 8 entries: 6 + 8 * 36 = 294 bytes are needed.
    const std::vector<std::uint8_t> block1 = DirectoryBlock(flights, 1);
    EXPECT_FALSE(ParseDirectoryBlock(std::span(block1).first(293), 1, directory));
    EXPECT_EQ(directory.entries.size(), 8u);
    EXPECT_TRUE(ParseDirectoryBlock(std::span(block1).first(294), 1, directory));
    ASSERT_EQ(directory.entries.size(), 16u);
    // Block 2 carries only 4 entries: 150 bytes are enough.
    const std::vector<std::uint8_t> block2 = DirectoryBlock(flights, 2);
    // Of 20 flights 16 are already read, so this block owes 4: 6 + 4 * 36 = 150.
    EXPECT_FALSE(ParseDirectoryBlock(std::span(block2).first(149), 2, directory));
    EXPECT_TRUE(ParseDirectoryBlock(std::span(block2).first(150), 2, directory));
    EXPECT_EQ(directory.entries.size(), 20u);
    EXPECT_TRUE(DirectoryComplete(directory));
    // A block past the flights adds nothing.
    EXPECT_TRUE(ParseDirectoryBlock(DirectoryBlock(flights, 3), 3, directory));
    EXPECT_EQ(directory.entries.size(), 20u);

    // Block 0 without even its count byte.
    EXPECT_FALSE(ParseDirectoryBlock(std::span(block1).first(5), 0, directory));
    EXPECT_EQ(directory.entries.size(), 20u);
    // Block 0 starts again.
    EXPECT_TRUE(ParseDirectoryBlock(DirectoryBlock(Flights(3), 0), 0, directory));
    EXPECT_EQ(directory.entries.size(), 3u);
}

// A name joins the last digit of the year, month and day as one base-36 digit each, the letter C,
// the serial and a number. The number counts up from the oldest flight within an unbroken run of
// one date, which relies on the newest-first order: entries 0 and 1 get 2 and 1, and entry 3
// belongs to a new run.
TEST(Cai302Directory, FileNames) {
    // Newest first: two flights on 5 November 2004, then one of the day before, then two more
    // on 5 November that an older flight separates from the first two.
    std::vector<Flight> flights = {
        {4, 11, 5, 14}, {4, 11, 5, 10}, {4, 11, 4, 9}, {4, 11, 5, 8}, {4, 11, 5, 7}};
    CaiFlightDirectory directory;
    ReadDirectory(flights, directory);
    NameFlights(directory, "ABC");
    ASSERT_EQ(directory.entries.size(), 5u);
    EXPECT_EQ(directory.entries[0].fileName, "4b5CABC2.igc");
    EXPECT_EQ(directory.entries[1].fileName, "4b5CABC1.igc");
    EXPECT_EQ(directory.entries[2].fileName, "4b4CABC1.igc");
    EXPECT_EQ(directory.entries[3].fileName, "4b5CABC2.igc");
    EXPECT_EQ(directory.entries[4].fileName, "4b5CABC1.igc");
}

// Month 12 and day 31 become c and v, as a is 10. One digit of the year is left: 10 gives 0 and
// 255 gives 5. A serial without letters or digits adds nothing, as in 423C1.igc.
TEST(Cai302Directory, FileNameDatesClampedAndSerialCleaned) {
    const struct {
        std::uint8_t year, month, day;
        const char* serial;
        int number;
        const char* name;
    } cases[] = {
        {4, 11, 5, "ABC", 2, "4b5CABC2.igc"},
        {9, 12, 31, "A1z", 1, "9cvCA1z1.igc"},
        {10, 1, 1, "XYZ", 12, "011CXYZ12.igc"},
        {255, 0, 0, "ABC", 1, "511CABC1.igc"},     // month and day 0 become 1
        {99, 13, 32, "ABC", 1, "9cvCABC1.igc"},    // 13 and 32 become 12 and 31
        {4, 200, 255, "A/../B", 1, "4cvCAB1.igc"}, // no path characters
        {4, 2, 3, "\r\n", 1, "423C1.igc"},
    };
    for (const auto& c : cases) {
        CaiDirectoryEntry entry;
        entry.startDate = {c.year, c.month, c.day};
        EXPECT_EQ(CaiFlightFileName(entry, c.serial, c.number), c.name);
    }
}

// The lines contain the file names, so NameFlights has to run first. Day and hour have no leading
// zero; year, minute and second have two digits. Each comma or line end character of a pilot
// becomes one space, so "Muster, Hans" ends up with two.
TEST(Cai302Directory, ListLines) {
    std::vector<Flight> flights = {{4, 11, 5, 10, "Hans Muster"},
                                   {4, 11, 5, 9, "ABCDEFGHIJKLMNOPQRSTUVWX"},
                                   {4, 11, 5, 8, "Muster, Hans\r\nX"}};
    CaiFlightDirectory directory;
    ReadDirectory(flights, directory);
    NameFlights(directory, "ABC");
    ASSERT_EQ(directory.entries.size(), 3u);
    EXPECT_EQ(std::string(kFlightListHeader), "flid,file,date,tkf,lnd,plt\r\n");
    EXPECT_EQ(CaiFlightListLine(0, directory.entries[0]),
              "0,4b5CABC3.igc,5.11.04,10:05:09,12:00:59,Hans Muster\r\n");
    // A name filling all 24 bytes has no terminator and keeps every character.
    EXPECT_EQ(directory.entries[1].pilot, "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(CaiFlightListLine(1, directory.entries[1]),
              "1,4b5CABC2.igc,5.11.04,9:05:09,11:00:59,ABCDEFGHIJKLMNOPQRSTUVWX\r\n");
    // A comma or line end of the name cannot add a column or a line.
    EXPECT_EQ(CaiFlightListLine(2, directory.entries[2]),
              "2,4b5CABC1.igc,5.11.04,8:05:09,10:00:59,Muster  Hans  X\r\n");
}

// ---- a flight's transfer ----------------------------------------------------------------------

std::vector<std::uint8_t> HeaderAnswer(std::uint8_t flag, std::uint16_t size,
                                       std::uint16_t blocks) {
    // Flag, block size and block count land at answer bytes 5, 6 and 8. Six zero bytes after them
    // bring the answer to 16.
    std::vector<std::uint8_t> data(11, 0);
    data[0] = flag;
    codec::PutBe(data.data() + 1, size);
    codec::PutBe(data.data() + 3, blocks);
    return caitest::BlockAnswer("B 64\r", data);
}

std::vector<std::uint8_t> DataBlockAnswer(std::string_view command, std::uint16_t size,
                                          std::uint16_t n, char fill) {
    // A 2-byte length, room for a full block and 6 more bytes make size + 13 with the header. The
    // answer keeps this length however small n is; n must not exceed size.
    std::vector<std::uint8_t> data(size + 8u, 0);
    codec::PutBe(data.data(), n);
    std::fill_n(data.begin() + 2, n, static_cast<std::uint8_t>(fill));
    return caitest::BlockAnswer(command, data);
}

TEST(Cai302Flight, Header) {
    EXPECT_EQ(FlightHeaderCommand(0), "B 64\r");
    EXPECT_EQ(FlightHeaderCommand(63), "B 127\r");
    CaiFlightHeader header;
    const std::vector<std::uint8_t> answer = HeaderAnswer('Y', 1024, 3);
    ASSERT_EQ(answer.size(), kFlightHeaderAnswerLength);
    ASSERT_TRUE(ParseFlightHeader(answer, header));
    EXPECT_TRUE(header.present);
    EXPECT_EQ(header.blockSize, 1024);
    EXPECT_EQ(header.blockCount, 3);

    // With the flag N the sizes of 0 are accepted, since no block will be read.
    ASSERT_TRUE(ParseFlightHeader(HeaderAnswer('N', 0, 0), header));
    EXPECT_FALSE(header.present);

    // A block size of 0 would make every block "full" and the transfer endless.
    header = {};
    EXPECT_FALSE(ParseFlightHeader(HeaderAnswer('Y', 0, 3), header));
    EXPECT_FALSE(ParseFlightHeader(std::span(answer).first(9), header));
    EXPECT_FALSE(header.present);
}

// A block with fewer than 1024 data bytes ends the data, here the third with 200. The file is then
// 1024 + 1024 + 200 = 2248 bytes, and the 201 security bytes follow directly. The closing 100 is
// reported on its own, because three steps of 33 reach 99.
TEST(Cai302Flight, ThreeBlocksAndTheSecurityBlock) {
    const std::uint16_t size = 1024;
    const std::vector<std::vector<std::uint8_t>> blocks = {
        DataBlockAnswer(kNextBlockCommand, size, size, 'A'),
        DataBlockAnswer(kNextBlockCommand, size, size, 'B'),
        DataBlockAnswer(kNextBlockCommand, size, 200, 'C')};
    ASSERT_EQ(blocks[0].size(), FlightBlockAnswerLength(size));
    std::vector<std::uint8_t> securityData(kSecurityLength + 8);
    for (std::size_t i = 0; i < securityData.size(); ++i) {
        securityData[i] = static_cast<std::uint8_t>(i);
    }
    const std::vector<std::uint8_t> security =
        caitest::BlockAnswer(kSecurityBlockCommand, securityData);
    ASSERT_EQ(security.size(), kSecurityAnswerLength);

    // The transfer as the session runs it: next blocks until a short one, then the security.
    const int step = FlightProgressStep(3);
    int position = 0;
    std::vector<int> progress;
    std::vector<std::uint8_t> file;
    for (const auto& answer : blocks) {
        position += step;
        progress.push_back(position);
        ASSERT_TRUE(CheckBlockAnswer(kNextBlockCommand, answer));
        const auto data = FlightBlockData(answer, size);
        ASSERT_TRUE(data.has_value());
        file.insert(file.end(), data->begin(), data->end());
        if (data->size() < size) {
            break;
        }
    }
    progress.push_back(100);
    const auto trailer = SecurityBlockData(security);
    ASSERT_TRUE(trailer.has_value());
    file.insert(file.end(), trailer->begin(), trailer->end());

    EXPECT_EQ(progress, (std::vector<int>{33, 66, 99, 100}));
    ASSERT_EQ(file.size(), 2248u + 201u);
    EXPECT_EQ(file[1023], 'A');
    EXPECT_EQ(file[1024], 'B');
    EXPECT_EQ(file[2247], 'C');
    for (std::size_t i = 0; i < kSecurityLength; ++i) {
        ASSERT_EQ(file[2248 + i], securityData[2 + i]) << "copied unchanged";
    }
}

// The length n at answer bytes 5 and 6 has two limits: it may not exceed the block size, and 7 + n
// bytes must have arrived. For size 100 the answer has 113 bytes, and 107 are enough.
TEST(Cai302Flight, DataLengthsNeverReadPastTheAnswer) {
    const std::uint16_t size = 100;
    const std::vector<std::uint8_t> full = DataBlockAnswer(kNextBlockCommand, size, size, 'x');
    ASSERT_TRUE(FlightBlockData(full, size).has_value());
    EXPECT_EQ(FlightBlockData(full, size)->size(), size);
    // An empty block is valid and counts as short, so it can end a flight whose last data block
    // was full.
    EXPECT_EQ(FlightBlockData(DataBlockAnswer(kNextBlockCommand, size, 0, 'x'), size)->size(), 0u);

    // n above the block size: refused even though the answer would hold it.
    std::vector<std::uint8_t> over = full;
    codec::PutBe(over.data() + 5, std::uint16_t{101});
    EXPECT_FALSE(FlightBlockData(over, size).has_value());
    EXPECT_TRUE(FlightBlockData(over, 101).has_value());
    // n within the block size but past what arrived.
    EXPECT_FALSE(FlightBlockData(std::span(full).first(106), size).has_value());
    EXPECT_TRUE(FlightBlockData(std::span(full).first(107), size).has_value());
    EXPECT_FALSE(FlightBlockData(std::span(full).first(6), size).has_value());
    // 7 + 0xFFFF is 65542, which would wrap to 6 in 16 bits and seem to fit.
    codec::PutBe(over.data() + 5, std::uint16_t{0xFFFF});
    EXPECT_FALSE(FlightBlockData(over, 0xFFFF).has_value());

    EXPECT_FALSE(SecurityBlockData(std::span(full).first(207)).has_value());
    const std::vector<std::uint8_t> security = DataBlockAnswer(kSecurityBlockCommand, 201, 0, 0);
    ASSERT_EQ(security.size(), kSecurityAnswerLength);
    // n is 0 here, yet 201 bytes come back: the security block's length is fixed and not taken
    // from the answer.
    EXPECT_EQ(SecurityBlockData(security)->size(), 201u);
}

// The step is 100 divided by the block count, rounded down. With 1000 blocks it is 0, so the
// position stays put until the closing 100.
TEST(Cai302Flight, ProgressSteps) {
    EXPECT_EQ(FlightProgressStep(3), 33);
    EXPECT_EQ(FlightProgressStep(1), 100);
    EXPECT_EQ(FlightProgressStep(0), 100) << "no division by zero";
    EXPECT_EQ(FlightProgressStep(1000), 0);
}

} // namespace
