#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The flight memory of the LO4 recorders (LX4000, LX500, LX5000, LX400): three banks of 0x8000
// bytes read as one ring of 16-byte records. The memory is untrusted device data: every walk
// is bounded by the ring's record count, texts taken from records carry only printable ASCII,
// and a position that is not a finite angle on the globe is written as 0 (and the fix as
// invalid), so an IGC line never holds anything but its own alphabet.
namespace lo4 {

inline constexpr std::size_t kMemorySize = 98304, kRecordSize = 16, kRecordCount = 6144;
inline constexpr std::size_t kBankSize = 0x8000, kBankCount = 3;
inline constexpr const char* kFlightListHeader = "flid,file,date,tkf,lnd";
// Date text of a flight whose memory holds no date record.
inline constexpr const char* kUnknownDate = "--.--.--";

// Record kinds (the low seven bits of a record's first byte; bit 7 marks a valid position).
inline constexpr int kKindEmpty = 0, kKindTakeoff = 1, kKindLanding = 2, kKindFix = 3;
inline constexpr int kKindFirstEvent = 4, kKindLastEvent = 13;
inline constexpr int kKindFirstTaskPoint = 16, kTaskPointCount = 10;
inline constexpr int kKindEngineFix = 48, kKindOtherFix = 49, kKindDate = 50;

// One flight of the list: the record it starts at (its flid) and its list line (no CR LF).
struct Lo4Flight {
    int startRecord = 0;
    std::string line;
};

// The flights of a memory image, oldest first; empty unless `memory` is kMemorySize bytes.
std::vector<Lo4Flight> BuildFlightList(std::span<const std::uint8_t> memory);
// The list header and one line per flight, each followed by CR LF.
std::string FlightListText(const std::vector<Lo4Flight>& flights);
// "4B5fLO41.IGC" from a "DD.MM.YY" date text and the flight's number of that day; only
// characters of the IGC file name alphabet, whatever the text holds.
std::string Lo4FileName(std::string_view date, int flightOfDay);
// "13:05:09" (" 9:05:09" before ten o'clock); "--:--:--" for 0 or less.
std::string Lo4TimeText(long seconds);
// The IGC lines (no CR LF) of the flight starting at `startRecord`; empty when the memory is
// not kMemorySize bytes or the record lies outside 0..kRecordCount-1.
std::vector<std::string> ConvertLo4ToIgc(std::span<const std::uint8_t> memory, int startRecord);

} // namespace lo4
