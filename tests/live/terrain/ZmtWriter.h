#pragma once

// Writes terrain files (zmt) for the tests, the benchmark and the fuzzer's seeds: a header
// of 241 bytes, the 88-byte tile records, the three sections of elevation areas, the section
// of map elements and labels, and the elevation grids last, with every offset worked out
// here. Hand-broken files start from a good one and change its bytes.

#include "core/codec/LittleEndian.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// Where the header and tile fields lie in a written file.
namespace zmt {
constexpr std::size_t kHeaderSize = 241;
constexpr std::size_t kTileSize = 88;
constexpr std::size_t kMagic = 0;
constexpr std::size_t kTileCount = 132;
constexpr std::size_t kMaxShape = 136;
constexpr std::size_t kWest = 148;
constexpr std::size_t kNorth = 152;
constexpr std::size_t kEast = 156;
constexpr std::size_t kSouth = 160;
constexpr std::size_t kSection0 = 172; // then 176, 180, 184
constexpr std::size_t kElevation = 188;
constexpr std::size_t kUnit = 192;
constexpr std::size_t kTileWidth = 200;
constexpr std::size_t kTileHeight = 208;
constexpr std::size_t kSwitch = 216;
constexpr std::size_t kStepLon = 217;
constexpr std::size_t kStepLat = 225;
constexpr std::size_t kRowLength = 233;
// Within a tile record.
constexpr std::size_t kTileX0 = 0;
constexpr std::size_t kTileY0 = 8;
constexpr std::size_t kTileAreas = 16;    // level k (0-2): offset at 16 + 8k, count at 20 + 8k
constexpr std::size_t kTileElements = 40; // list slot j (0-3): offset at 40 + 8j, count 44 + 8j
constexpr std::size_t kTileLabels = 72;
constexpr std::size_t kTileLabelBytes = 76;
constexpr std::size_t kTileGrid = 80;

constexpr std::int16_t kEndOfLevel = 0x7FFF;

// Commands.
constexpr std::uint8_t kAllClasses = 0x1F; // a point drawn at every scale
constexpr std::uint8_t kAreaEnd = 0xC0;
constexpr std::uint8_t kLineEnd = 0xA0;
} // namespace zmt

// A run of five-byte entries.
struct ZmtRun {
    std::vector<std::uint8_t> bytes;

    std::uint32_t Count() const { return static_cast<std::uint32_t>(bytes.size() / 5); }
    void Entry(std::uint8_t command, std::uint16_t a, std::uint16_t b) {
        bytes.push_back(command);
        codec::AppendLe(bytes, a);
        codec::AppendLe(bytes, b);
    }
    void Point(std::uint16_t x, std::uint16_t y, std::uint8_t command = zmt::kAllClasses) {
        Entry(command, x, y);
    }
    // A polygon header; the block counts its entries from the header on.
    void Header(std::uint16_t blockLength, std::int16_t elevation, bool wholeTile = false) {
        Entry(static_cast<std::uint8_t>(0x81 | (wholeTile ? 0x04 : 0x00)), blockLength,
              static_cast<std::uint16_t>(elevation));
    }
    void EndOfLevel() { Header(1, zmt::kEndOfLevel); }
    void MinArea(std::uint32_t squareMetres) {
        Entry(0x82, static_cast<std::uint16_t>(squareMetres & 0xFFFF),
              static_cast<std::uint16_t>(squareMetres >> 16));
    }
    // A whole polygon: header, an optional area mark, the points (each with its command).
    struct Vertex {
        std::uint16_t x;
        std::uint16_t y;
        std::uint8_t command = zmt::kAllClasses;
    };
    void Polygon(std::int16_t elevation, const std::vector<Vertex>& points, bool wholeTile = false,
                 std::uint32_t area = 0) {
        const bool withArea = area != 0;
        Header(static_cast<std::uint16_t>(1 + (withArea ? 1 : 0) + points.size()), elevation,
               wholeTile);
        if (withArea) {
            MinArea(area);
        }
        for (const Vertex& v : points) {
            Point(v.x, v.y, v.command);
        }
    }
    // A map-element shape: the points, the last one with the end command (kAreaEnd or
    // kLineEnd, combined with the point's own class bits).
    void Shape(const std::vector<Vertex>& points, std::uint8_t end) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            const std::uint8_t command = i + 1 == points.size()
                                             ? static_cast<std::uint8_t>(end | points[i].command)
                                             : points[i].command;
            Point(points[i].x, points[i].y, command);
        }
    }
};

struct ZmtTile {
    double x0 = 0.0;
    double y0 = 0.0;
    std::array<ZmtRun, 3> areas;       // levels 1 to 3
    std::array<ZmtRun, 4> mapElements; // list 1, lists 2 and 4, list 3, list 5
    std::vector<std::uint8_t> labels;
    std::vector<std::int16_t> grid; // rows x row length, south row first

    // A label at local (x, y); an empty name writes the five-byte form.
    void Label(std::uint16_t x, std::uint16_t y, std::string_view name) {
        labels.push_back(0);
        codec::AppendLe(labels, x);
        codec::AppendLe(labels, y);
        labels.push_back(static_cast<std::uint8_t>(name.size()));
        labels.insert(labels.end(), name.begin(), name.end());
    }
};

