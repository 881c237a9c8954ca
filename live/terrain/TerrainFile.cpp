#include "live/terrain/TerrainFile.h"

#include "core/codec/LittleEndian.h"
#include "core/types/Unknown.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <numbers>
#include <system_error>

namespace {

constexpr std::uint8_t kMagic[4] = {0x1C, 'Z', 'M', 'T'};
constexpr std::uint64_t kEntrySize = 5;

// Header field offsets.
constexpr std::size_t kHdrTileCount = 132;
constexpr std::size_t kHdrMaxShape = 136;
constexpr std::size_t kHdrWest = 148;
constexpr std::size_t kHdrNorth = 152;
constexpr std::size_t kHdrEast = 156;
constexpr std::size_t kHdrSouth = 160;
constexpr std::size_t kHdrSections = 172;
constexpr std::size_t kHdrElevation = 188;
constexpr std::size_t kHdrUnit = 192;
constexpr std::size_t kHdrTileWidth = 200;
constexpr std::size_t kHdrTileHeight = 208;
constexpr std::size_t kHdrSwitch = 216;
constexpr std::size_t kHdrStepLon = 217;
constexpr std::size_t kHdrStepLat = 225;
constexpr std::size_t kHdrRowLength = 233;

// Tile record field offsets.
constexpr std::size_t kTileX0 = 0;
constexpr std::size_t kTileY0 = 8;
constexpr std::size_t kTileAreas = 16;    // three pairs of offset and count
constexpr std::size_t kTileElements = 40; // four pairs of offset and signed count
constexpr std::size_t kTileLabels = 72;
constexpr std::size_t kTileLabelBytes = 76;
constexpr std::size_t kTileGrid = 80;

// Rounding slack when a tile's size is divided into grid steps: a tile of exactly 60 steps
// may come out at 59.9999999999.
constexpr double kStepSlack = 1e-9;

// Buckets allowed per tile before the index is not worth its memory.
constexpr double kBucketsPerTile = 4.0;
constexpr double kMinBuckets = 64.0;

template <class T> T Get(const std::uint8_t* p) {
    return codec::GetLe<T>(p);
}

bool Positive(double v) {
    return std::isfinite(v) && v > 0.0;
}

// True when [offset, offset + bytes) lies inside a file of `size` bytes.
bool Inside(std::uint64_t offset, std::uint64_t bytes, std::uint64_t size) {
    return offset <= size && bytes <= size - offset;
}

// Rows of grid values a tile of `height` needs at `step`: every row from the south edge up to
// and including the one on (or just below) the north edge.
double GridRowsFor(double height, double step) {
    return std::floor(height / step + kStepSlack) + 1.0;
}

} // namespace

std::shared_ptr<const CTerrainFile> CTerrainFile::Open(const std::filesystem::path& path,
                                                       int& errorId, int& systemError) {
    errorId = kErrorOpen;
    systemError = 0;
    // Only a regular file is opened: a FIFO or a device put in its place would block or
    // answer something other than a file.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec) {
        systemError = ec.value();
        return nullptr;
    }
    if (!std::filesystem::is_regular_file(status)) {
        systemError = std::filesystem::exists(status) ? EINVAL : ENOENT;
        return nullptr;
    }
    {
        plat::File probe;
        if (!probe.Open(path, plat::File::Mode::Read)) {
            systemError = probe.LastError();
            return nullptr;
        }
    }
    std::shared_ptr<CTerrainFile> file(new CTerrainFile);
    errno = 0;
    if (!file->m_map.Open(path)) {
        errorId = kErrorMap;
        systemError = errno != 0 ? errno : EIO;
        return nullptr;
    }
    if (!file->Parse()) {
        errorId = kErrorContent;
        return nullptr;
    }
    errorId = 0;
    return file;
}

