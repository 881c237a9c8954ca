#include "live/computer/WindContainer.h"

#include "ComputerTestSupport.h"
#include "core/io/BinArchive.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using test::At;
using test::kDeg;

constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class WindContainerTest : public ::testing::Test {
protected:
    test::LiveSettings settings;
};

void ExpectCleared(const CWindContainer& wind) {
    EXPECT_EQ(wind.GetTopLayer(), CWindContainer::kMinTopLayer);
    EXPECT_FALSE(wind.GetLastWind().IsKnown());
    for (int i = 0; i < CWindContainer::kLayerCount; ++i) {
        const WindLayer layer = wind.GetLayer(i);
        ASSERT_EQ(layer.time, -1.0) << i;
        ASSERT_UNKNOWN(layer.speed) << i;
        ASSERT_UNKNOWN(layer.east) << i;
        ASSERT_DOUBLE_EQ(layer.lowerEdge, i * wind.GetLayerThickness()) << i;
    }
}

// ---- layers ---------------------------------------------------------------------------------

TEST_F(WindContainerTest, LayerIndexOfAltitudes) {
    CWindContainer wind;
    ASSERT_EQ(wind.GetLayerThickness(), 300.0);
    const struct {
        double altitude;
        int index;
    } cases[] = {
        {45000.0, 149}, {-50.0, 0},     {UnknownValue, 0}, {kNaN, 0},  {kInf, 149},
        {-kInf, 0},     {0.0, 0},       {299.9, 0},        {300.0, 1}, {1000.0, 3},
        {44699.0, 148}, {44700.0, 149}, {1e300, 149},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wind.GetLayerIndex(c.altitude), c.index) << c.altitude;
    }
}

TEST_F(WindContainerTest, ThicknessFollowsTheAltitudeUnit) {
    CWindContainer wind;
    EXPECT_EQ(wind.GetLayerThickness(), 300.0);
    settings->units.altitude.name = L"ft";
    wind.Reset();
    EXPECT_EQ(wind.GetLayerThickness(), 304.8);
    EXPECT_DOUBLE_EQ(wind.GetLayer(10).lowerEdge, 3048.0);
    EXPECT_EQ(wind.GetLayerIndex(3048.0), 10);
}

TEST(WindContainerNoSettings, LayersAreThousandFeetAndNoFileIsKept) {
    CWindContainer wind;
    EXPECT_EQ(wind.GetLayerThickness(), 304.8);
    EXPECT_FALSE(wind.LoadRecovery());
    EXPECT_FALSE(wind.SaveRecovery());
    EXPECT_TRUE(wind.DeleteRecovery());
}

TEST_F(WindContainerTest, NewContainerIsCleared) {
    CWindContainer wind;
    ExpectCleared(wind);
    EXPECT_EQ(wind.GetMaxSpeed(), 0.0);
    double direction = 0.0;
    double speed = 0.0;
    wind.GetWindBetween(0.0, 5000.0, direction, speed);
    EXPECT_UNKNOWN(direction);
    EXPECT_UNKNOWN(speed);
}

TEST_F(WindContainerTest, MeasurementIntoNewLayerReplacesIt) {
    CWindContainer wind;
    wind.AddMeasurement(90.0 * kDeg, 8.0, 1000.0, At(0));
    const WindLayer layer = wind.GetLayer(3);
    EXPECT_EQ(layer.time, At(0));
    EXPECT_NEAR(layer.direction, 90.0 * kDeg, 1e-12);
    EXPECT_NEAR(layer.speed, 8.0, 1e-12);
    EXPECT_NEAR(layer.east, 8.0, 1e-12);
    EXPECT_NEAR(layer.north, 0.0, 1e-12);
    EXPECT_EQ(wind.GetLastWind(), (WindVector{90.0 * kDeg, 8.0}));
}

TEST_F(WindContainerTest, BlendingByAgeOfTheLayer) {
    const struct {
        double ageSeconds;
        double weight; // of the new measurement
    } cases[] = {{60.0, 1.0 / 3.0}, {90.0, 0.5}, {180.0, 1.0},
                 {200.0, 1.0},      {0.0, 0.0},  {-30.0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ageSeconds);
        CWindContainer wind;
        wind.AddMeasurement(0.0, 12.0, 1000.0, At(100)); // from north: north component 12
        wind.AddMeasurement(90.0 * kDeg, 6.0, 1000.0, At(100 + c.ageSeconds));
        const WindLayer layer = wind.GetLayer(3);
        // The age comes from OLE dates: exact to a few microseconds.
        EXPECT_NEAR(layer.north, 12.0 * (1.0 - c.weight), 1e-6);
        EXPECT_NEAR(layer.east, 6.0 * c.weight, 1e-6);
        EXPECT_NEAR(layer.speed, std::hypot(layer.east, layer.north), 1e-12);
        EXPECT_NEAR(layer.direction, std::atan2(layer.east, layer.north), 1e-12);
        EXPECT_EQ(layer.time, At(100 + c.ageSeconds));
        // The last wind is the measurement itself, not the blend.
        EXPECT_EQ(wind.GetLastWind(), (WindVector{90.0 * kDeg, 6.0}));
    }
}

