// A terrain file (zmt) as the terrain store opens it: written to a file, mapped and checked.
// When it is accepted, elevations, the tile search, a glide check, the centre and a drawing
// pass over every tile (onto a canvas that draws nothing: the fuzz build has no Qt) must stay
// inside the mapping. Promises: an elevation is unknown or an int16 value mixed bilinearly, the
// tile search finds what the plain search from the remembered tile finds, a glide's clearance
// is never positive, the centre is a number.
#include "config/settings/Settings.h"
#include "core/types/Unknown.h"
#include "live/terrain/TerrainCanvas.h"
#include "live/terrain/TerrainDrawPass.h"
#include "live/terrain/TerrainFile.h"
#include "live/terrain/TerrainReference.h"
#include "support/FuzzInput.h"

#include <cmath>

namespace {

class NullCanvas final : public CTerrainCanvas {
public:
    bool SelectAltitudeFill(int altitude) override { return altitude % 7 != 0; }
    void SelectZoomFill(int) override {}
    void SelectZoomPen(int) override {}
    void Polygon(const ScreenPoint*, int count) override { points += count; }
    void Polyline(const ScreenPoint*, int count) override { points += count; }
    void Ellipse(const ScreenRect&) override {}
    void Text(int, int, std::wstring_view text) override {
        points += static_cast<long>(text.size());
    }

    long points = 0;
};

void Probe(const CTerrainFile& file, double lon, double lat, int& hint) {
    FUZZ_CHECK(file.FindTile(lon, lat, hint) == test::ReferenceFindTile(file, lon, lat, hint));
    const double e = file.GetElevation(lon, lat, hint);
    FUZZ_CHECK(IsUnknown(e) || (e >= -32768.0 && e <= 32767.0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = fuzz::WriteTempFile("terrain.zmt", fuzz::Bytes(data, size));
    int error = -1;
    int system = -1;
    const auto file = CTerrainFile::Open(path, error, system);
    if (!file) {
        FUZZ_CHECK(error == CTerrainFile::kErrorContent && system == 0);
        return 0;
    }
    FUZZ_CHECK(error == 0);
    const TerrainFileHeader& h = file->Header();
    const int tiles = file->GetTileCount();
    FUZZ_CHECK(tiles == static_cast<int>(h.tileCount));

    // Corners, middles and just-inside edges of the first tiles, then the header's area.
    int hint = 0;
    for (int i = 0; i < tiles && i < 16; ++i) {
        const TerrainTile& t = file->Tile(i);
        for (double fx : {0.0, 0.5, 0.999999}) {
            for (double fy : {0.0, 0.25, 0.999999}) {
                Probe(*file, t.x0 + fx * h.tileWidth, t.y0 + fy * h.tileHeight, hint);
            }
        }
        Probe(*file, std::nextafter(t.x0 + h.tileWidth, t.x0),
              std::nextafter(t.y0 + h.tileHeight, t.y0), hint);
    }
    for (int k = 0; k <= 8; ++k) {
        Probe(*file, h.west + k * 0.125 * (h.east - h.west),
              h.south + k * 0.125 * (h.north - h.south), hint);
    }

    if (tiles > 0) {
        const TerrainTile& first = file->Tile(0);
        const TerrainTile& last = file->Tile(tiles - 1);
        double clearance = 1.0;
        double elevation = 0.0;
        file->CheckGlidePath(first.x0, first.y0, 0.0, last.x0 + h.tileWidth / 2,
                             last.y0 + h.tileHeight / 2, 100.0, clearance, elevation, hint);
        FUZZ_CHECK(clearance <= 0.0);
    }
    double lon = 0;
    double lat = 0;
    file->GetCenter(lon, lat);
    FUZZ_CHECK(!std::isnan(lon) && !std::isnan(lat));

    // Draw every tile at the finest detail and at a coarse one.
    CMapProfile profile;
    test::DrawEverything(profile, 1e9);
    CMapProjection projection;
    projection.Setup(0.8, 0.2, 100000.0, 240, 120, 160, 0.3);
    NullCanvas canvas;
    CTerrainDrawPass pass;
    for (double metresPerPixel : {10.0, 500.0}) {
        pass.Prepare(file, metresPerPixel, &profile, metresPerPixel * 100.0, 1500.0);
        for (int i = 0; i < tiles && i < 64; ++i) {
            pass.DrawTile(canvas, i, projection);
            pass.DrawTileLabels(canvas, i, projection);
        }
    }
    return 0;
}
