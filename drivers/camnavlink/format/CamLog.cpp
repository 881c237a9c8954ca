/*
 * Turns the recorder's raw bytes into usable records and builds IGC text from them. Log and
 * directory data are first cut into records of 4-bit digits; fields are then found by counting
 * separators and read as base-14 numbers. A log image starts with a comma-separated text header
 * giving the lengths its parts are located by, so the header is parsed or a layout supplied before
 * anything else is read. CamLogToIgc then writes header, waypoint, declaration and fix lines, and
 * appends the whole image as Base64 in LBIN lines, from which ImageFromLbin rebuilds it. The
 * functions share no state.
 */
#include "drivers/camnavlink/format/CamLog.h"

#include "core/text/Base36.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/TextConverter.h"

#include <algorithm>
#include <charconv>

namespace camnav {

namespace {

// Marks "no such separator". Test for it before adding 1 to a position, because npos + 1 wraps to
// 0 and would read the start of the record.
constexpr std::size_t npos = static_cast<std::size_t>(-1);
constexpr std::size_t kMaxLogRecords = 65536;
constexpr std::size_t kLbinWidth = 72;

// Positions past the end read as 0, so a truncated record decodes to zeros instead of reading out
// of bounds.
std::uint8_t NibbleAt(std::span<const std::uint8_t> nibbles, std::size_t pos) {
    return pos < nibbles.size() ? nibbles[pos] : 0;
}

// The field after the separator at sepPos (0 when there is no such separator).
std::uint32_t FieldAfter(std::span<const std::uint8_t> nibbles, std::size_t sepPos) {
    return sepPos == npos ? 0 : NibbleField(nibbles, sepPos + 1);
}

// The separator at position n when it stands at an odd position, else the next one: where the
// directory record's parts start (the recorder pads some fields to keep them aligned).
std::size_t OddOrNext(std::span<const std::uint8_t> nibbles, int n) {
    // Positions count from 0 and a record starts on a byte's high half, so an odd position is a
    // low half and the field after it begins on a fresh byte. A separator at 23 is taken, while
    // one at 22 is passed over for the next, whose own position is not tested. When separator n is
    // missing the result is npos, since n + 1 is missing too.
    const std::size_t at = NthSeparator(nibbles, n);
    if (at != npos && at % 2 == 1) {
        return at;
    }
    return NthSeparator(nibbles, n + 1);
}

// The second modulo brings negative values into 0 to 99: 2024 gives 24 and -1 gives 99.
int TwoDigits(int value) {
    return ((value % 100) + 100) % 100;
}

std::string FieldText(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t n) {
    std::string text;
    // Stops at the first zero byte, after n bytes or at the end of the data, whichever comes
    // first, so a field filled to its last byte needs no terminator.
    for (std::size_t i = from; i < from + n && i < bytes.size() && bytes[i] != 0; ++i) {
        text.push_back(static_cast<char>(bytes[i]));
    }
    return text;
}

bool ParseUnsigned(std::string_view text, std::uint32_t& value) {
    if (text.empty()) {
        return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be one number: "12x", "-1", " 12" and values too large for 32 bits are
    // refused. The output may have been written even when the result is false, as with "12x".
    return ec == std::errc() && end == text.data() + text.size();
}

// Control characters become blanks, so a stored name cannot start a new line in the text it is put
// into.
std::string CleanLine(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            ch = ' ';
        }
    }
    return out;
}

std::string UnitsLine(int units) {
    switch (units) {
    case 0:
        return "HFUNTUnits: nmi,ft,kt\r\n";
    case 1:
        return "HFUNTUnits: km,m,m/s\r\n";
    case 2:
        return "HFUNTUnits: km,ft,kt\r\n";
    case 3:
        return "HFUNTUnits: mi,ft,kt\r\n";
    default:
        // An unlisted units code yields an empty string, which leaves the units line out of the
        // IGC text altogether.
        return {};
    }
}

// Letters are packed to the left in bit order, not kept in fixed columns: flags 0x05 gives "TM"
// and six blanks. Bits above the eighth are ignored, and the result is 8 characters whatever the
// flags.
std::string FlagLetters(std::uint16_t flags) {
    static constexpr char kLetters[] = "TAMLSFHE";
    std::string out;
    for (int bit = 0; bit < 8; ++bit) {
        if (flags & (1u << bit)) {
            out.push_back(kLetters[bit]);
        }
    }
    out.resize(8, ' ');
    return out;
}

std::string Name12(std::string_view name) {
    std::string out(name.substr(0, std::min<std::size_t>(name.size(), 12)));
    out.resize(12, ' ');
    return IgcClean(out);
}

std::string BLine(const CCamLogRecord& r) {
    // The limits keep each number inside its column: -9999 and 99999 both fill five characters,
    // and a wider value would shift all that follows. The products are formed as long long so that
    // multiplying by 15 cannot overflow int before the clamp; an accuracy of 4 is written as 060
    // and one of 70 as 999.
    const auto alt = [](int v) { return std::clamp(v, -9999, 99999); };
    const auto three = [](long long v) { return static_cast<int>(std::clamp(v, 0LL, 999LL)); };
    return StrPrintfA("B%02d%02d%02d", r.time.hour, r.time.minute, r.time.second) +
           IgcLatitude(r.lat) + IgcLongitude(r.lon) + (r.Invalid() ? "V" : "A") +
           StrPrintfA("%05d%05d%03d%03d%03d%03d\r\n", alt(r.pressureAltitude), alt(r.gpsAltitude),
                      three(r.accuracy * 15LL), three(r.noise), three(r.value6 * 15LL),
                      three(r.flags));
}

} // namespace