TEST_F(WindContainerTest, UnusableMeasurementsAreNeverBlendedIn) {
    CWindContainer wind;
    wind.AddMeasurement(0.5, 5.0, 1000.0, At(0));
    const WindLayer before = wind.GetLayer(3);
    const WindVector last = wind.GetLastWind();
    const double values[] = {UnknownValue, kNaN, kInf};
    for (double bad : values) {
        wind.AddMeasurement(bad, 5.0, 1000.0, At(300));
        wind.AddMeasurement(0.5, bad, 1000.0, At(300));
        wind.AddMeasurement(0.5, 5.0, 1000.0, bad);
    }
    EXPECT_EQ(wind.GetLayer(3), before);
    EXPECT_EQ(wind.GetLastWind(), last);
}

TEST_F(WindContainerTest, TopLayerCountsTheLayersInUse) {
    CWindContainer wind;
    EXPECT_EQ(wind.GetTopLayer(), 10);
    wind.AddMeasurement(1.0, 4.0, 500.0, At(0)); // layer 1: within the ten shown anyway
    EXPECT_EQ(wind.GetTopLayer(), 10);
    // Layer 12 gets data: the displays show layers 0 .. 12.
    wind.AddMeasurement(1.0, 9.0, 12.5 * 300.0, At(0));
    EXPECT_EQ(wind.GetTopLayer(), 13);
    EXPECT_EQ(wind.GetMaxSpeed(), 9.0);
    // Asking for a layer takes it in as well.
    const WindLayer layer = wind.GetLayerForAltitude(20.0 * 300.0);
    EXPECT_EQ(layer.time, -1.0);
    EXPECT_EQ(wind.GetTopLayer(), 21);
    wind.GetLayerForAltitude(1e9);
    EXPECT_EQ(wind.GetTopLayer(), 150);
}

TEST_F(WindContainerTest, MaxSpeedLeavesTheGroundLayerOut) {
    CWindContainer wind;
    wind.AddMeasurement(1.0, 20.0, 100.0, At(0)); // layer 0
    wind.AddMeasurement(1.0, 7.0, 700.0, At(0));  // layer 2
    EXPECT_EQ(wind.GetMaxSpeed(), 7.0);
}

TEST_F(WindContainerTest, ApplyToPlaneTakesTheLayerOrTheLastWind) {
    CWindContainer wind;
    wind.AddMeasurement(1.0, 6.0, 1000.0, At(0));  // layer 3
    wind.AddMeasurement(2.0, 11.0, 4000.0, At(0)); // layer 13, the last wind
    CPlaneData plane;
    plane.baroAltitude = 1100.0;
    wind.ApplyToPlane(plane);
    EXPECT_NEAR(plane.windDirection, 1.0, 1e-12);
    EXPECT_NEAR(plane.windSpeed, 6.0, 1e-12);
    plane.baroAltitude = 2000.0; // layer 6: no wind of its own
    wind.ApplyToPlane(plane);
    EXPECT_EQ(plane.windDirection, 2.0);
    EXPECT_EQ(plane.windSpeed, 11.0);
    // Unknown altitude: layer 0, no wind there either.
    plane.baroAltitude = UnknownValue;
    wind.ApplyToPlane(plane);
    EXPECT_EQ(plane.windSpeed, 11.0);
    // A layer above the top one raises it.
    plane.baroAltitude = 30.5 * 300.0;
    wind.ApplyToPlane(plane);
    EXPECT_EQ(wind.GetTopLayer(), 31);
}

TEST_F(WindContainerTest, MeanWindBetweenAltitudes) {
    CWindContainer wind;
    wind.AddMeasurement(0.0, 10.0, 1000.0, At(0));         // layer 3: north 10
    wind.AddMeasurement(90.0 * kDeg, 10.0, 1700.0, At(0)); // layer 5: east 10
    double direction = 0.0;
    double speed = 0.0;
    for (const auto& [low, high] : {std::pair{900.0, 1800.0}, std::pair{1800.0, 900.0}}) {
        wind.GetWindBetween(low, high, direction, speed);
        EXPECT_NEAR(direction, 45.0 * kDeg, 1e-12);
        EXPECT_NEAR(speed, std::sqrt(50.0), 1e-12);
    }
    wind.GetWindBetween(1000.0, 1100.0, direction, speed);
    EXPECT_NEAR(direction, 0.0, 1e-12);
    EXPECT_NEAR(speed, 10.0, 1e-12);
    // No layer with a wind: the last wind.
    wind.GetWindBetween(3000.0, 6000.0, direction, speed);
    EXPECT_EQ(direction, 90.0 * kDeg);
    EXPECT_EQ(speed, 10.0);
}