bool CTerrainFile::Parse() {
    const std::uint8_t* base = m_map.Data();
    const std::uint64_t size = m_map.Size();
    if (size < TerrainFileHeader::kSize || base == nullptr ||
        !std::equal(std::begin(kMagic), std::end(kMagic), base)) {
        return false;
    }
    TerrainFileHeader& h = m_header;
    h.tileCount = Get<std::uint32_t>(base + kHdrTileCount);
    h.maxShapePoints = Get<std::uint32_t>(base + kHdrMaxShape);
    h.west = Get<float>(base + kHdrWest);
    h.north = Get<float>(base + kHdrNorth);
    h.east = Get<float>(base + kHdrEast);
    h.south = Get<float>(base + kHdrSouth);
    for (std::size_t k = 0; k < h.sectionOffset.size(); ++k) {
        h.sectionOffset[k] = Get<std::uint32_t>(base + kHdrSections + 4 * k);
    }
    h.elevationOffset = Get<std::uint32_t>(base + kHdrElevation);
    h.unit = Get<double>(base + kHdrUnit);
    h.tileWidth = Get<double>(base + kHdrTileWidth);
    h.tileHeight = Get<double>(base + kHdrTileHeight);
    h.elevationSwitch = base[kHdrSwitch];
    h.gridStepLon = Get<double>(base + kHdrStepLon);
    h.gridStepLat = Get<double>(base + kHdrStepLat);
    h.rowLength = Get<std::int32_t>(base + kHdrRowLength);

    if (!Inside(TerrainFileHeader::kSize, std::uint64_t{h.tileCount} * TerrainFileHeader::kTileSize,
                size)) {
        return false;
    }
    // No shape can hold more points than the file has entries.
    if (h.maxShapePoints > size / kEntrySize) {
        return false;
    }
    // East and north may be anything (the centre then comes from the tiles); west and south
    // are used as they stand.
    if (!std::isfinite(h.west) || !std::isfinite(h.south)) {
        return false;
    }
    for (std::uint32_t offset : h.sectionOffset) {
        if (offset > size) {
            return false;
        }
    }
    if (!Positive(h.unit) || !Positive(h.tileWidth) || !Positive(h.tileHeight)) {
        return false;
    }
    m_unitsWide = h.tileWidth / h.unit;
    m_unitsHigh = h.tileHeight / h.unit;
    if (!std::isfinite(m_unitsWide) || !std::isfinite(m_unitsHigh)) {
        return false;
    }

    // With the switch set the grids are never read, wherever the section may be; otherwise a
    // section that starts beyond the end is a file cut short.
    m_hasElevation = h.elevationOffset != 0 && h.elevationSwitch == 0;
    if (m_hasElevation) {
        // The row must hold the tile's columns, and the steps must be real steps.
        if (h.elevationOffset >= size || !Positive(h.gridStepLon) || !Positive(h.gridStepLat) ||
            h.rowLength <= 0) {
            return false;
        }
        const double columns = h.tileWidth / h.gridStepLon;
        if (!(columns <= static_cast<double>(h.rowLength) * (1.0 + kStepSlack))) {
            return false;
        }
        const double rows = GridRowsFor(h.tileHeight, h.gridStepLat);
        const double bytes = rows * static_cast<double>(h.rowLength) * 2.0;
        if (!(bytes <= static_cast<double>(size - h.elevationOffset))) {
            return false;
        }
    }

    m_tiles.resize(h.tileCount);
    m_boxes.resize(h.tileCount);
    for (std::size_t i = 0; i < h.tileCount; ++i) {
        const std::uint8_t* record =
            base + TerrainFileHeader::kSize + i * TerrainFileHeader::kTileSize;
        if (!ParseTile(record, m_tiles[i])) {
            m_tiles.clear();
            m_boxes.clear();
            return false;
        }
        const TerrainTile& t = m_tiles[i];
        m_boxes[i] = TileBox{t.x0, t.x0 + h.tileWidth, t.y0, t.y0 + h.tileHeight};
        if (!std::isfinite(m_boxes[i].x1) || !std::isfinite(m_boxes[i].y1)) {
            m_tiles.clear();
            m_boxes.clear();
            return false;
        }
    }
    BuildIndex();
    return true;
}

