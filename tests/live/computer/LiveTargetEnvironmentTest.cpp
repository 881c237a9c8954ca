#include "live/computer/LiveTargetEnvironment.h"

#include "ComputerTestSupport.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "live/computer/FlightStat.h"
#include "live/computer/FlownTaskStatistics.h"
#include "live/computer/HistBuf.h"
#include "live/computer/Thermals.h"
#include "live/computer/WindContainer.h"
#include "live/state/PlaneData.h"
#include "live/terrain/TerrainContainer.h"
#include "navdata/target/TargetData.h"
#include "navdata/task/Task.h"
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

TEST(LiveTargetEnvironment, TaskFixOfAnAircraftState) {
    CPlaneData plane;
    plane.time = test::At(30);
    plane.latitude = 0.8;
    plane.longitude = 0.1;
    plane.gpsAltitude = 1200.0;
    plane.baroAltitude = 1180.0;
    plane.glideAltitude = 1130.0;
    plane.flags = kPlaneFlying;
    TaskFix fix = TaskFixOf(plane);
    EXPECT_EQ(fix.time, test::At(30));
    EXPECT_EQ(fix.lat, 0.8);
    EXPECT_EQ(fix.lon, 0.1);
    EXPECT_EQ(fix.altitude, 1180.0);
    EXPECT_EQ(fix.glideAltitude, 1130.0);
    EXPECT_TRUE(fix.flying);
    plane.flags = 0;
    fix = TaskFixOf(plane);
    EXPECT_FALSE(fix.flying);
}

// The flight history's samples as the task navigation reads them: the newest, the one its
// bisection finds for a time, and the statistics between two of them; nothing without the
// history or for an unknown time.
TEST(LiveTargetEnvironment, HistorySamplesAndStatistics) {
    test::LiveSettings settings;
    CLiveTargetEnvironment environment;
    HistoryPoint sample;
    EXPECT_FALSE(environment.GetNewestSample(sample));
    EXPECT_FALSE(environment.FindSampleByTime(test::At(0), sample));
    // Without samples only the distance is known.
    FlightStatValues distanceOnly;
    distanceOnly.distance = 12000.0;
    EXPECT_EQ(environment.StatisticsText(nullptr, nullptr, 12000.0),
              CFlightStat::FormatStatistics(distanceOnly));

    CHistBuf history;
    const ScopedGlobal registered(history);
    history.Allocate(50);
    EXPECT_FALSE(environment.GetNewestSample(sample)); // empty
    for (int i = 0; i < 10; ++i) {
        test::Fix state;
        state.SetPosition(GeoPoint{0.8, 0.1 + i * 1e-4});
        state.time = test::At(60.0 * i);
        state.flags = kPlaneFlying;
        state.energyAltitude = 1000.0 + 10.0 * i;
        history.AddSample(state, false);
    }
    ASSERT_TRUE(environment.GetNewestSample(sample));
    EXPECT_EQ(sample.time, test::At(540.0));
    EXPECT_NEAR(sample.lon, 0.1009, 1e-6);
    EXPECT_NEAR(sample.energyAltitude, 1090.0, 1e-3);
    ASSERT_TRUE(environment.FindSampleByTime(test::At(130.0), sample));
    HistSample expected;
    ASSERT_TRUE(history.GetSample(history.FindByTime(test::At(130.0)), expected));
    EXPECT_EQ(sample.time, expected.time);
    EXPECT_FALSE(environment.FindSampleByTime(UnknownValue, sample));

    // The statistics between two samples are those of the flight statistics.
    HistoryPoint begin;
    HistoryPoint end;
    ASSERT_TRUE(environment.FindSampleByTime(test::At(0.0), begin));
    ASSERT_TRUE(environment.GetNewestSample(end));
    HistSample first;
    HistSample last;
    ASSERT_TRUE(history.GetSample(0, first));
    ASSERT_TRUE(history.GetSample(9, last));
    EXPECT_EQ(environment.StatisticsText(&begin, &end, 5400.0),
              CFlightStat::FormatStatistics(CFlightStat::ComputeValues(first, last, 5400.0)));

    // A sample and back keeps what the navigation reads.
    const HistSample back = HistSampleOf(HistoryPointOf(last));
    EXPECT_EQ(back.time, last.time);
    EXPECT_EQ(back.latitude, last.latitude);
    EXPECT_EQ(back.longitude, last.longitude);
    EXPECT_EQ(back.energyAltitude, last.energyAltitude);
    EXPECT_EQ(back.circlingTime, last.circlingTime);
    EXPECT_EQ(back.circlingGain, last.circlingGain);
}

// The flown task as the recent statistics read it: started, the start and finish times of
// the scored path, the scored distance and the scored distance at a sample.
TEST(LiveTargetEnvironment, FlownTaskStatistics) {
    test::LiveSettings settings;
    CTask task(L"Task");
    for (int i = 0; i < 3; ++i) {
        CTaskPoint* point = task.AddPoint(false);
        point->lat = 0.8;
        point->lon = 0.1 + 0.005 * i;
    }
    task.Recalculate();
    CFlownTaskStatistics flown(task);
    EXPECT_FALSE(flown.IsStarted());
    EXPECT_UNKNOWN(flown.GetStartTime());
    EXPECT_UNKNOWN(flown.GetFinishTime());

    task.GetPoint(0)->reachTime = test::At(0);
    task.GetPoint(0)->optDist = 0.0;
    task.GetPoint(1)->reachTime = test::At(600);
    task.GetPoint(1)->optDist = 3000.0;
    task.GetPoint(2)->optDist = 6000.0;
    task.active = 2;
    task.achievedDist = 4000.0;
    EXPECT_TRUE(flown.IsStarted());
    EXPECT_EQ(flown.GetStartTime(), test::At(0));
    EXPECT_UNKNOWN(flown.GetFinishTime());
    EXPECT_EQ(flown.GetTotalDistance(), 4000.0);
    // A sample after point 1, on the way to point 2: the scored distance there.
    HistSample sample;
    sample.time = test::At(700);
    sample.latitude = static_cast<float>(task.GetPoint(1)->optLat);
    sample.longitude = static_cast<float>(task.GetPoint(1)->optLon);
    const HistoryPoint point = HistoryPointOf(sample);
    EXPECT_DOUBLE_EQ(flown.GetDistanceAtSample(sample), task.GetDistanceAtSample(&point));
    EXPECT_GE(flown.GetDistanceAtSample(sample), 3000.0);
}

} // namespace
