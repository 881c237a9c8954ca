#include "live/terrain/TerrainDrawPass.h"

#include "config/settings/Settings.h"
#include "core/base/ZelTime.h"
#include "core/codec/LittleEndian.h"
#include "core/geo/DisplayMetrics.h"
#include "core/text/WideBytes.h"
#include "core/types/Unknown.h"
#include "live/terrain/TerrainCanvas.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::size_t kEntrySize = 5;
// Commands of the area entries (bit 7 set).
constexpr std::uint8_t kCmdNotPoint = 0x80;
constexpr std::uint8_t kCmdMinArea = 0x02;
constexpr std::uint8_t kCmdHeader = 0x01;
constexpr std::uint8_t kCmdWholeTile = 0x04;
// Ends of map-element shapes.
constexpr std::uint8_t kAreaEnd = 0xC0;
constexpr std::uint8_t kLineEnd = 0xA0;

// The point buffer is sized to the file's largest shape, within reason: a shape beyond it
// grows the buffer.
constexpr std::size_t kMaxReservedPoints = 1 << 16;

// The reference altitude is an aircraft's: anything beyond this is not one.
constexpr double kMaxReferenceAltitude = 1.0e6;

std::int32_t Saturated(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool IsAreaEnd(std::uint8_t command) {
    return (command & kAreaEnd) == kAreaEnd;
}
bool IsLineEnd(std::uint8_t command) {
    return (command & kLineEnd) == kLineEnd;
}

} // namespace

CTerrainDrawPass::CTerrainDrawPass() = default;
CTerrainDrawPass::~CTerrainDrawPass() = default;

std::uint8_t CTerrainDrawPass::DetailMaskFor(double m) {
    if (m > 4000.0) {
        return 0x70; // 'p'
    }
    if (m > 800.0) {
        return 0x68; // 'h'
    }
    if (m > 400.0) {
        return 0x64; // 'd'
    }
    if (m > 80.0) {
        return 0x62; // 'b'
    }
    if (m > 40.0) {
        return 0x61; // 'a'
    }
    return 0;
}

void CTerrainDrawPass::Reset() {
    m_file.reset();
    m_profile = nullptr;
    m_levelCount = 0;
    m_detailMask = 0;
    m_minArea = 0;
    m_altOffset = 0;
    m_mapScale = kClosedMapScale;
    m_points.clear();
}

void CTerrainDrawPass::Prepare(std::shared_ptr<const CTerrainFile> file, double metresPerPixel,
                               const CMapProfile* profile, double mapScale,
                               double referenceAltitude) {
    if (!file) {
        Reset();
        return;
    }
    m_file = std::move(file);
    m_points.clear();
    m_points.reserve(std::min<std::size_t>(m_file->Header().maxShapePoints, kMaxReservedPoints));
    m_mapScale = mapScale;
    m_profile = profile;
    m_altOffset = 0;
    if (mapScale < 0.0 && profile != nullptr) {
        m_mapScale = profile->screenDist;
        if (!IsUnknown(referenceAltitude) && profile->altClr.IsRelative() &&
            std::fabs(referenceAltitude) <= kMaxReferenceAltitude) {
            m_altOffset = 2500 - static_cast<int>(referenceAltitude);
        }
    }
    m_detailMask = DetailMaskFor(metresPerPixel);

    // Fewer levels and bigger smallest areas as the map shows more country.
    int maxLevels = 3;
    double factor = 1.0;
    if (m_mapScale >= 200000.0) {
        maxLevels = 1;
        factor = 6.0;
    } else if (m_mapScale >= 50000.0) {
        maxLevels = 2;
        factor = 4.0;
    } else if (m_mapScale >= 20000.0) {
        factor = 2.0;
    }
    int levels = 2;
    if (profile != nullptr) {
        levels = std::min(std::clamp(profile->terrainResolution, 0, 3), maxLevels);
    }
    m_levelCount = levels;
    const double area = metresPerPixel * metresPerPixel * factor;
    m_minArea = area <= 4294967295.0 ? static_cast<std::uint32_t>(area) : kEverythingBelow;
}

