#include "navdata/task/ObsZone.h"
#include "navdata/task/ZoneTestSupport.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace zonetest;

constexpr double kDay = 45000.0;
constexpr double kSecond = 1.0 / 86400.0;

double T(int seconds) {
    return kDay + seconds * kSecond;
}

// ---- lines ----------------------------------------------------------------------------------

// A start line facing north (A12 = 0), half-length 1000 m: the zone side is the south.
struct LineCase {
    const char* what;
    GeoPoint from;
    GeoPoint to;
    int result;
};

TEST(ObsZonePassage, LineTable) {
    const LineCase cases[] = {
        {"across the centre northwards", OnMeridian(-500), OnMeridian(500), LineCrossed},
        {"across the centre southwards", OnMeridian(500), OnMeridian(-500), LineCrossedBack},
        {"1500 m east of the centre", EN(1500, -500), EN(1500, 500), ZoneNothing},
        {"just inside the east end", EN(990, -500), EN(990, 500), LineCrossed},
        {"just beyond the east end", EN(1010, -500), EN(1010, 500), ZoneNothing},
        {"just inside the west end, southwards", EN(-990, 500), EN(-990, -500), LineCrossedBack},
        {"just beyond the west end, southwards", EN(-1010, 500), EN(-1010, -500), ZoneNothing},
        {"slanting across", EN(-800, -300), EN(700, 200), LineCrossed},
        {"along the zone side", At(500, 170), At(500, 190), ZoneNothing},
        {"along the course side", At(500, 10), At(500, 350), ZoneNothing},
        {"from the centre northwards", kCentre, OnMeridian(50), LineCrossed},
        {"onto the line's axis from the south", OnMeridian(-500), At(5, 90), ZoneNothing},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        CObsZone zone;
        Place(zone, 1000, 180.0, 0.0);
        zone.line = true;
        EXPECT_EQ(zone.CheckPassage(Fix(c.to, T(10)), Fix(c.from, T(9))), c.result);
        if (c.result == LineCrossed) {
            // Entered with the fix before the line, left with the one after; the fix before is
            // kept (at the centre: a line is no area).
            EXPECT_EQ(zone.enterTime, T(9));
            EXPECT_EQ(zone.exitTime, T(10));
            ASSERT_EQ(zone.GetTrackCount(), 1);
            EXPECT_EQ(zone.GetTrack()[0].time, T(9));
            EXPECT_EQ(zone.GetTrack()[0].lat, static_cast<float>(kCentre.lat));
        } else {
            EXPECT_UNKNOWN(zone.enterTime);
            EXPECT_UNKNOWN(zone.exitTime);
            EXPECT_EQ(zone.GetTrackCount(), 0);
        }
    }
}

TEST(ObsZonePassage, NothingWithoutTimesOrInDisorder) {
    CObsZone zone;
    Place(zone, 1000, 180.0, 0.0);
    zone.line = true;
    const GeoPoint south = OnMeridian(-500);
    const GeoPoint north = OnMeridian(500);
    EXPECT_EQ(zone.CheckPassage(Fix(north, UnknownValue), Fix(south, T(1))), ZoneNothing);
    EXPECT_EQ(zone.CheckPassage(Fix(north, T(1)), Fix(south, UnknownValue)), ZoneNothing);
    EXPECT_EQ(zone.CheckPassage(Fix(north, T(1)), Fix(south, T(2))), ZoneNothing);
    EXPECT_EQ(zone.CheckPassage(Fix(north, std::nan("")), Fix(south, T(2))), ZoneNothing);
    // The same time twice is in order.
    EXPECT_EQ(zone.CheckPassage(Fix(north, T(2)), Fix(south, T(2))), LineCrossed);

    CObsZone cylinder;
    Place(cylinder, 3000, 180.0, 0.0);
    EXPECT_EQ(cylinder.CheckPassage(Fix(kCentre, UnknownValue), Fix(kCentre, T(1))), ZoneNothing);
    EXPECT_UNKNOWN(cylinder.enterTime);
    // No centre: never inside.
    CObsZone none;
    EXPECT_EQ(none.CheckPassage(Fix(kCentre, T(2)), Fix(kCentre, T(1))), ZoneNothing);
}

// ---- sectors --------------------------------------------------------------------------------

