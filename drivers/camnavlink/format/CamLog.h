#pragma once

#include "drivers/camnavlink/format/GpsNavRecords.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The GPS-NAV's logs as pure conversions (no port): the nibble-coded log directory and log
// records, the flight list and file names, the log image a download collects (raw log,
// configuration, declaration, version record and waypoint database) and its IGC text, which
// carries the whole image unchanged as Base64 in LBIN lines.
namespace camnav {

// ---------------------------------------------------------------------------------------------
// Nibble coding: two 4-bit values a byte, high first; 14 separates fields, 15 ends a record.

inline constexpr std::uint8_t kNibbleSeparator = 14;
inline constexpr std::uint8_t kNibbleEnd = 15;
inline constexpr std::size_t kMaxLogRecordNibbles = 80;

// The records of nibble-coded data: each starts at a byte boundary and runs to its end nibble
// (the rest of that byte is padding) or to the end of the data; with maxNibbles given, a
// record also ends after that many nibbles. The end nibble itself is not part of a record.
struct CNibbleRecord {
    std::vector<std::uint8_t> nibbles;
    std::size_t bytes = 0; // the bytes the record spans, its end byte included
};
std::vector<CNibbleRecord> SplitNibbleRecords(std::span<const std::uint8_t> data,
                                              std::size_t maxNibbles = 0);

// The base-14 field that starts at nibbles[pos] (most significant digit first) and runs to the
// next separator or the end; more than 5 digits read as 0, as does a field that starts at or
// beyond the end. `next` (when given) gets the position after the field.
std::uint32_t NibbleField(std::span<const std::uint8_t> nibbles, std::size_t pos,
                          std::size_t* next = nullptr);

// The position of the n-th separator (from 1), or npos.
std::size_t NthSeparator(std::span<const std::uint8_t> nibbles, int n);

// Date and time as 12 nibbles of base-14 pairs from pos: year 0-1, month = nibble 3 alone,
// day 4-5, hour 6-7, minute 8-9, second 10-11 (missing nibbles read as 0).
struct CCamDateTime {
    int year = 0; // as stored (two digits for a sound record)
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;

    bool SameDate(const CCamDateTime& o) const {
        return year == o.year && month == o.month && day == o.day;
    }
    // Hour, minute and second within a day.
    bool TimeValid() const { return hour < 24 && minute < 60 && second < 60; }
};
CCamDateTime NibbleDateTime(std::span<const std::uint8_t> nibbles, std::size_t pos);

// ---------------------------------------------------------------------------------------------
// Log records (one a fix)

struct CCamLogRecord {
    CCamDateTime time;
    double lat = 0.0; // degrees
    double lon = 0.0;
    int gpsAltitude = -1000;      // m (field - 1000)
    int pressureAltitude = -1000; // m
    int accuracy = 0;             // field as stored (the B line shows it x 15)
    int value6 = 0;               // field 6 as stored (shown x 15)
    int flags = 0;                // bit 7 invalid fix, bit 2 event
    int noise = 0;

