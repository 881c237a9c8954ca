#pragma once

#include "core/types/GeoPoint.h"
#include "platform/os/File.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

// The header of a terrain file (zmt) as the program reads it: the fields it uses, decoded.
// Angles in radians.
struct TerrainFileHeader {
    static constexpr std::size_t kSize = 241;
    static constexpr std::size_t kTileSize = 88;
    // The elevation of an area header that ends its level.
    static constexpr std::int16_t kEndOfLevel = 0x7FFF;

    std::uint32_t tileCount = 0;
    std::uint32_t maxShapePoints = 0; // the most points of one shape
    double west = 0.0;                // float32 in the file, as are the next three
    double north = 0.0;
    double east = 0.0;
    double south = 0.0;
    // Sections 0-2: level-1 to level-3 elevation areas; 3: map elements and labels.
    std::array<std::uint32_t, 4> sectionOffset{};
    std::uint32_t elevationOffset = 0; // 0: no elevation data
    double unit = 0.0;                 // radians per tile-local unit
    double tileWidth = 0.0;            // radians of longitude
    double tileHeight = 0.0;           // radians of latitude
    std::uint8_t elevationSwitch = 0;  // 0: the grids are used
    double gridStepLon = 0.0;
    double gridStepLat = 0.0;
    std::int32_t rowLength = 0; // grid values per row
};

// A run of five-byte entries (a command byte and two 16-bit values) inside the mapped file.
struct TerrainEntries {
    const std::uint8_t* data = nullptr;
    std::uint32_t count = 0;
};

// One tile of a terrain file, decoded and checked against the file: every run it names lies
// inside the mapping.
struct TerrainTile {
    // The map-element lists in the order the tile record holds them.
    enum List { kList1, kList2And4, kList3, kList5, kListCount };

    double x0 = 0.0;                                    // west edge, radians
    double y0 = 0.0;                                    // south edge, radians
    std::array<TerrainEntries, 3> areas;                // levels 1 to 3
    std::array<TerrainEntries, kListCount> mapElements; // empty where the count is not positive
    const std::uint8_t* labels = nullptr;
    std::uint32_t labelBytes = 0;
    // The elevation grid: gridRows rows of the header's row length, int16 little-endian, from
    // the south edge northwards; null when the file has no usable elevation.
    const std::uint8_t* grid = nullptr;
    std::int32_t gridRows = 0;
};

// A terrain file mapped read-only and checked once when it is opened; afterwards it never
// changes, so any number of threads may read it at once without a lock. It is shared by
// std::shared_ptr: whoever holds one keeps the mapping alive, however long ago the store that
// handed it out closed the file.
//
// The file comes from other tools and is not trusted. Opening refuses it when it is shorter
// than its header, has the wrong magic, or when any count, offset or size it holds reaches
// beyond the end of the file or makes no sense (an elevation section in use that starts beyond
// the end, a tile size or grid step that is not a positive
// number, a grid row length that cannot hold a tile's columns, a largest shape with more points
// than the file has entries). Lookups then never read outside the mapping: a position whose
// grid cell lacks its eastern or northern neighbours inside the tile's grid takes the values of
// the cell's own edge.
class CTerrainFile {
public:
    // Error ids of Open (the texts are the program's string table's).
    static constexpr int kErrorOpen = 45301; // "Failed to open file "%s" (%d)!"
    static constexpr int kErrorMap = 45300;  // "Failed to create memory map of file "%s" (%d)!"
    // Wrong magic, too short (a file cut short) or inconsistent. The error id of the airspace
    // file's wrong format, so that the pilot's message carries a text and a code rather than
    // the 0 that would say nothing.
    static constexpr int kErrorContent = 45298; // "Invalid format in file "%s" (%d)!"

    // A glide-path check looks at no more than this many grid lines; a longer path is walked
    // in coarser steps (whole multiples of the grid step).
    static constexpr long kMaxGlideSteps = 1L << 20;

