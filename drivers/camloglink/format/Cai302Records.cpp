/*
 * Converts the recorder's pilot, glider, declaration and waypoint answers into structs, and builds
 * the commands that write such data back. For pilot, glider and waypoints the record length R
 * comes first, from a separate answer; it gives the size of the record's answer and is then passed
 * to the parser. The parsers test lengths but not checksums, so the answer's check belongs before
 * them. To change a pilot or glider, read the record, replace its texts with ApplyDeclaration and
 * build the command from the same struct, because the other values go back as they were read.
 */
#include "drivers/camloglink/format/Cai302Records.h"

#include "core/codec/BigEndian.h"
#include "core/codec/TextBasics.h"
#include "core/text/Format.h"
#include "core/text/WideBytes.h"
#include "core/types/Unknown.h"
#include "drivers/camloglink/format/Cai302Protocol.h"
#include "navdata/igc/Declaration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cai {

namespace {

// A short answer's length is one byte: R + 9 can be at most 255.
constexpr int kMaxRecordLength = 255 - 9;
// Each minimum plus 9 is the byte count that just reaches the last field read: 42 + 9 = 51 bytes,
// so index 50 is the last. Reading a field further on means raising the minimum.
constexpr int kMinPilotRecordLength = 42;    // fields up to byte 50
constexpr int kMinGliderRecordLength = 30;   // fields up to byte 38
constexpr int kMinWaypointRecordLength = 32; // fields up to byte 40

// Once this passes, the parsers read at fixed offsets without further tests. R is tested again
// because it arrives as a separate argument, and the lower bound comes before the cast so that a
// negative R cannot become a huge size.
bool RecordFits(std::span<const std::uint8_t> answer, int recordLength, int minimum) {
    return recordLength >= minimum && recordLength <= kMaxRecordLength &&
           answer.size() >= static_cast<std::size_t>(recordLength) + 9;
}

// The position of R differs by answer: byte 4 for the pilot, 3 for the glider, 5 for the
// waypoints.
std::optional<int> RecordLength(std::span<const std::uint8_t> answer, std::size_t at, int minimum) {
    if (answer.size() <= at) {
        return std::nullopt;
    }
    const int length = answer[at];
    if (length < minimum || length > kMaxRecordLength) {
        return std::nullopt;
    }
    return length;
}

// Has no bounds check of its own: the caller must have made sure that bytes `at` and `at` + 1
// exist.
std::uint16_t Be16(std::span<const std::uint8_t> answer, std::size_t at) {
    return codec::GetBe<std::uint16_t>(answer.data() + at);
}

std::string Trimmed(std::string_view text) {
    return std::string(codec::Trim<char>(text, codec::Blanks::SpaceTab));
}

// "%-N.Ns" of a command field: padded with blanks or cut to exactly `width` bytes.
std::string Padded(std::string_view text, std::size_t width) {
    // The width counts bytes, not characters. "ABC" at width 12 gets nine blanks, and a longer
    // text is cut without notice.
    std::string field = CaiCommandField(text);
    field.resize(width, ' ');
    return field;
}

} // namespace

// ---- pilot --------------------------------------------------------------------------------

std::optional<int> ParsePilotRecordLength(std::span<const std::uint8_t> answer) {
    return RecordLength(answer, 4, kMinPilotRecordLength);
}

// A negative length counts as 0, since the cast would otherwise turn it into a huge size; R = 42
// gives 51.
std::size_t PilotRecordAnswerLength(int recordLength) {
    return static_cast<std::size_t>(std::max(recordLength, 0)) + 9;
}

bool ParsePilotRecord(std::span<const std::uint8_t> answer, int recordLength,
                      CaiPilotRecord& record) {
    if (!RecordFits(answer, recordLength, kMinPilotRecordLength)) {
        return false;
    }
    // Filled apart from the caller's record and moved over as a whole at the end.
    CaiPilotRecord parsed;
    parsed.recordLength = recordLength;
    parsed.name = CaiFieldText(answer.subspan(3, 24));
    std::copy_n(answer.begin() + 27, 6, parsed.p.begin());
    for (std::size_t i = 0; i < parsed.w.size(); ++i) {
        // The six values take bytes 33 to 44, high byte first; p7 follows at 45.
        parsed.w[i] = Be16(answer, 33 + 2 * i);
    }
    parsed.p7 = answer[45];
    parsed.readOnly = Be16(answer, 49);
    // w8 ends at byte 52, which needs 53 bytes and so R of at least 44. For R of 42 or 43 all
    // three fields stay 0, although readOnly, which lies between w7 and w8, is still read.
    if (recordLength > 43) {
        parsed.p8 = answer[46];
        parsed.w7 = Be16(answer, 47);
        parsed.w8 = Be16(answer, 51);
    }
    record = std::move(parsed);
    return true;
}