const TerrainTile* CTerrainDrawPass::DrawableTile(int index) const {
    if (!m_file || m_profile == nullptr || index < 0 || index >= m_file->GetTileCount()) {
        return nullptr;
    }
    return &m_file->Tile(index);
}

bool CTerrainDrawPass::TileInRect(int index, double north, double south, double west,
                                  double east) const {
    const TerrainTile& t = m_file->Tile(index);
    const TerrainFileHeader& h = m_file->Header();
    return t.x0 >= west - h.tileWidth && t.x0 < east && t.y0 >= south - h.tileHeight &&
           t.y0 < north;
}

// Calls draw(index) for the tiles overlapping the rectangle, from the cursor downwards, until
// the budget is spent; the cursor moves past every tile looked at.
template <class Draw>
void CTerrainDrawPass::Sliced(double north, double south, double west, double east, int& cursor,
                              Draw&& draw) {
    if (!m_file || m_profile == nullptr) {
        cursor = -1;
        return;
    }
    const std::uint32_t start = plat::TickCount();
    cursor = std::min(cursor, m_file->GetTileCount() - 1);
    while (cursor >= 0 && MsSince(start) <= kBudgetMs) {
        if (TileInRect(cursor, north, south, west, east)) {
            draw(cursor);
        }
        --cursor;
    }
}

void CTerrainDrawPass::DrawTiles(CTerrainCanvas& canvas, double north, double south, double west,
                                 double east, const CMapProjection& projection, int& cursor) {
    Sliced(north, south, west, east, cursor,
           [&](int index) { DrawTile(canvas, index, projection); });
}

void CTerrainDrawPass::DrawLabels(CTerrainCanvas& canvas, double north, double south, double west,
                                  double east, const CMapProjection& projection, int& cursor) {
    Sliced(north, south, west, east, cursor,
           [&](int index) { DrawTileLabels(canvas, index, projection); });
}

void CTerrainDrawPass::AddPoint(const std::uint8_t* entry) {
    int x = 0;
    int y = 0;
    m_tileProjection.ToScreen(codec::GetLe<std::uint16_t>(entry + 1),
                              codec::GetLe<std::uint16_t>(entry + 3), x, y);
    m_points.push_back(ScreenPoint{x, y});
}

void CTerrainDrawPass::FlushPolygon() {
    if (m_points.size() >= 2) {
        m_canvas->Polygon(m_points.data(), static_cast<int>(m_points.size()));
    }
    m_points.clear();
}

void CTerrainDrawPass::DrawTileRect() {
    const double w = m_file->TileUnitsWide();
    const double h = m_file->TileUnitsHigh();
    ScreenPoint corners[4];
    const double u[4] = {0.0, 0.0, w, w};
    const double v[4] = {0.0, h, h, 0.0};
    for (int i = 0; i < 4; ++i) {
        m_tileProjection.ToScreen(u[i], v[i], corners[i].x, corners[i].y);
    }
    m_canvas->Polygon(corners, 4);
}

