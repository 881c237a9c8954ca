// ctest-labels: locale
#include "navdata/target/TargetData.h"

#include "core/geo/Geometry.h"
#include "navdata/NavTestSupport.h"
#include "navdata/target/TargetContainer.h"
#include "navdata/target/TargetHistPoint.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace navtest;

constexpr double kSecondsPerDay = 86400.0;

// A polar of round figures: 30 m/s with 1 m/s sink at the MacCready setting, 25 m/s with
// 0.75 m/s at best glide.
constexpr GlidePolar kPolar{30.0, 1.0, 25.0, 0.75};

// A target record at a position (degrees) with an elevation.
void Place(CTargetData& target, double latDeg, double lonDeg, double elev = UnknownValue) {
    target.Reset();
    target.lat = Deg(latDeg);
    target.lon = Deg(lonDeg);
    target.elev = elev;
}

// The smaller angle between two directions (radians).
double AngleApart(double a, double b) {
    return std::fabs(std::remainder(a - b, 2.0 * kPi));
}

// --- Distance and bearing against GeographicLib on the program's sphere ---------------------
//
//   GeodSolve -e 6370775.019839136 0 -i -p 9
// with lat1 lon1 lat2 lon2 (degrees) on each input line gives azi1 azi2 s12; with flattening 0
// it solves the great-circle problem exactly.

struct GeodCase {
    double lat1, lon1, lat2, lon2; // degrees
    double azi1;                   // degrees, GeodSolve's (-180, 180]
    double s12;                    // metres
    const char* what;
};

const GeodCase kGeod[] = {
    {47.5, 8.5, 47.7, 8.9, 53.29523682825872, 37335.827297780, "37 km north-east"},
    {47.5, 8.5, 47.5, 8.9, 89.85254425928649, 30047.787140488, "30 km east"},
    {46.0, 7.0, 45.8, 6.6, -125.55277109443728, 38112.188756559, "38 km south-west"},
    {-33.9, 18.4, -34.2, 18.9, 126.05022731640997, 56873.104370056, "57 km, south"},
    {0, 179.9, 0.1, -179.8, 71.56495518366954, 35161.665464849, "across the antimeridian"},
    {60, 10, 59.9, 9.95, -165.92174411399154, 11462.324581403, "11 km south, far north"},
    {47.5, 8.5, 47.500045, 8.5, 0.0, 5.003595000, "5 m north"},
};

TEST(TargetData, DistanceAndBearingAgreeWithGeodSolve) {
    for (const GeodCase& c : kGeod) {
        SCOPED_TRACE(c.what);
        CTargetData target;
        Place(target, c.lat2, c.lon2);
        target.Compute(FixAt(c.lat1, c.lon1), kPolar, false, true);
        EXPECT_NEAR(target.dist, c.s12, 1e-3);
        const double course = c.azi1 < 0.0 ? Deg(c.azi1 + 360.0) : Deg(c.azi1);
        if (c.s12 < 10.0) {
            EXPECT_EQ(target.bearing, 0.0);
        } else {
            EXPECT_LE(AngleApart(target.bearing, course), 5e-7);
        }
    }
}

TEST(TargetData, UnknownPositionLeavesEveryFigureUnknown) {
    CTargetData target;
    Place(target, 47.7, 8.9, 300.0);
    TargetFix fix = FixAt(47.5, 8.5, 1500.0);
    fix.lat = UnknownValue;
    target.Compute(fix, kPolar, false, true);
    EXPECT_UNKNOWN(target.dist);
    EXPECT_UNKNOWN(target.bearing);
    EXPECT_UNKNOWN(target.reqAlt);
    EXPECT_UNKNOWN(target.arrAlt);
    EXPECT_UNKNOWN(target.rangeMc);
    EXPECT_EQ(target.headwind, 0.0);
    EXPECT_EQ(target.ldText, L"N/A");
}

// A target 5 m away lies at bearing 0, so its relative bearing is minus the track, wrapped.
TEST(TargetData, RelativeBearingOfANearTargetIsMinusTheTrack) {
    const struct {
        double trackDeg;
        double relDeg;
    } cases[] = {{90.0, -90.0}, {270.0, 90.0}, {0.0, 0.0}, {181.0, 179.0}};
    for (const auto& c : cases) {
        CTargetData target;
        Place(target, 47.500045, 8.5);
        TargetFix fix = FixAt(47.5, 8.5);
        fix.track = Deg(c.trackDeg);
        target.Compute(fix, kPolar, false, false);
        EXPECT_EQ(target.bearing, 0.0);
        EXPECT_NEAR(target.relBearing, Deg(c.relDeg), 1e-12) << c.trackDeg;
    }
}