// The order of the fields is the command's, not that of the answer bytes, and readOnly is left
// out. A record without p8, w7 and w8 sends them as 0.
std::string CaiPilotCommand(const CaiPilotRecord& record) {
    std::string command = "O," + Padded(record.name, 24) + ",";
    // Each number brings its own comma, so the command ends in ",\r"; the glider command has no
    // such last comma.
    const auto add = [&command](int value) { command += std::to_string(value) + ","; };
    for (const std::uint8_t p : record.p) {
        add(p);
    }
    for (const std::uint16_t w : record.w) {
        add(w);
    }
    add(record.p7);
    add(record.p8);
    add(record.w7);
    add(record.w8);
    return command + "\r";
}

// ---- glider -------------------------------------------------------------------------------

std::optional<int> ParseGliderRecordLength(std::span<const std::uint8_t> answer) {
    return RecordLength(answer, 3, kMinGliderRecordLength);
}

std::size_t GliderRecordAnswerLength(int recordLength) {
    return static_cast<std::size_t>(std::max(recordLength, 0)) + 9;
}

bool ParseGliderRecord(std::span<const std::uint8_t> answer, int recordLength,
                       CaiGliderRecord& record) {
    if (!RecordFits(answer, recordLength, kMinGliderRecordLength)) {
        return false;
    }
    // Bytes 30, 35 and 36 are skipped and not kept anywhere, so a caller cannot get them from the
    // struct.
    CaiGliderRecord parsed;
    parsed.recordLength = recordLength;
    parsed.gliderType = CaiFieldText(answer.subspan(3, 12));
    parsed.competitionId = CaiFieldText(answer.subspan(15, 12));
    std::copy_n(answer.begin() + 27, 3, parsed.g.begin());
    parsed.h1 = Be16(answer, 31);
    parsed.h2 = Be16(answer, 33);
    parsed.h3 = Be16(answer, 37);
    record = std::move(parsed);
    return true;
}

std::string CaiGliderCommand(const CaiGliderRecord& record) {
    std::string command =
        "G," + Padded(record.gliderType, 12) + "," + Padded(record.competitionId, 12) + ",";
    for (const std::uint8_t g : record.g) {
        command += std::to_string(g) + ",";
    }
    // The 0 between h2 and h3 is a constant, not a value from the record.
    command += std::to_string(record.h1) + "," + std::to_string(record.h2) + ",0," +
               std::to_string(record.h3) + "\r";
    return command;
}

// ---- pilot and glider as the declaration's texts --------------------------------------------

void DeclarationFromRecords(const CaiPilotRecord& pilot, const CaiGliderRecord& glider,
                            CDeclaration& declaration) {
    // Only the declaration gets trimmed texts; the records keep their padding.
    declaration.plt = AnsiBytesToWide(Trimmed(pilot.name));
    declaration.gty = AnsiBytesToWide(Trimmed(glider.gliderType));
    declaration.cid = AnsiBytesToWide(Trimmed(glider.competitionId));
}

void ApplyDeclaration(const CDeclaration& declaration, CaiPilotRecord& pilot,
                      CaiGliderRecord& glider) {
    // Texts are stored here at full length. A name of 30 bytes stays so in the record and is cut
    // to 24 only when CaiPilotCommand pads it.
    pilot.name = WideToAnsiBytes(declaration.plt);
    glider.gliderType = WideToAnsiBytes(declaration.gty);
    glider.competitionId = WideToAnsiBytes(declaration.cid);
}

// ---- declared points ----------------------------------------------------------------------

std::optional<std::vector<CaiDeclaredPoint>>
ParseDeclarationBlock(std::span<const std::uint8_t> answer) {
    constexpr std::size_t kFirstPoint = 13, kPointSize = 20;
    // Also keeps the unsigned subtraction below from wrapping.
    if (answer.size() < kFirstPoint) {
        return std::nullopt;
    }
    const std::size_t held = (answer.size() - kFirstPoint) / kPointSize;
    // The smallest of the stated count, the fixed maximum and the whole points present wins. An
    // answer of 60 bytes holds (60 - 13) / 20 = 2 points, whatever byte 11 says; a point cut off
    // at the end is dropped. A full answer of 321 bytes has room for 15, so there the maximum of
    // 14 decides.
    const std::size_t count = std::min(
        {static_cast<std::size_t>(answer[11]), static_cast<std::size_t>(kMaxDeclaredPoints), held});
    std::vector<CaiDeclaredPoint> points;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kFirstPoint + i * kPointSize;
        CaiDeclaredPoint point;
        // Within a point's 20 bytes, latitude is at 0, longitude at 4 and the name at 8 to 19.
        point.latitude = CaiLatitudeFromRaw(codec::GetBe<std::uint32_t>(answer.data() + at));
        point.longitude = CaiLongitudeFromRaw(codec::GetBe<std::uint32_t>(answer.data() + at + 4));
        point.name = Trimmed(CaiFieldText(answer.subspan(at + 8, 12)));
        points.push_back(std::move(point));
    }
    return points;
}