TEST(ObsZonePassage, EnteringInsideLeavingAndEnteringAgain) {
    CObsZone zone;
    Place(zone, 3000, 180.0, 0.0);
    const GeoPoint out1 = At(4000, 90);
    const GeoPoint in1 = At(2000, 90);
    const GeoPoint in2 = At(1000, 90);
    const GeoPoint out2 = At(3500, 270);

    const struct {
        GeoPoint where;
        int result;
        double enter;
        double exit;
    } steps[] = {
        {out1, ZoneNothing, UnknownValue, UnknownValue},
        {in1, ZoneEntered, T(1), UnknownValue},
        {in2, ZoneInside, T(1), UnknownValue},
        {kCentre, ZoneInside, T(1), UnknownValue},
        {out2, ZoneLeft, T(1), T(3)}, // left with the last fix inside
        {out1, ZoneNothing, T(1), T(3)},
        {OnMeridian(3000), ZoneEntered, T(6), UnknownValue}, // on the arc counts as inside
        {in1, ZoneInside, T(6), UnknownValue},
    };
    GeoPoint previous = out1;
    for (int i = 0; i < static_cast<int>(std::size(steps)); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const auto& s = steps[i];
        EXPECT_EQ(zone.CheckPassage(Fix(s.where, T(i)), Fix(previous, T(i - 1))), s.result);
        EXPECT_EQ(zone.enterTime, s.enter);
        EXPECT_EQ(zone.exitTime, s.exit);
        previous = s.where;
    }
    // A zone that is no area keeps the time of the latest fix inside, at its centre.
    ASSERT_EQ(zone.GetTrackCount(), 1);
    EXPECT_EQ(zone.GetTrack()[0].time, T(7));
    EXPECT_EQ(zone.GetTrack()[0].lon, static_cast<float>(kCentre.lon));
    EXPECT_EQ(zone.GetTrack()[0].score, UnknownFloat);
}

// The passage follows the hit test of each kind: into a sector over its edge, into a keyhole
// through its cylinder from behind.
TEST(ObsZonePassage, SectorAndKeyhole) {
    CObsZone sector;
    Place(sector, 10000, 45.0, 225.0);
    EXPECT_EQ(sector.CheckPassage(Fix(At(5000, 350), T(1)), Fix(At(5000, 300), T(0))), 0);
    EXPECT_EQ(sector.CheckPassage(Fix(OnMeridian(5000), T(2)), Fix(At(5000, 350), T(1))),
              ZoneEntered);
    EXPECT_EQ(sector.CheckPassage(Fix(At(5000, 100), T(3)), Fix(OnMeridian(5000), T(2))), ZoneLeft);
    EXPECT_EQ(sector.exitTime, T(2));

    CObsZone keyhole;
    Place(keyhole, 10000, 45.0, 225.0, 500, 180.0);
    EXPECT_EQ(keyhole.CheckPassage(Fix(At(450, 225), T(1)), Fix(At(600, 225), T(0))), ZoneEntered);
    EXPECT_EQ(keyhole.CheckPassage(Fix(At(800, 45), T(2)), Fix(At(450, 225), T(1))), ZoneInside);
    EXPECT_EQ(keyhole.CheckPassage(Fix(At(800, 135), T(3)), Fix(At(800, 45), T(2))), ZoneLeft);
}

// ---- area track -----------------------------------------------------------------------------

CObsZone& AreaZone(CObsZone& zone) {
    Place(zone, 20000, 180.0, 0.0);
    zone.aat = true;
    return zone;
}

// A fix inside the area every 300 m along a zigzag; scored when asked.
void FillTrack(CObsZone& zone, int count, bool scored) {
    for (int i = 0; i < count; ++i) {
        const GeoPoint p = At(300.0 * (i % 20), i % 40 < 20 ? 60.0 : 120.0);
        zone.AddTrackPoint(Fix(p, T(i)));
        if (scored) {
            zone.GetTrack()[static_cast<std::size_t>(i)].score = static_cast<float>(i);
        }
    }
}

TEST(ObsZoneTrack, AreaAppendsUntilFull) {
    CObsZone zone;
    AreaZone(zone);
    FillTrack(zone, 99, true);
    ASSERT_EQ(zone.GetTrackCount(), 99);
    // 99 entries: the 100th is appended without thinning.
    zone.AddTrackPoint(Fix(At(100, 0), T(500)));
    ASSERT_EQ(zone.GetTrackCount(), 100);
    const auto track = zone.GetTrack();
    EXPECT_EQ(track[99].time, T(500));
    EXPECT_EQ(track[99].score, UnknownFloat);
    EXPECT_EQ(track[99].lat, static_cast<float>(At(100, 0).lat));
    EXPECT_EQ(track[98].score, 98.0F);

    // 100 entries: thinned first, then appended.
    zone.AddTrackPoint(Fix(At(200, 0), T(501)));
    const int count = zone.GetTrackCount();
    EXPECT_LE(count, CObsZone::kThinnedTrack + 1);
    EXPECT_GE(count, 3);
    const auto thinned = zone.GetTrack();
    // The first entry stays, the unscored one stays, the new fix is last; scores are positive
    // again and the times still in order.
    EXPECT_EQ(thinned[0].time, T(0));
    EXPECT_EQ(thinned[static_cast<std::size_t>(count - 2)].time, T(500));
    EXPECT_EQ(thinned[static_cast<std::size_t>(count - 1)].time, T(501));
    for (int i = 1; i < count; ++i) {
        EXPECT_LT(thinned[static_cast<std::size_t>(i - 1)].time,
                  thinned[static_cast<std::size_t>(i)].time);
        const float score = thinned[static_cast<std::size_t>(i)].score;
        EXPECT_TRUE(score == UnknownFloat || score > 0.0F) << i;
    }
}

