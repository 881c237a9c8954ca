#include "navdata/waypoints/WpGrid.h"

#include "config/settings/Settings.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace navtest;

constexpr double kHalfPi = kPi / 2.0;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// What a walk over every position finds: the indexes strictly inside the box, ascending.
std::vector<int> WalkInside(const std::vector<GeoPoint>& points, const GeoRect& box) {
    std::vector<int> inside;
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        const GeoPoint& p = points[static_cast<std::size_t>(i)];
        if (p.lat > box.south && p.lat < box.north && p.lon > box.west && p.lon < box.east) {
            inside.push_back(i);
        }
    }
    return inside;
}

std::vector<int> GridInside(const CWpGrid& grid, const GeoRect& box) {
    std::vector<int> inside;
    grid.Inside(box, inside);
    std::sort(inside.begin(), inside.end());
    return inside;
}

std::vector<GeoPoint> Positions(const CWpContainer& container) {
    std::vector<GeoPoint> points;
    for (int i = 0; i < container.GetCount(); ++i) {
        points.push_back(GeoPoint{container.At(i)->lat, container.At(i)->lon});
    }
    return points;
}

std::vector<int> ContainerInside(const CWpContainer& container, const GeoRect& box) {
    std::vector<int> inside;
    container.IndexesInBox(box, inside);
    return inside;
}

// How the positions of a scene are spread (degrees).
enum class Spread {
    Region,   // a country: 45 to 50 N, 5 to 12 E
    World,    // anywhere
    DateLine, // both sides of 180 degrees, some on it
    Poles,    // within 5 degrees of either pole, some on it
    Line,     // all on one meridian
    OnePoint, // all at one place
    Clusters, // two countries on opposite sides of the earth
};

struct Scene {
    const char* name;
    Spread spread;
    int count;
    double unknownShare; // part of the positions with an unknown coordinate
    unsigned seed;
};

std::vector<GeoPoint> MakePoints(const Scene& scene) {
    std::mt19937 random(scene.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto between = [&](double from, double to) {
        return Deg(from + unit(random) * (to - from));
    };
    std::vector<GeoPoint> points;
    for (int i = 0; i < scene.count; ++i) {
        GeoPoint p;
        switch (scene.spread) {
        case Spread::Region:
            p = GeoPoint{between(45.0, 50.0), between(5.0, 12.0)};
            break;
        case Spread::World:
            p = GeoPoint{between(-90.0, 90.0), between(-180.0, 180.0)};
            break;
        case Spread::DateLine:
            p = GeoPoint{between(-10.0, 10.0),
                         unit(random) < 0.5 ? between(175.0, 180.0) : between(-180.0, -175.0)};
            if (i % 10 == 0) {
                p.lon = i % 20 == 0 ? kPi : -kPi;
            }
            break;
        case Spread::Poles:
            p = GeoPoint{unit(random) < 0.5 ? between(85.0, 90.0) : between(-90.0, -85.0),
                         between(-180.0, 180.0)};
            if (i % 10 == 0) {
                p.lat = i % 20 == 0 ? kHalfPi : -kHalfPi;
            }
            break;
        case Spread::Line:
            p = GeoPoint{between(40.0, 55.0), Deg(8.0)};
            break;
        case Spread::OnePoint:
            p = GeoPoint{Deg(47.0), Deg(8.0)};
            break;
        case Spread::Clusters:
            p = unit(random) < 0.7 ? GeoPoint{between(45.0, 50.0), between(5.0, 12.0)}
                                   : GeoPoint{between(-47.0, -40.0), between(167.0, 178.0)};
            break;
        }
        if (unit(random) < scene.unknownShare) {
            const int which = static_cast<int>(unit(random) * 3.0);
            if (which != 1) {
                p.lat = UnknownValue;
            }
            if (which != 0) {
                p.lon = UnknownValue;
            }
        }
        points.push_back(p);
    }
    return points;
}

// Boxes of every size around the scene's points and elsewhere, and the odd ones: edges
// through a point, the whole earth, one so large that it holds the unknown marker, empty,
// reversed and not-a-number boxes.
std::vector<GeoRect> MakeBoxes(const std::vector<GeoPoint>& points, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<GeoRect> boxes{
        GeoRect{kHalfPi, -kHalfPi, -kPi, kPi},
        GeoRect{1e9, -1e9, -1e9, 1e9},
        GeoRect{Deg(48.0), Deg(48.0), Deg(7.0), Deg(9.0)},
        GeoRect{Deg(46.0), Deg(48.0), Deg(7.0), Deg(9.0)},
        GeoRect{Deg(48.0), Deg(46.0), Deg(9.0), Deg(7.0)},
        GeoRect{kNaN, Deg(46.0), Deg(7.0), Deg(9.0)},
        GeoRect{Deg(10.0), Deg(-10.0), Deg(179.0), kPi + 0.1},
        GeoRect{Deg(10.0), Deg(-10.0), -kPi - 0.1, Deg(-179.0)},
        GeoRect{kHalfPi + 0.1, Deg(89.0), -kPi, kPi},
        GeoRect{Deg(-89.0), -kHalfPi - 0.1, -kPi, kPi},
    };
    for (int k = 0; k < 40; ++k) {
        GeoPoint centre{Deg(-90.0 + 180.0 * unit(random)), Deg(-180.0 + 360.0 * unit(random))};
        if (!points.empty() && k % 4 != 0) {
            centre = points[static_cast<std::size_t>(unit(random) * points.size())];
        }
        const double size = Deg(std::pow(10.0, -3.0 + 5.0 * unit(random))); // 0.001 to 100 deg
        const double aspect = 0.3 + 2.0 * unit(random);
        boxes.push_back(GeoRect{centre.lat + size * aspect / 2.0, centre.lat - size * aspect / 2.0,
                                centre.lon - size / 2.0, centre.lon + size / 2.0});
        if (!points.empty()) {
            // Edges through two points: those on an edge are outside.
            const GeoPoint& a = points[static_cast<std::size_t>(unit(random) * points.size())];
            const GeoPoint& b = points[static_cast<std::size_t>(unit(random) * points.size())];
            boxes.push_back(GeoRect{std::max(a.lat, b.lat), std::min(a.lat, b.lat),
                                    std::min(a.lon, b.lon), std::max(a.lon, b.lon)});
        }
    }
    return boxes;
}

const Scene kScenes[] = {
    {"empty", Spread::Region, 0, 0.0, 1},
    {"one", Spread::Region, 1, 0.0, 2},
    {"region", Spread::Region, 3000, 0.0, 3},
    {"region with unknown positions", Spread::Region, 2000, 0.1, 4},
    {"only unknown positions", Spread::Region, 50, 1.0, 5},
    {"world", Spread::World, 5000, 0.02, 6},
    {"date line", Spread::DateLine, 2000, 0.0, 7},
    {"poles", Spread::Poles, 2000, 0.0, 8},
    {"one meridian", Spread::Line, 500, 0.0, 9},
    {"one place", Spread::OnePoint, 300, 0.0, 10},
    {"two countries", Spread::Clusters, 4000, 0.01, 11},
};

// The grid finds exactly what a walk over every position finds, for a table of scenes and
// boxes.
TEST(WpGrid, FindsWhatAWalkOverEveryPositionFinds) {
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        const std::vector<GeoPoint> points = MakePoints(scene);
        const CWpGrid grid(points);
        EXPECT_EQ(grid.GetCount(), scene.count);
        for (const GeoRect& box : MakeBoxes(points, scene.seed + 100)) {
            SCOPED_TRACE(testing::Message()
                         << box.north << " " << box.south << " " << box.west << " " << box.east);
            EXPECT_EQ(GridInside(grid, box), WalkInside(points, box));
        }
    }
}