    // Maps and checks the file. On failure: null, errorId as above and systemError the errno
    // of the step that failed (0 for a file refused for its contents).
    static std::shared_ptr<const CTerrainFile> Open(const std::filesystem::path& path, int& errorId,
                                                    int& systemError);

    CTerrainFile(const CTerrainFile&) = delete;
    CTerrainFile& operator=(const CTerrainFile&) = delete;

    const TerrainFileHeader& Header() const { return m_header; }
    int GetTileCount() const { return static_cast<int>(m_tiles.size()); }
    const TerrainTile& Tile(int i) const { return m_tiles[static_cast<std::size_t>(i)]; }
    std::size_t FileSize() const { return m_map.Size(); }
    // Tile size in tile-local units.
    double TileUnitsWide() const { return m_unitsWide; }
    double TileUnitsHigh() const { return m_unitsHigh; }
    // False when the file has no elevation section or the elevation switch is set: every
    // lookup is then unknown.
    bool HasElevation() const { return m_hasElevation; }
    // Whether the tile search has its bucket index (else it tests the tiles one by one).
    bool HasTileIndex() const { return m_indexCols > 0; }

    // Whether tile i covers the position: x0 <= lon < x0 + tile width, likewise for lat.
    bool Covers(int i, double lon, double lat) const {
        const TileBox& b = m_boxes[static_cast<std::size_t>(i)];
        return lon >= b.x0 && lon < b.x1 && lat >= b.y0 && lat < b.y1;
    }
    // The tile covering the position, searched from `hint` (0 when it is not a tile index)
    // downwards to 0, then upwards from hint + 1: the highest covering index not above the hint,
    // else the lowest one above it. -1 when none covers it.
    int FindTile(double lon, double lat, int hint) const;

    // Ground elevation in metres at the position, bilinear between the four grid values around
    // it; -16384.0 when unknown. `hint` is the caller's remembered tile: the search starts there
    // and it becomes the tile found.
    double GetElevation(double lon, double lat, int& hint) const;

    // The worst point of a straight glide from (lon1, lat1, alt1) to (lon2, lat2, alt2): the
    // grid lines of the major axis are walked, and where the glide altitude minus the terrain
    // is below clearance (which starts at 0) it becomes the clearance and elevation the terrain
    // there. Returns that point, unknown (both coordinates -16384.0) when the glide stays above
    // the terrain; with any input unknown nothing is written and the point is unknown.
    GeoPoint CheckGlidePath(double lon1, double lat1, double alt1, double lon2, double lat2,
                            double alt2, double& clearance, double& elevation, int& hint) const;

    // The centre of the covered area (the header's east and north edges where they are angles,
    // else the tiles' farthest edges).
    void GetCenter(double& lon, double& lat) const;

private:
    struct TileBox {
        double x0, x1, y0, y1; // x1 = x0 + tile width, y1 = y0 + tile height
    };

    CTerrainFile() = default;
    // Decodes and checks everything; false when the file is to be refused.
    bool Parse();
    bool ParseTile(const std::uint8_t* record, TerrainTile& tile) const;
    // The lookup grid of buckets one tile in size over the tiles' extent; left empty when the
    // tiles are spread too thinly for it to pay (the search is then linear).
    void BuildIndex();
    double GridValue(int tile, double lon, double lat) const;

    plat::FileMap m_map;
    TerrainFileHeader m_header;
    std::vector<TerrainTile> m_tiles;
    std::vector<TileBox> m_boxes;
    double m_unitsWide = 0.0;
    double m_unitsHigh = 0.0;
    bool m_hasElevation = false;

    // Bucket index: bucket (cx, cy) holds the tiles that may cover a position in it, in
    // ascending order, at m_bucketTiles[m_bucketStart[b] .. m_bucketStart[b + 1]).
    double m_indexWest = 0.0;
    double m_indexSouth = 0.0;
    int m_indexCols = 0;
    int m_indexRows = 0;
    std::vector<std::uint32_t> m_bucketStart;
    std::vector<std::int32_t> m_bucketTiles;
};
