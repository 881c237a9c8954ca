/*
 * Turns the recorder's byte records into structs and back, and builds the commands and text lists
 * that go with them. The functions work on the arguments they are given and keep no state between
 * calls. Answers go through the checksum tests first, then through a Parse or Decode function that
 * checks the size before it reads fixed offsets. In the other direction the Pack, Encode and
 * Command functions write fixed-width fields. Coordinates exist in three forms, 24-bit units,
 * degrees with minutes, and decimal degrees, and decimal degrees are the form in which they meet.
 */
#include "drivers/camnavlink/format/GpsNavRecords.h"

#include "core/codec/BigEndian.h"
#include "core/text/Base36.h"
#include "core/text/LocaleFreeFormat.h"
#include "navdata/igc/IgcText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace camnav {

namespace {

constexpr double kCoordUnitsPerDegree = 16777216.0 / 360.0;

// Bytes to the first 0 byte, at most maxLength of them.
std::string FieldText(std::span<const std::uint8_t> bytes, std::size_t maxLength) {
    // A field filled to its last byte has no 0 byte, so the length limit alone ends it. Trailing
    // blanks stay in the text; callers that compare or print it trim them.
    std::string text;
    const std::size_t n = std::min(bytes.size(), maxLength);
    for (std::size_t i = 0; i < n && bytes[i] != 0; ++i) {
        text.push_back(static_cast<char>(bytes[i]));
    }
    return text;
}

// The cast matters where char is signed: without it a byte from 0x80 up would be negative, pass
// the test against 0x20 and be blanked as a control character.
bool IsControl(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7F;
}

// Cut or blank-padded to n characters, control characters made blanks: the recorder's fixed
// text fields, which a CR inside would end early.
std::string Padded(std::string_view text, std::size_t n) {
    std::string out(text.substr(0, std::min(text.size(), n)));
    for (char& ch : out) {
        if (IsControl(ch)) {
            ch = ' ';
        }
    }
    out.resize(n, ' ');
    return out;
}

// Writes exactly n bytes, so out must have room for them. The rest of the field gets blanks, not 0
// bytes, so FieldText later reads the field back with its padding.
void PutText(std::uint8_t* out, std::string_view text, std::size_t n) {
    const std::string padded = Padded(text, n);
    std::copy(padded.begin(), padded.end(), out);
}

// A text as one column of the comma-separated waypoint text: no trailing blanks, and commas
// and control characters made blanks so that they cannot open a column or a line.
std::string ColumnText(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        if (ch == ',' || IsControl(ch)) {
            ch = ' ';
        }
    }
    return TrimTrailingBlanks(out);
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        // tolower is undefined for negative values other than EOF, hence the step through unsigned
        // char.
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return out;
}

// |degrees| in units of 1/scale minute, rounded, with the whole degrees split off.
struct SplitCoord {
    long long degrees = 0;
    long long minuteUnits = 0; // minutes x scale
};
// Drops the sign; callers take the hemisphere from the original value. Values beyond the limit
// become the limit, and NaN or infinity becomes 0.
SplitCoord Split(double degrees, double limit, long long scale) {
    double a = std::fabs(degrees);
    if (!std::isfinite(a) || a > limit) {
        a = std::isfinite(a) ? limit : 0.0;
    }
    // Rounding the total before splitting lets a carry reach the degrees: 47.99999999 at scale
    // 1000 gives 2880000 units, so 48 degrees and 0 minutes, never 47 degrees and 60 minutes.
    // 47.508333 gives 2850500, so 47 degrees and 30500 units (30.500 minutes).
    const long long total = std::llround(a * 60.0 * static_cast<double>(scale));
    const long long perDegree = 60 * scale;
    return {total / perDegree, total % perDegree};
}

// The name is padded to 12 characters before cleaning; a number that is not in the list is shown
// as at least four digits, 7 as "0007".
std::string NameOrNumber(const std::vector<CGpsNavWaypoint>& list, int number) {
    if (const CGpsNavWaypoint* wp = FindByNumber(list, number)) {
        return IgcClean(Padded(wp->name, 12));
    }
    return StrPrintfA("%04d", number);
}

// Keeps a value within the two columns that "%02d" is meant to fill; a larger one would shift
// every column after it.
int Limit99(int value) {
    return std::clamp(value, 0, 99);
}

} // namespace

// ---------------------------------------------------------------------------------------------

std::size_t SingleLetterAnswerLength(char letter) {
    // Upper and lower case letters count alike. 0 means that no fixed length is known for the
    // letter, not that an empty answer is expected.
    switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'c':
        return 13;
    case 'd':
        return 78;
    case 't':
        return 99;
    case 'w':
        return 41;
    case 'x':
        return 109;
    default:
        return 0;
    }
}