// ---------------------------------------------------------------------------------------------

std::vector<CNibbleRecord> SplitNibbleRecords(std::span<const std::uint8_t> data,
                                              std::size_t maxNibbles) {
    // Each record starts on a byte boundary. An end mark in a high half discards the low half of
    // the same byte, and so does reaching maxNibbles there. A maxNibbles of 0 means no limit. Data
    // that runs out without an end mark still yields its last record, and an end mark at the start
    // of a record yields one without nibbles, so callers have to reject short records themselves.
    std::vector<CNibbleRecord> records;
    std::size_t pos = 0;
    while (pos < data.size()) {
        CNibbleRecord record;
        const std::size_t start = pos;
        bool ended = false;
        while (pos < data.size() && !ended) {
            const std::uint8_t halves[2] = {static_cast<std::uint8_t>(data[pos] >> 4),
                                            static_cast<std::uint8_t>(data[pos] & 0x0F)};
            for (std::uint8_t n : halves) {
                if (n == kNibbleEnd) {
                    ended = true;
                    break;
                }
                record.nibbles.push_back(n);
                if (maxNibbles != 0 && record.nibbles.size() >= maxNibbles) {
                    ended = true;
                    break;
                }
            }
            ++pos;
        }
        // Counts the bytes consumed, including the one holding the end mark, so it can exceed half
        // the number of nibbles kept.
        record.bytes = pos - start;
        records.push_back(std::move(record));
    }
    return records;
}

std::uint32_t NibbleField(std::span<const std::uint8_t> nibbles, std::size_t pos,
                          std::size_t* next) {
    std::uint32_t value = 0;
    std::size_t digits = 0;
    std::size_t i = pos;
    for (; i < nibbles.size() && nibbles[i] < kNibbleSeparator; ++i) {
        // Accumulation stops after five digits, which keeps the value small, but the scan goes on
        // so that `next` still lands on the field's end. Digits 1, 2, 3 give 1 * 196 + 2 * 14 + 3
        // = 227; a field of six or more digits gives 0, not a shortened number.
        if (++digits <= 5) {
            value = value * 14 + nibbles[i];
        }
    }
    if (next) {
        *next = std::max(i, pos);
    }
    return digits > 5 ? 0 : value;
}

