#include "live/terrain/TerrainFile.h"

#include "TerrainFixtures.h"
#include "TerrainReference.h"
#include "ZmtWriter.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using test::PlaneValue;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class TerrainFileTest : public ::testing::Test {
protected:
    std::shared_ptr<const CTerrainFile> Open(const std::string& bytes) {
        const auto path =
            test::WriteTerrain(m_dir, "t" + std::to_string(m_files++) + ".zmt", bytes);
        int error = -1;
        int system = -1;
        auto file = CTerrainFile::Open(path, error, system);
        m_error = error;
        m_system = system;
        return file;
    }
    std::shared_ptr<const CTerrainFile> Open(const test::ZmtFile& f) { return Open(f.Build()); }

    double Elevation(const CTerrainFile& file, double lon, double lat) {
        int hint = 0;
        return file.GetElevation(lon, lat, hint);
    }

    test::TempDir m_dir;
    int m_files = 0;
    int m_error = 0;
    int m_system = 0;
};

TEST_F(TerrainFileTest, GridPointsAnswerTheirGridValueExactly) {
    auto file = Open(test::PlaneTerrain());
    ASSERT_TRUE(file);
    ASSERT_EQ(file->GetTileCount(), 4);
    EXPECT_TRUE(file->HasElevation());
    struct Case {
        int tile, column, row;
    } cases[] = {{0, 0, 0}, {0, 3, 5}, {1, 15, 15}, {2, 7, 0}, {3, 0, 15}, {3, 9, 11}};
    for (const Case& c : cases) {
        const double lon = 0.5 + 0.25 * (c.tile % 2) + c.column / 64.0;
        const double lat = 0.25 + 0.125 * (c.tile / 2) + c.row / 128.0;
        EXPECT_EQ(Elevation(*file, lon, lat), 1000.0 * c.tile + 10.0 * c.row + c.column)
            << c.tile << " " << c.column << " " << c.row;
    }
}

TEST_F(TerrainFileTest, BetweenGridPointsTheValueIsBilinear) {
    // On the plane grid bilinear interpolation is exact everywhere.
    auto file = Open(test::PlaneTerrain());
    ASSERT_TRUE(file);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lonIn(0.5, 1.0);
    std::uniform_real_distribution<double> latIn(0.25, 0.5);
    for (int i = 0; i < 500; ++i) {
        const double lon = lonIn(rng);
        const double lat = latIn(rng);
        const int tile = (lon >= 0.75 ? 1 : 0) + (lat >= 0.375 ? 2 : 0);
        EXPECT_NEAR(Elevation(*file, lon, lat), PlaneValue(tile, lon, lat), 1e-9);
    }

    // One cell that is not a plane: corners 0 (SW), 100 (SE), 200 (NW), 1000 (NE).
    test::ZmtFile f = test::PlaneTerrain();
    f.tiles[0].grid[0] = 0;
    f.tiles[0].grid[1] = 100;
    f.tiles[0].grid[17] = 200;
    f.tiles[0].grid[18] = 1000;
    file = Open(f);
    ASSERT_TRUE(file);
    const double lon = 0.5 + 0.25 / 64.0;
    const double lat = 0.25 + 0.5 / 128.0;
    // (100 x 0.25 + 0 x 0.75) x 0.5 + (1000 x 0.25 + 200 x 0.75) x 0.5
    EXPECT_NEAR(Elevation(*file, lon, lat), 212.5, 1e-9);
    EXPECT_NEAR(Elevation(*file, 0.5 + 0.5 / 64.0, 0.25 + 0.5 / 128.0), 325.0, 1e-9);
}