struct ZmtFile {
    float west = 0.0F;
    float north = 0.0F;
    float east = 0.0F;
    float south = 0.0F;
    double unit = 1.0 / 65536.0;
    double tileWidth = 0.25;
    double tileHeight = 0.125;
    std::uint8_t elevationSwitch = 0;
    double stepLon = 1.0 / 64.0;
    double stepLat = 1.0 / 64.0;
    std::int32_t rowLength = 17;
    bool withElevation = true;
    std::uint32_t maxShapePoints = 0; // 0: the longest run of points in the file
    std::vector<ZmtTile> tiles;

    std::string Build() const {
        std::vector<std::uint8_t> out(zmt::kHeaderSize + zmt::kTileSize * tiles.size(), 0);
        out[0] = 0x1C;
        out[1] = 'Z';
        out[2] = 'M';
        out[3] = 'T';
        Put(out, zmt::kTileCount, static_cast<std::uint32_t>(tiles.size()));
        Put(out, zmt::kWest, west);
        Put(out, zmt::kNorth, north);
        Put(out, zmt::kEast, east);
        Put(out, zmt::kSouth, south);
        Put(out, zmt::kUnit, unit);
        Put(out, zmt::kTileWidth, tileWidth);
        Put(out, zmt::kTileHeight, tileHeight);
        out[zmt::kSwitch] = elevationSwitch;
        Put(out, zmt::kStepLon, stepLon);
        Put(out, zmt::kStepLat, stepLat);
        Put(out, zmt::kRowLength, rowLength);

        std::uint32_t longest = 0;
        auto note = [&longest](const ZmtRun& run) { longest = std::max(longest, run.Count()); };
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            const std::size_t record = zmt::kHeaderSize + zmt::kTileSize * i;
            Put(out, record + zmt::kTileX0, tiles[i].x0);
            Put(out, record + zmt::kTileY0, tiles[i].y0);
        }
        // Sections 0-2: the area levels.
        for (std::size_t level = 0; level < 3; ++level) {
            const std::size_t section = out.size();
            Put(out, zmt::kSection0 + 4 * level, static_cast<std::uint32_t>(section));
            for (std::size_t i = 0; i < tiles.size(); ++i) {
                const ZmtRun& run = tiles[i].areas[level];
                note(run);
                const std::size_t record = zmt::kHeaderSize + zmt::kTileSize * i;
                Put(out, record + zmt::kTileAreas + 8 * level,
                    static_cast<std::uint32_t>(out.size() - section));
                Put(out, record + zmt::kTileAreas + 8 * level + 4, run.Count());
                out.insert(out.end(), run.bytes.begin(), run.bytes.end());
            }
        }
        // Section 3: map elements and labels.
        const std::size_t section3 = out.size();
        Put(out, zmt::kSection0 + 12, static_cast<std::uint32_t>(section3));
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            const std::size_t record = zmt::kHeaderSize + zmt::kTileSize * i;
            for (std::size_t list = 0; list < 4; ++list) {
                const ZmtRun& run = tiles[i].mapElements[list];
                note(run);
                Put(out, record + zmt::kTileElements + 8 * list,
                    static_cast<std::uint32_t>(out.size() - section3));
                Put(out, record + zmt::kTileElements + 8 * list + 4,
                    static_cast<std::int32_t>(run.Count()));
                out.insert(out.end(), run.bytes.begin(), run.bytes.end());
            }
            Put(out, record + zmt::kTileLabels, static_cast<std::uint32_t>(out.size() - section3));
            Put(out, record + zmt::kTileLabelBytes,
                static_cast<std::uint32_t>(tiles[i].labels.size()));
            out.insert(out.end(), tiles[i].labels.begin(), tiles[i].labels.end());
        }
        Put(out, zmt::kMaxShape, maxShapePoints != 0 ? maxShapePoints : longest);
        // The elevation grids, last and on an even offset.
        if (withElevation) {
            if (out.size() % 2 != 0) {
                out.push_back(0);
            }
            const std::size_t section = out.size();
            Put(out, zmt::kElevation, static_cast<std::uint32_t>(section));
            for (std::size_t i = 0; i < tiles.size(); ++i) {
                const std::size_t record = zmt::kHeaderSize + zmt::kTileSize * i;
                Put(out, record + zmt::kTileGrid, static_cast<std::uint32_t>(out.size() - section));
                for (std::int16_t v : tiles[i].grid) {
                    codec::AppendLe(out, v);
                }
            }
        }
        return std::string(out.begin(), out.end());
    }

    template <class T> static void Put(std::vector<std::uint8_t>& out, std::size_t at, T value) {
        codec::PutLe(out.data() + at, value);
    }
};

// Overwrites the bytes of a value in a written file.
template <class T> void Poke(std::string& bytes, std::size_t at, T value) {
    const auto le = codec::LeBytes(value);
    for (std::size_t i = 0; i < le.size(); ++i) {
        bytes[at + i] = static_cast<char>(le[i]);
    }
}

} // namespace test