TEST_F(WindContainerTest, ResetKeepsOnlyLayersUpdatedSinceTheGivenTime) {
    CWindContainer wind;
    wind.AddMeasurement(1.0, 5.0, 1000.0, At(0));   // layer 3
    wind.AddMeasurement(1.0, 6.0, 4000.0, At(600)); // layer 13
    wind.Reset(At(300));
    EXPECT_EQ(wind.GetLayer(3).time, -1.0);
    EXPECT_UNKNOWN(wind.GetLayer(3).speed);
    EXPECT_EQ(wind.GetLayer(13).speed, 6.0);
    EXPECT_EQ(wind.GetTopLayer(), 14);
    EXPECT_FALSE(wind.GetLastWind().IsKnown());
    wind.Reset(-1.0);
    ExpectCleared(wind);
}

TEST_F(WindContainerTest, CopyFromTakesEveryLayerAndKeepsItsOwnEstimators) {
    CWindContainer live(L"WindContainer");
    CWindContainer edit(L"EditWindContainer");
    edit.AddMeasurement(2.0, 15.0, 40.5 * 300.0, At(0)); // stale, above live's top layer
    live.AddMeasurement(1.0, 5.0, 1000.0, At(10));
    live.AddMeasurement(1.5, 7.0, 12.5 * 300.0, At(20));
    edit.CopyFrom(live);
    EXPECT_EQ(edit.GetTopLayer(), live.GetTopLayer());
    EXPECT_EQ(edit.GetLastWind(), live.GetLastWind());
    EXPECT_EQ(edit.GetLayerThickness(), live.GetLayerThickness());
    for (int i = 0; i < CWindContainer::kLayerCount; ++i) {
        ASSERT_EQ(edit.GetLayer(i), live.GetLayer(i)) << i;
    }
    EXPECT_EQ(edit.GetMaxSpeed(), 7.0);
    EXPECT_EQ(edit.GetName(), L"EditWindContainer");
    edit.CopyFrom(edit); // a copy onto itself changes nothing
    EXPECT_EQ(edit.GetLayer(12), live.GetLayer(12));
}

TEST_F(WindContainerTest, SetLayerRefusesWhatIsNotANumber) {
    CWindContainer wind;
    WindLayer layer = wind.GetLayer(4);
    layer.time = At(0) + 100.0;
    layer.direction = 1.0;
    layer.speed = 3.0;
    layer.east = 3.0 * std::sin(1.0);
    layer.north = 3.0 * std::cos(1.0);
    EXPECT_TRUE(wind.SetLayer(4, layer));
    EXPECT_EQ(wind.GetLayer(4), layer);
    EXPECT_FALSE(wind.SetLayer(150, layer));
    EXPECT_FALSE(wind.SetLayer(-1, layer));
    layer.east = kNaN;
    EXPECT_FALSE(wind.SetLayer(4, layer));
    EXPECT_EQ(wind.GetLayer(4).speed, 3.0);
}

TEST(WindDrawingSizes, ArrowLengthAndGraphScale) {
    EXPECT_DOUBLE_EQ(WindArrowLength(15.0, 40.0), std::sqrt(1600.0 * 15.0 / 60.0)); // 20
    EXPECT_DOUBLE_EQ(WindArrowLength(-15.0, 40.0), 20.0);
    EXPECT_DOUBLE_EQ(WindArrowLength(120.0, 40.0), 40.0); // never longer than the square
    EXPECT_DOUBLE_EQ(WindArrowLength(0.0, 40.0), 0.0);
    EXPECT_DOUBLE_EQ(WindArrowLength(kNaN, 40.0), 0.0);
    EXPECT_DOUBLE_EQ(WindGraphScale(30.0, 40.0, 100), 2500.0 * 30.0 / 100.0 / 100.0);
    EXPECT_DOUBLE_EQ(WindGraphScale(30.0, 40.0, 0), 0.0);
    EXPECT_DOUBLE_EQ(WindGraphScale(30.0, 40.0, -5), 0.0);
}

// ---- estimators -----------------------------------------------------------------------------