std::uint8_t CommandXor(std::string_view command) {
    // The line end does not count in the checksum: "D,1" with or without its CR gives 0x44 ^ 0x2C
    // ^ 0x31 = 0x59.
    while (!command.empty() && (command.back() == '\r' || command.back() == '\n')) {
        command.remove_suffix(1);
    }
    std::uint8_t x = 0;
    for (char ch : command) {
        x ^= static_cast<std::uint8_t>(ch);
    }
    return x;
}

std::uint8_t XorBytes(std::span<const std::uint8_t> bytes) {
    std::uint8_t x = 0;
    for (std::uint8_t b : bytes) {
        x ^= b;
    }
    return x;
}

bool GpsNavAnswerOk(std::span<const std::uint8_t> answer, std::uint8_t commandXor) {
    // Byte 1 must repeat the checksum of the command, which ties the answer to that command, and
    // byte 2 must be the XOR of everything from the payload on. The size test has to stand first
    // because the indexing and subspan rely on it. An empty payload has the XOR 0.
    return answer.size() >= kFramePayload && answer[1] == commandXor &&
           answer[2] == XorBytes(answer.subspan(kFramePayload));
}

// Reads a 24-bit length, high byte first, from bytes 3-5. An answer too short to hold it also
// gives 0, so callers cannot tell that from a stored length of 0.
std::uint32_t LengthFromAnswer(std::span<const std::uint8_t> answer) {
    if (answer.size() < 6) {
        return 0;
    }
    return (std::uint32_t{answer[3]} << 16) | (std::uint32_t{answer[4]} << 8) | answer[5];
}

std::array<std::uint8_t, 2> GpsNavBlockSum(std::span<const std::uint8_t> data) {
    std::uint16_t sum = 0;
    for (std::uint8_t b : data) {
        sum = static_cast<std::uint16_t>(sum + b);
    }
    // The two's complement of the 16-bit sum, high byte first, so that data plus check word add up
    // to 0 modulo 65536. The bytes 1 and 2 sum to 3 and give 0xFFFD; a sum of 0 gives 0.
    const auto check = static_cast<std::uint16_t>(0x10000u - sum);
    return {static_cast<std::uint8_t>(check >> 8), static_cast<std::uint8_t>(check & 0xFF)};
}

bool GpsNavBlockSumOk(std::span<const std::uint8_t> blockWithSum) {
    if (blockWithSum.size() < 2) {
        return false;
    }
    const std::size_t n = blockWithSum.size() - 2;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += blockWithSum[i];
    }
    // The last two bytes are added as one 16-bit word, not as single bytes. For 1, 2, 0xFF, 0xFD
    // the sum is 3 + 0xFFFD = 0x10000, whose low 16 bits are 0. The wider sum needs no wrapping on
    // the way, since only those low bits are tested.
    sum += std::uint32_t{blockWithSum[n]} * 256u + blockWithSum[n + 1];
    return (sum & 0xFFFFu) == 0;
}

// Full blocks come first and the remainder last; a total of 0 gives no block at all.
std::vector<std::size_t> BlockSizes(std::size_t total) {
    std::vector<std::size_t> sizes;
    while (total > 0) {
        const std::size_t n = std::min(total, kMaxBlock);
        sizes.push_back(n);
        total -= n;
    }
    return sizes;
}

// ---------------------------------------------------------------------------------------------

std::string GpsNavSerialText(std::uint16_t serial) {
    std::string digits;
    unsigned v = serial;
    // The loop runs at least once, so serial 0 still yields one digit.
    do {
        digits.insert(digits.begin(), static_cast<char>(Base36Digit(static_cast<int>(v % 36))));
        v /= 36;
    } while (v != 0);
    // Four digits would cover the leading 'C' that marks the recorder's make: keep it.
    if (digits.size() > 3) {
        // Reached from serial 46656 (36 x 36 x 36) on, which gives the five characters "C1000";
        // callers must not count on a length of four.
        return "C" + digits;
    }
    // The digits overwrite the zeros from the right: serial 40 is 1 x 36 + 4, so "14" turns "C000"
    // into "C014".
    std::string text = "C000";
    text.replace(text.size() - digits.size(), digits.size(), digits);
    return text;
}

