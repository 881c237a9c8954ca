#include "AirspaceSamples.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Geometry.h"
#include "live/airspace/AirspaceContainer.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

using namespace test::zmb;
constexpr int kInside = CAirspaceContainer::kHitInside;
constexpr int kCrossed = CAirspaceContainer::kHitCrossed;

class AirspaceQuery : public ::testing::Test {
protected:
    void SetUp() override { OpenOk(store, WriteSamples(dir)); }

    const AirspaceRecord* Record(int index) const { return store.GetRecord(index); }
    // The hit test at a position in units from the record's own origin, along a vector in
    // units.
    int Hit(int index, int x, int y, int dx = 0, int dy = 0, double* distance = nullptr) const {
        x += kSampleOrigin[index][0];
        y += kSampleOrigin[index][1];
        return store.HitTest(Record(index), Lon(x), Lat(y), Lon(x + dx) - Lon(x),
                             Lat(y + dy) - Lat(y), distance);
    }
    // Metres of n units of latitude.
    static double Metres(double units) { return units * static_cast<double>(kScale) * EarthRadius; }

    test::TempDir dir;
    CAirspaceContainer store;
};

struct HitCase {
    const char* what;
    int record;
    int x;
    int y;
    int expected;
};

TEST_F(AirspaceQuery, InsideOutsideAndEdges) {
    const HitCase cases[] = {
        {"square centre", kSquare, 500, 500, kInside},
        {"square west of it", kSquare, -500, 500, 0},
        {"east of every edge", kSquare, 1500, 500, 0},
        {"north of it", kSquare, 500, 1500, 0},
        // The edges are half-open: the west and south edges belong to the airspace, the east
        // and north edges do not; the crossing rule decides, consistently along each edge.
        {"on the west edge", kSquare, 0, 500, kInside},
        {"on the east edge", kSquare, 1000, 500, 0},
        {"on the south edge", kSquare, 500, 0, kInside},
        {"on the north edge", kSquare, 500, 1000, 0},
        {"south-west corner", kSquare, 0, 0, kInside},
        // A vertex level with the point whose neighbours both lie north: no change there.
        {"notch, west of the vertex", kNotch, 500, 500, kInside},
        {"notch, east of the vertex", kNotch, 1500, 500, kInside},
        {"notch, in the notch", kNotch, 1000, 800, 0},
        {"notch, west of the outline", kNotch, -10, 500, 0},
        // ...and both south.
        {"spike, west of the vertex", kSpike, 500, 500, kInside},
        {"spike, under the vertex", kSpike, 1000, 300, 0},
        {"spike, level with the vertex beyond", kSpike, 2500, 500, 0},
        // An outline reached through an origin move (and an entry of an unknown command).
        {"moved, inside", kMoved, 750, 750, kInside},
        {"moved, at the first origin", kMoved, 250, 250, 0},
        // The open outline has no closing edge: west of it the ray still meets its east edge.
        {"open, centre", kOpen, 500, 500, kInside},
        {"open, west of it", kOpen, -500, 500, kInside},
        {"open, east of it", kOpen, 1500, 500, 0},
    };
    for (const HitCase& c : cases) {
        EXPECT_EQ(Hit(c.record, c.x, c.y), c.expected) << c.what;
    }
    // The same point west of the closed square is outside: its west edge closes it.
    EXPECT_EQ(Hit(kSquare, -500, 500), 0);
}

TEST_F(AirspaceQuery, PathCrossingTheOutline) {
    EXPECT_EQ(Hit(kSquare, -500, 500, 1000, 0), kCrossed);          // into it
    EXPECT_EQ(Hit(kSquare, 500, 500, 1000, 0), kInside | kCrossed); // out of it
    EXPECT_EQ(Hit(kSquare, -500, 500, 400, 0), 0);                  // short of it
    EXPECT_EQ(Hit(kSquare, 200, 200, 400, 400), kInside);           // within it
    EXPECT_EQ(Hit(kSquare, -500, -300, 2000, 2000), kCrossed);      // diagonally across it
    // Exactly through two corners: each touches its edges only at their ends, which the
    // strict crossing test leaves out.
    EXPECT_EQ(Hit(kSquare, -500, -500, 2000, 2000), 0);
    EXPECT_EQ(Hit(kSquare, -500, 1500, 2000, 0), 0);    // passing north of it
    EXPECT_EQ(Hit(kOpen, -500, 500, 1000, 0), kInside); // no closing edge to cross
}