// Walks one level of elevation areas from where it last stopped. Level 1 runs to its end; at
// each of its polygon headers the finer levels first draw what lies at or below the header's
// elevation, so that bands are painted from the lowest up. Levels 2 and 3 stop at a header
// whose elevation is the end mark or above `limit`, and look at it again on their next walk.
void CTerrainDrawPass::WalkLevel(int level, int limit) {
    LevelWalk& w = m_walk[static_cast<std::size_t>(level - 1)];
    while (w.pos < w.count) {
        const std::uint8_t* e = w.data + kEntrySize * w.pos;
        const std::uint8_t command = e[0];
        if ((command & kCmdNotPoint) == 0) {
            if (Passes(command)) {
                AddPoint(e);
            }
            ++w.pos;
            continue;
        }
        if ((command & kCmdMinArea) != 0) {
            if (codec::GetLe<std::uint32_t>(e + 1) < m_minArea) {
                // To the end of the polygon's block, or of the level before any polygon. A
                // block that does not reach past the mark is taken as ending after it.
                if (!w.inBlock) {
                    w.pos = w.count;
                } else {
                    w.pos = std::max(w.blockEnd, w.pos + 1);
                }
            } else {
                ++w.pos;
            }
            continue;
        }
        if ((command & kCmdHeader) == 0) {
            ++w.pos;
            continue;
        }
        FlushPolygon();
        const int elevation = codec::GetLe<std::int16_t>(e + 3);
        const bool end = elevation == TerrainFileHeader::kEndOfLevel;
        if (level == 1) {
            if (m_levelCount >= 2) {
                WalkLevel(2, elevation);
            }
            if (end) {
                w.pos = w.count;
                break;
            }
        } else {
            if (level == 2 && m_levelCount >= 3) {
                WalkLevel(3, elevation);
            }
            if (end || elevation > limit) {
                return; // this header waits for the next walk
            }
        }
        // The block counts its entries from the header; one of no length still moves on.
        const std::uint32_t length = codec::GetLe<std::uint16_t>(e + 1);
        w.blockEnd = std::min(w.count, w.pos + std::max<std::uint32_t>(length, 1));
        w.inBlock = true;
        if (!m_canvas->SelectAltitudeFill(elevation + m_altOffset)) {
            w.pos = w.blockEnd;
            continue;
        }
        if ((command & kCmdWholeTile) != 0) {
            DrawTileRect();
        }
        ++w.pos;
    }
    FlushPolygon();
}

bool CTerrainDrawPass::Within(int zoomColor) const {
    return m_mapScale <= m_profile->zoomColors[static_cast<std::size_t>(zoomColor - 1)].zoom;
}

// Collects the points of a map-element list that pass the detail mask; at the end of each
// shape `end` draws it (given the end point's command) and the collection restarts. Points
// after the last end belong to no shape and are dropped.
template <class End> void CTerrainDrawPass::WalkShapes(const TerrainEntries& list, End&& end) {
    m_points.clear();
    for (std::uint32_t i = 0; i < list.count; ++i) {
        const std::uint8_t* e = list.data + kEntrySize * i;
        if (!Passes(e[0])) {
            continue;
        }
        AddPoint(e);
        if (IsAreaEnd(e[0]) || IsLineEnd(e[0])) {
            end(e[0]);
            m_points.clear();
        }
    }
    m_points.clear();
}