// A measured wind (a WindVector or a WindLayer) within so many degrees and m/s of the known
// one.
template <class Wind>
void ExpectWind(const Wind& wind, double fromDegrees, double speed, double degrees,
                double metresPerSecond) {
    EXPECT_LT(test::AngleApartDeg(wind.direction, fromDegrees * kDeg), degrees);
    EXPECT_NEAR(wind.speed, speed, metresPerSecond);
}

// A synthetic flight in a known wind: the air carries the glider and its circles (or legs)
// with it, so the ground track shows the wind as an instrument would see it.
struct FlightInWind {
    double windFrom = 0.0; // radians
    double windSpeed = 0.0;
    GeoPoint origin{47.0 * kDeg, 8.0 * kDeg};
    double climb = 0.0; // m/s
    double altitude = 1000.0;

    // Wind velocity (where the air goes), east and north.
    double WindEast() const { return -std::sin(windFrom) * windSpeed; }
    double WindNorth() const { return -std::cos(windFrom) * windSpeed; }

    // Circling right, one turn in `period` seconds on a circle of `radius` metres; turn
    // count as the aircraft state keeps it (full turns completed).
    test::Fix Circling(int second, double period, double radius) const {
        const double w = 2.0 * kPi / period;
        const double angle = w * second; // position angle on the circle, clockwise from north
        const double airEast = radius * std::sin(angle);
        const double airNorth = radius * std::cos(angle);
        const double airSpeed = w * radius;
        const double heading = angle + kPi / 2.0;
        const double groundEast = airSpeed * std::sin(heading) + WindEast();
        const double groundNorth = airSpeed * std::cos(heading) + WindNorth();
        test::Fix plane;
        plane.SetPosition(
            test::Offset(origin, airEast + WindEast() * second, airNorth + WindNorth() * second));
        plane.time = At(second);
        plane.baroAltitude = altitude + climb * second;
        plane.groundSpeed = std::hypot(groundEast, groundNorth);
        plane.track = ModFloor(std::atan2(groundEast, groundNorth), 2.0 * kPi);
        plane.airspeed = airSpeed;
        plane.flags = kPlaneFlying | kPlaneCirclingRight;
        plane.turnCount = static_cast<int>(second / period);
        return plane;
    }

    // Seconds from .. to - 1 of a climb in 30-second turns of 100 m radius, fix by fix.
    void Circle(CWindContainer& wind, int from, int to) const {
        for (int s = from; s < to; ++s) {
            test::Fix plane = Circling(s, 30.0, 100.0);
            wind.Update(plane, false);
        }
    }

    // Straight legs of `legSeconds` each, the heading turning by 90 degrees from leg to leg.
    test::Fix Legs(int second, int legSeconds, double airspeed, GeoPoint& position) const {
        const double heading = (second / legSeconds % 4) * 90.0 * kDeg + 20.0 * kDeg;
        const double east = airspeed * std::sin(heading) + WindEast();
        const double north = airspeed * std::cos(heading) + WindNorth();
        position = test::Offset(position, east, north); // one second
        test::Fix plane;
        plane.SetPosition(position);
        plane.time = At(second);
        plane.baroAltitude = altitude;
        plane.groundSpeed = std::hypot(east, north);
        plane.track = ModFloor(std::atan2(east, north), 2.0 * kPi);
        plane.airspeed = airspeed;
        plane.flags = kPlaneFlying;
        plane.turnCount = 0;
        return plane;
    }
};

TEST_F(WindContainerTest, DriftOfTheThermalCentreGivesTheWind) {
    settings->system.wind1 = true;
    CWindContainer wind;
    FlightInWind flight{250.0 * kDeg, 6.0};
    flight.climb = 1.0;
    const double period = 30.0; // 12 degrees a second, 100 m radius
    // Circling from second 0; nothing until the sixth turn begins (turn number 5).
    for (int s = 0; s < 150; ++s) {
        test::Fix plane = flight.Circling(s, period, 100.0);
        wind.Update(plane, false);
        ASSERT_FALSE(wind.GetLastWind().IsKnown()) << s;
    }
    int measurements = 0;
    WindVector last;
    for (int s = 150; s < 600; ++s) {
        test::Fix plane = flight.Circling(s, period, 100.0);
        wind.Update(plane, false);
        const WindVector now = wind.GetLastWind();
        ASSERT_TRUE(now.IsKnown()) << s;
        if (now != last) {
            ++measurements;
            last = now;
            // Within 0.5 degrees and 0.05 m/s: the reference turn's centre is exact; each
            // later turn starts its sums with its second fix, which puts its centre about
            // 3 m beside the true one.
            SCOPED_TRACE(s);
            ExpectWind(now, 250.0, 6.0, 0.5, 0.05);
        }
        // ApplyToPlane ran: the plane carries the wind of its layer or the last one.
        EXPECT_NEAR(plane.windSpeed, 6.0, 0.05) << s;
    }
    EXPECT_EQ(measurements, 15); // one per turn from the sixth on (turns 5 .. 19)
    // Measured at the middle altitude of each turn: the layers of the climb hold the wind.
    const WindLayer layer = wind.GetLayer(wind.GetLayerIndex(1300.0));
    ExpectWind(layer, 250.0, 6.0, 0.5, 0.05);
}