TEST_F(AirspaceQuery, DistanceToTheOutline) {
    double distance = 0.0;
    Hit(kSquare, 500, 1500, 0, 0, &distance); // 500 units north of the north edge
    EXPECT_NEAR(distance, Metres(500), 1e-6);
    Hit(kSquare, 500, 700, 0, 0, &distance); // inside, 300 units from the north edge
    EXPECT_NEAR(distance, Metres(300), 1e-6);
    Hit(kSquare, 1300, 1400, 0, 0, &distance); // off the north-east corner
    const double dx = 300.0 * std::cos(Lat(1400));
    EXPECT_NEAR(distance, Metres(std::sqrt(dx * dx + 400.0 * 400.0)), 1e-6);
    Hit(kSquare, 1200, 500, 0, 0, &distance); // east of the east edge
    EXPECT_NEAR(distance, Metres(200.0 * std::cos(Lat(500))), 1e-6);
    Hit(kOpen, -300, 500, 0, 0, &distance); // west of the open side: the nearest is an end
    const double ex = 300.0 * std::cos(Lat(500));
    EXPECT_NEAR(distance, Metres(std::sqrt(ex * ex + 500.0 * 500.0)), 1e-6);
    Hit(kMoved, 750, 1100, 0, 0, &distance); // north of the moved square's top (y 1000)
    EXPECT_NEAR(distance, Metres(100), 1e-6);

    // Far away the distance is spherical, and still about right.
    Hit(kSquare, 500, 1000 + 100000, 0, 0, &distance);
    EXPECT_NEAR(distance, Metres(100000), 1.0);
}

// The distance is the smallest AngularDistance over the nearest points of all edges, as
// measured here point by point, wherever the position lies: near, beyond the 100 km where the
// distance turns spherical, far north, across the outline.
TEST(AirspaceDistance, SmallestOverAllEdges) {
    test::TempDir dir;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> offset(0, 30000);
    std::vector<Airspace> list;
    std::vector<std::vector<std::pair<int, int>>> outlines;
    for (int i = 0; i < 40; ++i) {
        std::vector<std::pair<int, int>> outline;
        const int count = 3 + i % 20;
        for (int k = 0; k < count; ++k) {
            outline.emplace_back(offset(random), offset(random));
        }
        outlines.push_back(outline);
        // Some far north, where the flat factor of the position and the sphere differ most.
        const int y = i % 4 == 0 ? 1300000 - kSouthUnits : (i % 7) * 20000;
        list.push_back(MakeAirspace((i % 5) * 30000, y, Outline(outline, i % 3 != 0), "R"));
    }
    const auto path = dir / "random.zmb";
    WriteFile(path, Build(list).bytes);
    CAirspaceContainer store;
    OpenOk(store, path);
    const double scale = static_cast<double>(kScale);
    const double k = 1.0 / scale;

    std::uniform_int_distribution<int> where(-200000, 500000);
    for (int q = 0; q < 300; ++q) {
        const double x = Lon(where(random));
        const double y = Lat(q % 3 == 0 ? where(random) + 400000 : where(random) / 4);
        for (int i = 0; i < static_cast<int>(list.size()); ++i) {
            double distance = 0.0;
            store.HitTest(store.GetRecord(i), x, y, 0.0, 0.0, &distance);
            // Point by point, every edge measured.
            const double ox = static_cast<double>(list[i].west) * k;
            const double oy = static_cast<double>(list[i].south) * k;
            std::vector<std::pair<double, double>> p;
            for (const Entry& e : list[i].entries) {
                p.emplace_back(ox + e.dx, oy + e.dy);
            }
            double best = 1e20;
            for (std::size_t n = 1; n < p.size(); ++n) {
                const auto [qx, qy] = p[n - 1];
                const auto [px, py] = p[n];
                const double ex = qx - px;
                const double ey = qy - py;
                const double length2 = ex * ex + ey * ey;
                double nx = qx;
                double ny = qy;
                if (length2 > 0.0) {
                    const double t = ((qx - x * k) * ex + (qy - y * k) * ey) / length2;
                    if (t >= 1.0) {
                        nx = px;
                        ny = py;
                    } else if (t > 0.0) {
                        nx = qx - t * ex;
                        ny = qy - t * ey;
                    }
                }
                best = std::min(best, AngularDistance(GeoPoint{ny * scale, nx * scale},
                                                      GeoPoint{y, x}, std::cos(y)));
            }
            ASSERT_DOUBLE_EQ(distance, best * EarthRadius) << "record " << i << " query " << q;
        }
    }
}

