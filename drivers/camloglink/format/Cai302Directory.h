#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The CAI302's flight directory and flight transfer as pure conversions: the directory blocks
// and their entries, the IGC short file names, the flight list lines, the flight header, the
// data blocks and the security block. Every reader checks the answer's length before it reads.
namespace cai {

// ---- flight directory -----------------------------------------------------------------------

inline constexpr int kMaxFlights = 64;
inline constexpr int kDirectoryBlocks = 8;
inline constexpr int kEntriesPerBlock = 8;
inline constexpr std::size_t kDirectoryEntrySize = 36;
inline constexpr std::size_t kDirectoryAnswerLength = 300;
inline constexpr int kFirstDirectoryBlock = 196;
inline constexpr std::string_view kFlightListHeader = "flid,file,date,tkf,lnd,plt\r\n";

// "B 196\r" for directory block 0 ... "B 203\r" for block 7.
std::string DirectoryBlockCommand(int block);

// One flight as the directory lists it. Dates are year (two digits), month, day; times hour,
// minute, second; the values are the recorder's bytes, unchecked.
struct CaiDirectoryEntry {
    std::array<std::uint8_t, 3> startDate{};
    std::array<std::uint8_t, 3> startTime{};
    std::array<std::uint8_t, 3> endDate{};
    std::array<std::uint8_t, 3> endTime{};
    std::string pilot;    // up to 24 bytes (CaiFieldText)
    std::string fileName; // set by NameFlights
};

struct CaiFlightDirectory {
    int flightCount = 0; // N of block 0 (may exceed kMaxFlights; only 64 are kept)
    std::vector<CaiDirectoryEntry> entries;
};

// A directory entry from its 36 bytes (false when fewer are given).
bool ParseDirectoryEntry(std::span<const std::uint8_t> bytes, CaiDirectoryEntry& entry);

// Adds the entries of block `block` (0 to 7), answered with `answer` (its data from byte 5):
// block 0 starts the directory afresh and sets the flight count; entries block * 8 to
// min(N, block * 8 + 8, 64) - 1 are appended (none once the directory is complete). False,
// with the directory unchanged, when the block number is out of range, the blocks do not come
// in order (the directory must hold block * 8 entries) or the answer is shorter than the
// entries it should carry.
bool ParseDirectoryBlock(std::span<const std::uint8_t> answer, int block,
                         CaiFlightDirectory& directory);

// True when every one of the min(N, 64) flights is stored: no further block is needed.
bool DirectoryComplete(const CaiFlightDirectory& directory);

// "4b5CABC2.igc": the last digit of the start year, month and day as one character of
// "123456789abcdefghijklmnopqrstuv" (month clamped to 1..12, day to 1..31), "C", the serial
// (only [0-9A-Za-z] kept) and the flight's number of the day.
std::string CaiFlightFileName(const CaiDirectoryEntry& entry, std::string_view serial, int number);

// Names every entry, walking from the last (oldest) to the first: a flight with the same start
// date as the one visited just before gets its number + 1, any other 1.
void NameFlights(CaiFlightDirectory& directory, std::string_view serial);

// "0,4b5CABC2.igc,5.11.04,10:00:00,12:30:00,Pilot\r\n": index, file name, start day, month,
// year, start and end time, pilot; commas and control characters of the pilot are blanks so
// that the line keeps its six columns.
std::string CaiFlightListLine(int index, const CaiDirectoryEntry& entry);

// ---- flight transfer ----------------------------------------------------------------------

inline constexpr std::size_t kFlightHeaderAnswerLength = 16;
inline constexpr int kFirstFlightHeader = 64;
inline constexpr std::string_view kNextBlockCommand = "B N\r";
inline constexpr std::string_view kRepeatBlockCommand = "B R\r";
inline constexpr std::string_view kSecurityBlockCommand = "B S\r";
inline constexpr std::size_t kSecurityAnswerLength = 214;
inline constexpr std::size_t kSecurityLength = 201;
inline constexpr std::size_t kFlightDataOffset = 7;

// "B 64\r" for flight 0.
std::string FlightHeaderCommand(int index);

struct CaiFlightHeader {
    bool present = false;        // byte 5 is not 'N'
    std::uint16_t blockSize = 0; // S
    std::uint16_t blockCount = 0;
};

// The header answer (16 bytes). False when the answer is too short, or the flight is present
// with a block size of 0 (its blocks could never end: every one would be "full").
bool ParseFlightHeader(std::span<const std::uint8_t> answer, CaiFlightHeader& header);

// The length of a data block's answer: S + 13.
std::size_t FlightBlockAnswerLength(std::uint16_t blockSize);

// Progress step per block: 100 / blocks, 100 for a header that gives 0 blocks.
int FlightProgressStep(std::uint16_t blockCount);

// The n data bytes of a data block's answer (n at bytes 5-6, data from byte 7); nullopt when
// n exceeds the block size or the bytes the answer holds. n < S marks the last block.
std::optional<std::span<const std::uint8_t>> FlightBlockData(std::span<const std::uint8_t> answer,
                                                             std::uint16_t blockSize);

// The 201 bytes of the security block's answer (from byte 7), copied unchanged by the caller;
// nullopt when the answer is shorter than 208 bytes.
std::optional<std::span<const std::uint8_t>>
SecurityBlockData(std::span<const std::uint8_t> answer);

} // namespace cai
