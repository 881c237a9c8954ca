#include "live/terrain/TerrainDrawPass.h"

#include "RecordingCanvas.h"
#include "TerrainFixtures.h"
#include "TerrainReference.h"
#include "ZmtWriter.h"
#include "config/settings/Settings.h"
#include "core/geo/DisplayMetrics.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

namespace {

using ::testing::ElementsAreArray;
using Ops = std::vector<std::string>;
namespace z = test::zmt;

class TerrainDrawPassTest : public ::testing::Test {
protected:
    TerrainDrawPassTest() {
        test::DrawEverything(m_profile, 100000.0);
        m_profile.screenDist = 30000.0;
        m_projection.Setup(0.3, 0.6, 100000.0, 480, 240, 320, 0.0);
    }

    std::shared_ptr<const CTerrainFile> Open(const test::ZmtFile& f) {
        const auto path =
            test::WriteTerrain(m_dir, "t" + std::to_string(m_files++) + ".zmt", f.Build());
        int error = 0;
        int system = 0;
        return CTerrainFile::Open(path, error, system);
    }
    // A file of one tile at (0.5, 0.25), the plane terrain's first.
    std::shared_ptr<const CTerrainFile> OneTile(const test::ZmtTile& tile) {
        test::ZmtFile f = test::PlaneTerrain();
        test::ZmtTile t = tile;
        t.x0 = 0.5;
        t.y0 = 0.25;
        t.grid = f.tiles[0].grid;
        f.tiles = {t};
        return Open(f);
    }
    // Draws tile 0 and returns what was drawn.
    Ops Draw(const std::shared_ptr<const CTerrainFile>& file, double metresPerPixel = 10.0,
             double mapScale = 10000.0) {
        CTerrainDrawPass pass;
        pass.Prepare(file, metresPerPixel, &m_profile, mapScale, UnknownValue);
        test::RecordingCanvas canvas;
        canvas.white = m_white;
        pass.DrawTile(canvas, 0, m_projection);
        m_shapes = canvas.shapes;
        return canvas.ops;
    }
    ScreenPoint Local(double u, double v) const {
        CMapProjection p = m_projection;
        p.Rebase(0.25 / 16384.0, 0.25 / 16384.0, 0.5, 0.25);
        ScreenPoint s;
        p.ToScreen(u, v, s.x, s.y);
        return s;
    }