TEST_F(WindContainerTest, DriftEstimatorStartsAgainAfterCircling) {
    settings->system.wind1 = true;
    CWindContainer wind;
    FlightInWind flight{90.0 * kDeg, 4.0};
    flight.Circle(wind, 0, 140); // four and a half turns: no measurement yet
    test::Fix straight = flight.Circling(140, 30.0, 100.0);
    straight.turnCount = 0;
    straight.flags = kPlaneFlying;
    wind.Update(straight, false);
    // The turns counted again from 0: the sixth new turn is five turns away.
    for (int s = 0; s < 150; ++s) {
        test::Fix plane = flight.Circling(s, 30.0, 100.0);
        wind.Update(plane, false);
        ASSERT_FALSE(wind.GetLastWind().IsKnown()) << s;
    }
    test::Fix plane = flight.Circling(150, 30.0, 100.0);
    wind.Update(plane, false);
    EXPECT_NEAR(wind.GetLastWind().speed, 4.0, 0.05);
}

TEST_F(WindContainerTest, GroundSpeedExtremesGiveTheWind) {
    settings->system.wind2 = true;
    CWindContainer wind;
    FlightInWind flight{250.0 * kDeg, 6.0};
    int measurements = 0;
    double measuredAt = -1.0;
    for (int s = 0; s < 600; ++s) {
        test::Fix plane = flight.Circling(s, 30.0, 100.0);
        wind.Update(plane, false);
        const WindLayer layer = wind.GetLayer(3); // level flight: every measurement lands here
        if (layer.time != measuredAt) {
            ++measurements;
            measuredAt = layer.time;
            EXPECT_EQ(layer.time, At(s));
            // The extremes are sampled every 12 degrees of the circle: within 5 degrees and
            // 0.05 m/s.
            const WindVector now = wind.GetLastWind();
            SCOPED_TRACE(s);
            ExpectWind(now, 250.0, 6.0, 5.0, 0.05);
        }
    }
    EXPECT_EQ(measurements, 18); // at the start of turns 2 .. 19
    const WindLayer layer = wind.GetLayer(3);
    ExpectWind(layer, 250.0, 6.0, 5.0, 0.05);
}

TEST_F(WindContainerTest, SpeedEstimatorWrapsAroundNorth) {
    settings->system.wind2 = true;
    // Track at the lowest speed 350 degrees, the reversed track at the highest 10 degrees,
    // and the two exchanged: a wind from 0 degrees either way.
    const struct {
        double lowTrack;
        double highTrack;
    } cases[] = {{350.0, 190.0}, {10.0, 170.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lowTrack);
        CWindContainer wind;
        const auto fix = [&](int second, int turn, double speed, double track) {
            CPlaneData plane;
            plane.SetPosition(GeoPoint{0.8, 0.1});
            plane.time = At(second);
            plane.baroAltitude = 1000.0;
            plane.groundSpeed = speed;
            plane.track = track * kDeg;
            plane.flags = kPlaneFlying | kPlaneCirclingLeft;
            plane.turnCount = turn;
            wind.Update(plane, false);
        };
        fix(0, 0, 15.0, 90.0);
        fix(1, 1, 25.0, c.highTrack);
        fix(2, 1, 11.0, c.lowTrack);
        fix(3, 1, 18.0, 270.0);
        EXPECT_FALSE(wind.GetLastWind().IsKnown());
        fix(4, 2, 18.0, 0.0);
        const WindVector w = wind.GetLastWind();
        EXPECT_LT(test::AngleApartDeg(w.direction, 0.0), 1e-9);
        EXPECT_DOUBLE_EQ(w.speed, 7.0);
    }
}

