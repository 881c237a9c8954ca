/*
 * Converts between the recorder's raw database image and CVolkDatabase. Both directions share one
 * layout: table headers at the front, table records from byte 48, and the declaration as a chain
 * of length-prefixed records from byte 12288. Unpacking finds each table's records through its
 * header, decodes them, and hands over the result when all three tables are usable. Packing sends
 * the tables one after another through ImageWriter, whose cursor places each behind the one
 * before, then adds the declaration with a cursor of its own. Records that no longer fit are left
 * out.
 */
#include "drivers/volklink/format/VolkDatabase.h"

#include "core/codec/TextBasics.h"
#include "drivers/volklink/format/VolkPointRecord.h"
#include "drivers/volklink/format/VolkText.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t kHeaderSize = 6;
// Leaves room for eight headers of 6 bytes; the tables here use slots 0, 1 and 3.
constexpr std::size_t kRecordsStart = 48;
constexpr std::size_t kDeclarationStart = 12288;
constexpr std::size_t kDeclarationSize = 4096;
// The first-record offset of a table without records; it is what a header of untouched 0xFF filler
// reads as.
constexpr unsigned kNoRecords = 0xFFFF;
// Coordinates are stored in thousandths of an arc minute: 60 minutes times 1000.
constexpr double kUnitsPerDegree = 60000.0;

// recordLength and keyLength go into one header byte each, so neither may exceed 255. Reading
// takes the record length from the image's header and ignores the key length.
struct TableLayout {
    int index;
    std::size_t recordLength;
    std::uint8_t keyLength;
};
constexpr TableLayout kWaypointTable{0, CVolkPointRecord::kSize, 6};
constexpr TableLayout kPilotTable{1, 16, 16};
constexpr TableLayout kRouteTable{3, 144, 14};
constexpr std::size_t kRouteNameLength = 14;
constexpr std::size_t kPilotLength = 16;

// Declaration record ids and the fixed sizes of their texts (with the closing 0 byte).
constexpr std::uint8_t kIdPilot = 1; // to 4
constexpr std::size_t kPilotPartLength = 16;
constexpr std::uint8_t kIdGliderType = 5;
constexpr std::uint8_t kIdGliderId = 6;
constexpr std::uint8_t kIdCompetitionId = 7;
constexpr std::uint8_t kIdCompetitionClass = 8;
constexpr std::size_t kGliderTypeLength = 12;
constexpr std::size_t kGliderIdLength = 7;
constexpr std::size_t kCompetitionIdLength = 3;
constexpr std::size_t kCompetitionClassLength = 12;
constexpr std::uint8_t kIdTurnpointCount = 16;
constexpr std::uint8_t kIdTakeoff = 32;
constexpr std::uint8_t kIdStart = 33;
constexpr std::uint8_t kIdFinish = 34;
// Turnpoint i is stored under id 49 + i, so the third one has id 51.
constexpr std::uint8_t kIdFirstTurnpoint = 49;
constexpr std::size_t kDeclaredPointSize = 16;

unsigned Be16(const std::uint8_t* b) {
    return (unsigned{b[0]} << 8) | b[1];
}