TEST_F(TerrainFileTest, WestAndSouthEdgesBelongToTheTileEastAndNorthToTheNeighbour) {
    auto file = Open(test::PlaneTerrain());
    ASSERT_TRUE(file);
    const double midLat = 0.25 + 4.0 / 128.0;
    int hint = 0;
    // West edge of tile 1 (= east edge of tile 0): tile 1, column 0.
    EXPECT_EQ(file->FindTile(0.75, midLat, 0), 1);
    EXPECT_EQ(file->GetElevation(0.75, midLat, hint), 1040.0);
    EXPECT_EQ(hint, 1);
    // West edge of tile 0.
    EXPECT_EQ(file->FindTile(0.5, midLat, 3), 0);
    // South edge of tile 2 (= north edge of tile 0): tile 2, row 0.
    EXPECT_EQ(file->FindTile(0.5 + 3.0 / 64.0, 0.375, 0), 2);
    hint = 0;
    EXPECT_EQ(file->GetElevation(0.5 + 3.0 / 64.0, 0.375, hint), 2003.0);
    EXPECT_EQ(hint, 2);
    // Just below a tile's north edge the last row's cell answers from inside the tile.
    const double below = std::nextafter(0.375, 0.0);
    EXPECT_EQ(file->FindTile(0.5, below, 2), 0);
    EXPECT_NEAR(Elevation(*file, 0.5, below), 160.0, 1e-6);
}

TEST_F(TerrainFileTest, OutsideEveryTileOrUnknownPositionIsUnknown) {
    auto file = Open(test::PlaneTerrain());
    ASSERT_TRUE(file);
    const double points[][2] = {{0.49, 0.3},  {1.0, 0.3},  {1.2, 0.3},          {0.6, 0.5},
                                {0.6, 0.249}, {0.6, -1.0}, {UnknownValue, 0.3}, {0.6, UnknownValue},
                                {kNaN, 0.3},  {0.6, kNaN}, {kInf, 0.3},         {0.6, -kInf}};
    for (const auto& p : points) {
        int hint = 2;
        EXPECT_UNKNOWN(file->GetElevation(p[0], p[1], hint)) << p[0] << " " << p[1];
        EXPECT_EQ(hint, 2) << "the remembered tile stays when nothing is found";
    }
}

TEST_F(TerrainFileTest, CellsOnTheGridsEdgeAnswerFromInsideTheTile) {
    // Rows of 16 values hold no column on the east edge, and a grid step that leaves half a
    // step at the north edge gives 16 rows with nothing above the last: the cells there take
    // their own edge values instead of reading the next row or past the grid.
    test::ZmtFile f = test::PlaneTerrain();
    f.rowLength = 16;
    f.stepLat = 0.125 / 15.5;
    for (int t = 0; t < 4; ++t) {
        f.tiles[t].grid.clear();
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 16; ++c) {
                f.tiles[t].grid.push_back(static_cast<std::int16_t>(1000 * t + 10 * r + c));
            }
        }
    }
    auto file = Open(f);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Tile(3).gridRows, 16);
    // Tile 3, the north-east tile: the last of all grids in the file.
    const double x0 = 0.75;
    const double y0 = 0.375;
    const double east = x0 + 15.5 / 64.0;                 // fx 15.5, no column 16
    const double north = y0 + 15.25 * f.stepLat;          // fy 15.25, no row 16
    const double top = std::nextafter(y0 + 0.125, 0.0);   // fy just below 15.5
    const double corner = std::nextafter(x0 + 0.25, 0.0); // fx just below 16
    EXPECT_NEAR(Elevation(*file, east, y0 + 2 * f.stepLat), 3000.0 + 20 + 15, 1e-9);
    EXPECT_NEAR(Elevation(*file, x0 + 2.5 / 64.0, north), 3000.0 + 150 + 2.5, 1e-9);
    EXPECT_NEAR(Elevation(*file, corner, top), 3000.0 + 150 + 15, 1e-9);
}

