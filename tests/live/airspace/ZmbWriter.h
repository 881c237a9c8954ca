#pragma once

// Writes small airspace (zmb) files for the tests, the benchmark and the fuzz seeds, straight
// from the file's documented layout (not from the reader's own constants, so that the two
// check each other).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace test::zmb {

// 2^-20 radians per unit (about 6 m): origins that are multiples of it keep every position
// exact in both the float and the double arithmetic of the reader.
inline constexpr float kScale = 1.0F / 1048576.0F;

// One entry of the point stream.
struct Entry {
    std::uint8_t command = 0x01;
    std::int16_t dx = 0;
    std::int16_t dy = 0;
};
inline Entry Pt(int x, int y) {
    return Entry{0x01, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}
inline Entry Move(int x, int y) {
    return Entry{0x81, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}

struct Airspace {
    // The origin of the points (west longitude and south latitude of the box), radians.
    float west = 0.0F;
    float south = 0.0F;
    // The box's other corners; by default the largest offsets of the outline points.
    std::optional<float> east;
    std::optional<float> north;
    std::uint8_t type = 0;
    std::uint8_t cls = 0;
    std::uint8_t lowerKind = 2;
    std::uint8_t upperKind = 2;
    std::int16_t lower = 0;
    std::int16_t upper = 1000;
    std::int32_t deactivation = 0;
    std::string name;
    bool withName = true; // false: the record's stream ends without a name entry
    std::vector<Entry> entries;
};

// An outline in whole units from the origin; closed repeats the first point at the end.
inline std::vector<Entry> Outline(const std::vector<std::pair<int, int>>& points, bool closed) {
    std::vector<Entry> entries;
    for (const auto& [x, y] : points) {
        entries.push_back(Pt(x, y));
    }
    if (closed && !points.empty()) {
        entries.push_back(Pt(points.front().first, points.front().second));
    }
    return entries;
}

struct Layout {
    std::uint32_t recordSize = 30;
    std::uint32_t pointSize = 5;
    float scale = kScale;
    bool streamBeforeTable = false;
    std::optional<std::uint32_t> maxPoints; // default: the largest point count
    std::uint8_t major = 1;
    std::uint8_t minor = 0;
};

inline Layout MakeLayout(std::uint32_t recordSize, std::uint32_t pointSize = 5,
                         bool streamBeforeTable = false) {
    Layout layout;
    layout.recordSize = recordSize;
    layout.pointSize = pointSize;
    layout.streamBeforeTable = streamBeforeTable;
    return layout;
}

// Where things went in a built file.
struct Built {
    std::string bytes;
    std::uint32_t tableOffset = 0;
    std::uint32_t streamOffset = 0;
};

inline void Put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}
inline void PutFloat(std::string& b, std::size_t at, float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    Put32(b, at, bits);
}
inline void Put16(std::string& b, std::size_t at, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    b[at] = static_cast<char>(u & 0xFF);
    b[at + 1] = static_cast<char>(u >> 8);
}

inline Built Build(const std::vector<Airspace>& airspaces, const Layout& layout = {}) {
    constexpr std::size_t kHeader = 206;
    // The point stream: each record's entries, then its name entry and name.
    std::string stream;
    std::vector<std::uint32_t> offsets;
    std::uint32_t largest = 0;
    for (const Airspace& a : airspaces) {
        offsets.push_back(static_cast<std::uint32_t>(stream.size()));
        std::uint32_t points = 0;
        for (const Entry& e : a.entries) {
            std::string entry(layout.pointSize, '\0');
            entry[0] = static_cast<char>(e.command);
            Put16(entry, 1, e.dx);
            Put16(entry, 3, e.dy);
            stream += entry;
            points += e.command == 0x01 ? 1 : 0;
        }
        largest = std::max(largest, points);
        if (a.withName) {
            std::string entry(layout.pointSize, '\0');
            entry[0] = static_cast<char>(0x40 | (a.name.size() & 0x3F));
            stream += entry;
            stream += a.name.substr(0, 63);
        }
    }
    Built built;
    const std::size_t tableSize = airspaces.size() * layout.recordSize;
    built.tableOffset =
        static_cast<std::uint32_t>(layout.streamBeforeTable ? kHeader + stream.size() : kHeader);
    built.streamOffset =
        static_cast<std::uint32_t>(layout.streamBeforeTable ? kHeader : kHeader + tableSize);

    std::string& b = built.bytes;
    b.assign(kHeader + tableSize + stream.size(), '\0');
    b[0] = static_cast<char>(0xC2);
    b[1] = 'Z';
    b[2] = 'M';
    b[3] = 'B';
    b[132] = static_cast<char>(layout.major);
    b[133] = static_cast<char>(layout.minor);
    Put32(b, 154, layout.recordSize);
    Put32(b, 158, layout.pointSize);
    Put32(b, 162, static_cast<std::uint32_t>(airspaces.size()));
    Put32(b, 166, layout.maxPoints.value_or(largest));
    PutFloat(b, 194, layout.scale);
    Put32(b, 198, built.tableOffset);
    Put32(b, 202, built.streamOffset);
    b.replace(built.streamOffset, stream.size(), stream);

    for (std::size_t i = 0; i < airspaces.size(); ++i) {
        const Airspace& a = airspaces[i];
        // The box from the outline's points (moves shift the origin), unless given.
        float x = 0.0F;
        float y = 0.0F;
        float maxX = 0.0F;
        float maxY = 0.0F;
        for (const Entry& e : a.entries) {
            if (e.command == 0x81) {
                x += static_cast<float>(e.dx);
                y += static_cast<float>(e.dy);
            } else if (e.command == 0x01) {
                maxX = std::max(maxX, x + static_cast<float>(e.dx));
                maxY = std::max(maxY, y + static_cast<float>(e.dy));
            }
        }
        const std::size_t at = built.tableOffset + i * layout.recordSize;
        PutFloat(b, at + 0, a.west);
        PutFloat(b, at + 4, a.north.value_or(a.south + maxY * layout.scale));
        PutFloat(b, at + 8, a.east.value_or(a.west + maxX * layout.scale));
        PutFloat(b, at + 12, a.south);
        b[at + 16] = static_cast<char>((a.type & 0x0F) | ((a.cls & 0x07) << 4));
        b[at + 17] = static_cast<char>((a.lowerKind & 0x0F) | ((a.upperKind & 0x0F) << 4));
        Put16(b, at + 18, a.lower);
        Put16(b, at + 20, a.upper);
        Put32(b, at + 22, offsets[i]);
        Put32(b, at + 26, static_cast<std::uint32_t>(a.deactivation));
    }
    return built;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // A new file each time: rewriting a file cut to zero length makes some file systems
    // (ext4) flush it to the disk when it is closed, which makes loops of rewrites slow.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The little-endian 32-bit value at an offset of a file's bytes.
inline std::int32_t Get32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    }
    return static_cast<std::int32_t>(v);
}

} // namespace test::zmb