// Text of blanks alone comes back empty, because the search then finds no last character and the
// erase starts at 0.
std::string TrimmedText(std::span<const std::uint8_t> bytes) {
    std::string text = VolkFieldText(bytes, bytes.size());
    const std::size_t last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

// ---- reading ------------------------------------------------------------------------------

CVolkWaypoint WaypointFrom(const CVolkPointRecord& r) {
    CVolkWaypoint wp;
    wp.name = codec::AsciiUpper(r.NameText());
    wp.type = r.type;
    wp.lat = static_cast<float>(r.lat / kUnitsPerDegree);
    wp.lon = static_cast<float>(r.lon / kUnitsPerDegree);
    return wp;
}

// Needs at least 16 bytes; the caller checks that. Byte 13 holds the direction in steps of 2. Byte
// 14 depends on byte 15: for a line its two halves are factors of the length, so 0x2A gives 2 * 10
// = 20; otherwise 0x31 means sector radius 3 and cylinder radius 1.
CVolkDeclaredPoint DeclaredPointFrom(std::span<const std::uint8_t> b) {
    CVolkDeclaredPoint p;
    p.point = WaypointFrom(CVolkPointRecord::Decode(b));
    p.direction = b[13] * 2;
    p.line = b[15] == 1;
    if (p.line) {
        p.lineLength = (b[14] >> 4) * (b[14] & 0x0Fu);
    } else {
        p.sectorRadius = b[14] >> 4;
        p.cylinderRadius = b[14] & 0x0Fu;
    }
    return p;
}

// The data of the first declaration record with that id; empty when there is none before a
// record of length below 2 or one that would end beyond the area.
std::span<const std::uint8_t> FindDeclarationRecord(std::span<const std::uint8_t> area,
                                                    std::uint8_t id) {
    std::size_t pos = 0;
    while (pos + 2 <= area.size()) {
        const std::size_t length = area[pos];
        // The length byte counts itself and the id, so a value below 2 would make the data size
        // below wrap around, and 0 would keep the walk on the same record forever. Filler of 0xFF
        // passes as records of length 255 with id 0xFF, which matches none of the ids used here.
        if (length < 2 || pos + length > area.size()) {
            break;
        }
        if (area[pos + 1] == id) {
            return area.subspan(pos + 2, length - 2);
        }
        pos += length;
    }
    return {};
}

// The records of one table, or false when its header cannot be used.
bool TableRecords(std::span<const std::uint8_t> image, const TableLayout& table,
                  std::size_t layoutSize, std::vector<std::span<const std::uint8_t>>& records) {
    records.clear();
    // Reads the header without a bounds check; the caller has made sure that the image holds the
    // whole header area.
    const std::uint8_t* h = image.data() + table.index * kHeaderSize;
    const std::size_t first = Be16(h);
    if (first == kNoRecords) {
        return true;
    }
    // This is the start of the last record, not the end of the table. With first 48, last 80 and
    // length 16 the count below is 32 / 16 + 1 = 3.
    const std::size_t last = Be16(h + 2);
    const std::size_t length = h[4];
    if (length == 0 || last < first) {
        return false;
    }
    const std::size_t count = (last - first) / length + 1;
    for (std::size_t i = 0; i < count; ++i) {
        // The step is the length from the header, while layoutSize is what the decoder needs, so
        // longer records are accepted and their extra bytes skipped. The spans point into the
        // image and are valid as long as it is.
        const std::size_t at = first + i * length;
        if (at + layoutSize > image.size()) {
            return false;
        }
        records.push_back(image.subspan(at, layoutSize));
    }
    return true;
}

// Appends to d.pilot and d.turnpoints, so d must come in fresh. Missing records leave their texts
// empty and their points at the defaults.
void ReadDeclaration(std::span<const std::uint8_t> area, CVolkDeclaration& d) {
    for (std::uint8_t part = 0; part < 4; ++part) {
        d.pilot += VolkFieldText(FindDeclarationRecord(area, kIdPilot + part), kPilotPartLength);
    }
    // Trimmed after the four parts are joined: a blank at the end of one part may be the gap
    // between two words of the name.
    const std::size_t last = d.pilot.find_last_not_of(' ');
    d.pilot.erase(last == std::string::npos ? 0 : last + 1);
    // Only the field's width counts: what a record holds beyond it is never written back.
    const auto field = [&](std::uint8_t id, std::size_t length) {
        const auto record = FindDeclarationRecord(area, id);
        return TrimmedText(record.first(std::min(record.size(), length)));
    };
    d.gliderType = field(kIdGliderType, kGliderTypeLength);
    d.gliderId = field(kIdGliderId, kGliderIdLength);
    d.competitionClass = field(kIdCompetitionClass, kCompetitionClassLength);
    d.competitionId = field(kIdCompetitionId, kCompetitionIdLength);
    const auto point = [&](std::uint8_t id, CVolkDeclaredPoint& p) {
        const auto data = FindDeclarationRecord(area, id);
        if (data.size() >= kDeclaredPointSize) {
            p = DeclaredPointFrom(data);
        }
        return data.size() >= kDeclaredPointSize;
    };
    point(kIdTakeoff, d.takeoff);
    point(kIdStart, d.start);
    point(kIdFinish, d.finish);
    const auto count = FindDeclarationRecord(area, kIdTurnpointCount);
    // The count is recorder data and is capped before it drives the loop and the ids.
    const unsigned n =
        count.empty() ? 0 : std::min<unsigned>(count[0], CVolkDeclaration::kMaxTurnpoints);
    for (unsigned i = 0; i < n; ++i) {
        CVolkDeclaredPoint p;
        // A turnpoint the area does not hold stays an empty point, so that the count holds.
        (void)point(static_cast<std::uint8_t>(kIdFirstTurnpoint + i), p);
        d.turnpoints.push_back(p);
    }
}

// ---- writing ------------------------------------------------------------------------------

std::int32_t Units(float degrees, float limit) {
    // Clamping comes before the conversion so that the result fits the integer. Rounding matters
    // because a float often lies just below its decimal value: 8.7f times 60000 is about
    // 521999.99, which truncation would turn into 521999 instead of 522000.
    const double clamped = std::clamp(static_cast<double>(degrees), -double{limit}, double{limit});
    return static_cast<std::int32_t>(std::lround(clamped * kUnitsPerDegree));
}

CVolkPointRecord RecordFrom(const CVolkWaypoint& wp) {
    CVolkPointRecord r;
    r.SetName(wp.name);
    // Held to 0..127, so the top bit of the byte stays clear.
    r.type = static_cast<std::uint8_t>(std::clamp(wp.type, 0, 127));
    r.lat = Units(wp.lat, 90.0f);
    r.lon = Units(wp.lon, 180.0f);
    return r;
}

// Text cut to its field and padded with 0 bytes to length + 1 (the closing 0 byte).
std::vector<std::uint8_t> TextField(std::string_view text, std::size_t length) {
    const std::string upper = codec::AsciiUpper(text.substr(0, std::min(text.size(), length)));
    std::vector<std::uint8_t> field(length + 1, 0);
    std::copy(upper.begin(), upper.end(), field.begin());
    return field;
}

// Builds the image front to back. Each table needs OpenTable, its AddRecord calls and CloseTable
// before the next is opened, since they share one cursor. Declaration records may be added
// independently of that. The 0xFF fill makes a table that is never written read as having no
// records.
class ImageWriter {
public:
    ImageWriter() : m_image(CVolkDatabase::kImageSize, 0xFF) {}

    void OpenTable(const TableLayout& table) {
        m_table = table;
        m_first = m_cursor;
        m_count = 0;
    }
    // The record must be exactly as long as the open table's recordLength, by which the cursor
    // moves. One that would run into the declaration area is dropped and not counted, so the
    // header describes just what was stored.
    void AddRecord(std::span<const std::uint8_t> record) {
        if (m_cursor + m_table.recordLength > kDeclarationStart) {
            return;
        }
        std::copy(record.begin(), record.end(), m_image.begin() + m_cursor);
        m_cursor += m_table.recordLength;
        ++m_count;
    }
    void CloseTable() {
        if (m_count == 0) {
            return; // the header stays 0xFF: no records
        }
        // Three records of 16 bytes from offset 48 give last = 48 + 16 * 2 = 80, stored high byte
        // first as 00 30 00 50. Offsets stay below 12288, so they fit two bytes and cannot be
        // mistaken for 0xFFFF.
        const std::size_t last = m_first + m_table.recordLength * (m_count - 1);
        std::uint8_t* h = m_image.data() + m_table.index * kHeaderSize;
        h[0] = static_cast<std::uint8_t>(m_first >> 8);
        h[1] = static_cast<std::uint8_t>(m_first);
        h[2] = static_cast<std::uint8_t>(last >> 8);
        h[3] = static_cast<std::uint8_t>(last);
        h[4] = static_cast<std::uint8_t>(m_table.recordLength);
        h[5] = m_table.keyLength;
    }
    // The stored length includes the two leading bytes: a 17-byte text field is written with
    // length 19. It must fit one byte, so data may be at most 253 bytes long.
    void AddDeclaration(std::uint8_t id, std::span<const std::uint8_t> data) {
        const std::size_t length = data.size() + 2;
        if (m_declCursor + length > kDeclarationSize) {
            return;
        }
        std::uint8_t* p = m_image.data() + kDeclarationStart + m_declCursor;
        p[0] = static_cast<std::uint8_t>(length);
        p[1] = id;
        std::copy(data.begin(), data.end(), p + 2);
        m_declCursor += length;
    }
    // Moves the image out, so this has to be the last call on the writer.
    std::vector<std::uint8_t> Take() { return std::move(m_image); }

private:
    std::vector<std::uint8_t> m_image;
    TableLayout m_table = kWaypointTable;
    std::size_t m_cursor = kRecordsStart;
    std::size_t m_first = kRecordsStart;
    std::size_t m_count = 0;
    std::size_t m_declCursor = 0;
};

std::vector<std::uint8_t> DeclaredPointBytes(const CVolkDeclaredPoint& p) {
    std::vector<std::uint8_t> b(kDeclaredPointSize, 0);
    // Encode gets the whole buffer and therefore runs first; bytes 13 to 15 are set after it.
    RecordFrom(p.point).Encode(b);
    // Halving drops an odd unit: 135 is stored as 67 and reads back as 134.
    b[13] = static_cast<std::uint8_t>(std::clamp(p.direction, 0, 510) / 2);
    if (p.line) {
        std::uint8_t size = 0;
        // Looks for the smallest factor whose partner also fits four bits. Length 20 fails with 1
        // * 20 and is stored as 2 * 10, 0x2A; length 0 becomes 0x10, which multiplies back to 0. A
        // length without such a pair, like 17, is stored as 0.
        for (unsigned i = 1; i <= 15; ++i) {
            if (p.lineLength % i == 0 && p.lineLength / i < 16) {
                size = static_cast<std::uint8_t>(i << 4 | p.lineLength / i);
                break;
            }
        }
        b[14] = size;
        b[15] = 1;
    } else {
        b[14] = static_cast<std::uint8_t>(std::min(p.sectorRadius, 15u) << 4 |
                                          std::min(p.cylinderRadius, 15u));
        b[15] = 0;
    }
    return b;
}

void WriteDeclaration(const CVolkDeclaration& d, ImageWriter& w) {
    for (std::size_t part = 0; part < 4; ++part) {
        const std::string_view pilot = d.pilot;
        // The start is capped at the name's length because substr throws beyond it. A name of 20
        // characters fills part 0, puts 4 into part 1 and leaves parts 2 and 3 all 0.
        const std::size_t from = std::min(pilot.size(), part * kPilotPartLength);
        w.AddDeclaration(static_cast<std::uint8_t>(kIdPilot + part),
                         TextField(pilot.substr(from), kPilotPartLength));
    }
    w.AddDeclaration(kIdGliderType, TextField(d.gliderType, kGliderTypeLength));
    w.AddDeclaration(kIdGliderId, TextField(d.gliderId, kGliderIdLength));
    w.AddDeclaration(kIdCompetitionClass, TextField(d.competitionClass, kCompetitionClassLength));
    w.AddDeclaration(kIdCompetitionId, TextField(d.competitionId, kCompetitionIdLength));
    w.AddDeclaration(kIdTakeoff, DeclaredPointBytes(d.takeoff));
    // The same cap governs the count byte and the records written below, so the two agree.
    const std::size_t count =
        std::min<std::size_t>(d.turnpoints.size(), CVolkDeclaration::kMaxTurnpoints);
    const std::uint8_t countByte = static_cast<std::uint8_t>(count);
    w.AddDeclaration(kIdTurnpointCount, std::span(&countByte, 1));
    w.AddDeclaration(kIdStart, DeclaredPointBytes(d.start));
    w.AddDeclaration(kIdFinish, DeclaredPointBytes(d.finish));
    for (std::size_t i = 0; i < count; ++i) {
        w.AddDeclaration(static_cast<std::uint8_t>(kIdFirstTurnpoint + i),
                         DeclaredPointBytes(d.turnpoints[i]));
    }
}

} // namespace

