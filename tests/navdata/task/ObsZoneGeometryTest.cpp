#include "navdata/task/ObsZone.h"
#include "navdata/task/ZoneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace zonetest;

enum class Kind { Cylinder, Sector, HalfDisc, Keyhole, AnnularSector, WideSecond };

// Every sector kind at the same centre. The sectors' edges are turned onto the centre's
// meridian, so that positions due north or south lie exactly on an edge.
void Make(CObsZone& zone, Kind kind) {
    switch (kind) {
    case Kind::Cylinder:
        Place(zone, 3000, 180.0, 0.0);
        break;
    case Kind::Sector: // 90 degrees, lying between north and east (axis 45 degrees)
        Place(zone, 10000, 45.0, 225.0);
        break;
    case Kind::HalfDisc: // the western half (axis 270 degrees)
        Place(zone, 5000, 90.0, 90.0);
        break;
    case Kind::Keyhole: // the sector above plus a 500 m cylinder
        Place(zone, 10000, 45.0, 225.0, 500, 180.0);
        break;
    case Kind::AnnularSector: // the sector above, not nearer than 2 km
        Place(zone, 10000, 45.0, 225.0, 2000, 0.0);
        break;
    case Kind::WideSecond: // the sector above plus a 3 km half disc around its axis
        Place(zone, 10000, 45.0, 225.0, 3000, 90.0);
        break;
    }
}

struct HitCase {
    Kind kind;
    const char* what;
    GeoPoint where;
    bool inside;
};

TEST(ObsZoneGeometry, HitTestTable) {
    const HitCase cases[] = {
        // Cylinder, R1 3000 m.
        {Kind::Cylinder, "centre", kCentre, true},
        {Kind::Cylinder, "just inside", At(2999, 123), true},
        {Kind::Cylinder, "on the arc", OnMeridian(3000), true},
        {Kind::Cylinder, "on the arc, south", OnMeridian(-3000), true},
        {Kind::Cylinder, "just outside", At(3001, 123), false},
        {Kind::Cylinder, "just outside, north", OnMeridian(3001), false},
        // Sector of 90 degrees between north and east, R1 10 km.
        {Kind::Sector, "on the axis", At(5000, 45), true},
        {Kind::Sector, "just inside the arc", At(9999, 45), true},
        {Kind::Sector, "on the arc", At(10000, 45), true},
        {Kind::Sector, "just outside the arc", At(10001, 45), false},
        {Kind::Sector, "inside the north edge", At(5000, 1), true},
        {Kind::Sector, "on the north edge", OnMeridian(5000), true},
        {Kind::Sector, "on the north edge at R1", OnMeridian(10000), true},
        {Kind::Sector, "outside the north edge", At(5000, 359), false},
        {Kind::Sector, "inside the east edge", At(5000, 89), true},
        {Kind::Sector, "outside the east edge", At(5000, 91), false},
        {Kind::Sector, "behind", At(5000, 225), false},
        {Kind::Sector, "due south", OnMeridian(-5000), false},
        // Within 10 m of the centre a position lies on the axis: inside, whatever its side.
        {Kind::Sector, "9 m behind", At(9, 225), true},
        {Kind::Sector, "11 m behind", At(11, 225), false},
        // Half disc, the western half, R1 5 km: both edges on the meridian.
        {Kind::HalfDisc, "west", At(4000, 270), true},
        {Kind::HalfDisc, "on the north edge", OnMeridian(4000), true},
        {Kind::HalfDisc, "on the south edge", OnMeridian(-4000), true},
        {Kind::HalfDisc, "on the south edge at R1", OnMeridian(-5000), true},
        {Kind::HalfDisc, "beyond R1 on the edge", OnMeridian(-5001), false},
        {Kind::HalfDisc, "just east", At(4000, 91), false},
        {Kind::HalfDisc, "just west of south", At(4000, 181), true},
        {Kind::HalfDisc, "just east of south", At(4000, 179), false},
        // Keyhole: the sector plus a 500 m cylinder.
        {Kind::Keyhole, "behind, inside R2", At(499, 225), true},
        {Kind::Keyhole, "behind, on R2", OnMeridian(-500), true},
        {Kind::Keyhole, "straight behind, inside R2", At(300, 225), true},
        {Kind::Keyhole, "behind, outside R2", At(501, 225), false},
        {Kind::Keyhole, "in the sector beyond R2", At(600, 45), true},
        {Kind::Keyhole, "in the sector at R1", At(10000, 45), true},
        {Kind::Keyhole, "beside the sector beyond R2", At(600, 100), false},
        // Annular sector: from R2 2 km to R1 10 km.
        {Kind::AnnularSector, "nearer than R2", At(1999, 45), false},
        {Kind::AnnularSector, "on R2", OnMeridian(2000), true},
        {Kind::AnnularSector, "just beyond R2", At(2001, 45), true},
        {Kind::AnnularSector, "centre", kCentre, false},
        // A second sector wider than the main one: a 3 km half disc around the same axis.
        {Kind::WideSecond, "in the second sector only", At(2500, 120), true},
        {Kind::WideSecond, "on its radius", At(3000, 120), true},
        {Kind::WideSecond, "beyond its radius", At(3001, 120), false},
        {Kind::WideSecond, "behind it", At(2500, 200), false},
        {Kind::WideSecond, "in the main sector beyond it", At(8000, 45), true},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " (kind " + std::to_string(static_cast<int>(c.kind)) +
                     ")");
        CObsZone zone;
        Make(zone, c.kind);
        EXPECT_EQ(zone.HitTest(c.where.lon, c.where.lat), c.inside);
    }
}