TEST_F(TerrainFileTest, ElevationSwitchOrNoElevationSectionMakesEveryLookupUnknown) {
    test::ZmtFile withSwitch = test::PlaneTerrain();
    withSwitch.elevationSwitch = 1;
    test::ZmtFile withoutGrids = test::PlaneTerrain();
    withoutGrids.withElevation = false;
    // With the switch set the section is not looked at, wherever it starts.
    std::string beyond = withSwitch.Build();
    test::Poke(beyond, test::zmt::kElevation, static_cast<std::uint32_t>(0xFFFFFFFF));
    for (const std::string& bytes : {withSwitch.Build(), withoutGrids.Build(), beyond}) {
        auto file = Open(bytes);
        ASSERT_TRUE(file);
        EXPECT_FALSE(file->HasElevation());
        EXPECT_EQ(file->GetTileCount(), 4) << "the tiles are still there to be drawn";
        EXPECT_UNKNOWN(Elevation(*file, 0.6, 0.3));
        double clearance = 5.0;
        double elevation = 7.0;
        int hint = 0;
        const GeoPoint p =
            file->CheckGlidePath(0.5, 0.3, -1000.0, 0.9, 0.3, -1000.0, clearance, elevation, hint);
        EXPECT_UNKNOWN(p.lat);
        EXPECT_UNKNOWN(p.lon);
        EXPECT_EQ(clearance, 0.0);
        EXPECT_EQ(elevation, 7.0);
    }
}

TEST_F(TerrainFileTest, TileSearchFindsWhatTheSearchFromTheRememberedTileFinds) {
    // Overlapping tiles, so that the answer depends on the hint: once close together (the
    // bucket index serves) and once with a tile far away (the linear search serves).
    for (bool farTile : {false, true}) {
        test::ZmtFile f = test::PlaneTerrain();
        f.tiles.clear();
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> at(0.0, 1.0);
        for (int i = 0; i < 40; ++i) {
            test::ZmtTile t;
            t.x0 = 0.5 + at(rng) * 0.6;
            t.y0 = 0.25 + at(rng) * 0.3;
            t.grid.assign(17 * 17, static_cast<std::int16_t>(i));
            f.tiles.push_back(t);
        }
        if (farTile) {
            f.tiles[39].x0 = 100.0;
        }
        auto file = Open(f);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->HasTileIndex(), !farTile);
        std::uniform_int_distribution<int> hintIn(-3, 45);
        for (int k = 0; k < 4000; ++k) {
            const double lon = 0.4 + at(rng) * 1.0;
            const double lat = 0.2 + at(rng) * 0.5;
            const int hint = hintIn(rng);
            const int expected = test::ReferenceFindTile(*file, lon, lat, hint);
            ASSERT_EQ(file->FindTile(lon, lat, hint), expected) << lon << " " << lat << " " << hint;
            int h = hint;
            const double e = file->GetElevation(lon, lat, h);
            if (expected < 0) {
                EXPECT_UNKNOWN(e);
            } else {
                EXPECT_EQ(e, expected);
                EXPECT_EQ(h, expected);
            }
        }
    }
}

TEST_F(TerrainFileTest, GlidePathFindsTheLowestPointBelowTheGlide) {
    auto file = Open(test::PlaneTerrain());
    ASSERT_TRUE(file);
    const double lat = 0.25 + 8.0 / 128.0; // row 8 of tiles 0 and 1
    struct Case {
        const char* what;
        double lon1, lat1, alt1, lon2, lat2, alt2;
        bool below;
        double clearance, elevation, lon, lat;
    } cases[] = {
        {"high above", 0.5, lat, 10000, 0.99, lat, 10000, false, 0, 0, 0, 0},
        // Constant 500 m eastwards: the last grid line before the end, tile 1 column 15.
        {"eastwards", 0.5, lat, 500, 0.99, lat, 500, true, 500 - 1095.0, 1095.0, 63 / 64.0, lat},
        {"westwards", 0.99, lat, 500, 0.5, lat, 500, true, 500 - 1095.0, 1095.0, 63 / 64.0, lat},
        // Sinking from 200 m to 0 m across tile 0: grid line k has 200 - 12.5 k m above a
        // ground of 80 + k m; the worst is the last, k = 15.
        {"sinking", 0.5, lat, 200, 0.75, lat, 0, true, 200 - 187.5 - 95, 95.0, 0.5 + 15 / 64.0,
         lat},
        // Northwards along column 4 of tiles 0 and 2 at 2000 m: the last grid line before the
        // end, row 14 of tile 2, is the worst.
        {"northwards", 0.5 + 4 / 64.0, 0.25, 2000, 0.5 + 4 / 64.0, 0.49, 2000, true, 2000 - 2144.0,
         2144.0, 0.5 + 4 / 64.0, 0.375 + 14 / 128.0},
    };
    for (const Case& c : cases) {
        double clearance = 99.0;
        double elevation = -1.0;
        int hint = 0;
        const GeoPoint p = file->CheckGlidePath(c.lon1, c.lat1, c.alt1, c.lon2, c.lat2, c.alt2,
                                                clearance, elevation, hint);
        if (!c.below) {
            EXPECT_EQ(clearance, 0.0) << c.what;
            EXPECT_EQ(elevation, -1.0) << c.what;
            EXPECT_UNKNOWN(p.lon) << c.what;
            EXPECT_UNKNOWN(p.lat) << c.what;
            continue;
        }
        EXPECT_NEAR(clearance, c.clearance, 1e-6) << c.what;
        EXPECT_NEAR(elevation, c.elevation, 1e-6) << c.what;
        EXPECT_NEAR(p.lon, c.lon, 1e-12) << c.what;
        EXPECT_NEAR(p.lat, c.lat, 1e-12) << c.what;
    }
}

