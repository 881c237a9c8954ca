#include "live/terrain/TerrainContainer.h"

#include "config/settings/Settings.h"
#include "live/terrain/TerrainFixtures.h"
#include "live/terrain/TerrainGenerator.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "platform/os/Clock.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace {

constexpr Color kLake = RgbHex(0x0000FF);
constexpr Color kRoad = RgbHex(0xFF0000);
constexpr Color kRiver = RgbHex(0x804000);
constexpr Color kTown = RgbHex(0xFFFF00);

class TerrainDrawTest : public ::testing::Test {
protected:
    TerrainDrawTest() {
        m_profile.altClr.CopyFrom(CSettings::BuiltInScheme(0));
        m_profile.UpdateAltitudeFills();
        m_profile.terrainResolution = 3;
        LogFontValue font;
        font.height = -12;
        font.weight = 700;
        font.faceName = L"DejaVu Sans";
        m_profile.fonts[CMapProfile::kFontMap].SetLogFont(font);
        m_profile.fonts[CMapProfile::kFontMap].SetColor(RgbHex(0x000000));
        const Color colours[5] = {kLake, kRoad, kRiver, kRoad, kTown};
        for (int k = 0; k < 5; ++k) {
            m_profile.zoomColors[k].zoom = 100000.0;
            m_profile.zoomColors[k].fill = CFillDesc(colours[k], k == 1 || k == 3 ? 2 : 1);
        }
        m_profile.zoomColors[4].fill.SetColor(RgbHex(0x404040), true, false);
    }

    bool Open(const test::ZmtFile& f) {
        int error = 0;
        return m_terrain.Open(test::WriteTerrain(m_dir, "t.zmt", f.Build()), error);
    }

    // The projection that fits the generated area onto the surface; returns the map scale.
    double Fit(const test::TerrainRecipe& recipe, const plat::Surface& surface) {
        return m_projection.SetupToFit(
            ScreenRect{0, 0, surface.Width(), surface.Height()}, recipe.south,
            recipe.south + recipe.tileHeight * recipe.tilesY, recipe.west,
            recipe.west + recipe.tileWidth * recipe.tilesX, 1.0, 0.0);
    }

    // The whole map: tiles, then labels, each called until its cursor is done. Returns the
    // number of calls it took.
    int Render(plat::Surface& surface, double mapScale) {
        plat::DC dc(surface);
        dc.FillRect(ScreenRect{0, 0, surface.Width(), surface.Height()}, RgbHex(0xFFFFFF));
        m_terrain.BeginDraw(&dc, m_projection, &m_profile, mapScale, UnknownValue);
        double west = 0;
        double north = 0;
        double east = 0;
        double south = 0;
        m_projection.ToLatLon(0, 0, west, north);
        m_projection.ToLatLon(surface.Width(), surface.Height(), east, south);
        int calls = 0;
        int cursor = m_terrain.GetTileCount() - 1;
        while (cursor >= 0) {
            m_terrain.DrawTiles(&dc, north, south, west, east, m_projection, cursor);
            ++calls;
        }
        dc.SetBkMode(plat::BkMode::Transparent);
        cursor = m_terrain.GetTileCount() - 1;
        while (cursor >= 0) {
            m_terrain.DrawLabels(&dc, north, south, west, east, m_projection, cursor);
            ++calls;
        }
        return calls;
    }

    test::TempDir m_dir;
    CTerrainContainer m_terrain;
    CMapProfile m_profile;
    CMapProjection m_projection;
};

TEST_F(TerrainDrawTest, ShadedTerrainShowsTheBandOfTheGroundUnderEachPixel) {
    test::TerrainRecipe recipe;
    recipe.mapElements = false;
    test::TerrainGenerator generator(recipe);
    ASSERT_TRUE(Open(generator.Build()));
    plat::Surface surface(480, 640, plat::Surface::Format::Rgb32);
    ASSERT_GT(Fit(recipe, surface), 0.0);
    // A map scale at which all three levels are drawn.
    Render(surface, 40000.0);
    EXPECT_TRUE(test::WriteSnapshot(surface.Image(), "TerrainShadedBands"));

    // Where the ground a pixel away on every side lies in the same 100 m band, the pixel has
    // that band's colour.
    plat::DC dc(surface);
    auto inside = [&](int x, int y) {
        double lon = 0;
        double lat = 0;
        m_projection.ToLatLon(x, y, lon, lat);
        const double margin = 0.0005;
        return lon > recipe.west + margin &&
               lon < recipe.west + recipe.tileWidth * recipe.tilesX - margin &&
               lat > recipe.south + margin &&
               lat < recipe.south + recipe.tileHeight * recipe.tilesY - margin;
    };
    int checked = 0;
    int matched = 0;
    std::set<Color> bands;
    for (int y = 2; y < surface.Height() - 2; y += 5) {
        for (int x = 2; x < surface.Width() - 2; x += 5) {
            int band = -1;
            bool stable = inside(x, y);
            const int around[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& d : around) {
                double lon = 0;
                double lat = 0;
                m_projection.ToLatLon(x + d[0], y + d[1], lon, lat);
                const int b =
                    static_cast<int>(std::floor(generator.Height(lon, lat) / 100.0)) * 100;
                stable = stable && (band < 0 || b == band);
                band = b;
            }
            if (!stable) {
                continue;
            }
            const Color expected =
                m_profile.altitudeFills[static_cast<std::size_t>(band / 50)].GetBrushColor();
            ++checked;
            bands.insert(expected);
            if (dc.GetPixel(x, y) == expected) {
                ++matched;
            }
        }
    }
    EXPECT_GT(checked, 3000);
    EXPECT_GT(bands.size(), 15u) << "hills rise through many bands";
    EXPECT_GE(matched, checked * 99 / 100) << matched << " of " << checked;
}

