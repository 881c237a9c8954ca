#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lx {

inline constexpr std::size_t kFlightRecordSize = 95;
inline constexpr const char* kFlightListHeader = "flid,file,date,tkf,lnd,plt";

// One entry of the recorder's flight directory (0xCF answer). The texts are bounded by their
// fields and carry no control characters, so they can go into a list line or an IGC header.
struct LxFlightRecord {
    bool used = false; // entry flag not 0
    std::uint16_t startAddress = 0, startBank = 0, endAddress = 0, endBank = 0;
    std::string date, takeoff, landing, pilot, maker;
    std::uint16_t serial = 0, flightOfDay = 0;
    std::array<std::uint8_t, kFlightRecordSize> raw{};
};

// False when `bytes` is not one 95-byte record.
bool ParseFlightRecord(std::span<const std::uint8_t> bytes, LxFlightRecord& record);

// "4B5L0YA2.LXN": only characters of the IGC file name alphabet.
std::string LxFlightFileName(const LxFlightRecord& record);

// "1,4B5L0YA2.LXN,05.11.04,...": the list line without its CR LF; commas and quotes of the
// texts become blanks so that they cannot move a column.
std::string LxFlightListLine(int index, const LxFlightRecord& record);

// The answer to 0xD1; the defaults are the values in use before the command is sent.
struct LxMemoryInfo {
    std::uint16_t startAddress = 0;
    std::uint8_t firstBank = 6;
    std::uint16_t endAddress = 0x8000;
    std::uint8_t lastBank = 15;
};

// False, with info unchanged, unless the answer is 6 bytes whose first bank is not after the
// last (a ring without a size could not wrap a flight).
bool ParseMemoryInfo(std::span<const std::uint8_t> bytes, LxMemoryInfo& info);

// What a recorder that does not answer 0xD1 is taken to have: first bank 8.
LxMemoryInfo FallbackMemoryInfo();

// The flight's linear range [start, end) with the wrap; false when the record's banks or
// addresses lie outside the memory the info describes (refused: no allocation from them).
bool FlightRange(const LxFlightRecord& r, const LxMemoryInfo& info, std::uint32_t& start,
                 std::uint32_t& end);

// The 6 bytes sent after 0xCE for the linear range [from, to): address within its bank (low
// byte first) and bank, for each end; a bank past the last is wrapped back into the memory.
std::array<std::uint8_t, 6> RangeRequest(std::uint32_t from, std::uint32_t to,
                                         const LxMemoryInfo& info);

// The 0xCC table: false unless every length fits the transfer buffer and all of them together
// do not exceed `rangeLength`. The first 0 ends the table (the entries after it come back 0);
// a table without any block for a non-empty range is refused too (it would leave a hole).
bool ParseBlockLengths(std::span<const std::uint8_t> bytes, std::size_t rangeLength,
                       std::array<std::uint16_t, 16>& lengths);

} // namespace lx