// Positions that no real place has stay outside the grid and are still found by a box that
// holds them; a not-a-number position is in no box.
TEST(WpGrid, OddPositionsAreFoundByAWalk) {
    const std::vector<GeoPoint> points{
        {Deg(47.0), Deg(8.0)}, {UnknownValue, Deg(8.0)}, {Deg(47.0), 100.0},
        {kNaN, kNaN},          {Deg(47.5), Deg(8.5)},    {-1e300, 1e300},
    };
    const CWpGrid grid(points);
    for (const GeoRect& box : MakeBoxes(points, 3)) {
        EXPECT_EQ(GridInside(grid, box), WalkInside(points, box));
    }
    EXPECT_EQ(GridInside(grid, GeoRect{1.0, -20000.0, 0.0, 0.2}), (std::vector<int>{0, 1, 4}));
    EXPECT_TRUE(GridInside(CWpGrid(), GeoRect{1.0, -1.0, -1.0, 1.0}).empty());
}

// A file of many points makes cells of a few waypoints each, within the side limit.
TEST(WpGrid, CellsHoldAFewWaypointsEach) {
    const std::vector<GeoPoint> points = MakePoints(Scene{"", Spread::Region, 20000, 0.0, 12});
    const CWpGrid grid(points);
    const double cells = static_cast<double>(grid.GetColumns()) * grid.GetRows();
    EXPECT_GT(cells, 20000.0 / (4 * CWpGrid::kPerCell));
    EXPECT_LT(cells, 20000.0);
    EXPECT_EQ(CWpGrid(MakePoints(Scene{"", Spread::OnePoint, 100, 0.0, 1})).GetColumns(), 1);
}

// --- The container's view of its grid --------------------------------------------------------

// The indexes in a table of boxes, and the count of SelectVisible, as a walk over the list.
void ExpectInsideAsWalk(CWpContainer& container, unsigned seed) {
    const std::vector<GeoPoint> points = Positions(container);
    CMapProfile profile;
    for (const GeoRect& box : MakeBoxes(points, seed)) {
        const std::vector<int> expected = WalkInside(points, box);
        ASSERT_EQ(ContainerInside(container, box), expected);
        container.SelectVisible(box, &profile, 20000.0, 0.0);
        ASSERT_EQ(container.GetVisibleCount(), static_cast<int>(expected.size()));
    }
}