void CTerrainDrawPass::DrawMapElements() {
    const auto& lists = m_tile->mapElements;
    // List 1: areas and lines in the fill of ZoomColor1.
    if (lists[TerrainTile::kList1].count > 0 && Within(1)) {
        m_canvas->SelectZoomFill(1);
        WalkShapes(lists[TerrainTile::kList1], [this](std::uint8_t command) {
            if (IsAreaEnd(command)) {
                m_canvas->Polygon(m_points.data(), static_cast<int>(m_points.size()));
            } else {
                m_canvas->Polyline(m_points.data(), static_cast<int>(m_points.size()));
            }
        });
    }
    // List 5: areas, and dots at the first point of a line, in the fill of ZoomColor5.
    if (lists[TerrainTile::kList5].count > 0 && Within(5)) {
        m_canvas->SelectZoomFill(5);
        const int rx = ScaleX(3);
        const int ry = ScaleY(3);
        WalkShapes(lists[TerrainTile::kList5], [this, rx, ry](std::uint8_t command) {
            if (IsAreaEnd(command)) {
                m_canvas->Polygon(m_points.data(), static_cast<int>(m_points.size()));
                return;
            }
            // The first point may lie at the end of the pixel range.
            const ScreenPoint p = m_points.front();
            m_canvas->Ellipse(
                ScreenRect{Saturated(std::int64_t{p.x} - rx), Saturated(std::int64_t{p.y} - ry),
                           Saturated(std::int64_t{p.x} + rx), Saturated(std::int64_t{p.y} + ry)});
        });
    }
    // List 3: lines in the pen of ZoomColor3; its area ends draw nothing.
    if (lists[TerrainTile::kList3].count > 0 && Within(3)) {
        m_canvas->SelectZoomPen(3);
        WalkShapes(lists[TerrainTile::kList3], [this](std::uint8_t command) {
            if (IsLineEnd(command)) {
                m_canvas->Polyline(m_points.data(), static_cast<int>(m_points.size()));
            }
        });
    }
    // Lists 2 and 4: lines of two classes, a line end in the pen of ZoomColor2 (tested first,
    // so 0xE0 belongs to it), an area end in the pen of ZoomColor4.
    const bool with2 = Within(2);
    const bool with4 = Within(4);
    if (lists[TerrainTile::kList2And4].count > 0 && (with2 || with4)) {
        WalkShapes(lists[TerrainTile::kList2And4], [this, with2, with4](std::uint8_t command) {
            const bool line = IsLineEnd(command);
            if (line ? with2 : with4) {
                m_canvas->SelectZoomPen(line ? 2 : 4);
                m_canvas->Polyline(m_points.data(), static_cast<int>(m_points.size()));
            }
        });
    }
}

void CTerrainDrawPass::DrawTile(CTerrainCanvas& canvas, int index,
                                const CMapProjection& projection) {
    const TerrainTile* drawn = DrawableTile(index);
    if (drawn == nullptr) {
        return;
    }
    const TerrainTile& tile = *drawn;
    const double unit = m_file->Header().unit;
    m_canvas = &canvas;
    m_tile = &tile;
    m_tileProjection.CopyFrom(projection);
    m_tileProjection.Rebase(unit, unit, tile.x0, tile.y0);
    m_points.clear();

    if (m_levelCount >= 1) {
        for (std::size_t level = 0; level < m_walk.size(); ++level) {
            m_walk[level] = LevelWalk{tile.areas[level].data, tile.areas[level].count};
        }
        WalkLevel(1, TerrainFileHeader::kEndOfLevel);
    }
    DrawMapElements();
    m_canvas = nullptr;
    m_tile = nullptr;
}

void CTerrainDrawPass::DrawTileLabels(CTerrainCanvas& canvas, int index,
                                      const CMapProjection& projection) {
    const TerrainTile* drawn = DrawableTile(index);
    if (drawn == nullptr) {
        return;
    }
    const TerrainTile& tile = *drawn;
    const double unit = m_file->Header().unit;
    const std::uint8_t* run = tile.labels;
    const std::uint32_t length = tile.labelBytes;
    // Each label: byte 0 unused, local x and y, the name length n, then n characters; a label
    // without a name (n of 0 or above 127) is five bytes long, so the next one begins at its
    // length byte.
    std::uint32_t pos = 0;
    while (length >= 6 && pos <= length - 6) {
        const std::uint8_t* label = run + pos;
        const std::uint8_t n = label[5];
        if (n == 0 || n > 127) {
            pos += 5;
            continue;
        }
        if (n > length - pos - 6) {
            break; // the name runs past the tile's labels
        }
        const double lon = tile.x0 + codec::GetLe<std::uint16_t>(label + 1) * unit;
        const double lat = tile.y0 + codec::GetLe<std::uint16_t>(label + 3) * unit;
        int x = 0;
        int y = 0;
        projection.ToScreen(lon, lat, x, y);
        const wchar_t* text = BytesToWide(reinterpret_cast<const char*>(label + 6), n, m_labelText);
        if (text != nullptr) {
            canvas.Text(x, y, text);
        }
        pos += 6 + n;
    }
}