std::size_t NthSeparator(std::span<const std::uint8_t> nibbles, int n) {
    // Separators are counted from 1, so an n of 0 or less finds nothing.
    int seen = 0;
    for (std::size_t i = 0; i < nibbles.size(); ++i) {
        if (nibbles[i] == kNibbleSeparator && ++seen == n) {
            return i;
        }
    }
    return npos;
}

CCamDateTime NibbleDateTime(std::span<const std::uint8_t> nibbles, std::size_t pos) {
    // Two base-14 digits, high one first: 1 and 10 give 24. A pair can exceed any calendar or
    // clock range, and nothing is checked here, so users of the result clamp it or test it.
    const auto pair = [&](std::size_t at) {
        return NibbleAt(nibbles, pos + at) * 14 + NibbleAt(nibbles, pos + at + 1);
    };
    CCamDateTime t;
    t.year = pair(0);
    // The month is the single digit at offset 3; offset 2 is not read. The whole date and time
    // spans 12 nibbles, which is the minimum ParseLogRecord accepts.
    t.month = NibbleAt(nibbles, pos + 3);
    t.day = pair(4);
    t.hour = pair(6);
    t.minute = pair(8);
    t.second = pair(10);
    return t;
}

double NibbleCoordinate(std::span<const std::uint8_t> nibbles, std::size_t pos) {
    // The field's end is found first so that digits missing from a short field count as 0 instead
    // of being taken from the next field.
    std::size_t end = pos;
    while (end < nibbles.size() && nibbles[end] < kNibbleSeparator) {
        ++end;
    }
    const auto digit = [&](std::size_t at) { return pos + at < end ? nibbles[pos + at] : 0u; };
    // The first three digits form the top byte and the remaining ones the lower 16 bits. Digits 0,
    // 9, 2 give 9 * 14 + 2 = 128, so the first byte passed to DecodeCoord24 is 0x80. Larger values
    // are cut to the low bits by the casts.
    const std::uint32_t high = digit(0) * 196u + digit(1) * 14u + digit(2);
    const std::uint32_t low = end > pos + 3 ? NibbleField(nibbles, pos + 3) : 0u;
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(high),
                                   static_cast<std::uint8_t>(low >> 8),
                                   static_cast<std::uint8_t>(low)};
    return DecodeCoord24(bytes);
}

bool ParseLogRecord(std::span<const std::uint8_t> nibbles, CCamLogRecord& record) {
    record = {};
    if (nibbles.size() < 12) {
        return false;
    }
    record.time = NibbleDateTime(nibbles, 0);
    // Index 0 stays unused so that sep[k] matches NthSeparator's count from 1. The fields are told
    // apart only by their separator number, so the order below is the record's format.
    std::size_t sep[9] = {};
    for (int k = 1; k <= 8; ++k) {
        sep[k] = NthSeparator(nibbles, k);
    }
    record.lat = sep[1] == npos ? 0.0 : NibbleCoordinate(nibbles, sep[1] + 1);
    record.lon = sep[2] == npos ? 0.0 : NibbleCoordinate(nibbles, sep[2] + 1);
    // Altitudes are stored with 1000 added, so that values below zero fit an unsigned field: 1500
    // means 500 and 900 means -100. A missing field reads as 0 and therefore comes out as -1000.
    record.gpsAltitude = static_cast<int>(FieldAfter(nibbles, sep[3])) - 1000;
    record.pressureAltitude = static_cast<int>(FieldAfter(nibbles, sep[4])) - 1000;
    record.accuracy = static_cast<int>(FieldAfter(nibbles, sep[5]));
    record.value6 = static_cast<int>(FieldAfter(nibbles, sep[6]));
    record.flags = static_cast<int>(FieldAfter(nibbles, sep[7]));
    record.noise = static_cast<int>(FieldAfter(nibbles, sep[8]));
    return true;
}