std::string IdentityChars(std::string_view text) {
    std::string out;
    for (char ch : text) {
        // Plain ASCII ranges keep the result independent of the locale, which isalnum would not.
        if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) {
            out.push_back(ch);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

bool ParseConfiguration(std::span<const std::uint8_t> payload, CGpsNavConfig& config) {
    // The minimum has to cover offset 96, the highest byte read below. On failure config keeps its
    // former contents.
    if (payload.size() < kConfigMinSize) {
        return false;
    }
    config.units = payload[0];
    // Two-byte values in these records are big-endian. The text fields follow one another from
    // offset 4: 24 bytes, then 9 at 28 and 3 at 37.
    config.serial = codec::GetBe<std::uint16_t>(payload.data() + 2);
    config.pilot = FieldText(payload.subspan(4), 24);
    config.gliderType = FieldText(payload.subspan(28), 9);
    config.competitionId = FieldText(payload.subspan(37), 3);
    config.datum = payload[41];
    config.setting42 = payload[42];
    config.setting43 = payload[43];
    config.interval44 = DecodeInterval(payload[44]);
    config.interval45 = DecodeInterval(payload[45]);
    config.hardwareValue = payload[96];
    return true;
}

std::vector<std::uint8_t> PackConfiguration(const CGpsNavConfig& config) {
    // Starts from zeros, and only the fields that CGpsNavConfig holds are filled in. Other bytes
    // of a record that was parsed before are therefore not carried over by parsing and packing it
    // again.
    std::vector<std::uint8_t> out(kConfigRecordSize, 0);
    out[0] = static_cast<std::uint8_t>(config.units);
    codec::PutBe<std::uint16_t>(out.data() + 2, config.serial);
    PutText(out.data() + 4, config.pilot, 24);
    PutText(out.data() + 28, config.gliderType, 9);
    PutText(out.data() + 37, config.competitionId, 3);
    out[41] = static_cast<std::uint8_t>(config.datum);
    out[42] = config.setting42;
    out[43] = config.setting43;
    out[44] = static_cast<std::uint8_t>(EncodeInterval(config.interval44));
    out[45] = static_cast<std::uint8_t>(EncodeInterval(config.interval45));
    out[96] = static_cast<std::uint8_t>(config.hardwareValue);
    return out;
}

// The step grows with the code: 0-30 are single seconds, 31-60 are steps of 5 s (31 is 35 s, 60 is
// 180 s), and from 61 on steps of 30 s (61 is 210 s, 255 is 6030 s). EncodeInterval must use the
// same limits.
int DecodeInterval(int code) {
    if (code <= 30) {
        return code;
    }
    if (code <= 60) {
        return (code - 24) * 5;
    }
    return (code - 54) * 30;
}

int EncodeInterval(int seconds) {
    const int v = std::max(seconds, 0);
    int code = 0;
    if (v < 31) {
        code = v;
    } else if (v <= 180) {
        // Integer division rounds down to an interval the code can express: 47 s gives 167 / 5 =
        // 33, which decodes to 45 s. Even 31-34 s fit here, as they give code 30.
        code = (v + 120) / 5;
    } else {
        // One byte holds the code: longer intervals are written as the longest it can say.
        code = (std::min(v, 6030) + 1620) / 30;
    }
    return std::min(code, 255);
}

std::string PackConfigurationCommand(const CGpsNavConfig& config) {
    // Both interval codes travel as one decimal number with interval44 in the high byte: 5 s and
    // 35 s have the codes 5 and 31, so 31 + 256 x 5 = 1311.
    const int coded = EncodeInterval(config.interval45) + 256 * EncodeInterval(config.interval44);
    // The three texts follow each other without a comma, so their padding to 24, 9 and 3
    // characters is what separates them. The clamps keep units to one digit and datum to three.
    return StrPrintfA("x,%d,%s%s%s,%03d,%d,%d,%d\r", std::clamp(config.units, 0, 9),
                      Padded(config.pilot, 24), Padded(config.gliderType, 9),
                      Padded(config.competitionId, 3), std::clamp(config.datum, 0, 999),
                      int{config.setting42}, int{config.setting43}, coded);
}

std::string TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    // A text of blanks only must leave here, because npos cannot serve as a start position for
    // substr.
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string TrimTrailingBlanks(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string NormalizePilot(std::string_view pilot) {
    std::string out = TrimBlanks(pilot);
    // A pass replaces each pair of blanks by one blank, so two passes bring runs of two to four
    // blanks down to one: 4 becomes 2, then 1. Longer runs are shortened but not to a single
    // blank, as 8 becomes 4, then 2.
    for (int pass = 0; pass < 2; ++pass) {
        std::string next;
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i] == ' ' && i + 1 < out.size() && out[i + 1] == ' ') {
                next.push_back(' ');
                ++i;
            } else {
                next.push_back(out[i]);
            }
        }
        out = std::move(next);
    }
    return out;
}