TEST_F(TerrainFileTest, GlidePathWithAnUnknownInputTouchesNothing) {
    auto file = Open(test::PlaneTerrain());
    ASSERT_TRUE(file);
    for (int which = 0; which < 6; ++which) {
        double in[6] = {0.5, 0.3, 0.0, 0.9, 0.3, 0.0};
        in[which] = UnknownValue;
        double clearance = 12.0;
        double elevation = 34.0;
        int hint = 0;
        const GeoPoint p = file->CheckGlidePath(in[0], in[1], in[2], in[3], in[4], in[5], clearance,
                                                elevation, hint);
        EXPECT_UNKNOWN(p.lon);
        EXPECT_UNKNOWN(p.lat);
        EXPECT_EQ(clearance, 12.0);
        EXPECT_EQ(elevation, 34.0);
    }
    // A path of no length along either axis looks at nothing.
    double clearance = 12.0;
    double elevation = 34.0;
    int hint = 0;
    const GeoPoint p =
        file->CheckGlidePath(0.6, 0.3, -5000, 0.6, 0.3, -5000, clearance, elevation, hint);
    EXPECT_UNKNOWN(p.lon);
    EXPECT_EQ(clearance, 0.0);
}

TEST_F(TerrainFileTest, GlidePathOfAnyLengthIsWalkedInBoundedSteps) {
    // 20000 rad at a step of 1/64 rad would be 1.28 million grid lines: the walk takes every
    // second one and still finds the high ground (tile 1, even columns up to 14).
    auto file = Open(test::PlaneTerrain());
    ASSERT_TRUE(file);
    const double lat = 0.25 + 8.0 / 128.0;
    double clearance = 0.0;
    double elevation = 0.0;
    int hint = 0;
    GeoPoint p =
        file->CheckGlidePath(-10000.0, lat, 0.0, 10000.0, lat, 0.0, clearance, elevation, hint);
    EXPECT_EQ(clearance, -1094.0);
    EXPECT_EQ(elevation, 1094.0);
    EXPECT_DOUBLE_EQ(p.lon, 0.75 + 14.0 / 64.0);
    // A path across any distance at all ends after a bounded number of lookups.
    p = file->CheckGlidePath(-1e300, lat, 0.0, 1e300, lat, 0.0, clearance, elevation, hint);
    EXPECT_LE(clearance, 0.0);
    p = file->CheckGlidePath(-1e12, lat, 0.0, 1e12, lat, 0.0, clearance, elevation, hint);
    EXPECT_LE(clearance, 0.0);
}

TEST_F(TerrainFileTest, CentreComesFromTheHeaderOrTheTilesFarEdges) {
    test::ZmtFile f = test::PlaneTerrain();
    f.east = 0.875F; // angles as they stand
    f.north = 0.4375F;
    auto file = Open(f);
    ASSERT_TRUE(file);
    double lon = 0;
    double lat = 0;
    file->GetCenter(lon, lat);
    EXPECT_DOUBLE_EQ(lon, (0.5 + 0.875) / 2);
    EXPECT_DOUBLE_EQ(lat, (0.25 + 0.4375) / 2);

    f.east = 4.0F; // out of range: the tiles' east edges (1.0)
    f.north = -2.0F;
    file = Open(f);
    ASSERT_TRUE(file);
    file->GetCenter(lon, lat);
    EXPECT_DOUBLE_EQ(lon, 0.75);
    EXPECT_DOUBLE_EQ(lat, 0.375);

    f.east = std::numeric_limits<float>::quiet_NaN();
    file = Open(f);
    ASSERT_TRUE(file);
    file->GetCenter(lon, lat);
    EXPECT_DOUBLE_EQ(lon, 0.75);
}

