#pragma once

// What the tests and the fuzzer compare the terrain store with.

#include "config/settings/Settings.h"
#include "live/terrain/TerrainFile.h"

namespace test {

// The tile search as the store describes it, one tile after the other: from the remembered
// tile (0 when it is not a tile index) down to 0, then up from the one after it.
inline int ReferenceFindTile(const CTerrainFile& file, double lon, double lat, int hint) {
    const int n = file.GetTileCount();
    if (hint < 0 || hint >= n) {
        hint = 0;
    }
    for (int i = n == 0 ? -1 : hint; i >= 0; --i) {
        if (file.Covers(i, lon, lat)) {
            return i;
        }
    }
    for (int i = hint + 1; i < n; ++i) {
        if (file.Covers(i, lon, lat)) {
            return i;
        }
    }
    return -1;
}

// A map profile that draws every level and every map element up to `zoom` metres across.
inline void DrawEverything(CMapProfile& profile, double zoom) {
    profile.terrainResolution = 3;
    for (auto& zoomColor : profile.zoomColors) {
        zoomColor.zoom = zoom;
    }
}

} // namespace test