// The orientation may be stored beyond one turn or negative (a zone text may say A12=-90 or
// 720): the same zone.
TEST(ObsZoneGeometry, OrientationBeyondOneTurn) {
    CObsZone zone;
    for (double a12 : {225.0, 225.0 - 360.0, 225.0 + 720.0, 225.0 - 1080.0}) {
        SCOPED_TRACE(a12);
        Place(zone, 10000, 45.0, a12);
        EXPECT_TRUE(zone.HitTest(At(5000, 10).lon, At(5000, 10).lat));
        EXPECT_TRUE(zone.HitTest(At(5000, 80).lon, At(5000, 80).lat));
        EXPECT_FALSE(zone.HitTest(At(5000, 100).lon, At(5000, 100).lat));
        EXPECT_FALSE(zone.HitTest(At(5000, 350).lon, At(5000, 350).lat));
    }
}

TEST(ObsZoneGeometry, NoCentreNoHitNoOutline) {
    CObsZone zone;
    EXPECT_FALSE(zone.HitTest(kCentre.lon, kCentre.lat));
    EXPECT_EQ(zone.BuildOutline(), 0);
    GeoRect box{1.0, 2.0, 3.0, 4.0};
    zone.GetBounds(box);
    EXPECT_EQ(box.north, 1.0);
    EXPECT_EQ(box.east, 4.0);
    Place(zone, 3000, 180.0, 0.0);
    EXPECT_FALSE(zone.HitTest(UnknownValue, kCentre.lat));
    EXPECT_FALSE(zone.HitTest(std::nan(""), kCentre.lat));
}

double DistanceTo(const GeoPoint& p) {
    double d = 0.0;
    double b = 0.0;
    DistanceBearing(d, b, kCentre, p);
    return d;
}

double BearingTo(const GeoPoint& p) {
    double d = 0.0;
    double b = 0.0;
    DistanceBearing(d, b, kCentre, p);
    return b;
}

// Bearings compared across north (2 pi - tiny is 0).
::testing::AssertionResult BearingNear(double bearing, double expected) {
    // The bearing comes from an arc cosine: near north a few tenths of a microradian.
    const double diff = std::remainder(bearing - expected, 2.0 * kPi);
    if (std::fabs(diff) < 1e-6) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << bearing << " is not " << expected;
}