// ---- refused files ----

template <class T> std::string With(std::size_t at, T value) {
    std::string bytes = test::PlaneTerrain().Build();
    test::Poke(bytes, at, value);
    return bytes;
}

TEST_F(TerrainFileTest, EveryHeaderFieldCorruptedIsRefusedOrHarmless) {
    namespace z = test::zmt;
    const std::size_t size = test::PlaneTerrain().Build().size();
    const auto u32 = [](std::uint32_t v) { return v; };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case refused[] = {
        {"magic 0x1C", With<std::uint8_t>(z::kMagic, 0x1D)},
        {"magic Z", With<std::uint8_t>(z::kMagic + 1, 'z')},
        {"magic T", With<std::uint8_t>(z::kMagic + 3, 0)},
        {"tile count huge", With(z::kTileCount, u32(0xFFFFFFFF))},
        {"tile count beyond the file",
         With(z::kTileCount, u32(static_cast<std::uint32_t>(size / 88)))},
        {"largest shape", With(z::kMaxShape, u32(0xFFFFFFFF))},
        {"largest shape beyond the entries",
         With(z::kMaxShape, u32(static_cast<std::uint32_t>(size)))},
        {"west NaN", With(z::kWest, std::numeric_limits<float>::quiet_NaN())},
        {"west infinite", With(z::kWest, std::numeric_limits<float>::infinity())},
        {"south NaN", With(z::kSouth, std::numeric_limits<float>::quiet_NaN())},
        {"section 0 beyond", With(z::kSection0, u32(0xFFFFFFFF))},
        {"section 1 beyond", With(z::kSection0 + 4, u32(static_cast<std::uint32_t>(size + 1)))},
        {"section 2 beyond", With(z::kSection0 + 8, u32(0x80000000))},
        {"section 3 beyond", With(z::kSection0 + 12, u32(0xFFFFFFF0))},
        {"section 0 runs past the end",
         With(z::kSection0, u32(static_cast<std::uint32_t>(size - 3)))},
        {"section 3 labels past the end",
         With(z::kSection0 + 12, u32(static_cast<std::uint32_t>(size - 2)))},
        {"grids past the end", With(z::kElevation, u32(static_cast<std::uint32_t>(size - 2)))},
        {"elevation section at the end",
         With(z::kElevation, u32(static_cast<std::uint32_t>(size)))},
        {"elevation section beyond", With(z::kElevation, u32(0xFFFFFFFF))},
        {"unit 0", With(z::kUnit, 0.0)},
        {"unit negative", With(z::kUnit, -1.0)},
        {"unit NaN", With(z::kUnit, kNaN)},
        {"unit denormal", With(z::kUnit, 4.9e-324)},
        {"tile width 0", With(z::kTileWidth, 0.0)},
        {"tile width infinite", With(z::kTileWidth, kInf)},
        {"tile height negative", With(z::kTileHeight, -0.125)},
        {"tile height NaN", With(z::kTileHeight, kNaN)},
        {"step lon 0", With(z::kStepLon, 0.0)},
        {"step lon negative", With(z::kStepLon, -1.0 / 64)},
        {"step lon tiny", With(z::kStepLon, 1e-300)},
        {"step lat NaN", With(z::kStepLat, kNaN)},
        {"step lat tiny", With(z::kStepLat, 1e-12)},
        {"row length 0", With(z::kRowLength, std::int32_t{0})},
        {"row length negative", With(z::kRowLength, std::int32_t{-17})},
        {"row length short of the columns", With(z::kRowLength, std::int32_t{8})},
        {"row length huge", With(z::kRowLength, std::int32_t{0x7FFFFFFF})},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(Open(c.bytes)) << c.what;
        EXPECT_EQ(m_error, CTerrainFile::kErrorContent) << c.what;
        EXPECT_EQ(m_system, 0) << c.what;
    }

    // Fields whose every value is usable, and the bytes the program does not read.
    std::string unread = test::PlaneTerrain().Build();
    for (std::size_t at : {4u, 70u, 131u, 140u, 147u, 164u, 171u, 237u, 240u}) {
        unread[at] = static_cast<char>(0xA5);
    }
    const Case harmless[] = {
        {"unread bytes", unread},
        {"east NaN", With(z::kEast, std::numeric_limits<float>::quiet_NaN())},
        {"north huge", With(z::kNorth, 3.0e38F)},
        {"switch set", With<std::uint8_t>(z::kSwitch, 0xFF)},
        {"no elevation section", With(z::kElevation, u32(0))},
        {"largest shape 0", With(z::kMaxShape, u32(0))},
    };
    for (const Case& c : harmless) {
        auto file = Open(c.bytes);
        ASSERT_TRUE(file) << c.what;
        for (double lon = 0.4; lon < 1.1; lon += 0.01) {
            const double e = Elevation(*file, lon, 0.3);
            EXPECT_TRUE(IsUnknown(e) || (e >= 0.0 && e <= 4000.0)) << c.what;
        }
        double lon = 0;
        double lat = 0;
        file->GetCenter(lon, lat);
        EXPECT_TRUE(std::isfinite(lon) && std::isfinite(lat)) << c.what;
    }
}