TEST_F(WindContainerTest, ResetForgetsTheTurnsOfTheEstimators) {
    // A new flight (or a replay started again) in the middle of a climb: the extremes and the
    // reference turn of before are no measure of the wind now.
    settings->system.wind1 = settings->system.wind2 = true;
    CWindContainer wind;
    FlightInWind flight{250.0 * kDeg, 6.0};
    flight.Circle(wind, 0, 145);
    wind.Reset();
    for (int s = 145; s < 215; ++s) { // turns 4 .. 7 go on
        test::Fix plane = flight.Circling(s, 30.0, 100.0);
        wind.Update(plane, false);
        if (s < 180) {
            // The speed estimator's turn ended at 150 s began after the reset: no measure.
            ASSERT_FALSE(wind.GetLastWind().IsKnown()) << s;
        }
    }
    // From the first whole turn after the reset the speed estimator measures again; the
    // drift estimator has no reference turn in this climb.
    EXPECT_TRUE(wind.GetLastWind().IsKnown());
    settings->system.wind2 = false;
    wind.Reset();
    flight.Circle(wind, 215, 400);
    EXPECT_FALSE(wind.GetLastWind().IsKnown());
}

TEST_F(WindContainerTest, SpeedEstimatorNeedsSpeedAndDeliveredTrack) {
    settings->system.wind2 = true;
    CWindContainer wind;
    FlightInWind flight{0.0, 5.0};
    for (int s = 0; s < 200; ++s) {
        test::Fix plane = flight.Circling(s, 30.0, 100.0);
        plane.flags |= kPlaneNoTrack; // derived from positions
        wind.Update(plane, false);
    }
    EXPECT_FALSE(wind.GetLastWind().IsKnown());
    for (int s = 0; s < 200; ++s) {
        test::Fix plane = flight.Circling(s, 30.0, 100.0);
        plane.groundSpeed = 4.9;
        wind.Update(plane, false);
    }
    EXPECT_FALSE(wind.GetLastWind().IsKnown());
}

TEST_F(WindContainerTest, AirspeedCorrectionOnStraightLegsGivesTheWind) {
    settings->system.wind3 = true;
    CWindContainer wind;
    FlightInWind flight{200.0 * kDeg, 7.0};
    GeoPoint position = flight.origin;
    // Forty minutes of two-minute legs on four headings at 25 m/s true airspeed.
    for (int s = 0; s < 2400; ++s) {
        test::Fix plane = flight.Legs(s, 120, 25.0, position);
        wind.Update(plane, false);
    }
    // Four headings pin the wind down: within 0.5 degrees and 0.05 m/s; the layer, blended
    // over three minutes, likewise.
    const WindVector last = wind.GetLastWind();
    ExpectWind(last, 200.0, 7.0, 0.5, 0.05);
    const WindLayer layer = wind.GetLayer(3);
    ExpectWind(layer, 200.0, 7.0, 0.5, 0.05);
}

TEST_F(WindContainerTest, AirspeedEstimatorNeedsADeliveredAirspeed) {
    settings->system.wind3 = true;
    CWindContainer wind;
    FlightInWind flight{200.0 * kDeg, 7.0};
    GeoPoint position = flight.origin;
    for (int s = 0; s < 300; ++s) {
        test::Fix plane = flight.Legs(s, 120, 25.0, position);
        plane.flags |= kPlaneNoAirspeed;
        wind.Update(plane, false);
    }
    EXPECT_FALSE(wind.GetLastWind().IsKnown());
    for (int s = 0; s < 300; ++s) {
        test::Fix plane = flight.Legs(s, 120, 4.0, position); // too slow to trust
        wind.Update(plane, false);
    }
    EXPECT_FALSE(wind.GetLastWind().IsKnown());
}

TEST_F(WindContainerTest, NothingHappensOnTheGroundOrWithTheEstimatorsOff) {
    CWindContainer wind;
    FlightInWind flight{250.0 * kDeg, 6.0};
    settings->system.wind1 = settings->system.wind2 = settings->system.wind3 = true;
    for (int s = 0; s < 600; ++s) { // not flying: not even the wind of the layer is applied
        test::Fix plane = flight.Circling(s, 30.0, 100.0);
        plane.flags &= static_cast<std::uint16_t>(~kPlaneFlying);
        plane.windSpeed = 99.0;
        wind.Update(plane, true);
        ASSERT_EQ(plane.windSpeed, 99.0);
    }
    EXPECT_FALSE(wind.GetLastWind().IsKnown());
    EXPECT_FALSE(std::filesystem::exists(settings.File("mzm_wind.rcv")));
    settings->system.wind1 = settings->system.wind2 = settings->system.wind3 = false;
    flight.Circle(wind, 0, 600); // flying, estimators off
    EXPECT_FALSE(wind.GetLastWind().IsKnown());
}

