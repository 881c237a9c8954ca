#pragma once

#include "core/geo/MapProjection.h"
#include "core/io/RawBuffer.h"
#include "core/types/ScreenRect.h"
#include "live/terrain/TerrainFile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CMapProfile;
class CTerrainCanvas;

// One drawing pass over the terrain: the settings BeginDraw chose (levels, detail mask,
// smallest area, altitude offset, map scale, profile), the point buffer and the walk over each
// tile's entries. Drawing is time-boxed: each call draws tiles from the caller's cursor
// downwards for at most kBudgetMs and leaves the cursor at the next tile to draw, -1 when all
// are done; the caller calls again while it is not negative.
//
// A pass belongs to the thread that draws with it (the map's draw thread has the store's own;
// another drawing thread makes its own pass). It holds the terrain file it was begun on, so a
// file the store closes in the meantime stays mapped until the pass is begun again or goes.
class CTerrainDrawPass {
public:
    static constexpr std::uint32_t kBudgetMs = 549;
    static constexpr std::uint32_t kEverythingBelow = 0xFFFFFFFF; // minimum area: skip all
    // The drawing values of a closed store.
    static constexpr double kClosedMapScale = 200000.0;

    CTerrainDrawPass();
    ~CTerrainDrawPass();
    CTerrainDrawPass(const CTerrainDrawPass&) = delete;
    CTerrainDrawPass& operator=(const CTerrainDrawPass&) = delete;

    // The part of BeginDraw that chooses what to draw. Without a file nothing is drawn (the
    // cursors become -1). A negative map scale with a profile takes the profile's own scale,
    // and then, with a known reference altitude and a relative colour scheme, altitudes are
    // drawn relative to it (band 50 of the altitude fills at the reference).
    void Prepare(std::shared_ptr<const CTerrainFile> file, double metresPerPixel,
                 const CMapProfile* profile, double mapScale, double referenceAltitude);
    // Forgets the file and the profile: nothing is drawn until the next Prepare.
    void Reset();

    // Draws the tiles overlapping the rectangle (radians) from tile `cursor` downwards for at
    // most kBudgetMs; the cursor is decremented per tile looked at and is -1 without a file or
    // a profile.
    void DrawTiles(CTerrainCanvas& canvas, double north, double south, double west, double east,
                   const CMapProjection& projection, int& cursor);
    // The same for the place names.
    void DrawLabels(CTerrainCanvas& canvas, double north, double south, double west, double east,
                    const CMapProjection& projection, int& cursor);

    // One tile's areas and map elements, and its labels, whatever the rectangle.
    void DrawTile(CTerrainCanvas& canvas, int index, const CMapProjection& projection);
    void DrawTileLabels(CTerrainCanvas& canvas, int index, const CMapProjection& projection);

    // Detail mask of a scale (metres per pixel): points whose command shares no bit with it
    // are left out; 0 keeps every point.
    static std::uint8_t DetailMaskFor(double metresPerPixel);

    const std::shared_ptr<const CTerrainFile>& File() const { return m_file; }
    const CMapProfile* Profile() const { return m_profile; }
    int LevelCount() const { return m_levelCount; }
    std::uint8_t DetailMask() const { return m_detailMask; }
    std::uint32_t MinArea() const { return m_minArea; }
    int AltitudeOffset() const { return m_altOffset; }
    double MapScale() const { return m_mapScale; }

private:
    // Where the walk of one area level stands within the current tile.
    struct LevelWalk {
        const std::uint8_t* data = nullptr;
        std::uint32_t count = 0;
        std::uint32_t pos = 0;
        std::uint32_t blockEnd = 0; // end of the current polygon's block
        bool inBlock = false;       // a polygon header of this level has been seen
    };

    // The tile at index when the pass can draw it (a file, a profile, an index inside).
    const TerrainTile* DrawableTile(int index) const;
    bool TileInRect(int index, double north, double south, double west, double east) const;
    template <class Draw>
    void Sliced(double north, double south, double west, double east, int& cursor, Draw&& draw);
    bool Passes(std::uint8_t command) const {
        return m_detailMask == 0 || (command & m_detailMask) != 0;
    }
    void AddPoint(const std::uint8_t* entry);
    void FlushPolygon();
    void WalkLevel(int level, int limit);
    void DrawTileRect();
    template <class End> void WalkShapes(const TerrainEntries& list, End&& end);
    void DrawMapElements();
    bool Within(int zoomColor) const;

    std::shared_ptr<const CTerrainFile> m_file;
    const CMapProfile* m_profile = nullptr;
    int m_levelCount = 0;
    std::uint8_t m_detailMask = 0;
    std::uint32_t m_minArea = 0;
    int m_altOffset = 0;
    double m_mapScale = kClosedMapScale;
    std::vector<ScreenPoint> m_points;
    CRawBuffer m_labelText;

    // The tile being drawn.
    CTerrainCanvas* m_canvas = nullptr;
    const TerrainTile* m_tile = nullptr;
    CMapProjection m_tileProjection; // local units straight to pixels
    std::array<LevelWalk, 3> m_walk;
};