std::string CaiDeclarationPointCommand(int index, double latitude, double longitude,
                                       std::string_view name) {
    // Point 13, the last one within kMaxDeclaredPoints, is sent as number 141.
    return "D," + std::to_string(kFirstDeclarationPointNumber + index) + "," +
           CaiLatitudeText(latitude) + "," + CaiLongitudeText(longitude) + "," + Padded(name, 12) +
           "\r";
}

// ---- waypoints ----------------------------------------------------------------------------

std::optional<CaiWaypointCount> ParseWaypointCount(std::span<const std::uint8_t> answer) {
    if (answer.size() < 6) {
        return std::nullopt;
    }
    const std::optional<int> length = RecordLength(answer, 5, kMinWaypointRecordLength);
    if (!length) {
        return std::nullopt;
    }
    // The count is passed on as sent, 0 to 65535; only R is checked.
    return CaiWaypointCount{Be16(answer, 3), *length};
}

std::string WaypointRecordCommand(int index) {
    return "C " + std::to_string(index) + "\r";
}

std::size_t WaypointRecordAnswerLength(int recordLength) {
    return static_cast<std::size_t>(std::max(recordLength, 0)) + 9;
}

// Bytes 13 to 16, between elevation and name, are not read. The description ends at byte 40, the
// last one that the minimum R of 32 guarantees.
bool ParseWaypointRecord(std::span<const std::uint8_t> answer, int recordLength,
                         CaiWaypoint& waypoint) {
    if (!RecordFits(answer, recordLength, kMinWaypointRecordLength)) {
        return false;
    }
    CaiWaypoint parsed;
    parsed.latitude = CaiLatitudeFromRaw(codec::GetBe<std::uint32_t>(answer.data() + 3));
    parsed.longitude = CaiLongitudeFromRaw(codec::GetBe<std::uint32_t>(answer.data() + 7));
    // Read as signed, so 0xFFFF is -1 and not 65535.
    parsed.elevation = codec::GetBe<std::int16_t>(answer.data() + 11);
    parsed.name = Trimmed(CaiFieldText(answer.subspan(17, 12)));
    parsed.description = Trimmed(CaiFieldText(answer.subspan(29, 12)));
    waypoint = std::move(parsed);
    return true;
}

std::string CaiWaypointListLine(const CaiWaypoint& waypoint) {
    // The program's waypoint-text reader finds the hemisphere letter at a fixed place, where
    // the command form's fourth decimal would stand, and would turn southern and western
    // waypoints round; both forms hold whole thousandths of a minute, so nothing is lost.
    return CaiCommandField(waypoint.name) + "," +
           WideToAnsiBytes(FormatLatitudeFile(waypoint.latitude, true, false)) + "," +
           WideToAnsiBytes(FormatLongitudeFile(waypoint.longitude, true, false)) + "," +
           std::to_string(waypoint.elevation) + "ft,1," + CaiCommandField(waypoint.description) +
           "\r\n";
}

std::string CaiWaypointLine(int index, double latitude, double longitude, double elevation,
                            std::string_view name, std::string_view description) {
    // The limit also keeps the printed number within six characters, "-32768" being the longest.
    const double metres = IsKnown(elevation) ? std::clamp(elevation, -32768.0, 32767.0) : 0.0;
    char number[32];
    std::snprintf(number, sizeof number, "%.0f", metres); // no decimal point: no locale
    // The index appears twice: as it is after "c", and one higher after the elevation, so waypoint
    // 0 carries 0 and 1.
    std::string line = "c," + std::to_string(index) + "," + CaiLatitudeText(latitude) + "," +
                       CaiLongitudeText(longitude) + "," + number + "," +
                       std::to_string(index + 1) + ",11," + Padded(name, 12) + "," +
                       Padded(description, 12);
    // Must run once the line holds all its fields, because commas and padding blanks count too:
    // "c,0," alone adds 99 + 44 + 48 + 44 = 235. The cast makes bytes from 0x80 up add 128 to 255
    // rather than a negative value where char is signed.
    long sum = 0;
    for (const char c : line) {
        sum += static_cast<unsigned char>(c);
    }
    return line + ",~" + std::to_string(sum) + "\r";
}

} // namespace cai