TEST_F(TerrainDrawTest, MapElementsAndPlaceNamesAreDrawnOverTheAreas) {
    test::TerrainRecipe recipe;
    test::TerrainGenerator generator(recipe);
    ASSERT_TRUE(Open(generator.Build()));
    plat::Surface surface(480, 640, plat::Surface::Format::Rgb32);
    const double scale = Fit(recipe, surface);
    Render(surface, scale);
    EXPECT_TRUE(test::WriteSnapshot(surface.Image(), "TerrainShaded"));
    int lake = 0;
    int road = 0;
    int river = 0;
    int text = 0;
    plat::DC dc(surface);
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            const Color c = dc.GetPixel(x, y);
            lake += c == kLake;
            road += c == kRoad;
            river += c == kRiver;
            text += c == RgbHex(0x000000);
        }
    }
    EXPECT_GT(lake, 200);
    EXPECT_GT(road, 200);
    EXPECT_GT(river, 200);
    EXPECT_GT(text, 100) << "the town names";
    EXPECT_EQ(dc.GetTextColor(), RgbHex(0x000000));
}

TEST_F(TerrainDrawTest, ADrawingCutIntoSlicesEqualsOneDrawnAtOnce) {
    test::TerrainRecipe recipe;
    recipe.tilesX = 6;
    recipe.tilesY = 5;
    test::TerrainGenerator generator(recipe);
    ASSERT_TRUE(Open(generator.Build()));
    plat::Surface whole(240, 320, plat::Surface::Format::Rgb32);
    plat::Surface sliced(240, 320, plat::Surface::Format::Rgb32);
    const double scale = Fit(recipe, whole);

    struct TickSource {
        explicit TickSource(std::function<std::uint32_t()> source) {
            plat::SetTickSource(std::move(source));
        }
        ~TickSource() { plat::SetTickSource({}); }
    };
    std::uint32_t now = 0;
    {
        TickSource still([&now] { return now; });
        EXPECT_EQ(Render(whole, scale), 2) << "a clock standing still: one call each";
    }
    // Every reading of the clock is 300 ms later: one tile per call.
    int calls = 0;
    {
        TickSource racing([&now] { return now += 300; });
        calls = Render(sliced, scale);
    }
    EXPECT_EQ(calls, 2 * 30);
    EXPECT_TRUE(whole.Image() == sliced.Image());
}

TEST_F(TerrainDrawTest, BeginDrawSelectsTheBlackBrushAndTheMapFont) {
    ASSERT_TRUE(Open(test::PlaneTerrain()));
    plat::Surface surface(64, 64, plat::Surface::Format::Rgb32);
    plat::DC dc(surface);
    m_projection.Setup(0.375, 0.75, 200000.0, 64, 32, 32, 0.0);
    m_terrain.BeginDraw(&dc, m_projection, &m_profile, -1.0, UnknownValue);
    EXPECT_EQ(dc.GetBrush(), plat::Brush::Solid(0));
    EXPECT_EQ(dc.GetTextColor(), m_profile.fonts[CMapProfile::kFontMap].GetColor());
    EXPECT_EQ(m_terrain.DrawPass().MapScale(), m_profile.screenDist);

    // A closed store draws nothing and ends the cursors.
    m_terrain.Close();
    dc.FillRect(ScreenRect{0, 0, 64, 64}, RgbHex(0x123456));
    m_terrain.BeginDraw(&dc, m_projection, &m_profile, 100000.0, UnknownValue);
    int cursor = 3;
    m_terrain.DrawTiles(&dc, 1.0, 0.0, 0.0, 2.0, m_projection, cursor);
    EXPECT_EQ(cursor, -1);
    cursor = 3;
    m_terrain.DrawLabels(&dc, 1.0, 0.0, 0.0, 2.0, m_projection, cursor);
    EXPECT_EQ(cursor, -1);
    EXPECT_EQ(dc.GetPixel(10, 10), RgbHex(0x123456));
}

TEST_F(TerrainDrawTest, WithTheElevationSwitchSetTheTilesStillDraw) {
    test::ZmtFile f = test::PlaneTerrain();
    f.elevationSwitch = 1;
    ASSERT_TRUE(Open(f));
    EXPECT_EQ(m_terrain.GetElevation(0.6, 0.3), UnknownValue);
    plat::Surface surface(64, 64, plat::Surface::Format::Rgb32);
    m_projection.Setup(0.375, 0.75, 400000.0, 64, 32, 32, 0.0);
    Render(surface, 400000.0);
    plat::DC dc(surface);
    // Every tile is a whole-tile polygon at 100 m.
    EXPECT_EQ(dc.GetPixel(32, 32), m_profile.altitudeFills[2].GetBrushColor());
}

} // namespace