std::vector<CCamLogRecord> ParseLogData(std::span<const std::uint8_t> data) {
    std::vector<CCamLogRecord> fixes;
    // The nibble limit keeps one lost end mark from swallowing the rest of the log into a single
    // record.
    const std::vector<CNibbleRecord> records = SplitNibbleRecords(data, kMaxLogRecordNibbles);
    const std::size_t n = std::min(records.size(), kMaxLogRecords);
    for (std::size_t i = 0; i < n; ++i) {
        CCamLogRecord fix;
        if (ParseLogRecord(records[i].nibbles, fix)) {
            fixes.push_back(fix);
        }
    }
    return fixes;
}

// ---------------------------------------------------------------------------------------------

bool ParseDirectoryRecord(const CNibbleRecord& record, LogDirectoryEntry& entry) {
    entry = {};
    // A record of 11 bytes or more holds at least 20 nibbles even if its end mark is in the last
    // byte's high half, so the 12 nibbles of the start time are present. Short runs such as lone
    // end marks are dropped here.
    if (record.bytes <= 10) {
        return false;
    }
    const std::span<const std::uint8_t> n = record.nibbles;
    entry.start = NibbleDateTime(n, 0);
    // The end time follows separator 9 or 10 and the record count separator 18 or 19, depending on
    // padding. If the separator is missing, the end keeps its default value and the count is 0.
    const std::size_t endAt = OddOrNext(n, 9);
    if (endAt != npos) {
        entry.end = NibbleDateTime(n, endAt + 1);
    }
    entry.records = FieldAfter(n, OddOrNext(n, 18));
    return true;
}

std::vector<LogDirectoryEntry> ParseLogDirectory(std::span<const std::uint8_t> data) {
    std::vector<LogDirectoryEntry> entries;
    for (const CNibbleRecord& record : SplitNibbleRecords(data)) {
        LogDirectoryEntry entry;
        if (ParseDirectoryRecord(record, entry)) {
            entries.push_back(entry);
        }
    }
    return entries;
}

// ---------------------------------------------------------------------------------------------

char DayChar(int day) {
    // Days 1 to 9 are digits and 10 to 31 are 'a' to 'v'. The clamp keeps the index inside the
    // table, so day 0 gives '1'.
    static constexpr char kChars[] = "123456789abcdefghijklmnopqrstuv";
    return kChars[std::clamp(day, 1, 31) - 1];
}

char MonthChar(int month) {
    return DayChar(std::clamp(month, 1, 12));
}

std::string GpsNavFileName(const CCamDateTime& start, std::string_view serialText,
                           int flightOfDay) {
    std::string name;
    // One character each for the year's last digit, month and day: 5 October 2024 starts the name
    // with "4a5". The flight number is printed in decimal, so the tenth flight of a day makes the
    // name one character longer.
    name.push_back(static_cast<char>('0' + TwoDigits(start.year) % 10));
    name.push_back(MonthChar(start.month));
    name.push_back(DayChar(start.day));
    return name + IdentityChars(serialText) + StrPrintfA("%d.igc", flightOfDay);
}

std::string GpsNavDownloadFileName(const CCamDateTime& start, std::string_view serialText,
                                   int flightOfDay) {
    std::string name;
    name.push_back(static_cast<char>('0' + TwoDigits(start.year) % 10));
    name.push_back(static_cast<char>(Base36Digit(std::clamp(start.month, 1, 12))));
    name.push_back(static_cast<char>(Base36Digit(std::clamp(start.day, 1, 31))));
    name += IdentityChars(serialText);
    // Unlike GpsNavFileName, the flight number is a single base-36 digit here, which keeps this
    // part one character wide; flights after the 35th share the last digit.
    name.push_back(static_cast<char>(Base36Digit(std::clamp(flightOfDay, 1, 35))));
    return name + ".igc";
}

