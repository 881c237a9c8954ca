#include "live/computer/LiveTargetEnvironment.h"

#include "ComputerTestSupport.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "live/computer/HistBuf.h"
#include "live/computer/Thermals.h"
#include "live/computer/WindContainer.h"
#include "live/state/PlaneData.h"
#include "live/terrain/TerrainContainer.h"
#include "navdata/target/TargetData.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Without the stores the answers are unknown, as the fall-back's are.
TEST(LiveTargetEnvironment, WithoutTheStoresEverythingIsUnknown) {
    CLiveTargetEnvironment environment;
    double direction = 1.0;
    double speed = 1.0;
    environment.GetWindBetween(500.0, 1500.0, direction, speed);
    EXPECT_UNKNOWN(direction);
    EXPECT_UNKNOWN(speed);
    EXPECT_UNKNOWN(environment.GetElevation(0.15, 0.83));
    double clearance = 5.0;
    double elevation = 7.0;
    const GeoPoint p =
        environment.CheckGlidePath(0.15, 0.83, 900.0, 0.16, 0.83, 300.0, clearance, elevation);
    EXPECT_UNKNOWN(p.lat);
    EXPECT_UNKNOWN(p.lon);
    EXPECT_EQ(clearance, 5.0);
    EXPECT_EQ(elevation, 7.0);
    EXPECT_UNKNOWN(environment.GetAverageClimb(4));
    EXPECT_UNKNOWN(environment.GetRecentSpeed());
}

// The stores registered under their names answer: the wind layers, the closed terrain, the
// empty climbs and history.
TEST(LiveTargetEnvironment, TheGlobalStoresAnswer) {
    test::LiveSettings settings;
    CWindContainer wind;
    CTerrainContainer terrain;
    CThermals thermals;
    CHistBuf history;
    const ScopedGlobal registered[] = {ScopedGlobal(wind), ScopedGlobal(terrain),
                                       ScopedGlobal(thermals), ScopedGlobal(history)};
    wind.AddMeasurement(1.0, 8.0, 1000.0, test::At(0));

    CLiveTargetEnvironment environment;
    double direction = UnknownValue;
    double speed = UnknownValue;
    environment.GetWindBetween(1000.0, 1100.0, direction, speed);
    EXPECT_NEAR(direction, 1.0, 1e-12);
    EXPECT_NEAR(speed, 8.0, 1e-12);
    EXPECT_UNKNOWN(environment.GetElevation(0.15, 0.83)); // no terrain file open
    EXPECT_UNKNOWN(environment.GetAverageClimb(4));       // no climbs yet
    EXPECT_UNKNOWN(environment.GetRecentSpeed());         // no history yet

    // Installed, it gives the target its wind by altitude.
    ScopedInstall<TargetEnvironment> install(environment);
    CTargetData target;
    target.lat = 0.83;
    target.lon = 0.151;
    target.elev = 1050.0;
    TargetFix fix;
    fix.lat = 0.83;
    fix.lon = 0.15;
    fix.altitude = 1000.0;
    target.Compute(fix, GlidePolar{30.0, 1.0, 25.0, 0.75}, true, false);
    EXPECT_NEAR(target.headwind, 8.0 * std::cos(target.bearing - 1.0), 1e-9);
}

TEST(LiveTargetEnvironment, TargetFixOfAnAircraftState) {
    CPlaneData plane;
    plane.latitude = 0.8;
    plane.longitude = 0.1;
    plane.track = 1.5;
    plane.gpsAltitude = 1200.0;
    plane.baroAltitude = 1180.0;
    plane.windDirection = 2.0;
    plane.windSpeed = 6.5;
    plane.glideAltitude = 1130.0;
    const TargetFix fix = TargetFixOf(plane);
    EXPECT_EQ(fix.lat, 0.8);
    EXPECT_EQ(fix.lon, 0.1);
    EXPECT_EQ(fix.track, 1.5);
    EXPECT_EQ(fix.altitude, 1180.0);
    EXPECT_EQ(fix.windDirection, 2.0);
    EXPECT_EQ(fix.windSpeed, 6.5);
    EXPECT_EQ(fix.glideAltitude, 1130.0);
}

} // namespace