void Fill(CWpContainer& container, const Scene& scene) {
    const std::vector<GeoPoint> points = MakePoints(scene);
    for (std::size_t i = 0; i < points.size(); ++i) {
        CWp* wp = container.AddNew();
        ASSERT_NE(wp, nullptr);
        wp->name.Assign(L"P" + std::to_wstring((i * 7919) % points.size()));
        wp->lat = points[i].lat;
        wp->lon = points[i].lon;
    }
}

TEST(WpContainerGrid, FindsWhatAWalkOverTheListFinds) {
    ScriptedUser user;
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        CWpContainer container;
        container.AllocSlots(scene.count + 1);
        Fill(container, scene);
        ExpectInsideAsWalk(container, scene.seed);
    }
}

// Every edit of the list, and a waypoint moved in place by an editor, is seen by the next look.
TEST(WpContainerGrid, EditsKeepItRight) {
    ScriptedUser user;
    CWpContainer container;
    container.AllocSlots(700);
    Fill(container, Scene{"", Spread::Region, 600, 0.05, 21});
    ExpectInsideAsWalk(container, 1);

    AddWaypoint(container, L"Added", 47.3, 8.4);
    ExpectInsideAsWalk(container, 2);

    // Moved by an editor, which then marks the list modified.
    CWp* moved = container.At(17);
    moved->lat = Deg(49.9);
    moved->lon = Deg(5.1);
    container.SetModified(true);
    ExpectInsideAsWalk(container, 3);

    container.RemoveAt(5, 3);
    ExpectInsideAsWalk(container, 4);
    container.SortByName();
    ExpectInsideAsWalk(container, 5);
    container.Sort([](const CWp* a, const CWp* b) { return a->lat < b->lat ? -1 : 1; });
    ExpectInsideAsWalk(container, 6);
    container.SetSize(container.GetCount() - 50);
    ExpectInsideAsWalk(container, 7);
    // A freed record taken again, with a new place.
    AddWaypoint(container, L"Reused", 45.5, 11.5);
    ExpectInsideAsWalk(container, 8);
    container.RemoveAll();
    ExpectInsideAsWalk(container, 9);
    EXPECT_TRUE(ContainerInside(container, GeoRect{kHalfPi, -kHalfPi, -kPi, kPi}).empty());

    container.AllocSlots(200);
    Fill(container, Scene{"", Spread::DateLine, 150, 0.0, 22});
    ExpectInsideAsWalk(container, 10);
    container.FreeAll();
    ExpectInsideAsWalk(container, 11);
}

// A file read into a container that was looked at before replaces what the grid knew.
TEST(WpContainerGrid, AReadReplacesIt) {
    ScriptedUser user;
    const test::TempDir dir;
    CWpContainer written;
    written.AllocSlots(80);
    Fill(written, Scene{"", Spread::Region, 60, 0.0, 31});
    int error = 0;
    ASSERT_TRUE(written.SaveZmp((dir / "grid.zmp").wstring(), error)) << error;

    CWpContainer container;
    container.AllocSlots(30);
    Fill(container, Scene{"", Spread::World, 20, 0.0, 32});
    ExpectInsideAsWalk(container, 1);
    ASSERT_TRUE(container.Load((dir / "grid.zmp").wstring(), error)) << error;
    ASSERT_EQ(container.GetCount(), 60);
    ExpectInsideAsWalk(container, 2);
}

// --- The order of the labels -----------------------------------------------------------------

// The nearest-first order of the waypoints in a box is the order of the whole list with the
// waypoints outside the box left out: ties by list index, unknown distances first (drawn last).
TEST(WpContainerGrid, BoxOrderIsTheWholeOrderWithinTheBox) {
    ScriptedUser user;
    CWpContainer container;
    container.AllocSlots(1500);
    Fill(container, Scene{"", Spread::Region, 1500, 0.02, 41});
    std::mt19937 random(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < container.GetCount(); ++i) {
        WpNavValues nav;
        const double r = unit(random);
        // Some unknown, many equal (whole kilometres), the rest apart.
        nav.dist = r < 0.1   ? UnknownValue
                   : r < 0.5 ? 1000.0 * std::floor(unit(random) * 20.0)
                             : 300000.0 * unit(random);
        container.At(i)->SetNav(nav);
    }
    std::vector<int> whole;
    container.SortByDistance(whole);
    const std::vector<GeoPoint> points = Positions(container);
    std::vector<int> order{99, 98}; // replaced
    for (const GeoRect& box : MakeBoxes(points, 43)) {
        const std::vector<int> inside = WalkInside(points, box);
        std::vector<int> expected;
        for (int k = 0; k < container.GetCount(); ++k) {
            const int i = whole[static_cast<std::size_t>(k)];
            if (std::binary_search(inside.begin(), inside.end(), i)) {
                expected.push_back(i);
            }
        }
        container.SortByDistance(box, order);
        ASSERT_EQ(order, expected);
    }
}

} // namespace