    bool Invalid() const { return (flags & 0x80) != 0; }
    bool Event() const { return (flags & 0x04) != 0; }
};

// Parses one record's nibbles; fields the record does not have read as 0. False for a record
// of fewer than 12 nibbles (no date and time: not a fix).
[[nodiscard]] bool ParseLogRecord(std::span<const std::uint8_t> nibbles, CCamLogRecord& record);

// A latitude or longitude field (after its separator): three nibbles a, b, c giving the high
// byte a * 196 + b * 14 + c, then the base-14 field of the low 16 bits; 24-bit two's
// complement in units of 360 / 2^24 degree.
double NibbleCoordinate(std::span<const std::uint8_t> nibbles, std::size_t pos);

// All fixes of a log's data, in order (at most 65536 records are looked at; records that are
// no fix are skipped).
std::vector<CCamLogRecord> ParseLogData(std::span<const std::uint8_t> data);

// ---------------------------------------------------------------------------------------------
// Log directory

struct LogDirectoryEntry {
    CCamDateTime start;
    CCamDateTime end;
    std::uint32_t records = 0;
};

// One directory record: start from its first 12 nibbles; end after the 9th separator when it
// stands at an odd nibble position, else after the 10th; the record count from the field after
// the 18th separator when odd, else the 19th. False for a record of 10 bytes or fewer.
[[nodiscard]] bool ParseDirectoryRecord(const CNibbleRecord& record, LogDirectoryEntry& entry);

// Every entry of the directory data (records of 10 bytes or fewer skipped).
std::vector<LogDirectoryEntry> ParseLogDirectory(std::span<const std::uint8_t> data);

// ---------------------------------------------------------------------------------------------
// Flight list and file names

// Day and month as one character of "123456789abcdefghijklmnopqrstuv" (1 is '1'); the value
// is first limited to 1-31 (day) or 1-12 (month).
char DayChar(int day);
char MonthChar(int month);

// The flight list's file name: year mod 10, month and day characters, the identity (only
// 0-9, A-Z, a-z kept) and the decimal flight of the day, ".igc" (e.g. "4b5CABC2.igc").
std::string GpsNavFileName(const CCamDateTime& start, std::string_view serialText, int flightOfDay);

// The download's made name: year mod 10, month and day as upper-case base-36 digits (limited
// to 1-12 and 1-31), the identity (0-9, A-Z, a-z) and the flight of the day as one base-36
// digit (limited to 1-35), ".igc" (e.g. "54IG2OT1.igc").
std::string GpsNavDownloadFileName(const CCamDateTime& start, std::string_view serialText,
                                   int flightOfDay);

// 1 + the number of entries before `index` with the same start date.
int FlightOfDay(const std::vector<LogDirectoryEntry>& entries, std::size_t index);

// "flid,file,date,tkf,lnd,plt" CR LF and per entry (i from 1)
// "%d,%s,%02d.%02d.%02d,%02d:%02d:%02d,%02d:%02d:%02d,%s" CR LF: file name, start date (day,
// month, two-digit year), start and end time, pilot (trimmed; control characters made
// blanks).
std::string GpsNavFlightListText(const std::vector<LogDirectoryEntry>& entries,
                                 std::string_view serialText, std::string_view pilot);

// ---------------------------------------------------------------------------------------------
// Log image

inline constexpr std::size_t kImageCapacity = 250000;
inline constexpr std::size_t kImageHeaderOffset = 0;
inline constexpr std::size_t kImageHeaderSize = 64;
inline constexpr std::size_t kImageReservedOffset = 64; // 100 bytes
inline constexpr std::size_t kImageRecorderDataOffset = 100;
inline constexpr std::size_t kImageRecorderDataSize = 34;
inline constexpr std::size_t kImageLogOffset = 164;
inline constexpr std::size_t kVersionRecordSize = 32;

// Where the parts of an image lie: L the log length, C the waypoint count, R the record length
// and F the first-record offset of the database.
struct CGpsNavImageLayout {
    std::uint32_t logLength = 0;
    std::uint32_t waypointCount = 0;
    std::uint32_t recordLength = 0;
    std::uint32_t firstOffset = 0;

    std::uint64_t ConfigOffset() const { return kImageLogOffset + std::uint64_t{logLength}; }
    std::uint64_t DeclarationOffset() const { return ConfigOffset() + kConfigRecordSize; }
    std::uint64_t VersionOffset() const { return DeclarationOffset() + kDeclarationSize; }
    std::uint64_t DatabaseOffset() const { return VersionOffset() + kVersionRecordSize; }
    std::uint64_t DatabaseSize() const {
        return std::uint64_t{firstOffset} + std::uint64_t{waypointCount} * recordLength;
    }
    // 64 + 100 + L + 100 + 69 + 32 + F + C x R.
    std::uint64_t ImageSize() const { return DatabaseOffset() + DatabaseSize(); }
};

// The header text: the serial text, "0,,0,", L / 22, "0,100,64", L, L + 169, L + 164,
// "100,69,32", R, C, F separated by "," and ended by "|". It may run past 64 bytes into the
// reserved area (never past offset 100).
std::string ImageHeaderText(std::string_view serialText, const CGpsNavImageLayout& layout);

// Reads L, R, C and F (and the serial text) back from an image's header text and checks that
// the image holds what they announce. False when the text is not there or malformed, or the
// image is shorter than the layout's size.
[[nodiscard]] bool ParseImageLayout(std::span<const std::uint8_t> image, CGpsNavImageLayout& layout,
                                    std::string* serialText = nullptr);

// The firmware version text of a version record (bytes 9-14, to the first 0 byte).
std::string FirmwareVersionText(std::span<const std::uint8_t> version);

// The IGC text of an image (lines end with CR LF): A record, H records from the configuration,
// version and database, the I record, the LCAMN lines of the database (only with a record
// length of at least 42), the declaration's C records, an E line before each event fix and a
// B line per fix (fixes at impossible times are left out; columns are limited to their width),
// and the whole image as standard Base64 in LBIN lines of 72 characters. False, with igc
// empty, when the layout cannot be read or the image is shorter than it says.
[[nodiscard]] bool CamLogToIgc(std::span<const std::uint8_t> image, std::string& igc);

// The same with the layout and serial text known (the download that built the image).
[[nodiscard]] bool CamLogToIgc(std::span<const std::uint8_t> image,
                               const CGpsNavImageLayout& layout, std::string_view serialText,
                               std::string& igc);

// The image bytes back from an IGC text's LBIN lines (in order); false when a line is not
// Base64 or there is none.
[[nodiscard]] bool ImageFromLbin(std::string_view igc, std::vector<std::uint8_t>& image);

} // namespace camnav