// On failure db is left empty rather than half filled: it is cleared first and the result is built
// in a local. One unusable table header rejects the whole image.
bool UnpackVolkDatabase(std::span<const std::uint8_t> image, CVolkDatabase& db) {
    db = CVolkDatabase{};
    if (image.size() < kRecordsStart) {
        return false;
    }
    CVolkDatabase read;
    std::vector<std::span<const std::uint8_t>> records;
    if (!TableRecords(image, kWaypointTable, CVolkPointRecord::kSize, records)) {
        return false;
    }
    for (const auto& r : records) {
        read.waypoints.push_back(WaypointFrom(CVolkPointRecord::Decode(r)));
    }
    if (!TableRecords(image, kRouteTable, kRouteTable.recordLength, records)) {
        return false;
    }
    for (const auto& r : records) {
        CVolkRoute route;
        route.name = codec::AsciiUpper(TrimmedText(r.first(kRouteNameLength)));
        // Unused points are skipped, so a used point behind a gap moves up in the list.
        for (std::size_t i = 0; i < CVolkDatabase::kRoutePoints; ++i) {
            const auto point =
                r.subspan(kRouteNameLength + i * CVolkPointRecord::kSize, CVolkPointRecord::kSize);
            // An unused point has 0xFF in its name.
            if (point[0] != 0xFF) {
                route.points.push_back(WaypointFrom(CVolkPointRecord::Decode(point)));
            }
        }
        read.routes.push_back(std::move(route));
    }
    if (!TableRecords(image, kPilotTable, kPilotLength, records)) {
        return false;
    }
    for (const auto& r : records) {
        read.pilots.push_back(TrimmedText(r));
    }
    // An image that ends before the declaration area is still accepted, with the declaration at
    // its defaults.
    if (image.size() > kDeclarationStart) {
        const auto area = image.subspan(kDeclarationStart);
        ReadDeclaration(area.first(std::min(area.size(), kDeclarationSize)), read.declaration);
    }
    db = std::move(read);
    return true;
}