TEST_F(TerrainFileTest, EveryTileFieldCorruptedIsRefusedOrHarmless) {
    namespace z = test::zmt;
    const std::size_t tile = z::kHeaderSize + z::kTileSize * 3; // the last tile
    const auto u32 = [](std::uint32_t v) { return v; };
    const std::string refused[] = {
        With(tile + z::kTileX0, kNaN),
        With(tile + z::kTileY0, kInf),
        With(tile + z::kTileAreas, u32(0xFFFFFFF0)),
        With(tile + z::kTileAreas + 4, u32(0x40000000)),
        With(tile + z::kTileAreas + 12, u32(0xFFFFFFFF)),
        With(tile + z::kTileAreas + 20, u32(1000)),
        With(tile + z::kTileElements, u32(0xFFFFFF00)),
        With(tile + z::kTileElements + 4, std::int32_t{0x7FFFFFFF}),
        With(tile + z::kTileElements + 12, std::int32_t{100000}),
        With(tile + z::kTileElements + 28, std::int32_t{100000}),
        With(tile + z::kTileLabels, u32(0xFFFFFFFF)),
        With(tile + z::kTileLabelBytes, u32(100000)),
        With(tile + z::kTileGrid, u32(3 * 17 * 17 * 2 + 2)), // the last grid runs past the end
        With(tile + z::kTileGrid, u32(0xFFFFFFFE)),
    };
    int i = 0;
    for (const std::string& bytes : refused) {
        EXPECT_FALSE(Open(bytes)) << "case " << i;
        EXPECT_EQ(m_error, CTerrainFile::kErrorContent) << "case " << i;
        ++i;
    }
    // A negative count means no list; offsets of empty runs are not looked at.
    for (const std::string& bytes :
         {With(tile + z::kTileElements + 4, std::int32_t{-5}),
          With(tile + z::kTileAreas + 8, u32(0xFFFFFFFF)),     // level 2 has no entries
          With(tile + z::kTileAreas + 16, u32(0xFFFFFFFF))}) { // nor has level 3
        EXPECT_TRUE(Open(bytes));
    }
}

TEST_F(TerrainFileTest, FileCutShortAtAnyLengthIsRefused) {
    const std::string whole = test::PlaneTerrain().Build();
    ASSERT_TRUE(Open(whole));
    for (std::size_t n = 0; n < whole.size(); ++n) {
        EXPECT_FALSE(Open(whole.substr(0, n))) << n << " of " << whole.size();
        EXPECT_EQ(m_error, CTerrainFile::kErrorContent) << n;
    }
}

} // namespace