TEST_F(AirspaceQuery, RecordsOfAnotherFileAreNotAnswered) {
    CAirspaceContainer other;
    OpenOk(other, WriteSamples(dir, {}, "other.zmb"));
    double distance = 0.0;
    EXPECT_EQ(store.HitTest(other.GetRecord(0), Lon(500), Lat(500), 0, 0, &distance), 0);
    AirspaceInfo info;
    EXPECT_FALSE(store.QueryRecord(other.GetRecord(0), &info, nullptr, nullptr));
    EXPECT_FALSE(store.QueryRecord(nullptr, &info, nullptr, nullptr));
}

TEST_F(AirspaceQuery, RecordsTouchingAnArea) {
    const auto area = [](int west, int south, int east, int north) {
        return GeoRect{Lat(north), Lat(south), Lon(west), Lon(east)};
    };
    struct AreaCase {
        const char* what;
        GeoRect area;
        bool touching;
    };
    const AreaCase cases[] = {
        {"inside the airspace", area(400, 400, 600, 600), true},
        {"across one side", area(800, 400, 1200, 600), true},
        {"around it", area(-100, -100, 1100, 1100), true},
        {"beside it", area(1100, 400, 1300, 600), false},
        {"a point inside", area(500, 500, 500, 500), true},
        {"a point outside", area(1500, 500, 1500, 500), false},
    };
    for (const AreaCase& c : cases) {
        EXPECT_EQ(store.QueryRecord(Record(kSquare), nullptr, &c.area, nullptr), c.touching)
            << c.what;
    }
    // In the notch: inside the record's box, but outside its outline.
    const GeoRect notch = area(950, 3750, 1050, 3850);
    EXPECT_FALSE(store.QueryRecord(Record(kNotch), nullptr, &notch, nullptr));
    AirspaceInfo info;
    info.lower = 1234;
    EXPECT_FALSE(store.QueryRecord(Record(kNotch), &info, &notch, nullptr));
    EXPECT_EQ(info.lower, 1234); // left alone
    // Neither info nor area: nothing to answer.
    EXPECT_FALSE(store.QueryRecord(Record(kSquare), nullptr, nullptr, nullptr));
}

TEST_F(AirspaceQuery, InfoOfARecord) {
    AirspaceInfo info;
    ASSERT_TRUE(store.QueryRecord(Record(kSquare), &info, nullptr, nullptr));
    EXPECT_EQ(info.record, Record(kSquare));
    EXPECT_STREQ(info.name, "CTR SQUARE");
    EXPECT_EQ(info.Name(), L"CTR SQUARE");
    EXPECT_EQ(info.lowerKind, 1);
    EXPECT_EQ(info.upperKind, 2);
    EXPECT_EQ(info.lower, 0);
    EXPECT_EQ(info.upper, 1000);
    EXPECT_EQ(info.typeByte, 0x41);
    EXPECT_EQ(info.deactivation, 0);
    EXPECT_UNKNOWN(info.horizontalDistance);
    EXPECT_UNKNOWN(info.verticalDistance);
}