bool IdentityDiffers(const CGpsNavConfig& config, std::string_view pilot, std::string_view glider,
                     std::string_view competitionId) {
    const auto differs = [](std::string_view wanted, std::string_view held, std::size_t n) {
        // The wanted text is cut to the field's width first, since the recorder cannot hold more;
        // otherwise a long name would differ forever from its own stored copy. A blank wanted text
        // asks for no change, and case and outer blanks do not count.
        const std::string w = TrimBlanks(wanted.substr(0, std::min(wanted.size(), n)));
        return !w.empty() && Lower(w) != Lower(TrimBlanks(held));
    };
    return differs(pilot, config.pilot, 24) || differs(glider, config.gliderType, 9) ||
           differs(competitionId, config.competitionId, 3);
}

void ApplyIdentity(CGpsNavConfig& config, std::string_view pilot, std::string_view glider,
                   std::string_view competitionId) {
    // Only an empty text keeps the present value; one made of blanks replaces it. The text is cut
    // here, while padding is left to the packing functions.
    if (!pilot.empty()) {
        config.pilot = std::string(pilot.substr(0, std::min<std::size_t>(pilot.size(), 24)));
    }
    if (!glider.empty()) {
        config.gliderType = std::string(glider.substr(0, std::min<std::size_t>(glider.size(), 9)));
    }
    if (!competitionId.empty()) {
        config.competitionId =
            std::string(competitionId.substr(0, std::min<std::size_t>(competitionId.size(), 3)));
    }
}

// ---------------------------------------------------------------------------------------------

bool ParseDatabaseInfo(std::span<const std::uint8_t> payload, CGpsNavDbInfo& info) {
    // Count takes two bytes and the record length and first offset one byte each, so neither of
    // those two can exceed 255. On a short payload info stays as it was.
    if (payload.size() < 4) {
        return false;
    }
    info.count = codec::GetBe<std::uint16_t>(payload.data());
    info.recordLength = payload[2];
    info.firstOffset = payload[3];
    return true;
}

double DecodeCoord24(const std::uint8_t* bytes) {
    std::int32_t v = (std::int32_t{bytes[0]} << 16) | (std::int32_t{bytes[1]} << 8) | bytes[2];
    // Extends the sign from bit 23: 0xC00000 is 12582912, less 16777216 is -4194304, which is -90
    // degrees. 0x800000 reads as -180. The caller must supply three readable bytes.
    if (v & 0x800000) {
        v -= 0x1000000;
    }
    return v / kCoordUnitsPerDegree;
}

void EncodeCoord24(double degrees, std::uint8_t* out) {
    long long units = 0;
    if (std::isfinite(degrees)) {
        // fmod keeps the product within what llround can return, however large the input. The mask
        // below then makes the two's complement, so 270 and -90 degrees both become 0xC00000 and
        // read back as -90. Values that are not finite are written as 0.
        units = std::llround(std::fmod(degrees, 360.0) * kCoordUnitsPerDegree);
    }
    const auto v = static_cast<std::uint32_t>(units) & 0xFFFFFFu;
    out[0] = static_cast<std::uint8_t>(v >> 16);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v);
}

bool DecodeWaypointRecord(std::span<const std::uint8_t> record, CGpsNavWaypoint& wp) {
    if (record.size() < kWaypointRecordMin) {
        return false;
    }
    wp.lat = DecodeCoord24(record.data());
    wp.lon = DecodeCoord24(record.data() + 3);
    // Elevation is signed while number and flags are unsigned. Bytes 6-11 are skipped, and longer
    // records may carry bytes after the description that are not read.
    wp.elevation = codec::GetBe<std::int16_t>(record.data() + 12);
    wp.number = codec::GetBe<std::uint16_t>(record.data() + 14);
    wp.flags = codec::GetBe<std::uint16_t>(record.data() + 16);
    wp.name = FieldText(record.subspan(18), 12);
    wp.description = FieldText(record.subspan(30), 12);
    return true;
}

std::vector<std::uint8_t> EncodeWaypointRecord(const CGpsNavWaypoint& wp, std::size_t length) {
    // A length below the minimum is raised to it, so the fixed offsets below stay in range and the
    // result can be longer than asked for. Bytes without a field here stay 0.
    std::vector<std::uint8_t> out(std::max(length, kWaypointRecordMin), 0);
    EncodeCoord24(wp.lat, out.data());
    EncodeCoord24(wp.lon, out.data() + 3);
    codec::PutBe<std::int16_t>(out.data() + 12,
                               static_cast<std::int16_t>(std::clamp(wp.elevation, -32768, 32767)));
    codec::PutBe<std::uint16_t>(out.data() + 14, static_cast<std::uint16_t>(wp.number));
    codec::PutBe<std::uint16_t>(out.data() + 16, wp.flags);
    PutText(out.data() + 18, wp.name, 12);
    PutText(out.data() + 30, wp.description, 12);
    return out;
}