// An L-shaped track: count / 2 fixes eastwards, then the rest northwards from the corner,
// 100 m apart, each scored with its index plus one.
int FillL(CObsZone& zone, int count) {
    const int corner = count / 2 - 1;
    for (int i = 0; i < count; ++i) {
        const GeoPoint p =
            i <= corner ? EN(100.0 * i, 0.0) : EN(100.0 * corner, 100.0 * (i - corner));
        zone.AddTrackPoint(Fix(p, T(i)));
        zone.GetTrack()[static_cast<std::size_t>(i)].score = 1.0F + static_cast<float>(i);
    }
    return corner;
}

// The simplification keeps the corners of the track: along a straight run nothing is needed.
TEST(ObsZoneTrack, ThinTrackMarksTheCorner) {
    CObsZone zone;
    AreaZone(zone);
    const int corner = FillL(zone, 8);
    const double a = 100.0 * EarthRadiusInv;
    const double b = 200.0 * EarthRadiusInv;
    zone.ThinTrack(0, 7, a, b);
    std::vector<int> marked;
    for (int i = 0; i < zone.GetTrackCount(); ++i) {
        if (std::signbit(zone.GetTrack()[static_cast<std::size_t>(i)].score)) {
            marked.push_back(i);
        }
    }
    EXPECT_EQ(marked, std::vector<int>{corner});

    // Indexes outside the track are limited to it.
    zone.ThinTrack(-5, 1000, a, b);
    zone.ThinTrack(7, 0, a, b);
    EXPECT_EQ(zone.GetTrackCount(), 8);
}

// A full scored track thins to its first entry, its corner and the new fix. A score of 0 is
// a real score: a corner scored 0 is kept like any other (and stays 0, not -0).
TEST(ObsZoneTrack, FullTrackThinsToItsCorners) {
    for (float cornerScore : {50.0F, 0.0F}) {
        SCOPED_TRACE(cornerScore);
        CObsZone zone;
        AreaZone(zone);
        const int corner = FillL(zone, 100);
        zone.GetTrack()[static_cast<std::size_t>(corner)].score = cornerScore;
        zone.AddTrackPoint(Fix(kCentre, T(1000)));
        ASSERT_EQ(zone.GetTrackCount(), 3);
        const auto track = zone.GetTrack();
        EXPECT_EQ(track[0].time, T(0));
        EXPECT_EQ(track[0].score, 1.0F);
        EXPECT_EQ(track[1].time, T(corner));
        EXPECT_EQ(track[1].score, cornerScore);
        EXPECT_FALSE(std::signbit(track[1].score));
        EXPECT_EQ(track[2].time, T(1000));
    }
}

// A track never scored cannot be thinned by the simplification: the passes are bounded and
// every second entry gives way, the first and the newest staying.
TEST(ObsZoneTrack, UnscoredFullTrackStaysBounded) {
    CObsZone zone;
    AreaZone(zone);
    FillTrack(zone, 100, false);
    zone.AddTrackPoint(Fix(At(100, 0), T(1000)));
    const int count = zone.GetTrackCount();
    EXPECT_LE(count, CObsZone::kThinnedTrack + 1);
    const auto track = zone.GetTrack();
    EXPECT_EQ(track[0].time, T(0));
    EXPECT_EQ(track[static_cast<std::size_t>(count - 2)].time, T(99));
    EXPECT_EQ(track[static_cast<std::size_t>(count - 1)].time, T(1000));

    // Fix after fix the track never overflows.
    for (int i = 0; i < 1000; ++i) {
        zone.AddTrackPoint(Fix(At(50.0 * (i % 300), i * 7.0), T(2000 + i)));
        ASSERT_LE(zone.GetTrackCount(), CObsZone::kMaxTrack);
    }
    EXPECT_EQ(zone.GetTrack()[static_cast<std::size_t>(zone.GetTrackCount() - 1)].time, T(2999));
}

TEST(ObsZoneTrack, ClearTrackAndReset) {
    CObsZone zone;
    AreaZone(zone);
    FillTrack(zone, 10, false);
    zone.ClearTrack();
    EXPECT_EQ(zone.GetTrackCount(), 0);
    FillTrack(zone, 10, false);
    zone.Reset();
    EXPECT_EQ(zone.GetTrackCount(), 0);
    EXPECT_FALSE(zone.aat);
}

} // namespace