// Returns an image of the full fixed size whatever db holds. The table order also decides who gets
// the space: pilots and then routes have what the tables before them left.
std::vector<std::uint8_t> PackVolkDatabase(const CVolkDatabase& db) {
    ImageWriter w;
    // One buffer serves all three tables, sized for the route record as the longest; each record
    // is copied into the image before the next overwrites it.
    std::uint8_t record[kRouteTable.recordLength];

    w.OpenTable(kWaypointTable);
    for (const CVolkWaypoint& wp : db.waypoints) {
        RecordFrom(wp).Encode(std::span(record, CVolkPointRecord::kSize));
        w.AddRecord(std::span(record, CVolkPointRecord::kSize));
    }
    w.CloseTable();

    w.OpenTable(kPilotTable);
    for (const std::string& pilot : db.pilots) {
        // Blank padding clears the previous record's bytes and is removed again by TrimmedText on
        // reading.
        std::fill_n(record, kPilotLength, std::uint8_t{' '});
        const std::string upper = codec::AsciiUpper(pilot.substr(0, kPilotLength));
        std::copy(upper.begin(), upper.end(), record);
        w.AddRecord(std::span(record, kPilotLength));
    }
    w.CloseTable();

    w.OpenTable(kRouteTable);
    for (const CVolkRoute& route : db.routes) {
        std::fill_n(record, kRouteNameLength, std::uint8_t{' '});
        const std::string name = codec::AsciiUpper(route.name.substr(0, kRouteNameLength));
        std::copy(name.begin(), name.end(), record);
        // Runs over all point slots of the record, so route points beyond kRoutePoints are not
        // written and free slots are marked unused.
        for (std::size_t i = 0; i < CVolkDatabase::kRoutePoints; ++i) {
            const auto point = std::span(record + kRouteNameLength + i * CVolkPointRecord::kSize,
                                         CVolkPointRecord::kSize);
            if (i < route.points.size()) {
                RecordFrom(route.points[i]).Encode(point);
            } else {
                // Clears what the previous route left in the slot; the 0xFF name bytes are then
                // what unpacking recognises as unused.
                std::fill(point.begin(), point.end(), std::uint8_t{0});
                std::fill_n(point.begin(), CVolkPointRecord::kNameLength, std::uint8_t{0xFF});
                point[6] = 0x7F;
            }
        }
        w.AddRecord(std::span(record, kRouteTable.recordLength));
    }
    w.CloseTable();

    WriteDeclaration(db.declaration, w);
    return w.Take();
}