TEST(ObsZoneGeometry, OutlineOfEveryKind) {
    CObsZone zone;

    // A full circle: 30 points on R1, the last equal to the first, starting due north of the
    // centre for A12 = 0.
    Make(zone, Kind::Cylinder);
    ASSERT_EQ(zone.BuildOutline(), 30);
    const auto circle = zone.GetOutline();
    for (const GeoPoint& p : circle) {
        EXPECT_NEAR(DistanceTo(p), 3000.0, 1e-6);
    }
    EXPECT_NEAR(circle.front().lat, circle.back().lat, 1e-12);
    EXPECT_NEAR(circle.front().lon, circle.back().lon, 1e-12);
    EXPECT_TRUE(BearingNear(BearingTo(circle.front()), 0.0));

    // A sector: the centre, 30 arc points from one edge to the other, the centre again.
    Make(zone, Kind::Sector);
    ASSERT_EQ(zone.BuildOutline(), 32);
    const auto sector = zone.GetOutline();
    EXPECT_EQ(sector.front(), kCentre);
    EXPECT_EQ(sector.back(), kCentre);
    EXPECT_TRUE(BearingNear(BearingTo(sector[1]), 0.0));
    EXPECT_TRUE(BearingNear(BearingTo(sector[30]), Deg(90.0)));
    for (std::size_t i = 1; i <= 30; ++i) {
        EXPECT_NEAR(DistanceTo(sector[i]), 10000.0, 1e-6);
    }

    // A keyhole: 1 + 30 + 1 + 15 + 15 points (a second sector of a full half-angle adds no
    // centre), closing on its first point.
    Make(zone, Kind::Keyhole);
    ASSERT_EQ(zone.BuildOutline(), 62);
    const auto keyhole = zone.GetOutline();
    EXPECT_NEAR(DistanceTo(keyhole.front()), 500.0, 1e-6);
    EXPECT_NEAR(keyhole.front().lat, keyhole.back().lat, 1e-12);
    EXPECT_NEAR(keyhole.front().lon, keyhole.back().lon, 1e-12);

    // The most points: a second sector that is neither empty nor full adds the centre.
    Make(zone, Kind::WideSecond);
    ASSERT_EQ(zone.BuildOutline(), CObsZone::kMaxOutline);
    EXPECT_EQ(zone.GetOutline()[47], kCentre);

    // A line: both ends at R1 across the axis, and the first again.
    Place(zone, 1000, 90.0, 0.0);
    zone.line = true;
    ASSERT_EQ(zone.BuildOutline(), 3);
    const auto line = zone.GetOutline();
    EXPECT_TRUE(BearingNear(BearingTo(line[0]), Deg(90.0)));
    EXPECT_TRUE(BearingNear(BearingTo(line[1]), Deg(270.0)));
    EXPECT_NEAR(DistanceTo(line[1]), 1000.0, 1e-6);
    EXPECT_NEAR(line[2].lat, line[0].lat, 1e-12);
    EXPECT_NEAR(line[2].lon, line[0].lon, 1e-12);

    // ClearOutline forgets it.
    zone.ClearOutline();
    EXPECT_EQ(zone.GetOutlineCount(), 0);
}

TEST(ObsZoneGeometry, BoundsOfTheOutline) {
    CObsZone zone;
    Make(zone, Kind::Cylinder);
    GeoRect box;
    zone.GetBounds(box); // builds the outline
    EXPECT_EQ(zone.GetOutlineCount(), 30);
    // The first point lies due north; the 29 steps of the circle miss due south by a little.
    EXPECT_NEAR(box.north, OnMeridian(3000).lat, 1e-9);
    EXPECT_GT(box.south, OnMeridian(-3000).lat);
    EXPECT_LT(box.south, OnMeridian(-2950).lat);
    EXPECT_LT(box.west, kCentre.lon);
    EXPECT_GT(box.east, kCentre.lon);
    for (const GeoPoint& p : zone.GetOutline()) {
        EXPECT_TRUE(p.lat <= box.north && p.lat >= box.south);
        EXPECT_TRUE(p.lon >= box.west && p.lon <= box.east);
    }

    Make(zone, Kind::Sector);
    zone.GetBounds(box);
    // The sector between north and east: its box starts at the centre in the west, and in
    // the south at the eastern end of the arc (a great circle heading east bends south).
    EXPECT_NEAR(box.west, kCentre.lon, 1e-12);
    EXPECT_NEAR(box.south, At(10000, 90).lat, 1e-12);
    EXPECT_LT(box.south, kCentre.lat);
}

} // namespace