TEST_F(WindContainerTest, EstimatorStateBelongsToEachContainer) {
    settings->system.wind1 = true;
    CWindContainer a;
    CWindContainer b;
    FlightInWind flight{250.0 * kDeg, 6.0};
    // b sees only the second half of a's climb: its reference turn comes later.
    for (int s = 0; s < 200; ++s) {
        test::Fix plane = flight.Circling(s, 30.0, 100.0);
        a.Update(plane, false);
        if (s >= 100) {
            b.Update(plane, false);
        }
    }
    EXPECT_TRUE(a.GetLastWind().IsKnown());
    EXPECT_FALSE(b.GetLastWind().IsKnown());
}

// ---- recovery file --------------------------------------------------------------------------

constexpr std::size_t kFileSize = 10 + 3 * 8 + 3 * 4 + 4 + 7200; // 7250

class WindRecoveryTest : public WindContainerTest {
protected:
    std::filesystem::path File() const { return settings.File("mzm_wind.rcv"); }

    // A container with some layers, its file saved.
    std::string SavedFile(CWindContainer& wind) {
        wind.AddMeasurement(1.0, 5.0, 1000.0, At(0));
        wind.AddMeasurement(2.0, 8.0, 16.2 * 300.0, At(30));
        EXPECT_TRUE(wind.SaveRecovery());
        return test::ReadFileBytes(File());
    }

    // A loaded container full of wind, so that a failed load shows as a reset.
    bool LoadInto(CWindContainer& wind, const std::string& bytes) {
        wind.AddMeasurement(0.3, 9.0, 7000.0, At(0));
        test::WriteFileBytes(File(), bytes);
        return wind.LoadRecovery();
    }
};