int StyleFromFlags(std::uint16_t flags) {
    // kFlagA is tested first because style 3 sets kFlagL as well; the other order would read it
    // back as 4.
    if (flags & kFlagA) {
        return 3;
    }
    return (flags & kFlagL) ? 4 : 1;
}

std::uint16_t FlagsFromStyle(int style) {
    switch (style) {
    // Styles 5 and 6 share the flags of 3, so they come back from StyleFromFlags as 3. Unlisted
    // styles get the flags that read back as 1.
    case 3:
    case 5:
    case 6:
        return kFlagT | kFlagA | kFlagL;
    case 4:
        return kFlagT | kFlagL;
    default:
        return kFlagT;
    }
}

DbResult DecodeWaypointDatabase(std::span<const std::uint8_t> table, const CGpsNavDbInfo& info,
                                CGpsNavDatabase& db) {
    // Cleared before any test, so a failed call leaves no waypoints of an earlier one.
    db = {};
    if (info.count > kMaxRecorderWaypoints) {
        return DbResult::TooMany;
    }
    if (info.count < 0 || info.firstOffset < 0 || table.size() < kDatabaseNameSize) {
        return DbResult::Short;
    }
    // The name is read even when the database holds no waypoints, which is why the table must have
    // its full name field in every case.
    db.name = FieldText(table, kDatabaseNameSize);
    if (info.count == 0) {
        return DbResult::Ok;
    }
    const auto length = static_cast<std::size_t>(std::max(info.recordLength, 0));
    const auto first = static_cast<std::size_t>(info.firstOffset);
    const auto count = static_cast<std::size_t>(info.count);
    // The order of the tests matters: the length is known to be above 0 before the division, and
    // the offset within the table before the subtraction. Dividing also avoids a product that
    // could overflow. With 200 bytes, offset 64 and length 42, 136 / 42 = 3 records fit, so a
    // count of 4 is Short.
    if (length < kWaypointRecordMin || first > table.size() ||
        (table.size() - first) / length < count) {
        db.name.clear();
        return DbResult::Short;
    }
    db.waypoints.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        CGpsNavWaypoint wp;
        (void)DecodeWaypointRecord(table.subspan(first + i * length, length), wp);
        db.waypoints.push_back(std::move(wp));
    }
    return DbResult::Ok;
}

// Returns the first match as a pointer into the list, which holds only until the vector is changed
// or destroyed.
const CGpsNavWaypoint* FindByNumber(const std::vector<CGpsNavWaypoint>& list, int number) {
    for (const CGpsNavWaypoint& wp : list) {
        if (wp.number == number) {
            return &wp;
        }
    }
    return nullptr;
}