TEST_F(AirspaceQuery, DistancesFromTheAircraft) {
    CSettings settings(L"Settings");
    settings.qnhCorrection = 20.0;
    ScopedGlobal registered(settings);

    CPlaneData plane;
    plane.longitude = Lon(500);
    plane.latitude = Lat(500);
    const auto query = [&](int index, double altitude) {
        plane.baroAltitude = altitude;
        AirspaceInfo info;
        EXPECT_TRUE(store.QueryRecord(Record(index), &info, nullptr, &plane));
        return info;
    };
    // Square: ground to 1000 m MSL.
    AirspaceInfo info = query(kSquare, 700.0);
    EXPECT_EQ(info.horizontalDistance, 0.0);
    EXPECT_EQ(info.verticalDistance, 0.0);
    EXPECT_EQ(query(kSquare, 1000.0).verticalDistance, 0.0); // at the upper limit: inside
    EXPECT_EQ(query(kSquare, 1250.0).verticalDistance, 250.0);
    EXPECT_UNKNOWN(query(kSquare, UnknownValue).verticalDistance);

    // Open square: 500 m MSL to FL 2896 m, i.e. 2916 m with the QNH correction.
    info = query(kOpen, 300.0);
    EXPECT_EQ(info.verticalDistance, -200.0);
    EXPECT_EQ(query(kOpen, 3000.0).verticalDistance, 3000.0 - 2916.0);
    EXPECT_EQ(query(kOpen, 2916.0).verticalDistance, 0.0);

    // Limits the store cannot place: a height above an unknown ground, no lower kind, Notam.
    std::vector<Airspace> list = SampleAirspaces();
    list[0].lowerKind = 1;
    list[0].lower = 300; // 300 m above a ground the store does not know
    list[0].upperKind = 4;
    list[1].lowerKind = 0;
    list[1].upperKind = 5;
    CAirspaceContainer limits;
    OpenList(limits, dir, list, "limits.zmb");
    plane.baroAltitude = 5000.0;
    AirspaceInfo ground;
    ASSERT_TRUE(limits.QueryRecord(limits.GetRecord(0), &ground, nullptr, &plane));
    EXPECT_UNKNOWN(ground.verticalDistance); // above 0, but is it above the height?
    plane.baroAltitude = -10.0;
    ASSERT_TRUE(limits.QueryRecord(limits.GetRecord(0), &ground, nullptr, &plane));
    EXPECT_EQ(ground.verticalDistance, -10.0); // below the ground itself
    plane.baroAltitude = 5000.0;
    AirspaceInfo notam;
    ASSERT_TRUE(limits.QueryRecord(limits.GetRecord(1), &notam, nullptr, &plane));
    EXPECT_UNKNOWN(notam.verticalDistance);

    // North of the square by 200 units; then a state without a position.
    plane.latitude = Lat(1200);
    EXPECT_NEAR(query(kSquare, 700.0).horizontalDistance, Metres(200), 1e-6);
    plane.longitude = UnknownValue;
    info = query(kSquare, 700.0);
    EXPECT_UNKNOWN(info.horizontalDistance);
    EXPECT_EQ(info.verticalDistance, 0.0);
}

TEST_F(AirspaceQuery, UnlimitedTopIsAboveEveryAltitude) {
    std::vector<Airspace> list = SampleAirspaces();
    list[0].lowerKind = 2;
    list[0].lower = 2000;
    list[0].upperKind = 4;
    CAirspaceContainer unlimited;
    OpenList(unlimited, dir, list, "unlimited.zmb");
    CPlaneData plane;
    plane.longitude = Lon(500);
    plane.latitude = Lat(500);
    plane.baroAltitude = 9000.0;
    AirspaceInfo info;
    ASSERT_TRUE(unlimited.QueryRecord(unlimited.GetRecord(0), &info, nullptr, &plane));
    EXPECT_EQ(info.verticalDistance, 0.0);
    plane.baroAltitude = 1500.0;
    ASSERT_TRUE(unlimited.QueryRecord(unlimited.GetRecord(0), &info, nullptr, &plane));
    EXPECT_EQ(info.verticalDistance, -500.0);
}

TEST_F(AirspaceQuery, FindNearCountsThenFills) {
    // Around the west edge of the square and the south of the notch: both touch.
    const GeoRect area{Lat(3100), Lat(400), Lon(-100), Lon(100)};
    EXPECT_EQ(store.FindNear({}, &area, nullptr), 2);
    AirspaceInfo infos[2];
    ASSERT_EQ(store.FindNear(infos, &area, nullptr), 2);
    EXPECT_STREQ(infos[0].name, "CTR SQUARE");
    EXPECT_STREQ(infos[1].name, "NOTCH");
    // A short array is filled as far as it goes; the count tells how many there were.
    AirspaceInfo one[1];
    EXPECT_EQ(store.FindNear(one, &area, nullptr), 2);
    EXPECT_STREQ(one[0].name, "CTR SQUARE");

    const std::vector<AirspaceInfo> all = store.FindNear(nullptr, nullptr);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kSampleCount));
    EXPECT_STREQ(all[kMoved].name, "MOVED");

    // A point in the notch of the notch record: inside its box, outside its outline.
    const GeoRect spot{Lat(3800), Lat(3800), Lon(1000), Lon(1000)};
    EXPECT_TRUE(store.FindNear(&spot, nullptr).empty());
}