bool CTerrainFile::ParseTile(const std::uint8_t* record, TerrainTile& tile) const {
    const std::uint8_t* base = m_map.Data();
    const std::uint64_t size = m_map.Size();
    const TerrainFileHeader& h = m_header;
    tile.x0 = Get<double>(record + kTileX0);
    tile.y0 = Get<double>(record + kTileY0);
    if (!std::isfinite(tile.x0) || !std::isfinite(tile.y0)) {
        return false;
    }
    for (std::size_t level = 0; level < tile.areas.size(); ++level) {
        const std::uint64_t offset = Get<std::uint32_t>(record + kTileAreas + 8 * level);
        const std::uint32_t count = Get<std::uint32_t>(record + kTileAreas + 8 * level + 4);
        if (count == 0) {
            continue;
        }
        const std::uint64_t at = h.sectionOffset[level] + offset;
        if (!Inside(at, count * kEntrySize, size)) {
            return false;
        }
        tile.areas[level] = TerrainEntries{base + at, count};
    }
    for (std::size_t list = 0; list < tile.mapElements.size(); ++list) {
        const std::uint64_t offset = Get<std::uint32_t>(record + kTileElements + 8 * list);
        const std::int32_t count = Get<std::int32_t>(record + kTileElements + 8 * list + 4);
        if (count <= 0) {
            continue;
        }
        const std::uint64_t at = h.sectionOffset[3] + offset;
        if (!Inside(at, static_cast<std::uint64_t>(count) * kEntrySize, size)) {
            return false;
        }
        tile.mapElements[list] = TerrainEntries{base + at, static_cast<std::uint32_t>(count)};
    }
    const std::uint64_t labelOffset = Get<std::uint32_t>(record + kTileLabels);
    const std::uint32_t labelBytes = Get<std::uint32_t>(record + kTileLabelBytes);
    if (labelBytes > 0) {
        const std::uint64_t at = h.sectionOffset[3] + labelOffset;
        if (!Inside(at, labelBytes, size)) {
            return false;
        }
        tile.labels = base + at;
        tile.labelBytes = labelBytes;
    }
    if (m_hasElevation) {
        const std::uint64_t at =
            std::uint64_t{h.elevationOffset} + Get<std::uint32_t>(record + kTileGrid);
        const double rows = GridRowsFor(h.tileHeight, h.gridStepLat);
        // Checked against the whole section in Parse, so the row count fits an int.
        const std::uint64_t bytes =
            static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(h.rowLength) * 2;
        if (!Inside(at, bytes, size)) {
            return false;
        }
        tile.grid = base + at;
        tile.gridRows = static_cast<std::int32_t>(rows);
    }
    return true;
}

