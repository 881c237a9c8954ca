#pragma once

// Small terrain files whose answers are known by heart.

#include "ZmtWriter.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string>

namespace test {

// Four tiles of 0.25 x 0.125 rad in a 2 x 2 block from (0.5, 0.25) to (1.0, 0.5); binary
// fractions throughout, so grid positions are exact. The grid runs 16 steps each way (steps
// 1/64 east and 1/128 north, rows of 17 values) and is a plane per tile:
// value = 1000 x tile + 10 x row + column, so the bilinear value anywhere is
// 1000 x tile + 10 x fy + fx, with fx and fy the position in grid steps from the tile's corner.
// Tiles are numbered west to east, then south to north: 0 (0.5, 0.25), 1 (0.75, 0.25),
// 2 (0.5, 0.375), 3 (0.75, 0.375). Every tile has one level-1 area (a whole-tile polygon at
// 100 m), one shape in each map-element list and one label, "Peak".
inline ZmtFile PlaneTerrain() {
    ZmtFile f;
    f.west = 0.5F;
    f.south = 0.25F;
    f.east = 1.0F;
    f.north = 0.5F;
    f.tileWidth = 0.25;
    f.tileHeight = 0.125;
    f.unit = 0.25 / 16384.0;
    f.stepLon = 1.0 / 64.0;
    f.stepLat = 1.0 / 128.0;
    f.rowLength = 17;
    for (int t = 0; t < 4; ++t) {
        ZmtTile tile;
        tile.x0 = 0.5 + 0.25 * (t % 2);
        tile.y0 = 0.25 + 0.125 * (t / 2);
        for (int r = 0; r < 17; ++r) {
            for (int c = 0; c < 17; ++c) {
                tile.grid.push_back(static_cast<std::int16_t>(1000 * t + 10 * r + c));
            }
        }
        tile.areas[0].Polygon(100, {}, true);
        tile.areas[0].EndOfLevel();
        tile.mapElements[0].Shape({{1000, 1000}, {3000, 1000}, {2000, 3000}}, zmt::kAreaEnd);
        tile.mapElements[1].Shape({{1000, 5000}, {9000, 5000}}, zmt::kLineEnd);
        tile.mapElements[2].Shape({{1000, 6000}, {9000, 7000}}, zmt::kLineEnd);
        tile.mapElements[3].Shape({{8000, 4000}}, zmt::kLineEnd);
        tile.Label(8000, 4000, "Peak");
        f.tiles.push_back(tile);
    }
    return f;
}

// The plane value of tile t at (lon, lat).
inline double PlaneValue(int t, double lon, double lat) {
    const double x0 = 0.5 + 0.25 * (t % 2);
    const double y0 = 0.25 + 0.125 * (t / 2);
    return 1000.0 * t + 10.0 * (lat - y0) * 128.0 + (lon - x0) * 64.0;
}

inline std::filesystem::path WriteTerrain(const TempDir& dir, const std::string& name,
                                          const std::string& bytes) {
    const std::filesystem::path path = dir / name;
    WriteFileBytes(path, bytes);
    return path;
}

} // namespace test