TEST_F(AirspaceQuery, VisibilityFollowsThePass) {
    CSettings settings(L"Settings");
    CMapProfile& profile = settings.GetProfile(0);
    for (ZoomFillStyleSetting& style : profile.airspaceSettings) {
        style.zoom = 100000.0;
    }
    const AirspaceRecord* square = Record(kSquare); // class D: visibility index 3
    EXPECT_TRUE(store.IsVisible(square));           // no pass: everything
    store.BeginPass(&profile, 50000.0);
    EXPECT_TRUE(store.IsVisible(square));
    EXPECT_EQ(store.GetMapScale(), 50000.0);
    EXPECT_EQ(store.GetDrawProfile(), &profile);
    store.BeginPass(&profile, 200000.0);
    EXPECT_FALSE(store.IsVisible(square));
    EXPECT_TRUE(store.FindNear(nullptr, nullptr).empty());
    profile.airspaceSettings[3].zoom = 200000.0; // the class decides, not the type
    EXPECT_TRUE(store.IsVisible(square));
    EXPECT_EQ(store.FindNear(nullptr, nullptr).size(), 1u);

    // A negative scale takes the profile's own.
    profile.screenDist = 12345.0;
    store.BeginPass(&profile, -1.0);
    EXPECT_EQ(store.GetMapScale(), 12345.0);

    // Hidden when deactivated for today or always, but not for a while.
    profile.hideOffAirspace = true;
    store.SetDeactivation(square, 3600, 45000.0);
    EXPECT_TRUE(store.IsVisible(square));
    store.SetDeactivation(square, kDeactivatedToday, 45000.0);
    EXPECT_FALSE(store.IsVisible(square));
    store.SetDeactivation(square, kDeactivatedAlways, 45000.0);
    EXPECT_FALSE(store.IsVisible(square));
    profile.hideOffAirspace = false;
    EXPECT_TRUE(store.IsVisible(square));

    // Another thread has a pass of its own; closing ends every pass.
    std::thread([&] {
        EXPECT_EQ(store.GetMapScale(), CAirspaceContainer::kClosedMapScale);
    }).join();
    store.Close();
    EXPECT_EQ(store.GetMapScale(), CAirspaceContainer::kClosedMapScale);
    EXPECT_EQ(store.GetDrawProfile(), nullptr);
}

TEST(AirspaceStyles, IndexesOfTypesAndClasses) {
    const auto byte = [](int type, int cls) { return static_cast<std::uint8_t>(type | cls << 4); };
    struct StyleCase {
        int type;
        int cls;
        int draw;
        int visibility;
        int warning;
    };
    const StyleCase cases[] = {
        {1, 4, 6, 3, 3},     // CTR of class D: the type draws, the class decides the rest
        {2, 0, 7, 7, 7},     // (R)
        {3, 0, 8, 8, 8},     // (P)
        {4, 0, 9, 9, 9},     // (D)
        {10, 0, 10, 10, 10}, // Glider
        {8, 0, 11, 11, 11},  // Airway
        {11, 0, 12, 12, 12}, // TMZ
        {12, 0, 13, 13, 13}, // Mil.
        {6, 3, 2, 2, 2},     // TMA of class C: the class everywhere
        {6, 0, 14, 14, 14},  // TMA without class: everything else
        {6, 7, 14, -1, 14},  // class 7 without a type of its own: invisible
        {1, 7, 6, 6, 6},     // class 7 with one
        {0, 0, 14, 14, 14},  {15, 6, 5, 5, 5},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " class " << c.cls);
        EXPECT_EQ(CAirspaceContainer::DrawStyleIndex(byte(c.type, c.cls)), c.draw);
        EXPECT_EQ(CAirspaceContainer::VisibilityIndex(byte(c.type, c.cls)), c.visibility);
        EXPECT_EQ(CAirspaceContainer::WarningIndex(byte(c.type, c.cls)), c.warning);
    }
}

} // namespace