    test::TempDir m_dir;
    int m_files = 0;
    CMapProfile m_profile;
    CMapProjection m_projection;
    std::function<bool(int)> m_white = [](int) { return false; };
    std::vector<std::vector<ScreenPoint>> m_shapes;
};

std::vector<test::ZmtRun::Vertex> Triangle(std::uint16_t at) {
    return {{at, at},
            {static_cast<std::uint16_t>(at + 100), at},
            {at, static_cast<std::uint16_t>(at + 100)}};
}

// Level 1: the whole tile at 0 m, a polygon at 200 m. Level 2: 100 m and 300 m. Level 3:
// 200 m.
test::ZmtTile NestedTile() {
    test::ZmtTile t;
    t.areas[0].Polygon(0, {}, true);
    t.areas[0].Polygon(200, Triangle(10));
    t.areas[0].EndOfLevel();
    t.areas[1].Polygon(100, Triangle(20));
    t.areas[1].Polygon(300, Triangle(30));
    t.areas[1].EndOfLevel();
    t.areas[2].Polygon(200, Triangle(40));
    t.areas[2].EndOfLevel();
    return t;
}

TEST_F(TerrainDrawPassTest, LevelsAreInterleavedSoThatBandsArePaintedFromTheLowestUp) {
    const auto file = OneTile(NestedTile());
    ASSERT_TRUE(file);
    EXPECT_THAT(Draw(file), ElementsAreArray(Ops{"fill 0", "polygon 4", "fill 100", "polygon 3",
                                                 "fill 200", "polygon 3", "fill 200", "polygon 3",
                                                 "fill 300", "polygon 3"}));
    // The shapes in drawing order: the tile, then level 2's 100 m, level 3's and level 1's
    // 200 m, level 2's 300 m.
    ASSERT_EQ(m_shapes.size(), 5u);
    EXPECT_EQ(m_shapes[0][0], Local(0, 0));
    EXPECT_EQ(m_shapes[0][2], Local(16384, 8192));
    EXPECT_EQ(m_shapes[1][0], Local(20, 20));
    EXPECT_EQ(m_shapes[2][0], Local(40, 40));
    EXPECT_EQ(m_shapes[3][0], Local(10, 10));
    EXPECT_EQ(m_shapes[4][0], Local(30, 30));

    m_profile.terrainResolution = 2;
    EXPECT_THAT(Draw(file),
                ElementsAreArray(Ops{"fill 0", "polygon 4", "fill 100", "polygon 3", "fill 200",
                                     "polygon 3", "fill 300", "polygon 3"}));
    m_profile.terrainResolution = 1;
    EXPECT_THAT(Draw(file), ElementsAreArray(Ops{"fill 0", "polygon 4", "fill 200", "polygon 3"}));
    m_profile.terrainResolution = 0;
    EXPECT_THAT(Draw(file), ElementsAreArray(Ops{}));
}

TEST_F(TerrainDrawPassTest, LevelCountAndSmallestAreaFollowTheMapScale) {
    const auto file = OneTile(NestedTile());
    ASSERT_TRUE(file);
    struct Case {
        int resolution;
        double scale;
        int levels;
        std::uint32_t minArea; // at 100 m per pixel
    } cases[] = {
        {3, 200000.0, 1, 60000}, {3, 199999.0, 2, 40000}, {3, 50000.0, 2, 40000},
        {3, 49999.0, 3, 20000},  {3, 20000.0, 3, 20000},  {3, 19999.0, 3, 10000},
        {2, 10000.0, 2, 10000},  {-1, 10000.0, 0, 10000}, {7, 10000.0, 3, 10000},
    };
    for (const Case& c : cases) {
        m_profile.terrainResolution = c.resolution;
        CTerrainDrawPass pass;
        pass.Prepare(file, 100.0, &m_profile, c.scale, UnknownValue);
        EXPECT_EQ(pass.LevelCount(), c.levels) << c.resolution << " at " << c.scale;
        EXPECT_EQ(pass.MinArea(), c.minArea) << c.resolution << " at " << c.scale;
        EXPECT_EQ(pass.MapScale(), c.scale);
    }
    CTerrainDrawPass pass;
    pass.Prepare(file, 100.0, nullptr, 300000.0, UnknownValue);
    EXPECT_EQ(pass.LevelCount(), 2) << "without a profile";
    pass.Prepare(file, 30000.0, &m_profile, 300000.0, UnknownValue);
    EXPECT_EQ(pass.MinArea(), CTerrainDrawPass::kEverythingBelow);
    pass.Prepare(file, 26000.0, &m_profile, 10000.0, UnknownValue);
    EXPECT_EQ(pass.MinArea(), 676000000u);
}

TEST_F(TerrainDrawPassTest, DetailMaskFollowsTheGroundDistancePerPixel) {
    const std::pair<double, int> cases[] = {{100000.0, 0x70}, {4000.01, 0x70}, {4000.0, 0x68},
                                            {800.01, 0x68},   {800.0, 0x64},   {400.0, 0x62},
                                            {80.01, 0x62},    {80.0, 0x61},    {40.01, 0x61},
                                            {40.0, 0},        {1.0, 0}};
    for (const auto& [m, mask] : cases) {
        EXPECT_EQ(CTerrainDrawPass::DetailMaskFor(m), mask) << m;
    }
    // Points outside the mask are left out; the shape's ends always pass.
    test::ZmtTile t;
    t.areas[0].Polygon(100,
                       {{0, 0, 0x1F}, {10, 0, 0x01}, {20, 0, 0x03}, {30, 0, 0x01}, {40, 0, 0x12}});
    t.areas[0].EndOfLevel();
    t.mapElements[2].Shape({{0, 0, 0x01}, {10, 10, 0x02}, {20, 20, 0x01}}, z::kLineEnd);
    const auto file = OneTile(t);
    ASSERT_TRUE(file);
    EXPECT_THAT(Draw(file, 100.0),
                ElementsAreArray(Ops{"fill 100", "polygon 3", "zoompen 3", "polyline 2"}));
    EXPECT_THAT(Draw(file, 5000.0),
                ElementsAreArray(Ops{"fill 100", "polygon 2", "zoompen 3", "polyline 1"}));
    EXPECT_THAT(Draw(file, 10.0),
                ElementsAreArray(Ops{"fill 100", "polygon 5", "zoompen 3", "polyline 3"}));
}

TEST_F(TerrainDrawPassTest, RelativeSchemeDrawsAltitudesAboutTheReference) {
    const auto file = OneTile(NestedTile());
    ASSERT_TRUE(file);
    m_profile.altClr.SetRelative(true);
    CTerrainDrawPass pass;
    pass.Prepare(file, 10.0, &m_profile, -1.0, 1234.7);
    EXPECT_EQ(pass.MapScale(), 30000.0) << "the profile's own scale";
    EXPECT_EQ(pass.AltitudeOffset(), 2500 - 1234);
    test::RecordingCanvas canvas;
    pass.DrawTile(canvas, 0, m_projection);
    EXPECT_EQ(canvas.ops.front(), "fill 1266");

    pass.Prepare(file, 10.0, &m_profile, -1.0, UnknownValue);
    EXPECT_EQ(pass.AltitudeOffset(), 0);
    pass.Prepare(file, 10.0, &m_profile, 30000.0, 1234.7);
    EXPECT_EQ(pass.AltitudeOffset(), 0) << "only with the profile's scale";
    m_profile.altClr.SetRelative(false);
    pass.Prepare(file, 10.0, &m_profile, -1.0, 1234.7);
    EXPECT_EQ(pass.AltitudeOffset(), 0);
    m_profile.altClr.SetRelative(true);
    pass.Prepare(file, 10.0, &m_profile, -1.0, 1e300);
    EXPECT_EQ(pass.AltitudeOffset(), 0) << "no aircraft flies there";
}

TEST_F(TerrainDrawPassTest, SmallPolygonsAndWhiteBandsAreSkipped) {
    // At 100 m per pixel and a scale of 10000 the smallest area is 10000 m2.
    test::ZmtTile t;
    t.areas[0].Polygon(0, {}, true);
    t.areas[0].Polygon(200, Triangle(10), false, 5);      // too small
    t.areas[0].Polygon(300, Triangle(20), false, 50000);  // big enough
    t.areas[0].Polygon(3100, Triangle(30), false, 50000); // white
    t.areas[0].Polygon(3200, Triangle(40), false, 10000); // just big enough
    t.areas[0].EndOfLevel();
    auto file = OneTile(t);
    ASSERT_TRUE(file);
    m_white = [](int altitude) { return altitude == 3100; };
    EXPECT_THAT(Draw(file, 100.0),
                ElementsAreArray(Ops{"fill 0", "polygon 4", "fill 200", "fill 300", "polygon 3",
                                     "white 3100", "fill 3200", "polygon 3"}));
    EXPECT_EQ(m_shapes[1][0], Local(20, 20));
    EXPECT_EQ(m_shapes[2][0], Local(40, 40));

    // A mark before the first polygon header ends the level.
    test::ZmtTile early;
    early.areas[0].MinArea(5);
    early.areas[0].Polygon(0, {}, true);
    early.areas[0].EndOfLevel();
    file = OneTile(early);
    ASSERT_TRUE(file);
    EXPECT_THAT(Draw(file, 100.0), ElementsAreArray(Ops{}));
}

TEST_F(TerrainDrawPassTest, BrokenBlocksAndLevelsWithoutEndsStillFinish) {
    // Block lengths of 0 and far too long, a level without its end mark, a stray command.
    test::ZmtTile t;
    t.areas[0].Header(0, 100);
    t.areas[0].Point(0, 0);
    t.areas[0].Point(50, 0);
    t.areas[0].Point(0, 50);
    t.areas[0].Entry(0x80, 0, 0);
    t.areas[0].Header(60000, 200);
    t.areas[0].MinArea(1);
    t.areas[0].Point(0, 0);
    t.areas[0].Point(9, 9);
    t.areas[1].Header(0, 150);
    t.areas[1].Point(1, 1);
    t.areas[1].Point(2, 2);
    const auto file = OneTile(t);
    ASSERT_TRUE(file);
    m_profile.terrainResolution = 2;
    EXPECT_THAT(Draw(file, 100.0), ElementsAreArray(Ops{"fill 100", "polygon 3", "fill 150",
                                                        "polygon 2", "fill 200"}));
}

TEST_F(TerrainDrawPassTest, MapElementListsDrawWithTheirZoomColours) {
    test::ZmtTile t;
    t.mapElements[0].Shape(Triangle(10), z::kAreaEnd);
    t.mapElements[0].Shape({{1, 1}, {2, 2}}, z::kLineEnd);
    t.mapElements[1].Shape({{3, 3}, {4, 4}}, z::kLineEnd);
    t.mapElements[1].Shape({{5, 5}, {6, 6}, {7, 7}}, z::kAreaEnd);
    t.mapElements[2].Shape({{8, 8}, {9, 9}}, z::kLineEnd);
    t.mapElements[2].Shape(Triangle(50), z::kAreaEnd); // lines only: not drawn
    t.mapElements[3].Shape({{800, 400}}, z::kLineEnd);
    t.mapElements[3].Shape(Triangle(60), z::kAreaEnd);
    const auto file = OneTile(t);
    ASSERT_TRUE(file);
    const ScreenPoint dot = Local(800, 400);
    const std::string ellipse =
        "ellipse " + std::to_string(dot.x - ScaleX(3)) + "," + std::to_string(dot.y - ScaleY(3)) +
        "," + std::to_string(dot.x + ScaleX(3)) + "," + std::to_string(dot.y + ScaleY(3));
    EXPECT_THAT(Draw(file, 10.0, 60000.0),
                ElementsAreArray(Ops{"zoomfill 1", "polygon 3", "polyline 2", "zoomfill 5", ellipse,
                                     "polygon 3", "zoompen 3", "polyline 2", "zoompen 2",
                                     "polyline 2", "zoompen 4", "polyline 3"}));
    // Each list only up to its zoom limit.
    const Ops without[] = {
        {"zoomfill 5", ellipse, "polygon 3", "zoompen 3", "polyline 2", "zoompen 2", "polyline 2",
         "zoompen 4", "polyline 3"},
        {"zoomfill 1", "polygon 3", "polyline 2", "zoomfill 5", ellipse, "polygon 3", "zoompen 3",
         "polyline 2", "zoompen 4", "polyline 3"},
        {"zoomfill 1", "polygon 3", "polyline 2", "zoomfill 5", ellipse, "polygon 3", "zoompen 2",
         "polyline 2", "zoompen 4", "polyline 3"},
        {"zoomfill 1", "polygon 3", "polyline 2", "zoomfill 5", ellipse, "polygon 3", "zoompen 3",
         "polyline 2", "zoompen 2", "polyline 2"},
        {"zoomfill 1", "polygon 3", "polyline 2", "zoompen 3", "polyline 2", "zoompen 2",
         "polyline 2", "zoompen 4", "polyline 3"},
    };
    for (int k = 0; k < 5; ++k) {
        m_profile.zoomColors[k].zoom = 59999.0;
        EXPECT_THAT(Draw(file, 10.0, 60000.0), ElementsAreArray(without[k]))
            << "ZoomColor" << k + 1;
        m_profile.zoomColors[k].zoom = 60000.0; // at the limit it is drawn
    }
}

TEST_F(TerrainDrawPassTest, ADotAtTheEndOfThePixelRangeStaysInside) {
    // A tile so far west that its points saturate at the smallest pixel value.
    test::ZmtFile f = test::PlaneTerrain();
    f.tiles.resize(1);
    f.tiles[0].x0 = -1e12;
    f.tiles[0].mapElements[3] = {};
    f.tiles[0].mapElements[3].Shape({{0, 4000}}, z::kLineEnd);
    const auto file = Open(f);
    ASSERT_TRUE(file);
    const Ops ops = Draw(file, 10.0, 60000.0);
    const std::string min = std::to_string(std::numeric_limits<std::int32_t>::min());
    EXPECT_NE(
        std::find_if(ops.begin(), ops.end(),
                     [&](const std::string& op) { return op.rfind("ellipse " + min, 0) == 0; }),
        ops.end());
}

TEST_F(TerrainDrawPassTest, LabelsAreReadOneAfterTheOther) {
    test::ZmtTile t;
    auto add = [&t](std::initializer_list<std::uint8_t> bytes) {
        t.labels.insert(t.labels.end(), bytes);
    };
    add({0, 100, 0, 200, 0, 1, 'A'}); // "A" at (100, 200)
    add({0, 44, 1, 88, 2, 0});        // no name: five bytes, its length byte ...
    add({/* ... is byte 0 here */ 10, 0, 20, 0, 3, 'B', 'e', 'e'});
    add({0, 30, 0, 40, 0, 200});             // a length above 127: no name either
    add({50, 0, 60, 0, 2, 0xC4, 'x'});       // 8-bit characters of the system code page
    add({0, 1, 0, 2, 0, 10, 'c', 'u', 't'}); // runs past the tile's labels
    const auto file = OneTile(t);
    ASSERT_TRUE(file);
    CTerrainDrawPass pass;
    pass.Prepare(file, 10.0, &m_profile, 10000.0, UnknownValue);
    test::RecordingCanvas canvas;
    pass.DrawTileLabels(canvas, 0, m_projection);
    auto at = [this](int u, int v) {
        int x = 0;
        int y = 0;
        m_projection.ToScreen(0.5 + u * (0.25 / 16384.0), 0.25 + v * (0.25 / 16384.0), x, y);
        return std::to_string(x) + "," + std::to_string(y);
    };
    EXPECT_THAT(canvas.ops,
                ElementsAreArray(Ops{"text " + at(100, 200) + " A", "text " + at(10, 20) + " Bee",
                                     "text " + at(50, 60) + " ?x"}));
}

TEST_F(TerrainDrawPassTest, DrawingStopsAfterItsBudgetAndResumesAtTheCursor) {
    // Ten tiles in a row, each a whole-tile polygon; drawing one takes 200 ms of a fake clock.
    test::ZmtFile f = test::PlaneTerrain();
    test::ZmtTile model = f.tiles[0];
    for (test::ZmtRun& run : model.mapElements) {
        run.bytes.clear();
    }
    f.tiles.clear();
    for (int i = 0; i < 10; ++i) {
        test::ZmtTile t = model;
        t.x0 = 0.5 + 0.25 * i;
        f.tiles.push_back(t);
    }
    const auto file = Open(f);
    ASSERT_TRUE(file);
    test::FakeClock clock(1000);
    CTerrainDrawPass pass;
    pass.Prepare(file, 10.0, &m_profile, 10000.0, UnknownValue);
    test::RecordingCanvas canvas;
    canvas.onPolygon = [&clock] { clock.Advance(200); };
    int cursor = file->GetTileCount() - 1;
    std::vector<int> stops;
    std::vector<std::size_t> drawnPerCall;
    // The rectangle leaves out tiles 0 and 1 (west of 1.01 - tile width) and tile 9.
    while (cursor >= 0) {
        const std::size_t before = canvas.shapes.size();
        pass.DrawTiles(canvas, 0.5, 0.25, 1.01, 2.75, m_projection, cursor);
        stops.push_back(cursor);
        drawnPerCall.push_back(canvas.shapes.size() - before);
    }
    // 0, 200 and 400 ms passed before the first three tiles drawn per call; at 600 ms it stops.
    EXPECT_THAT(stops, ElementsAreArray(std::vector<int>{5, 2, -1}));
    EXPECT_THAT(drawnPerCall, ElementsAreArray(std::vector<std::size_t>{3, 3, 1}));
    // Every tile of the rectangle once, from the highest index down.
    std::vector<int> order;
    for (const auto& shape : canvas.shapes) {
        for (int i = 0; i < 10; ++i) {
            ScreenPoint corner;
            m_projection.ToScreen(0.5 + 0.25 * i, 0.25, corner.x, corner.y);
            if (shape[0] == corner) {
                order.push_back(i);
            }
        }
    }
    EXPECT_THAT(order, ElementsAreArray(std::vector<int>{8, 7, 6, 5, 4, 3, 2}));

    // Labels slice the same way.
    cursor = 9;
    pass.DrawLabels(canvas, 0.5, 0.25, 1.01, 2.75, m_projection, cursor);
    EXPECT_EQ(cursor, -1) << "labels cost no time on this clock";
}

TEST_F(TerrainDrawPassTest, WithoutFileOrProfileTheCursorEnds) {
    test::FakeClock clock; // standing still: a call is never cut short by a busy machine
    const auto file = OneTile(NestedTile());
    ASSERT_TRUE(file);
    test::RecordingCanvas canvas;
    CTerrainDrawPass pass;
    int cursor = 0;
    pass.DrawTiles(canvas, 1, 0, 0, 1, m_projection, cursor);
    EXPECT_EQ(cursor, -1) << "never prepared";
    pass.Prepare(file, 10.0, nullptr, 10000.0, UnknownValue);
    cursor = 0;
    pass.DrawTiles(canvas, 1, 0, 0, 1, m_projection, cursor);
    EXPECT_EQ(cursor, -1) << "no profile";
    cursor = 0;
    pass.DrawLabels(canvas, 1, 0, 0, 1, m_projection, cursor);
    EXPECT_EQ(cursor, -1);
    pass.Prepare(nullptr, 10.0, &m_profile, 10000.0, UnknownValue);
    cursor = 0;
    pass.DrawTiles(canvas, 1, 0, 0, 1, m_projection, cursor);
    EXPECT_EQ(cursor, -1) << "no file";
    EXPECT_TRUE(canvas.ops.empty());

    // A cursor beyond the tiles starts at the last tile.
    pass.Prepare(file, 10.0, &m_profile, 10000.0, UnknownValue);
    cursor = 1000;
    pass.DrawTiles(canvas, 1, 0, 0, 1, m_projection, cursor);
    EXPECT_EQ(cursor, -1);
    EXPECT_FALSE(canvas.ops.empty());
}

} // namespace