template <class T> void Patch(std::string& bytes, std::size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

TEST_F(WindRecoveryTest, FileLayout) {
    CWindContainer wind;
    const std::string bytes = SavedFile(wind);
    ASSERT_EQ(bytes.size(), kFileSize);
    EXPECT_EQ(bytes.substr(0, 10), std::string("\x03\0\0\0"
                                               "2\0.\0"
                                               "3\0",
                                               10));
    const auto get = [&](std::size_t offset, auto value) {
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    };
    EXPECT_EQ(get(10, 0.0), 2.0);   // last direction
    EXPECT_EQ(get(18, 0.0), 8.0);   // last speed
    EXPECT_EQ(get(26, 0.0), 300.0); // thickness
    EXPECT_EQ(get(34, std::int32_t{}), 150);
    EXPECT_EQ(get(38, std::int32_t{}), 48);
    EXPECT_EQ(get(42, std::int32_t{}), 17); // layer 16 is in use
    EXPECT_EQ(get(46, std::int32_t{}), 7200);
    // Layer 3: time, lower edge, direction, speed, east, north.
    const std::size_t layer3 = 50 + 3 * 48;
    EXPECT_EQ(get(layer3, 0.0), At(0));
    EXPECT_EQ(get(layer3 + 8, 0.0), 900.0);
    EXPECT_NEAR(get(layer3 + 16, 0.0), 1.0, 1e-12);
    EXPECT_NEAR(get(layer3 + 24, 0.0), 5.0, 1e-12);
    EXPECT_NEAR(get(layer3 + 32, 0.0), 5.0 * std::sin(1.0), 1e-12);
    EXPECT_NEAR(get(layer3 + 40, 0.0), 5.0 * std::cos(1.0), 1e-12);
    EXPECT_EQ(get(50 + 48, 0.0), -1.0); // layer 1: never updated
    EXPECT_EQ(get(50 + 48 + 16, 0.0), UnknownValue);
}

TEST_F(WindRecoveryTest, RoundTrip) {
    CWindContainer saved;
    SavedFile(saved);
    CWindContainer loaded;
    ASSERT_TRUE(loaded.LoadRecovery());
    EXPECT_EQ(loaded.GetTopLayer(), saved.GetTopLayer());
    EXPECT_EQ(loaded.GetLastWind(), saved.GetLastWind());
    EXPECT_EQ(loaded.GetLayerThickness(), saved.GetLayerThickness());
    for (int i = 0; i < CWindContainer::kLayerCount; ++i) {
        ASSERT_EQ(loaded.GetLayer(i), saved.GetLayer(i)) << i;
    }
    // The thickness is the file's, whatever the unit now.
    settings->units.altitude.name = L"ft";
    CWindContainer again;
    ASSERT_TRUE(again.LoadRecovery());
    EXPECT_EQ(again.GetLayerThickness(), 300.0);
    EXPECT_TRUE(again.DeleteRecovery());
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_FALSE(again.LoadRecovery());
}

TEST_F(WindRecoveryTest, UpdateWithSaveWritesTheFile) {
    settings->system.wind2 = true;
    CWindContainer wind;
    FlightInWind flight{250.0 * kDeg, 6.0};
    for (int s = 0; s < 100; ++s) {
        test::Fix plane = flight.Circling(s, 30.0, 100.0);
        wind.Update(plane, true);
    }
    CWindContainer loaded;
    ASSERT_TRUE(loaded.LoadRecovery());
    EXPECT_EQ(loaded.GetLayer(3), wind.GetLayer(3));
    EXPECT_EQ(loaded.GetLastWind(), wind.GetLastWind());
}

TEST_F(WindRecoveryTest, LayerCountOfHundredIsRejectedAndTheContainerStaysReset) {
    CWindContainer saver;
    std::string bytes = SavedFile(saver);
    Patch(bytes, 34, std::int32_t{100});
    CWindContainer wind;
    EXPECT_FALSE(LoadInto(wind, bytes));
    ExpectCleared(wind);
}

TEST_F(WindRecoveryTest, DamagedFilesAreRejected) {
    CWindContainer saver;
    const std::string good = SavedFile(saver);
    struct Damage {
        const char* what;
        std::size_t offset;
        double doubleValue;
        std::int32_t intValue;
        bool isDouble;
    };
    const Damage damages[] = {
        {"thickness 0", 26, 0.0, 0, true},
        {"negative thickness", 26, -300.0, 0, true},
        {"thickness not a number", 26, kNaN, 0, true},
        {"infinite thickness", 26, kInf, 0, true},
        {"last direction not a number", 10, kNaN, 0, true},
        {"last speed infinite", 18, kInf, 0, true},
        {"layer size 47", 38, 0.0, 47, false},
        {"layer count 151", 34, 0.0, 151, false},
        {"top layer 9", 42, 0.0, 9, false},
        {"top layer 151", 42, 0.0, 151, false},
        {"top layer negative", 42, 0.0, -1, false},
        {"block of 7199 bytes", 46, 0.0, 7199, false},
        {"block of 7201 bytes", 46, 0.0, 7201, false},
        {"block length negative", 46, 0.0, -7200, false},
        {"layer speed not a number", 50 + 3 * 48 + 24, kNaN, 0, true},
        {"layer east infinite", 50 + 149 * 48 + 32, -kInf, 0, true},
        {"layer time not a number", 50, kNaN, 0, true},
        {"layer speed of 5000 m/s", 50 + 3 * 48 + 24, 5000.0, 0, true},
        {"layer north of -2000 m/s", 50 + 3 * 48 + 40, -2000.0, 0, true},
        {"last speed beyond any wind", 18, 2000.0, 0, true},
        {"last wind with a direction only", 18, UnknownValue, 0, true},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::string bytes = good;
        if (d.isDouble) {
            Patch(bytes, d.offset, d.doubleValue);
        } else {
            Patch(bytes, d.offset, d.intValue);
        }
        CWindContainer wind;
        EXPECT_FALSE(LoadInto(wind, bytes));
        ExpectCleared(wind);
    }
    // The limits themselves are good: top layer 10 and 150.
    for (std::int32_t top : {10, 150}) {
        std::string bytes = good;
        Patch(bytes, 42, top);
        CWindContainer wind;
        EXPECT_TRUE(LoadInto(wind, bytes)) << top;
        EXPECT_EQ(wind.GetTopLayer(), top);
    }
    // Another version, or bytes after the block, the former refused, the latter ignored.
    std::string version = good;
    version[8] = '4';
    CWindContainer other;
    EXPECT_FALSE(LoadInto(other, version));
    CWindContainer longer;
    EXPECT_TRUE(LoadInto(longer, good + std::string(10, '\x7f')));
}

TEST_F(WindRecoveryTest, TruncatedAtEveryLengthIsRejected) {
    CWindContainer saver;
    const std::string good = SavedFile(saver);
    for (std::size_t n = 0; n < good.size(); ++n) {
        CWindContainer wind;
        ASSERT_FALSE(LoadInto(wind, good.substr(0, n))) << n;
        ASSERT_EQ(wind.GetTopLayer(), 10) << n;
        ASSERT_FALSE(wind.GetLastWind().IsKnown()) << n;
        ASSERT_UNKNOWN(wind.GetLayer(23).speed) << n; // the 7000 m layer of LoadInto
    }
}

TEST_F(WindRecoveryTest, UnwritableFolderFailsTheSave) {
    settings->system.recoverFolder = settings.File("missing").wstring() + L"/";
    CWindContainer wind;
    wind.AddMeasurement(1.0, 5.0, 1000.0, At(0));
    EXPECT_FALSE(wind.SaveRecovery());
    settings->system.recoverFolder.clear();
    EXPECT_FALSE(wind.SaveRecovery());
    EXPECT_FALSE(wind.LoadRecovery());
}

} // namespace