int FlightOfDay(const std::vector<LogDirectoryEntry>& entries, std::size_t index) {
    if (index >= entries.size()) {
        return 1;
    }
    const auto first = entries.begin();
    // Counts the earlier entries with the same start date, so numbering follows the order of the
    // directory. For entries dated 5, 5 and 6, index 1 gives 2 and index 2 gives 1.
    return 1 + static_cast<int>(std::count_if(first, first + static_cast<long>(index),
                                              [&](const LogDirectoryEntry& e) {
                                                  return e.start.SameDate(entries[index].start);
                                              }));
}

std::string GpsNavFlightListText(const std::vector<LogDirectoryEntry>& entries,
                                 std::string_view serialText, std::string_view pilot) {
    // Directory times are not validated when parsed, and a base-14 pair can reach three decimal
    // digits; clamping keeps these columns at two.
    const auto two = [](int v) { return std::clamp(v, 0, 99); };
    const std::string cleanPilot = TrimBlanks(CleanLine(pilot));
    std::string text = "flid,file,date,tkf,lnd,plt\r\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const LogDirectoryEntry& e = entries[i];
        const std::string file = GpsNavFileName(e.start, serialText, FlightOfDay(entries, i));
        text += StrPrintfA("%d,%s,%02d.%02d.%02d,%02d:%02d:%02d,%02d:%02d:%02d,%s\r\n",
                           static_cast<int>(i + 1), file, two(e.start.day), two(e.start.month),
                           TwoDigits(e.start.year), two(e.start.hour), two(e.start.minute),
                           two(e.start.second), two(e.end.hour), two(e.end.minute),
                           two(e.end.second), cleanPilot);
    }
    return text;
}

// ---------------------------------------------------------------------------------------------

std::string ImageHeaderText(std::string_view serialText, const CGpsNavImageLayout& layout) {
    // Widened to 64 bits so that the sums written into the header cannot wrap for a log length
    // near the 32-bit limit. For a length of 2200 the derived fields are 100, 2200, 2369 and 2364.
    const std::uint64_t l = layout.logLength;
    std::string serial = IdentityChars(serialText);
    serial.resize(std::min<std::size_t>(serial.size(), 16));
    std::string text =
        StrPrintfA("%s,0,,0,,%llu,0,100,64,%llu,%llu,%llu,100,69,32,%u,%u,%u|", serial, l / 22, l,
                   l + 169, l + 164, layout.recordLength, layout.waypointCount, layout.firstOffset);
    // The recorder data follows at offset 100; the text never reaches it.
    text.resize(std::min(text.size(), kImageRecorderDataOffset));
    return text;
}