// Arrival heights on the 30 km leg east (30047.787 m, GeodSolve) from a glide altitude of
// 1500 m to a target at 300 m, with the wind blowing from ahead, from behind and abeam.
TEST(TargetData, ArrivalHeightsWithAndWithoutWind) {
    const GeodCase& leg = kGeod[1];
    const double bearing = Deg(leg.azi1);
    const struct {
        const char* what;
        double windFrom; // radians
        double windSpeed;
        double headwind;
        double reqAlt, arrAlt, arrAltMc0, rangeMc, rangeMc0;
    } cases[] = {
        {"no wind", UnknownValue, UnknownValue, 0.0, 1001.592904683, 198.407095317, 298.566385785,
         36000.0, 40000.0},
        {"calm", bearing, 0.0, 0.0, 1001.592904683, 198.407095317, 298.566385785, 36000.0, 40000.0},
        {"10 m/s from ahead", bearing, 10.0, 10.0, 1502.389357024, -302.389357024, -302.389357024,
         24000.0, 24000.0},
        {"10 m/s from behind", bearing + kPi, 10.0, -10.0, 751.194678512, 448.805321488,
         556.118846990, 48000.0, 56000.0},
        {"10 m/s abeam", bearing + kPi / 2, 10.0, 0.0, 1001.592904683, 198.407095317, 298.566385785,
         36000.0, 40000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTargetData target;
        Place(target, leg.lat2, leg.lon2, 300.0);
        TargetFix fix = FixAt(leg.lat1, leg.lon1, 1500.0);
        fix.windDirection = c.windFrom;
        fix.windSpeed = c.windSpeed;
        target.Compute(fix, kPolar, false, true);
        EXPECT_NEAR(target.headwind, c.headwind, 1e-9);
        EXPECT_NEAR(target.reqAlt, c.reqAlt, 1e-6);
        EXPECT_NEAR(target.arrAlt, c.arrAlt, 1e-6);
        EXPECT_NEAR(target.arrAltMc0, c.arrAltMc0, 1e-6);
        EXPECT_NEAR(target.rangeMc, c.rangeMc, 1e-6);
        EXPECT_NEAR(target.rangeMc0, c.rangeMc0, 1e-6);
    }
}

// Against a headwind as fast as the glider no height reaches the target: the heights are
// unknown (shown as unreachable), never a division by zero or a negative loss that would
// make the goal look reachable.
TEST(TargetData, HeadwindAsFastAsTheGliderMakesTheGoalUnreachable) {
    const GeodCase& leg = kGeod[1];
    const struct {
        double headwind;
        bool mcKnown;
        bool mc0Known;
    } cases[] = {{24.9, true, true},
                 {25.0, true, false},
                 {29.0, true, false},
                 {30.0, false, false},
                 {45.0, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headwind);
        CTargetData target;
        Place(target, leg.lat2, leg.lon2, 300.0);
        TargetFix fix = FixAt(leg.lat1, leg.lon1, 1500.0);
        fix.windDirection = Deg(leg.azi1);
        fix.windSpeed = c.headwind;
        target.Compute(fix, kPolar, false, true);
        EXPECT_NEAR(target.headwind, c.headwind, 1e-9);
        if (c.mcKnown) {
            EXPECT_NEAR(target.reqAlt, leg.s12 / (30.0 - c.headwind), 1e-6);
            EXPECT_LT(target.arrAlt, 0.0);
            EXPECT_GT(target.rangeMc, 0.0);
        } else {
            EXPECT_UNKNOWN(target.reqAlt);
            EXPECT_UNKNOWN(target.arrAlt);
            EXPECT_UNKNOWN(target.rangeMc);
        }
        if (c.mc0Known) {
            EXPECT_LT(target.arrAltMc0, 0.0);
            EXPECT_GT(target.rangeMc0, 0.0);
        } else {
            EXPECT_UNKNOWN(target.arrAltMc0);
            EXPECT_UNKNOWN(target.rangeMc0);
        }
    }
}

TEST(TargetData, WindByAltitudeAsksForTheWindBetweenAircraftAndTarget) {
    FakeEnvironment environment;
    const GeodCase& leg = kGeod[1];
    environment.windDirection = Deg(leg.azi1);
    environment.windSpeed = 5.0;
    CTargetData target;
    Place(target, leg.lat2, leg.lon2, 300.0);
    TargetFix fix = FixAt(leg.lat1, leg.lon1, 1500.0);
    fix.altitude = 1650.0;
    fix.windDirection = Deg(leg.azi1) + kPi; // the fix's own wind is not taken
    fix.windSpeed = 20.0;
    target.Compute(fix, kPolar, true, false);
    EXPECT_EQ(environment.windAltitudes, (std::vector<double>{1650.0, 300.0}));
    EXPECT_NEAR(target.headwind, 5.0, 1e-9);

    // No wind known at those altitudes: no headwind.
    environment.windDirection = environment.windSpeed = UnknownValue;
    target.Compute(fix, kPolar, true, false);
    EXPECT_EQ(target.headwind, 0.0);
}

TEST(TargetData, GlideRatioText) {
    const TargetFix fix = FixAt(47.5, 8.5, 1200.0);
    const struct {
        double dist;
        double elev;
        const wchar_t* text;
    } cases[] = {
        {30000.0, 200.0, L"30"},
        {15000.0, 200.0, L"15.0"},
        {15000.0, 1200.0, L"INF"},
    };
    for (const auto& c : cases) {
        CTargetData target;
        const GeoPoint p = DestinationPoint(GeoPoint{fix.lat, fix.lon}, c.dist, Deg(30.0));
        target.lat = p.lat;
        target.lon = p.lon;
        target.elev = c.elev;
        target.Compute(fix, kPolar, false, false);
        EXPECT_EQ(target.ldText, c.text) << c.dist;
    }
    // Without the target's elevation there is no height: "N/A", and no arrival heights.
    CTargetData target;
    Place(target, 47.6, 8.5);
    target.Compute(fix, kPolar, false, true);
    EXPECT_EQ(target.ldText, L"N/A");
    EXPECT_UNKNOWN(target.arrAlt);
    EXPECT_GT(target.reqAlt, 0.0);
}

// The terrain check runs only for arrival heights at best glide above -100 m; at -100 m and
// below the obstacle position is cleared and depth and elevation stay.
TEST(TargetData, TerrainCheckOfTheGlide) {
    FakeEnvironment environment;
    environment.obstacle = GeoPoint{Deg(47.51), Deg(8.52)};
    environment.obstacleDepth = -35.0;
    environment.obstacleElevation = 812.0;

    // The target under the aircraft: the arrival height is the glide altitude less the
    // elevation, exactly.
    CTargetData target;
    Place(target, 47.5, 8.5, 0.0);
    target.Compute(FixAt(47.5, 8.5, -99.5), kPolar, false, true);
    EXPECT_EQ(target.arrAltMc0, -99.5);
    ASSERT_EQ(environment.checks.size(), 1U);
    EXPECT_EQ(environment.checks[0].alt1, -99.5);
    EXPECT_EQ(environment.checks[0].alt2, target.arrAlt + target.elev);
    EXPECT_EQ(environment.checks[0].lon2, target.lon);
    EXPECT_EQ(target.obstacleLat, Deg(47.51));
    EXPECT_EQ(target.obstacleLon, Deg(8.52));
    EXPECT_EQ(target.obstacleDepth, -35.0);
    EXPECT_EQ(target.obstacleElev, 812.0);

    target.Compute(FixAt(47.5, 8.5, -100.0), kPolar, false, true);
    EXPECT_EQ(target.arrAltMc0, -100.0);
    EXPECT_EQ(environment.checks.size(), 1U);
    EXPECT_UNKNOWN(target.obstacleLat);
    EXPECT_UNKNOWN(target.obstacleLon);
    EXPECT_EQ(target.obstacleDepth, -35.0);
    EXPECT_EQ(target.obstacleElev, 812.0);

    // Without full the obstacle fields are not touched at all.
    target.Compute(FixAt(47.5, 8.5, 500.0), kPolar, false, false);
    EXPECT_EQ(environment.checks.size(), 1U);
    EXPECT_UNKNOWN(target.rangeMc);
}

TEST(TargetData, ResetCopyAndTheirDefaults) {
    CTargetData target(L"Copy");
    EXPECT_EQ(target.GetName(), L"Copy");
    EXPECT_EQ(CTargetData().GetName(), L"td");
    EXPECT_EQ(target.kind, kTargetNone);
    EXPECT_EQ(target.source, nullptr);
    EXPECT_EQ(target.headwind, 0.0);
    EXPECT_EQ(target.ldText, L"N/A");
    EXPECT_UNKNOWN(target.ete);
    EXPECT_UNKNOWN(target.obstacleElev);

    CTargetData other(L"Other");
    Place(other, 47.7, 8.9, 300.0);
    other.kind = kTargetWaypoint;
    other.name = L"Hahnweide";
    other.Compute(FixAt(47.5, 8.5, 1500.0), kPolar, false, true);
    target.CopyFrom(other);
    EXPECT_EQ(target.GetName(), L"Copy");
    EXPECT_EQ(target.name, L"Hahnweide");
    EXPECT_EQ(target.kind, kTargetWaypoint);
    EXPECT_EQ(target.arrAlt, other.arrAlt);
    EXPECT_EQ(target.ldText, other.ldText);
    target.Reset();
    EXPECT_TRUE(target.name.empty());
    EXPECT_UNKNOWN(target.arrAlt);
    EXPECT_UNKNOWN(target.lat);
}

TEST(TargetData, SetFromTakesTheTerrainElevationAndAddsToTheHistory) {
    FakeEnvironment environment;
    environment.elevation = 432.0;
    CTargetContainer history;
    ScopedGlobal registered(history);

    CTargetHistPoint point;
    point.kind = kTargetWaypoint;
    point.name = L"Dahn";
    point.lat = Deg(49.1);
    point.lon = Deg(7.8);

    CTargetData target;
    target.SetFrom(point, false);
    EXPECT_EQ(target.name, L"Dahn");
    EXPECT_EQ(target.kind, kTargetWaypoint);
    EXPECT_EQ(target.elev, 432.0);
    EXPECT_EQ(history.GetCount(), 0);

    point.elev = 300.0;
    target.SetFrom(point, true);
    EXPECT_EQ(target.elev, 300.0);
    ASSERT_EQ(history.GetCount(), 1);
    EXPECT_EQ(history.GetEntry(0)->name, L"Dahn");
}

// --- Time en route --------------------------------------------------------------------------

class TargetEte : public ::testing::Test {
protected:
    void SetUp() override {
        settings->flightProps.mc = 1.0;
        settings->flightProps.eteKind = 0;
        settings->flightProps.eteUseAlt = false;
        settings->UpdatePolar();
        polar = GlidePolar::From(settings->workingPolar);
    }

    // A target `dist` metres north-east at elevation 0, computed from a glide altitude, with
    // a wind along the bearing: from ahead for a positive headwind, from behind for a negative
    // one.
    void Computed(CTargetData& target, double dist, double glideAltitude, double headwind) {
        target.Reset();
        TargetFix fix = Fix(glideAltitude);
        const GeoPoint p = DestinationPoint(GeoPoint{fix.lat, fix.lon}, dist, Deg(45.0));
        target.lat = p.lat;
        target.lon = p.lon;
        target.elev = 0.0;
        target.Compute(fix, polar, false, true);
        fix.windDirection = headwind >= 0.0 ? target.bearing : target.bearing + kPi;
        fix.windSpeed = std::fabs(headwind);
        target.Compute(fix, polar, false, true);
        ASSERT_NEAR(target.headwind, headwind, 1e-12);
    }
    // The fix: ComputeEte takes only its glide altitude.
    static TargetFix Fix(double glideAltitude) { return FixAt(47.5, 8.5, glideAltitude); }

    ScopedSettings settings;
    FakeEnvironment environment;
    GlidePolar polar;
};

TEST_F(TargetEte, GlidingAtTheSpeedToFly) {
    CTargetData target;
    Computed(target, 20000.0, 3000.0, 5.0);
    const double ete = target.ComputeEte(Fix(3000.0));
    EXPECT_EQ(ete, target.ete);
    EXPECT_NEAR(ete * kSecondsPerDay, 20000.0 / (polar.speedMc - 5.0), 1e-6);
}

TEST_F(TargetEte, NoSpeedOverGroundGivesUnknown) {
    CTargetData target;
    Computed(target, 20000.0, 3000.0, polar.speedMc);
    EXPECT_UNKNOWN(target.ComputeEte(Fix(3000.0)));
    Computed(target, 20000.0, 3000.0, polar.speedMc + 3.0);
    EXPECT_UNKNOWN(target.ComputeEte(Fix(3000.0)));

    // Kind 2 flies the recent speed, 0 here.
    settings->flightProps.eteKind = 2;
    environment.recentSpeed = 0.0;
    Computed(target, 20000.0, 3000.0, 0.0);
    EXPECT_UNKNOWN(target.ComputeEte(Fix(3000.0)));
}

// Below the glide: the gliding time, plus the time to climb the missing height when the
// climb is known and above 0.
TEST_F(TargetEte, BelowTheGlideTheMissingHeightIsClimbed) {
    settings->flightProps.eteUseAlt = true;
    settings->flightProps.eteKind = 1; // the average climb of the newest climbs
    CTargetData target;
    Computed(target, 50000.0, 500.0, 0.0);
    ASSERT_LT(target.arrAlt, 0.0);
    double speed = 0.0;

    environment.averageClimb = 0.0;
    settings->workingPolar.McSpeed(0.0, speed);
    const double glide = 50000.0 / speed;
    EXPECT_NEAR(target.ComputeEte(Fix(500.0)) * kSecondsPerDay, glide, 1e-6);
    EXPECT_EQ(environment.climbCount, 4);

    environment.averageClimb = 2.0;
    settings->workingPolar.McSpeed(2.0, speed);
    EXPECT_NEAR(target.ComputeEte(Fix(500.0)) * kSecondsPerDay,
                50000.0 / speed - target.arrAlt / 2.0, 1e-6);

    // Without EteUseAlt no climb is added.
    settings->flightProps.eteUseAlt = false;
    EXPECT_NEAR(target.ComputeEte(Fix(500.0)) * kSecondsPerDay, 50000.0 / speed, 1e-6);
}

// An unknown arrival height is not a height 16384 m below the target: no climb time for it.
TEST_F(TargetEte, UnknownArrivalHeightAddsNoClimb) {
    settings->flightProps.eteUseAlt = true;
    settings->flightProps.eteKind = 1;
    environment.averageClimb = 2.0;
    CTargetData target;
    Computed(target, 50000.0, UnknownValue, 0.0);
    ASSERT_TRUE(IsUnknown(target.arrAlt));
    double speed = 0.0;
    settings->workingPolar.McSpeed(2.0, speed);
    EXPECT_NEAR(target.ComputeEte(Fix(UnknownValue)) * kSecondsPerDay, 50000.0 / speed, 1e-6);
}

// Reachable in final glide: the speed is the one whose glide ratio over ground against the
// headwind is the required one.
TEST_F(TargetEte, InFinalGlideTheRequiredGlideRatioIsFlown) {
    settings->flightProps.eteUseAlt = true;
    for (const double headwind : {0.0, 8.0, -8.0}) {
        SCOPED_TRACE(headwind);
        CTargetData target;
        Computed(target, 30000.0, 1500.0, headwind);
        ASSERT_GT(target.arrAlt, 0.0);
        const double ete = target.ComputeEte(Fix(1500.0));
        const double groundSpeed = target.dist / (ete * kSecondsPerDay);
        const double airspeed = groundSpeed + headwind;
        const double sink = settings->workingPolar.PolarSink(airspeed, 0.0);
        EXPECT_NEAR(groundSpeed / sink, target.dist / 1500.0, 1e-6);
        // Faster than the speed to fly: the spare height is spent on speed.
        EXPECT_GT(airspeed, polar.speedMc);
    }
}

TEST(TargetDataEte, NoSettingsNoEte) {
    CTargetData target;
    Place(target, 47.6, 8.5, 0.0);
    target.Compute(FixAt(47.5, 8.5, 1000.0), kPolar, false, false);
    EXPECT_UNKNOWN(target.ComputeEte(FixAt(47.5, 8.5, 1000.0)));
}

} // namespace