int FindDeclarationWaypoint(const std::vector<CGpsNavWaypoint>& list, std::string_view name,
                            double lat, double lon) {
    // Trailing blanks are ignored because stored names are padded; case does count. The tolerance
    // of 0.001 degree, about 110 m in latitude, leaves room for coordinates rounded to hundredths
    // of a minute as in MakeDeclPoint. -1 means no match.
    const std::string wanted = TrimTrailingBlanks(name);
    for (const CGpsNavWaypoint& wp : list) {
        if (TrimTrailingBlanks(wp.name) == wanted && std::fabs(wp.lat - lat) < 0.001 &&
            std::fabs(wp.lon - lon) < 0.001) {
            return wp.number;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------

bool ParseTaskTable(std::span<const std::uint8_t> payload, TaskTable& table) {
    // A short payload leaves the table all zero, which RelatedTasksText takes as no tasks.
    table = {};
    if (payload.size() < std::size_t{kTaskRows} * kTaskPointsPerRow) {
        return false;
    }
    for (int row = 0; row < kTaskRows; ++row) {
        for (int col = 0; col < kTaskPointsPerRow; ++col) {
            table[row][col] = payload[static_cast<std::size_t>(row * kTaskPointsPerRow + col)];
        }
    }
    return true;
}

std::vector<std::uint8_t> PackTaskTable(const TaskTable& table) {
    std::vector<std::uint8_t> out;
    for (const auto& row : table) {
        // Rows are written one after another, the order in which ParseTaskTable reads them.
        out.insert(out.end(), row.begin(), row.begin() + kTaskPointsPerRow);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

double CGpsNavDeclPoint::Latitude() const {
    // Hundredths are parts of a minute, not seconds: 47 degrees, 30 minutes and 50 hundredths are
    // 47 + 30.5 / 60 = 47.50833.
    const double v = latDeg + (latMin + latHundredths * 0.01) / 60.0;
    return south ? -v : v;
}

double CGpsNavDeclPoint::Longitude() const {
    const double v = lonDeg + (lonMin + lonHundredths * 0.01) / 60.0;
    return west ? -v : v;
}

std::vector<CGpsNavDeclPoint> CGpsNavDeclaration::UsedPoints() const {
    std::vector<CGpsNavDeclPoint> used;
    for (const CGpsNavDeclPoint& p : points) {
        // Number 0 marks an unused slot. Gaps close up and the order stays, so an index into the
        // result need not be the slot's index.
        if (p.number != 0) {
            used.push_back(p);
        }
    }
    return used;
}

bool ParseDeclaration(std::span<const std::uint8_t> payload, CGpsNavDeclaration& decl) {
    decl = {};
    if (payload.size() < kDeclarationSize) {
        return false;
    }
    decl.year = payload[0];
    decl.month = payload[1];
    decl.day = payload[2];
    decl.hour = payload[3];
    decl.minute = payload[4];
    decl.second = payload[5];
    for (int i = 0; i < kDeclarationPoints; ++i) {
        // Six bytes of date and time come first, then seven bytes a point. The top bit of each
        // minutes byte holds the hemisphere, which is free because minutes need only the lower
        // seven bits.
        const std::uint8_t* p = payload.data() + 6 + 7 * i;
        CGpsNavDeclPoint& point = decl.points[static_cast<std::size_t>(i)];
        point.number = p[0];
        point.latDeg = p[1];
        point.latMin = p[2] & 0x7F;
        point.south = (p[2] & 0x80) != 0;
        point.latHundredths = p[3];
        point.lonDeg = p[4];
        point.lonMin = p[5] & 0x7F;
        point.west = (p[5] & 0x80) != 0;
        point.lonHundredths = p[6];
    }
    return true;
}

std::vector<std::uint8_t> PackDeclaration(const CGpsNavDeclaration& decl) {
    std::vector<std::uint8_t> out(kDeclarationSize, 0);
    const int head[6] = {decl.year, decl.month, decl.day, decl.hour, decl.minute, decl.second};
    for (int i = 0; i < 6; ++i) {
        // Each value is cut to its low byte without a check, here and for the points below, so
        // callers must keep them in 0-255. A point number of 256 would be stored as 0 and count as
        // unused.
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(head[i]);
    }
    for (int i = 0; i < kDeclarationPoints; ++i) {
        std::uint8_t* p = out.data() + 6 + 7 * i;
        const CGpsNavDeclPoint& point = decl.points[static_cast<std::size_t>(i)];
        p[0] = static_cast<std::uint8_t>(point.number);
        p[1] = static_cast<std::uint8_t>(point.latDeg);
        p[2] = static_cast<std::uint8_t>((point.latMin & 0x7F) | (point.south ? 0x80 : 0));
        p[3] = static_cast<std::uint8_t>(point.latHundredths);
        p[4] = static_cast<std::uint8_t>(point.lonDeg);
        p[5] = static_cast<std::uint8_t>((point.lonMin & 0x7F) | (point.west ? 0x80 : 0));
        p[6] = static_cast<std::uint8_t>(point.lonHundredths);
    }
    return out;
}

CGpsNavDeclPoint MakeDeclPoint(int number, double lat, double lon) {
    CGpsNavDeclPoint p;
    p.number = number;
    const SplitCoord la = Split(lat, 90.0, 100);
    const SplitCoord lo = Split(lon, 180.0, 100);
    p.latDeg = static_cast<int>(la.degrees);
    p.latMin = static_cast<int>(la.minuteUnits / 100);
    p.latHundredths = static_cast<int>(la.minuteUnits % 100);
    // The south mark is set only if something is left after rounding: -0.00001 degree rounds to 0
    // hundredths and is stored without it.
    p.south = lat < 0 && (la.degrees != 0 || la.minuteUnits != 0);
    p.lonDeg = static_cast<int>(lo.degrees);
    p.lonMin = static_cast<int>(lo.minuteUnits / 100);
    p.lonHundredths = static_cast<int>(lo.minuteUnits % 100);
    p.west = lon < 0 && (lo.degrees != 0 || lo.minuteUnits != 0);
    return p;
}

int TurnpointCount(int points) {
    // The first and last points are start and finish, so 5 points have 3 turnpoints. Counts
    // outside 2-22 give 0.
    return points >= 2 && points <= 22 ? points - 2 : 0;
}

// ---------------------------------------------------------------------------------------------

std::string IgcLatitude(double degrees) {
    // Thousandths of a minute without a decimal point: 47.508333 becomes "4730500N". The letter
    // follows the sign of the input, so a tiny negative value that rounds to zero still gets an S.
    const SplitCoord s = Split(degrees, 90.0, 1000);
    return StrPrintfA("%02d%05d%c", static_cast<int>(s.degrees), static_cast<int>(s.minuteUnits),
                      degrees < 0 ? 'S' : 'N');
}

std::string IgcLongitude(double degrees) {
    const SplitCoord s = Split(degrees, 180.0, 1000);
    return StrPrintfA("%03d%05d%c", static_cast<int>(s.degrees), static_cast<int>(s.minuteUnits),
                      degrees < 0 ? 'W' : 'E');
}

std::string IgcClean(std::string_view text) {
    // Cuts at the first 0 byte; without one, find returns npos and substr keeps the whole text.
    return IgcCleanText(text.substr(0, text.find('\0')));
}

std::string WaypointsReadText(const std::vector<CGpsNavWaypoint>& list, const TaskTable& tasks) {
    std::string text = "name,code,lat,lon,elev,style,desc\r\n";
    int position = 0;
    for (const CGpsNavWaypoint& wp : list) {
        ++position;
        const SplitCoord la = Split(wp.lat, 90.0, 1000);
        const SplitCoord lo = Split(wp.lon, 180.0, 1000);
        const std::string lat = StrPrintfA("%02d%02d.%03d", static_cast<int>(la.degrees),
                                           static_cast<int>(la.minuteUnits / 1000),
                                           static_cast<int>(la.minuteUnits % 1000));
        const std::string lon = StrPrintfA("%03d%02d.%03d", static_cast<int>(lo.degrees),
                                           static_cast<int>(lo.minuteUnits / 1000),
                                           static_cast<int>(lo.minuteUnits % 1000));
        // The code column is the position in the list, counted from 1, and not the waypoint's
        // stored number. The task lines that follow refer to waypoints by the same position.
        text += StrPrintfA("%s,%d,%s%s,%s%s,%d%s,%d,%s\r\n", ColumnText(wp.name), position, lat,
                           wp.lat < 0 ? "S" : "N", lon, wp.lon < 0 ? "W" : "E", wp.elevation, "m",
                           StyleFromFlags(wp.flags), ColumnText(wp.description));
    }
    return text + RelatedTasksText(list, tasks);
}

std::string RelatedTasksText(const std::vector<CGpsNavWaypoint>& list, const TaskTable& tasks) {
    bool any = false;
    for (const auto& row : tasks) {
        any = any || std::any_of(row.begin(), row.end(), [](std::uint8_t n) { return n != 0; });
    }
    if (!any) {
        return {};
    }
    static constexpr char kLetters[] = "ABCDEFGHI";
    std::string text = "-------Related Tasks------\r\n";
    for (int r = 0; r < kTaskRows; ++r) {
        const auto& row = tasks[static_cast<std::size_t>(r)];
        if (std::all_of(row.begin(), row.end(), [](std::uint8_t n) { return n == 0; })) {
            // The first empty row ends the list, so tasks stored after a gap are not shown.
            break;
        }
        text += "Task ";
        if (r < 9) {
            text.push_back(kLetters[r]);
        }
        text += ",,";
        // A row ends at its first 0. With waypoints X and Y in the list, a row of 2, 1, 0 gives
        // "Task A,,Y,X,,".
        for (std::uint8_t n : row) {
            if (n == 0) {
                break;
            }
            if (n <= list.size()) {
                // Task entries are positions from 1, unlike declaration points, which NameOrNumber
                // looks up by stored number. The break on 0 above keeps the subtraction from
                // wrapping.
                text += ColumnText(list[n - 1u].name);
            } else {
                text += StrPrintfA("%04d", int{n});
            }
            text += ",";
        }
        text += ",\r\n";
    }
    return text;
}

std::string DeclarationCRecords(const CGpsNavDeclaration& decl,
                                const std::vector<CGpsNavWaypoint>& list, int flightDay,
                                int flightMonth, int flightYear) {
    const std::vector<CGpsNavDeclPoint> used = decl.UsedPoints();
    if (used.empty()) {
        return {};
    }
    // The first C record holds the declaration's date and time, the flight date, the fixed task
    // number 0001 and the number of turnpoints; four used points end it with "02".
    std::string text = StrPrintfA("C%02d%02d%02d%02d%02d%02d%02d%02d%02d0001%02d\r\n",
                                  Limit99(decl.day), Limit99(decl.month), Limit99(decl.year),
                                  Limit99(decl.hour), Limit99(decl.minute), Limit99(decl.second),
                                  Limit99(flightDay), Limit99(flightMonth), Limit99(flightYear),
                                  TurnpointCount(static_cast<int>(used.size())));
    // Takeoff and landing have no stored position, so they are written with zero coordinates
    // around the declared points.
    text += "C0000000N00000000E0000TAKEOFF    \r\n";
    for (const CGpsNavDeclPoint& p : used) {
        text += "C" + IgcLatitude(p.Latitude()) + IgcLongitude(p.Longitude()) +
                NameOrNumber(list, p.number) + "\r\n";
    }
    text += "C0000000N00000000E0000LANDING    \r\n";
    return text;
}

std::string DeclarationReadText(const CGpsNavConfig& config, const CGpsNavDeclaration& decl,
                                const std::vector<CGpsNavWaypoint>& list) {
    std::string text = StrPrintfA("HFPLTPILOT: %s\r\n", IgcClean(NormalizePilot(config.pilot)));
    text += StrPrintfA("HFGTYGLIDERTYPE: %s\r\n", IgcClean(TrimBlanks(config.gliderType)));
    text += StrPrintfA("HFCIDCOMPETITIONID: %s\r\n", IgcClean(TrimBlanks(config.competitionId)));
    // No flight belongs to a declaration that is only read out, so its flight date is written as
    // 000000.
    return text + DeclarationCRecords(decl, list, 0, 0, 0);
}

// ---------------------------------------------------------------------------------------------

CGpsNavWaypoint MakeUploadWaypoint(int number, std::string_view name, std::string_view description,
                                   double lat, double lon, double elevation, int style) {
    CGpsNavWaypoint wp;
    wp.number = number;
    wp.name = std::string(name.substr(0, std::min<std::size_t>(name.size(), 12)));
    wp.description =
        std::string(description.substr(0, std::min<std::size_t>(description.size(), 12)));
    wp.lat = lat;
    wp.lon = lon;
    // NaN has to be sorted out first because clamp would pass it through, and converting an
    // out-of-range double to int is undefined. The fraction is dropped toward zero: 412.9 becomes
    // 412.
    wp.elevation =
        std::isfinite(elevation) ? static_cast<int>(std::clamp(elevation, -32768.0, 32767.0)) : 0;
    wp.flags = FlagsFromStyle(style);
    return wp;
}

std::string WaypointUploadCommand(const CGpsNavWaypoint& wp) {
    // Ten-thousandths of a minute are used here, one digit finer than the IGC texts: 47.5 degrees
    // becomes "4730.0000N".
    const SplitCoord la = Split(wp.lat, 90.0, 10000);
    const SplitCoord lo = Split(wp.lon, 180.0, 10000);
    const std::string lat = StrPrintfA(
        "%02d%02d.%04d%c", static_cast<int>(la.degrees), static_cast<int>(la.minuteUnits / 10000),
        static_cast<int>(la.minuteUnits % 10000), wp.lat < 0 ? 'S' : 'N');
    const std::string lon = StrPrintfA(
        "%03d%02d.%04d%c", static_cast<int>(lo.degrees), static_cast<int>(lo.minuteUnits / 10000),
        static_cast<int>(lo.minuteUnits % 10000), wp.lon < 0 ? 'W' : 'E');
    // The number is sent twice, and name and description run together, so the name's padding to 12
    // characters marks where the description starts.
    return StrPrintfA("C,%d,%s,%s,%d,%d,%d,%s%s\r", wp.number, lat, lon, wp.elevation, wp.number,
                      int{wp.flags}, Padded(wp.name, 12), Padded(wp.description, 12));
}

std::string TaskCommand(int row, std::span<const std::uint8_t> numbers) {
    std::string text = StrPrintfA("T,%d", row);
    // Every command carries a full row: missing entries are sent as 0, and numbers beyond the row
    // are dropped.
    for (std::size_t i = 0; i < static_cast<std::size_t>(kTaskPointsPerRow); ++i) {
        text += StrPrintfA(",%d", i < numbers.size() ? int{numbers[i]} : 0);
    }
    return text + "\r";
}

std::string DeclarationCommand(int row) {
    return StrPrintfA("D,%d\r", row);
}

std::string DatabaseNameCommand(std::string_view name) {
    // The name always fills 64 characters, so the command has 66 with its letter and CR, and an
    // empty name is sent as blanks.
    return "Y" + Padded(name, 64) + "\r";
}

} // namespace camnav