bool ParseImageLayout(std::span<const std::uint8_t> image, CGpsNavImageLayout& layout,
                      std::string* serialText) {
    // Only the header area is searched for the closing '|', because the binary data behind it may
    // contain that byte by chance.
    const std::size_t limit = std::min(image.size(), kImageRecorderDataOffset);
    std::string text;
    bool closed = false;
    for (std::size_t i = 0; i < limit; ++i) {
        if (image[i] == '|') {
            closed = true;
            break;
        }
        text.push_back(static_cast<char>(image[i]));
    }
    if (!closed) {
        return false;
    }
    // These views point into `text`, which must stay alive and unchanged while they are used.
    // Empty fields are kept, since the header has two and the numbers are found by field index.
    std::vector<std::string_view> fields;
    std::string_view rest = text;
    for (;;) {
        const auto comma = rest.find(',');
        fields.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    CGpsNavImageLayout read;
    // Fields 9, 15, 16 and 17 are the positions ImageHeaderText writes the log length, record
    // length, waypoint count and first offset to; changing one side requires changing the other.
    // The size test rejects an image cut short of what its header announces, while extra bytes at
    // the end are accepted.
    if (fields.size() != 18 || !ParseUnsigned(fields[9], read.logLength) ||
        !ParseUnsigned(fields[15], read.recordLength) ||
        !ParseUnsigned(fields[16], read.waypointCount) ||
        !ParseUnsigned(fields[17], read.firstOffset) || read.ImageSize() > image.size()) {
        return false;
    }
    // Written only after all checks passed, so the caller's layout is untouched on failure.
    layout = read;
    if (serialText) {
        *serialText = IdentityChars(fields[0]);
    }
    return true;
}

std::string FirmwareVersionText(std::span<const std::uint8_t> version) {
    return FieldText(version, 9, 6);
}

bool CamLogToIgc(std::span<const std::uint8_t> image, std::string& igc) {
    igc.clear();
    CGpsNavImageLayout layout;
    std::string serial;
    return ParseImageLayout(image, layout, &serial) && CamLogToIgc(image, layout, serial, igc);
}

bool CamLogToIgc(std::span<const std::uint8_t> image, const CGpsNavImageLayout& layout,
                 std::string_view serialText, std::string& igc) {
    igc.clear();
    // Repeated here because this overload also takes a layout that did not come from
    // ParseImageLayout. `part` does no checking of its own and relies on this test.
    if (layout.ImageSize() > image.size()) {
        return false;
    }
    const auto part = [&](std::uint64_t offset, std::uint64_t size) {
        return image.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
    };
    const auto log = part(kImageLogOffset, layout.logLength);
    // The parse results of the configuration and the declaration are deliberately ignored: a
    // failure in either does not stop the conversion.
    CGpsNavConfig config;
    (void)ParseConfiguration(part(layout.ConfigOffset(), kConfigRecordSize), config);
    CGpsNavDeclaration decl;
    (void)ParseDeclaration(part(layout.DeclarationOffset(), kDeclarationSize), decl);
    const std::string firmware =
        FirmwareVersionText(part(layout.VersionOffset(), kVersionRecordSize));
    const auto table = part(layout.DatabaseOffset(), layout.DatabaseSize());
    const std::string site = FieldText(table, 0, kDatabaseNameSize);

    // The waypoint lines and the declaration's names come from the database when its records
    // can be read at all; the image itself travels unchanged in the LBIN lines either way.
    CGpsNavDatabase db;
    // With no waypoints or a zero record length, decoding is skipped and the list stays empty. The
    // header's 32-bit numbers are limited before they are narrowed to int, so a huge value cannot
    // turn negative.
    if (layout.waypointCount != 0 && layout.recordLength != 0) {
        CGpsNavDbInfo info;
        info.count = static_cast<int>(std::min<std::uint32_t>(layout.waypointCount, 255));
        info.recordLength = static_cast<int>(std::min<std::uint32_t>(layout.recordLength, 65535));
        info.firstOffset =
            static_cast<int>(std::min<std::uint64_t>(layout.firstOffset, image.size()));
        if (DecodeWaypointDatabase(table, info, db) != DbResult::Ok) {
            // Discards whatever was decoded before the failure, so no partial waypoint list
            // reaches the text.
            db = {};
        }
    }

    const std::vector<CCamLogRecord> fixes = ParseLogData(log);
    // The date of the whole flight comes from the first parsed fix, even if that fix is later
    // skipped for its time.
    const CCamDateTime first = fixes.empty() ? CCamDateTime{} : fixes.front().time;
    const int day = std::clamp(first.day, 0, 31);
    const int month = std::clamp(first.month, 0, 12);
    const int year = TwoDigits(first.year);

    std::string out = "ACAM" + IdentityChars(serialText) + "\r\n";
    out += StrPrintfA("HFDTE%02d%02d%02d\r\n", day, month, year);
    out += "HFFXA050\r\n";
    out += StrPrintfA("HFPLTPilot: %s\r\n", IgcClean(TrimBlanks(config.pilot)));
    out += StrPrintfA("HFGTYGliderType: %s\r\n", IgcClean(TrimBlanks(config.gliderType)));
    out += StrPrintfA("HFCIDCompetitionID: %s\r\n", IgcClean(TrimBlanks(config.competitionId)));
    out += StrPrintfA("HFDTM%03d%s\r\n", config.datum, "Datum: WGS-84");
    out += StrPrintfA("HFRFWFIRMWAREVERSION: %s\r\n", IgcClean(firmware));
    // The stored value counts hundredths above 2.00, so 15 is written as 2.15.
    out += StrPrintfA("HFRHWHARDWAREVERSION: %4.2lf \r\n", config.hardwareValue * 0.01 + 2.0);
    out += StrPrintfA("HFSITSite: %s\r\n", IgcClean(site));
    out += "HFTZOTimezone: 0\r\n";
    out += UnitsLine(config.units);
    // Declares the B line's extra columns, so it must change together with BLine: accuracy in 36
    // to 38, noise in 39 to 41, and value6 and flags sharing 42 to 47.
    out += "I033638FXA3941ENL4247REX\r\n";
    out += "LCAMN CAI Zelmar conversion\r\n";
    for (const CGpsNavWaypoint& wp : db.waypoints) {
        out += StrPrintfA("LCAMN%05d", std::clamp(wp.number, 0, 99999)) + IgcLatitude(wp.lat) +
               IgcLongitude(wp.lon) + StrPrintfA("%06d", wp.elevation) + FlagLetters(wp.flags) +
               Name12(wp.name) + "\r\n";
    }
    out += DeclarationCRecords(decl, db.waypoints, day, month, year);
    for (const CCamLogRecord& fix : fixes) {
        // A fix at an impossible time cannot be written without breaking the line's columns.
        if (!fix.time.TimeValid()) {
            continue;
        }
        // The event line goes directly before the fix with the same time, as IGC expects, so the
        // fix gives the event its position.
        if (fix.Event()) {
            out +=
                StrPrintfA("E%02d%02d%02dPEV\r\n", fix.time.hour, fix.time.minute, fix.time.second);
        }
        out += BLine(fix);
    }

    std::wstring base64;
    CTextConverter converter;
    if (!converter.Base64Encode(image.data(), image.size(), base64,
                                CTextConverter::Base64Alphabet::Standard)) {
        return false;
    }
    // Each piece is padded with blanks to 72 characters: 100 characters of Base64 make one full
    // line and one of 28 plus 44 blanks. ImageFromLbin removes that padding again.
    for (std::size_t at = 0; at < base64.size(); at += kLbinWidth) {
        std::string piece;
        for (std::size_t i = at; i < std::min(base64.size(), at + kLbinWidth); ++i) {
            piece.push_back(static_cast<char>(base64[i]));
        }
        out += StrPrintfA("LBIN%-72.72s\r\n", piece);
    }
    // The result is handed over only at the end, so on failure the caller gets an empty string and
    // no partial file.
    igc = std::move(out);
    return true;
}

bool ImageFromLbin(std::string_view igc, std::vector<std::uint8_t>& image) {
    image.clear();
    std::wstring base64;
    bool any = false;
    while (!igc.empty()) {
        const auto eol = igc.find('\n');
        // Without a final newline, substr takes the rest of the text and the next statement
        // empties the view, which ends the loop.
        std::string_view line = igc.substr(0, eol);
        igc.remove_prefix(eol == std::string_view::npos ? igc.size() : eol + 1);
        if (line.substr(0, 4) != "LBIN") {
            continue;
        }
        line.remove_prefix(4);
        // Carriage return and padding blanks have to go before the lines are joined, otherwise
        // they would end up inside the Base64 text.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.remove_suffix(1);
        }
        any = true;
        for (char ch : line) {
            base64.push_back(static_cast<unsigned char>(ch));
        }
    }
    // Text without LBIN lines is a failure, not an empty image.
    if (!any) {
        return false;
    }
    CTextConverter converter;
    return converter.Base64Decode(base64, image, CTextConverter::Base64Alphabet::Standard);
}

} // namespace camnav