void CTerrainFile::BuildIndex() {
    m_bucketStart.clear();
    m_bucketTiles.clear();
    m_indexCols = 0;
    m_indexRows = 0;
    if (m_boxes.empty()) {
        return;
    }
    double west = m_boxes[0].x0;
    double south = m_boxes[0].y0;
    double east = m_boxes[0].x1;
    double north = m_boxes[0].y1;
    for (const TileBox& b : m_boxes) {
        west = std::min(west, b.x0);
        south = std::min(south, b.y0);
        east = std::max(east, b.x1);
        north = std::max(north, b.y1);
    }
    const double w = m_header.tileWidth;
    const double hgt = m_header.tileHeight;
    const double cols = std::floor((east - west) / w) + 1.0;
    const double rows = std::floor((north - south) / hgt) + 1.0;
    const double limit =
        std::max(kMinBuckets, kBucketsPerTile * static_cast<double>(m_boxes.size()));
    if (!(cols * rows <= limit)) {
        return; // spread too thinly (or not a number): the linear search serves
    }
    m_indexWest = west;
    m_indexSouth = south;
    m_indexCols = static_cast<int>(cols);
    m_indexRows = static_cast<int>(rows);

    // The bucket range of each tile, computed exactly as a query computes its bucket, from
    // the tile's first position to its last one (just below its east or north edge): the
    // subtraction and division round monotonically, so every position inside the tile falls
    // into one of these buckets, and a tile on the buckets' lattice takes just one.
    struct Range {
        int cx0, cx1, cy0, cy1;
    };
    auto cell = [](double v, int n) {
        return static_cast<int>(std::clamp(std::floor(v), 0.0, static_cast<double>(n - 1)));
    };
    const double down = -std::numeric_limits<double>::infinity();
    std::vector<Range> ranges(m_boxes.size());
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(m_indexCols) * m_indexRows + 1, 0);
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        const TileBox& b = m_boxes[i];
        Range r{cell((b.x0 - west) / w, m_indexCols),
                cell((std::nextafter(b.x1, down) - west) / w, m_indexCols),
                cell((b.y0 - south) / hgt, m_indexRows),
                cell((std::nextafter(b.y1, down) - south) / hgt, m_indexRows)};
        ranges[i] = r;
        for (int cy = r.cy0; cy <= r.cy1; ++cy) {
            for (int cx = r.cx0; cx <= r.cx1; ++cx) {
                ++counts[static_cast<std::size_t>(cy) * m_indexCols + cx];
            }
        }
    }
    m_bucketStart.assign(counts.size(), 0);
    std::uint32_t total = 0;
    for (std::size_t b = 0; b + 1 < counts.size(); ++b) {
        m_bucketStart[b] = total;
        total += counts[b];
    }
    m_bucketStart.back() = total;
    m_bucketTiles.resize(total);
    std::vector<std::uint32_t> fill(m_bucketStart.begin(), m_bucketStart.end() - 1);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const Range& r = ranges[i];
        for (int cy = r.cy0; cy <= r.cy1; ++cy) {
            for (int cx = r.cx0; cx <= r.cx1; ++cx) {
                const std::size_t b = static_cast<std::size_t>(cy) * m_indexCols + cx;
                m_bucketTiles[fill[b]++] = static_cast<std::int32_t>(i);
            }
        }
    }
}

int CTerrainFile::FindTile(double lon, double lat, int hint) const {
    const int count = GetTileCount();
    if (count == 0) {
        return -1;
    }
    if (hint < 0 || hint >= count) {
        hint = 0;
    }
    if (Covers(hint, lon, lat)) {
        return hint;
    }
    if (m_indexCols == 0) {
        for (int i = hint - 1; i >= 0; --i) {
            if (Covers(i, lon, lat)) {
                return i;
            }
        }
        for (int i = hint + 1; i < count; ++i) {
            if (Covers(i, lon, lat)) {
                return i;
            }
        }
        return -1;
    }
    const double gx = (lon - m_indexWest) / m_header.tileWidth;
    const double gy = (lat - m_indexSouth) / m_header.tileHeight;
    if (!(gx >= 0.0 && gx < m_indexCols && gy >= 0.0 && gy < m_indexRows)) {
        return -1;
    }
    const std::size_t b = static_cast<std::size_t>(gy) * static_cast<std::size_t>(m_indexCols) +
                          static_cast<std::size_t>(gx);
    // The tiles of the bucket are in ascending order: the answer is the last covering one not
    // above the hint, else the first covering one above it.
    int below = -1;
    for (std::uint32_t k = m_bucketStart[b]; k < m_bucketStart[b + 1]; ++k) {
        const int t = m_bucketTiles[k];
        if (t > hint) {
            if (below >= 0) {
                return below;
            }
            if (Covers(t, lon, lat)) {
                return t;
            }
        } else if (Covers(t, lon, lat)) {
            below = t;
        }
    }
    return below;
}

