/*
 * Turns a recorder's binary flight log into the text lines of an IGC file. The input ends in a
 * 256-byte table of record lengths; the bytes before it are walked once, from front to back, as
 * tagged records. The loop finds a record's length, cuts out its body and hands it to a
 * dispatcher, which either appends lines to the output or stores state for later records. Order
 * therefore matters: origins come before the fixes measured from them, column definitions before
 * the values they size, and date and flight number before the A record that prints them.
 */
#include "drivers/filserlink/format/LxnToIgc.h"

#include "core/codec/BigEndian.h"
#include "core/text/LocaleFreeFormat.h"
#include "navdata/igc/IgcText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace lx {

namespace {

constexpr std::size_t kTailSize = 256;
constexpr std::size_t kFlightInfoSize = 118;
constexpr std::size_t kTaskSize = 229;
// Coordinates are integers in thousandths of a minute: 60 minutes times 1000 make one degree.
constexpr std::int64_t kUnitsPerDegree = 60000;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr int kHexBytesPerUnknownLine = 20;
constexpr int kGLineLimit = 63;
// This class index means that the name comes in a separate kClassName record, so it lies just past
// the last index of kClasses.
constexpr std::uint8_t kClassFromRecord = 7;
constexpr std::uint8_t kDatumUnknown = 255;
// Returned when an end record was read in full; kResultRanOut is returned when the data stopped
// first. In both cases the lines converted so far stay in the output.
constexpr int kResultEnd = 2;
constexpr int kResultRanOut = 64;

// Indexed by byte 45 of the flight info, so the order is part of the format: 0 gives STANDARD and
// 6 gives MOTOR_GL.
constexpr std::array<std::string_view, 7> kClasses = {"STANDARD", "15-METER", "OPEN",    "18-METER",
                                                      "WORLD",    "DOUBLE",   "MOTOR_GL"};

// Indexed by byte 56 of the flight info; index 100 is WGS-1984. The repeated S.AMERICA entry and
// RESERVED hold their places, and removing either would shift every name after it.
constexpr std::array<std::string_view, 103> kDatums = {
    "ADINDAN",         "AFGOOYE",         "AIN EL ABD 1970", "COCOS ISLAND",    "ARC 1950",
    "ARC 1960",        "ASCENSION 1958",  "ASTRO BEACON E",  "AUSTRALIAN 1966", "AUSTRALIAN 1984",
    "ASTRO DOS 7/14",  "MARCUS ISLAND",   "TERN ISLAND",     "BELLEVUE (IGN)",  "BERMUDA 1957",
    "COLOMBIA",        "CAMPO INCHAUSPE", "CANTON ASTRO",    "CAPE CANAVERAL",  "CAPE (AFRICA)",
    "CARTHAGE",        "CHATHAM 1971",    "CHUA ASTRO",      "CORREGO ALEGRE",  "DJAKARTA",
    "DOS 1968",        "EASTER ISLAND",   "EUROPEAN 1950",   "EUROPEAN 1979",   "FINLAND 1910",
    "GANDAJIKA BASE",  "NEW ZEALAND '49", "OSGB 1936",       "GUAM 1963",       "GUX 1 ASTRO",
    "HJOESEY 1955",    "HONG KONG 1962",  "INDIAN/NEPAL",    "INDIAN/VIETNAM",  "IRELAND 1965",
    "DIEGO GARCIA",    "JOHNSTON 1961",   "KANDAWALA",       "KERGUELEN ISL.",  "KERTAU 1948",
    "CAYMAN BRAC",     "LIBERIA 1964",    "LUZON/MINDANAO",  "LUZON PHILIPPI.", "MAHE 1971",
    "MARCO ASTRO",     "MASSAWA",         "MERCHICH",        "MIDWAY ASTRO'61", "MINNA (NIGERIA)",
    "NAD-1927 ALASKA", "NAD-1927 BAHAM.", "NAD-1927 CENTR.", "NAD-1927 CANAL",  "NAD-1927 CANADA",
    "NAD-1927 CARIB.", "NAD-1927 CONUS",  "NAD-1927 CUBA",   "NAD-1927 GREEN.", "NAD-1927 MEXICO",
    "NAD-1927 SALVA.", "NAD-1983",        "NAPARIMA",        "MASIRAH ISLAND",  "SAUDI ARABIA",
    "ARAB EMIRATES",   "OBSERVATORIO'66", "OLD EGYIPTIAN",   "OLD HAWAIIAN",    "OMAN",
    "CANARY ISLAND",   "PICAIRN 1967",    "PUERTO RICO",     "QATAR NATIONAL",  "QORNOQ",
    "REUNION",         "ROME 1940",       "RT-90 SWEDEN",    "S.AMERICA  1956", "S.AMERICA  1956",
    "SOUTH ASIA",      "CHILEAN 1963",    "SANTO(DOS)",      "SAO BRAZ",        "SAPPER HILL",
    "SCHWARZECK",      "SOUTHEAST BASE",  "FAIAL",           "TIMBALI 1948",    "TOKYO",
    "TRISTAN ASTRO",   "RESERVED",        "VITI LEVU 1916",  "WAKE-ENIWETOK",   "WGS-1972",
    "WGS-1984",        "ZANDERIJ",        "CH-1903"};

// The extension columns of the I and J definitions, by bit of their mask from bit 0.
struct Extension {
    std::string_view code;
    int width;
};
// An entry's position is its mask bit, so entries must not be reordered: bit 2 is RPM, bit 13 is
// ENL. The width sets both the column range in the definition line and the zero padding of the
// values.
constexpr std::array<Extension, 16> kExtensions = {{{"FXA", 3},
                                                    {"VXA", 3},
                                                    {"RPM", 5},
                                                    {"GSP", 5},
                                                    {"IAS", 5},
                                                    {"TAS", 5},
                                                    {"HDM", 3},
                                                    {"HDT", 3},
                                                    {"TRM", 3},
                                                    {"TRT", 3},
                                                    {"TEN", 5},
                                                    {"WDI", 3},
                                                    {"WVE", 5},
                                                    {"ENL", 3},
                                                    {"VAR", 3},
                                                    {"XX3", 3}}};
constexpr int kSignedExtensionBit = 14; // VAR

// Values 0x01 to 0x3F are text lines whose tag is also their length, so kLastTextLine is a bound
// and not a single record type. A zero byte is padding and is never treated as a tag.
enum Tag : std::uint8_t {
    kLastTextLine = 0x3F,
    kEnd = 0x40,
    kVersions = 0x7F,
    kFlightNumber = 0x80,
    kOrigin = 0xA0,
    kFix = 0xBF,
    kInvalidFix = 0xC3,
    kSecurity3 = 0xEF,
    kSecurity = 0xF0,
    kClassName = 0xF1,
    kEvent = 0xF4,
    kTextG = 0xF5,
    kARecord = 0xF6,
    kTask = 0xF7,
    kIValues = 0xF9,
    kKRecord = 0xFA,
    kDate = 0xFB,
    kFlightInfo = 0xFD,
    kJDefinition = 0xFE,
    kIDefinition = 0xFF,
};

// The day the converter was built, as "Apr 19 2005" (the compiler pads a one-digit day with a
// second blank, which the conversion line does not carry).
std::string BuildDate() {
    // The compiler fills this in, so the same log converted by builds of different days differs in
    // its conversion line.
    std::string date = __DATE__;
    const std::size_t blanks = date.find("  ");
    if (blanks != std::string::npos) {
        date.erase(blanks, 1);
    }
    return date;
}

// A text field of the recorder: the bytes up to the first zero within the field, every byte
// that is not printable ASCII as a blank, so that no control character or byte of another code
// page reaches a line of the file.
std::string FieldText(std::span<const std::uint8_t> field) {
    return IgcCleanField(field, {});
}

// Adding a day after the first remainder brings negative times into range too: -10 gives 86390 and
// so "235950", while 90061 gives 3661 and so "010101".
std::string TimeText(std::int64_t seconds) {
    // A day's time: offsets that run past midnight wrap like the recorder's clock does.
    const std::int64_t t = ((seconds % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
    return StrPrintfA("%02ld%02ld%02ld", t / 3600, (t / 60) % 60, t % 60);
}

// Splits the value into whole degrees and thousandths of a minute: 2765432 is 46 degrees with 5432
// left, giving "4605432N". The letter comes from the whole value, because the degrees of -90 are 0
// and would lose the sign: it gives "0000090S".
std::string LatitudeText(std::int64_t v) {
    return StrPrintfA("%02ld%05ld%c", std::llabs(v / kUnitsPerDegree),
                      std::llabs(v % kUnitsPerDegree), v < 0 ? 'S' : 'N');
}

// Same split as LatitudeText, with three digits for the degrees. The fixed length of nine
// characters counts towards the column where the B line's extensions start.
std::string LongitudeText(std::int64_t v) {
    return StrPrintfA("%03ld%05ld%c", std::llabs(v / kUnitsPerDegree),
                      std::llabs(v % kUnitsPerDegree), v < 0 ? 'W' : 'E');
}

// The widths of the columns an I or J definition set up, in column order.
struct ExtensionSet {
    // Bit numbers into kExtensions, in rising order, as Definition pushed them. Their count also
    // decides how long the matching value records are, see RecordLength.
    std::vector<int> bits;
    std::size_t Count() const { return bits.size(); }
    // Each column takes one big-endian 16-bit word, and a column without a full word is left out.
    // VAR is read as signed, so 0xFFFB becomes "-05"; the others are unsigned, so an ENL of 42
    // becomes "042".
    std::string Values(std::span<const std::uint8_t> words) const {
        std::string text;
        for (std::size_t i = 0; i < bits.size() && 2 * i + 1 < words.size(); ++i) {
            const auto raw = codec::GetBe<std::uint16_t>(&words[2 * i]);
            const int width = kExtensions[static_cast<std::size_t>(bits[i])].width;
            text += bits[i] == kSignedExtensionBit
                        ? StrPrintfA("%0*d", width, static_cast<std::int16_t>(raw))
                        : StrPrintfA("%0*u", width, raw);
        }
        return text;
    }
};

// Holds the state of one conversion. The spans and references are not owned, so the input, the
// output string and the callback must outlive the object; it is meant for a single Run.
class Converter {
public:
    Converter(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> tail,
              std::size_t total, std::string& out, const std::function<void(int)>& progress)
        : m_stream(stream), m_tail(tail), m_total(total), m_out(out), m_progress(progress) {}

    int Run() {
        std::size_t pos = 0;
        for (;;) {
            if (m_progress) {
                // The total includes the length table, so the percentage stays below 100 even at
                // the end of the log. It is also never zero, as the caller requires at least the
                // table's 256 bytes.
                m_progress(static_cast<int>(pos * 100 / m_total));
            }
            while (pos < m_stream.size() && m_stream[pos] == 0) {
                ++pos; // padding between records
            }
            if (pos >= m_stream.size()) {
                return Finish(kResultRanOut);
            }
            const std::uint8_t tag = m_stream[pos++];
            // The length must be known before the record is handled, since it also locates the
            // next tag. A wrong length would make the loop read body bytes as tags from there on.
            const std::size_t length = RecordLength(tag);
            // A record cut short by the end of the memory ends the flight like a missing end
            // record does: nothing past the data is read.
            if (pos >= m_stream.size() || m_stream.size() - pos < length) {
                return Finish(kResultRanOut);
            }
            const std::span<const std::uint8_t> body = m_stream.subspan(pos, length);
            pos += length;
            // The end record counts only with its full 9-byte body; cut short, it has already led
            // to kResultRanOut above.
            if (tag == kEnd) {
                return Finish(kResultEnd);
            }
            Handle(tag, body);
        }
    }

private:
    // Gives the number of body bytes after the tag. Known tags have lengths fixed here, because
    // Handle reads their bodies at fixed offsets without further checks; changing one means
    // checking those offsets.
    std::size_t RecordLength(std::uint8_t tag) const {
        if (tag >= 0x01 && tag <= kLastTextLine) {
            return tag;
        }
        switch (tag) {
        case kEnd:
        case kFlightNumber:
        case kClassName:
        case kEvent:
        case kARecord:
            return 9;
        case kVersions:
            return 2;
        case kOrigin:
            return 12;
        case kFix:
        case kInvalidFix:
            return 10;
        case kSecurity3:
            return 131;
        case kSecurity:
            return 66;
        case kTextG:
            return 22;
        case kTask:
            return kTaskSize;
        case kIValues:
            return 2 * m_i.Count();
        case kKRecord:
            return 1 + 2 * m_j.Count();
        case kDate:
        case kJDefinition:
        case kIDefinition:
            return 4;
        case kFlightInfo:
            return kFlightInfoSize;
        default:
            // For tags without a case here the recorder's own table tells how far to skip, so
            // unknown records do not break the walk. The table has 256 entries, one for every
            // possible tag value.
            return m_tail[tag];
        }
    }

    // Both ways out of Run pass through here, so a fix still waiting for its values gets its line
    // end.
    int Finish(int result) {
        CloseFix();
        return result;
    }

    // A fix whose extension values do not follow right after it still ends its line.
    void CloseFix() {
        if (m_fixOpen) {
            m_out += "\r\n";
            m_fixOpen = false;
        }
    }

    // The braces select the overload below; without them the function would call itself without
    // end.
    void Line(std::string_view text) { Line({text}); }

    // A line of several parts, appended one by one.
    void Line(std::initializer_list<std::string_view> parts) {
        // Must come first: a fix line may still lack its line end, and the new text would
        // otherwise be joined to it.
        CloseFix();
        for (std::string_view p : parts) {
            m_out += p;
        }
        m_out += "\r\n";
    }

    void Handle(std::uint8_t tag, std::span<const std::uint8_t> body) {
        if (tag <= kLastTextLine) {
            // The recorder's own text lines; one without text would be an empty line.
            const std::string text = FieldText(body);
            if (!text.empty()) {
                Line(text);
            }
            return;
        }
        switch (tag) {
        case kVersions:
            // A version byte holds major and minor as tens and units: 34 prints as "3.4". The
            // firmware is the second byte, though its line is written first.
            Line(StrPrintfA("HFRFWFIRMWAREVERSION:%d.%d", body[1] / 10, body[1] % 10));
            Line(StrPrintfA("HFRHWHARDWAREVERSION:%d.%d", body[0] / 10, body[0] % 10));
            break;
        case kFlightNumber:
            // Kept for the A record, which prints it; a flight number arriving after that record
            // does not reach the line.
            m_flightNumber = body[8];
            break;
        case kOrigin:
            // Later fixes are stored as offsets from this point, so a new origin changes the base
            // for all fixes up to the next one.
            m_originTime = codec::GetBe<std::uint32_t>(&body[0]);
            m_originLat = codec::GetBe<std::int32_t>(&body[4]);
            m_originLon = codec::GetBe<std::int32_t>(&body[8]);
            Line({"L", m_code, "ORIGIN", TimeText(m_originTime), LatitudeText(m_originLat),
                  LongitudeText(m_originLon)});
            break;
        case kFix:
        case kInvalidFix:
            Fix(body, tag == kFix ? 'A' : 'V');
            break;
        case kIValues:
            // Only the values of the fix just written; without one they belong to no line.
            if (m_fixOpen) {
                // Finishes the B line that Fix left open. Records that write no line, such as an
                // event or a date, may stand in between; one that writes a line has already closed
                // the fix.
                m_out += m_i.Values(body);
                CloseFix();
            }
            break;
        case kSecurity3:
            // The count byte names the bytes after it less two; never more than the record.
            Security("G3", body.subspan(1, std::min<std::size_t>(body[0] + 2u, body.size() - 1)));
            break;
        case kSecurity:
            // 13, 14 and 15 select the line starts G0, G1 and G2; a record with another value is
            // dropped. The count is held to the 64 bytes that follow the two leading ones.
            if (body[1] >= 13 && body[1] <= 15) {
                const char kind[3] = {'G', static_cast<char>('0' + body[1] - 13), 0};
                Security(kind, body.subspan(2, std::min<std::size_t>(body[0], body.size() - 2)));
            }
            break;
        case kClassName:
            // The header lines wait for this record only when the flight info announced it with
            // class index 7. Without that info, or with another index, the name is ignored.
            if (m_haveInfo && m_info[45] == kClassFromRecord) {
                HeaderRecords(FieldText(body));
            }
            break;
        case kEvent:
            // Held back because the E line needs the time of the next fix. A second event before
            // that fix replaces the first, and an event with no fix after it is not written.
            m_event = FieldText(body);
            m_eventPending = true;
            break;
        case kTextG:
            // The text is right-aligned in 22 characters, so a shorter one gets blanks in front.
            Line(StrPrintfA("G%22.22s", FieldText(body)));
            break;
        case kARecord:
            m_code = FieldText(body.first(3));
            Line(StrPrintfA("A%sFLIGHT:%d", FieldText(body), m_flightNumber));
            Line(StrPrintfA("HFDTE%02d%02d%02d", m_day, m_month, m_year % 100));
            break;
        case kTask:
            Task(body);
            break;
        case kKRecord:
            // The time is the last fix's time plus up to 255 seconds. That time is kept unwrapped,
            // and TimeText takes care of midnight.
            Line({"K", TimeText(m_lastFixTime + body[0]), m_j.Values(body.subspan(1))});
            break;
        case kDate:
            m_day = body[0];
            m_month = body[1];
            m_year = codec::GetBe<std::uint16_t>(&body[2]);
            break;
        case kFlightInfo:
            // Copied, because the body is only a view and the header lines may have to wait for a
            // later class name record.
            std::copy(body.begin(), body.end(), m_info.begin());
            m_haveInfo = true;
            if (m_info[45] != kClassFromRecord) {
                HeaderRecords(m_info[45] < kClasses.size() ? kClasses[m_info[45]] : "UNKNOWN");
            }
            break;
        case kJDefinition:
            // Column 8 is the first one after "K" and the six digits of the time.
            Definition('J', 8, codec::GetBe<std::uint16_t>(&body[2]), m_j);
            break;
        case kIDefinition:
            Definition('I', 36, codec::GetBe<std::uint16_t>(&body[2]), m_i);
            // Column 36 is the first one after the fixed part of a B line: 1 for the letter, 6
            // time, 8 latitude, 9 longitude, 1 validity and 10 for the two altitudes make 35.
            // Changing what Fix writes means changing this number.
            break;
        default:
            Unknown(tag, body);
            break;
        }
    }

    void Fix(std::span<const std::uint8_t> body, char validity) {
        // Written once, just before the first fix, so a log without fixes has no conversion line.
        if (!m_conversionLineWritten) {
            Line({"LZMConversion-DLL-", BuildDate()});
            m_conversionLineWritten = true;
        }
        // Offsets count from the origin, not from the previous fix. The time offset is unsigned
        // and reaches 65535 seconds; the position offsets are signed and reach about 32.8 minutes
        // of arc either way. The sums are 64-bit, so they cannot overflow.
        const std::int64_t time = m_originTime + codec::GetBe<std::uint16_t>(&body[0]);
        const std::int64_t lat = m_originLat + codec::GetBe<std::int16_t>(&body[2]);
        const std::int64_t lon = m_originLon + codec::GetBe<std::int16_t>(&body[4]);
        m_lastFixTime = time;
        // The event goes out before the B line of the fix that gives it its time.
        if (m_eventPending) {
            Line({"E", TimeText(time), m_event});
            m_eventPending = false;
        }
        std::string line = "B";
        line += TimeText(time);
        line += LatitudeText(lat);
        line += LongitudeText(lon);
        line += validity;
        line += StrPrintfA("%05d%05d", codec::GetBe<std::int16_t>(&body[6]),
                           codec::GetBe<std::int16_t>(&body[8]));
        // Without defined columns the line is complete. Otherwise it stays open, without CR LF, so
        // that the following kIValues record can append to it.
        if (m_i.Count() == 0) {
            Line(line);
        } else {
            CloseFix();
            m_out += line;
            m_fixOpen = true;
        }
    }

    // The recorder's security bytes exactly as they are, in hex on lines of at most 64
    // characters.
    void Security(std::string_view kind, std::span<const std::uint8_t> bytes) {
        // Writes straight to the output instead of through Line, so it has to close an open fix
        // itself.
        CloseFix();
        m_out += kind;
        int column = 2;
        for (std::uint8_t b : bytes) {
            if (column > kGLineLimit) {
                m_out += "\r\nG";
                column = 1;
            }
            m_out += StrPrintfA("%02X", b);
            column += 2;
        }
        m_out += "\r\n";
    }

    // Reads m_info, so it may run only after a flight info record was copied there. The class name
    // is passed in because it comes either from kClasses or from a record of its own.
    void HeaderRecords(std::string_view className) {
        const std::span<const std::uint8_t> info(m_info);
        Line(StrPrintfA("HFFXA%03d", info[57]));
        Line({"HFPLTPILOT:", FieldText(info.subspan(2, 19))});
        Line({"HFGTYGLIDERTYPE:", FieldText(info.subspan(21, 12))});
        Line({"HFGIDGLIDERID:", FieldText(info.subspan(33, 8))});
        const std::uint8_t datum = info[56];
        if (datum == kDatumUnknown || datum >= kDatums.size()) {
            Line(StrPrintfA("HFDTM%03dGPSDATUM:UNKNOWN", datum));
        } else {
            Line(StrPrintfA("HFDTM%03dGPSDATUM:%-15s", datum, kDatums[datum]));
        }
        Line({"HFCIDCOMPETITIONID:", FieldText(info.subspan(41, 4))});
        Line(StrPrintfA("HFCCLCOMPETITIONCLASS:%s", className));
        // The last field runs from byte 58 for 60 bytes and ends exactly at kFlightInfoSize; a
        // longer field would leave the array.
        Line({"HFGPSGPS:", FieldText(info.subspan(58, 60))});
    }

    void Task(std::span<const std::uint8_t> body) {
        // Writes the declaration line first, then one C line per point in use.
        Line(StrPrintfA("C%02d%02d%02d", body[4], body[5], body[6]) +
             TimeText(codec::GetBe<std::uint32_t>(&body[0])) +
             StrPrintfA("%02d%02d%02d%04d%02d", body[7], body[8], body[9],
                        codec::GetBe<std::int16_t>(&body[10]), static_cast<std::int8_t>(body[12])));
        // The 12 slots are stored as separate arrays: flags from 13, longitudes from 25, latitudes
        // from 73 and 9-byte names from 121, ending at 229, which is kTaskSize. Slot 1 uses bytes
        // 14, 29, 77 and 130. Longitude is stored before latitude, but the line needs latitude
        // first.
        for (std::size_t j = 0; j < 12; ++j) {
            if (body[13 + j] == 0) {
                continue;
            }
            const auto lon = codec::GetBe<std::int32_t>(&body[25 + 4 * j]);
            const auto lat = codec::GetBe<std::int32_t>(&body[73 + 4 * j]);
            Line({"C", LatitudeText(lat), LongitudeText(lon),
                  FieldText(body.subspan(121 + 9 * j, 9))});
        }
    }

    // Replaces the column set and writes its definition line. With firstColumn 36 and mask 0x2001,
    // bits 0 and 13, the line is "I023638FXA3941ENL" and the set holds 0 and 13.
    void Definition(char letter, int firstColumn, std::uint16_t mask, ExtensionSet& set) {
        // Cleared before the mask is tested, so an empty mask switches the columns off: later
        // fixes then end at once and value records have length zero.
        set.bits.clear();
        if (mask == 0) {
            return;
        }
        std::string line = StrPrintfA("%c%02d", letter, std::popcount(mask));
        int column = firstColumn;
        for (int bit = 0; bit < 16; ++bit) {
            if ((mask >> bit & 1) == 0) {
                continue;
            }
            const Extension& e = kExtensions[static_cast<std::size_t>(bit)];
            line += StrPrintfA("%02d%02d%s", column, column + e.width - 1, e.code);
            column += e.width;
            set.bits.push_back(bit);
        }
        Line(line);
    }

    void Unknown(std::uint8_t tag, std::span<const std::uint8_t> body) {
        const std::string head = StrPrintfA("L%sUNKNOWN", m_code);
        std::string text = head;
        text += StrPrintfA("%02X", tag);
        // Starts at 1 because the tag byte is already on the first line. A 25-byte body puts 19
        // bytes there and 6 on the next line, where counting restarts at 0.
        int onLine = 1;
        for (std::uint8_t b : body) {
            if (onLine == kHexBytesPerUnknownLine) {
                text += "\r\n";
                text += head;
                onLine = 0;
            }
            text += StrPrintfA("%02X", b);
            ++onLine;
        }
        Line(text);
    }

    std::span<const std::uint8_t> m_stream;
    std::span<const std::uint8_t> m_tail;
    std::size_t m_total;
    std::string& m_out;
    const std::function<void(int)>& m_progress;

    std::string m_code = "???";
    std::int64_t m_originTime = 0, m_originLat = 0, m_originLon = 0;
    std::int64_t m_lastFixTime = 0;
    int m_flightNumber = 0;
    int m_day = 0, m_month = 0, m_year = 0;
    std::array<std::uint8_t, kFlightInfoSize> m_info{};
    bool m_haveInfo = false;
    ExtensionSet m_i, m_j;
    bool m_eventPending = false;
    std::string m_event;
    bool m_conversionLineWritten = false;
    bool m_fixOpen = false;
};

} // namespace

int ConvertLxnToIgc(std::span<const std::uint8_t> data, std::string& igc,
                    const std::function<void(int percent)>& progress) {
    // Cleared before the size check, so a failed call leaves an empty text and not the caller's
    // old one.
    igc.clear();
    if (data.size() < kTailSize) {
        return -1;
    }
    // The tail is the recorder's table of record lengths, not part of the log.
    const std::size_t memory = data.size() - kTailSize;
    // The full size is passed only for the progress figure; the walk itself ends where the table
    // begins. An input of just the table has an empty log and returns kResultRanOut.
    return Converter(data.first(memory), data.subspan(memory), data.size(), igc, progress).Run();
}

} // namespace lx