double CTerrainFile::GridValue(int tileIndex, double lon, double lat) const {
    const TerrainTile& tile = m_tiles[static_cast<std::size_t>(tileIndex)];
    const std::int32_t w = m_header.rowLength;
    const std::int32_t rows = tile.gridRows;
    // The tile covers the position, so both are at least 0 and finite.
    const double fx = (lon - tile.x0) / m_header.gridStepLon;
    const double fy = (lat - tile.y0) / m_header.gridStepLat;
    std::int32_t ix = w - 1;
    double tx = 0.0;
    if (fx < static_cast<double>(w)) {
        ix = static_cast<std::int32_t>(fx);
        tx = fx - ix;
    }
    std::int32_t iy = rows - 1;
    double ty = 0.0;
    if (fy < static_cast<double>(rows)) {
        iy = static_cast<std::int32_t>(fy);
        ty = fy - iy;
    }
    // A cell on the grid's east or north edge has no neighbours there: it answers from its
    // own edge values.
    const std::size_t east = ix + 1 < w ? 1 : 0;
    const std::size_t north = iy + 1 < rows ? static_cast<std::size_t>(w) : 0;
    const std::size_t i =
        static_cast<std::size_t>(iy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(ix);
    auto e = [&](std::size_t k) {
        return static_cast<double>(Get<std::int16_t>(tile.grid + 2 * k));
    };
    return (e(i + east) * tx + e(i) * (1.0 - tx)) * (1.0 - ty) +
           (e(i + north + east) * tx + e(i + north) * (1.0 - tx)) * ty;
}

double CTerrainFile::GetElevation(double lon, double lat, int& hint) const {
    if (!m_hasElevation || IsUnknown(lon) || IsUnknown(lat)) {
        return UnknownValue;
    }
    const int tile = FindTile(lon, lat, hint);
    if (tile < 0) {
        return UnknownValue;
    }
    hint = tile;
    return GridValue(tile, lon, lat);
}

GeoPoint CTerrainFile::CheckGlidePath(double lon1, double lat1, double alt1, double lon2,
                                      double lat2, double alt2, double& clearance,
                                      double& elevation, int& hint) const {
    GeoPoint worst{UnknownValue, UnknownValue};
    for (double v : {lon1, lat1, alt1, lon2, lat2, alt2}) {
        if (IsUnknown(v)) {
            return worst;
        }
    }
    clearance = 0.0;
    if (!m_hasElevation) {
        return worst; // every lookup would be unknown
    }
    const bool alongLon = std::fabs(lon2 - lon1) > std::fabs(lat2 - lat1);
    const double start = alongLon ? lon1 : lat1;
    const double end = alongLon ? lon2 : lat2;
    double step = alongLon ? m_header.gridStepLon : m_header.gridStepLat;
    if (!(end > start) && !(end < start)) {
        return worst; // no length along the major axis (or not a number)
    }
    const bool up = end > start;
    // A path far longer than the grid is walked in whole multiples of the step.
    const double lines = std::fabs(end - start) / step;
    if (!(lines <= static_cast<double>(kMaxGlideSteps))) {
        if (!std::isfinite(lines)) {
            return worst;
        }
        step *= std::ceil(lines / static_cast<double>(kMaxGlideSteps));
    }
    double first = std::trunc(start / step) * step;
    if (first < start && up) {
        first += step;
    } else if (first >= start && !up) {
        first -= step;
    }
    const double span = end - start;
    // Rounding near a large start can hold g still for a few steps; the count stays bounded.
    for (long k = 0; k <= 2 * kMaxGlideSteps + 2; ++k) {
        const double g =
            up ? first + static_cast<double>(k) * step : first - static_cast<double>(k) * step;
        if (up ? !(g < end) : !(g > end)) {
            break;
        }
        const double t = (g - start) / span;
        const double lon = alongLon ? g : lon1 + t * (lon2 - lon1);
        const double lat = alongLon ? lat1 + t * (lat2 - lat1) : g;
        const double alt = alt1 + t * (alt2 - alt1);
        const double e = GetElevation(lon, lat, hint);
        if (!IsUnknown(e) && alt - e < clearance) {
            clearance = alt - e;
            elevation = e;
            worst = GeoPoint{lat, lon};
        }
    }
    return worst;
}

void CTerrainFile::GetCenter(double& lon, double& lat) const {
    const TerrainFileHeader& h = m_header;
    double east = h.east;
    if (!(east >= -std::numbers::pi && east <= std::numbers::pi)) {
        east = h.west;
        for (const TileBox& b : m_boxes) {
            east = std::max(east, b.x1);
        }
    }
    double north = h.north;
    if (!(north >= -std::numbers::pi / 2 && north <= std::numbers::pi / 2)) {
        north = h.south;
        for (const TileBox& b : m_boxes) {
            north = std::max(north, b.y1);
        }
    }
    lon = (h.west + east) / 2.0;
    lat = (h.south + north) / 2.0;
}
