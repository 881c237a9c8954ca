#include "live/state/PlaneData.h"
#include "core/geo/Geometry.h"
#include "live/nmea/NMEAString.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

void Locate(CPlaneData& p) {
    p.time = 45000.5;
    p.latitude = 47.5 * kDeg;
    p.longitude = 11.5 * kDeg;
    p.gpsAltitude = 1000.0;
    p.baroAltitude = 990.0;
    p.energyAltitude = 1010.0;
    p.glideAltitude = 900.0;
    p.vario[0] = 2.0;
    p.varioCount = 1;
}

TEST(PlaneData, FreshStateAndDerivedAltitudes) {
    CPlaneData p;
    EXPECT_EQ(p.flags, 0);
    EXPECT_UNKNOWN(p.turnCount);
    EXPECT_UNKNOWN(p.GetHeight());
    EXPECT_UNKNOWN(p.GetStdAltitude());
    EXPECT_UNKNOWN(p.GetStdAltitude(25.0));
    p.baroAltitude = 1200.0;
    EXPECT_UNKNOWN(p.GetHeight());
    EXPECT_DOUBLE_EQ(p.GetStdAltitude(25.0), 1175.0);
    p.terrainElevation = 450.0;
    EXPECT_DOUBLE_EQ(p.GetHeight(), 750.0);

    // Reset clears both levels; a sentence still decodes into the state.
    CNMEAString s;
    ASSERT_TRUE(s.SetTextA("$PGRMZ,1000,m,2"));
    p.flags = kPlaneFlying;
    p.Reset();
    EXPECT_EQ(p.ProcessSentence(s), kSentencePGRMZ);
    EXPECT_EQ(p.baroAltitude, 1000.0);
    EXPECT_UNKNOWN(p.terrainElevation);
    EXPECT_EQ(p.flags, 0);
}

TEST(PlaneData, PredictZeroIsACopy) {
    CPlaneData p;
    Locate(p);
    p.flags = kPlaneFlying | kPlaneCirclingLeft;
    p.turnCount = 3;
    p.distance = 12.0;
    p.windSpeed = 5.0;
    p.windDirection = 1.0;
    CPlaneData out;
    p.Predict(0, out);
    EXPECT_EQ(out.time, p.time);
    EXPECT_EQ(out.latitude, p.latitude);
    EXPECT_EQ(out.longitude, p.longitude);
    EXPECT_EQ(out.gpsAltitude, p.gpsAltitude);
    EXPECT_EQ(out.baroAltitude, p.baroAltitude);
    EXPECT_EQ(out.energyAltitude, p.energyAltitude);
    EXPECT_EQ(out.glideAltitude, p.glideAltitude);
    EXPECT_EQ(out.flags, p.flags);
    EXPECT_EQ(out.turnCount, 3);
    EXPECT_EQ(out.distance, 12.0);
}

TEST(PlaneData, PredictMovesAlongTrackOrDriftsWithTheWind) {
    CPlaneData p;
    Locate(p);
    CPlaneData out;
    double dist = 0.0, bearing = 0.0;

    // Straight flight: along the track.
    p.groundSpeed = 30.0;
    p.track = 90.0 * kDeg;
    p.Predict(10000, out);
    EXPECT_NEAR(out.time, p.time + 10.0 / 86400.0, 1e-12);
    ASSERT_TRUE(DistanceBearing(dist, bearing, p.Position(), out.Position()));
    EXPECT_NEAR(dist, 300.0, 0.01);
    EXPECT_NEAR(bearing, 90.0 * kDeg, 1e-3);
    EXPECT_NEAR(out.gpsAltitude, 1020.0, 1e-9);
    EXPECT_NEAR(out.baroAltitude, 1010.0, 1e-9);
    EXPECT_NEAR(out.energyAltitude, 1030.0, 1e-9);
    EXPECT_NEAR(out.glideAltitude, 920.0, 1e-9);

    // Circling with unknown wind: the position stays, time and heights still advance.
    p.flags = kPlaneFlying | kPlaneCirclingRight;
    p.Predict(10000, out);
    EXPECT_EQ(out.latitude, p.latitude);
    EXPECT_EQ(out.longitude, p.longitude);
    EXPECT_NEAR(out.gpsAltitude, 1020.0, 1e-9);
    EXPECT_GT(out.time, p.time);

    // Circling in a wind from the north: the glider drifts south, with the wind.
    p.windDirection = 0.0;
    p.windSpeed = 10.0;
    p.Predict(10000, out);
    ASSERT_TRUE(DistanceBearing(dist, bearing, p.Position(), out.Position()));
    EXPECT_NEAR(dist, 100.0, 0.01);
    EXPECT_NEAR(bearing, std::numbers::pi, 1e-3);

    // No vario: heights stay; unknown values stay unknown.
    CPlaneData q;
    Locate(q);
    q.varioCount = 0;
    q.glideAltitude = UnknownValue;
    q.time = UnknownValue;
    q.Predict(5000, out);
    EXPECT_EQ(out.gpsAltitude, 1000.0);
    EXPECT_UNKNOWN(out.glideAltitude);
    EXPECT_UNKNOWN(out.time);
}

// Runs fixes through the detection the way the per-fix chain does: each fix is a new block
// copied into one working state, and each state's values become the next one's previous sample.
class FlightState : public ::testing::Test {
protected:
    const CPlaneData& Step(double groundSpeed, double track, double vario = 0.0, double step = 1.0,
                           double airspeed = UnknownValue) {
        CPlaneData block;
        block.groundSpeed = groundSpeed;
        block.airspeed = airspeed;
        block.track = track;
        block.baroAltitude = 600.0;
        block.vario[0] = vario;
        block.varioCount = 1;
        m_state.CopyFrom(block);
        m_state.UpdateFlightState(m_previous ? &*m_previous : nullptr, step);
        m_previous = FlightStateSample{m_state.flags, m_state.track, m_state.vario[0]};
        return m_state;
    }

    void TakeOff() {
        for (int i = 0; i < 10; ++i) {
            Step(25.0, 0.0);
        }
        ASSERT_TRUE(m_previous->flags & kPlaneFlying);
    }

    CPlaneData m_state;
    std::optional<FlightStateSample> m_previous;
};

TEST_F(FlightState, FliesOnTheTenthMovingFixAndLandsOnTheFortiethOnTheGround) {
    for (int i = 1; i <= 10; ++i) {
        const CPlaneData& p = Step(25.0, 0.0);
        EXPECT_EQ((p.flags & kPlaneFlying) != 0, i == 10) << i;
    }
    for (int i = 1; i <= 40; ++i) {
        const CPlaneData& p = Step(0.0, 0.0);
        EXPECT_EQ((p.flags & kPlaneFlying) != 0, i < 40) << i;
        EXPECT_EQ(p.flags & kPlaneCircling, 0);
    }
    // Still on the ground: the counter stays at its floor.
    EXPECT_FALSE(Step(0.0, 0.0).flags & kPlaneFlying);
}

TEST_F(FlightState, ExactlyFiveMetresPerSecondIsSlowButNotOnTheGround) {
    TakeOff();
    for (int i = 0; i < 39; ++i) {
        ASSERT_TRUE(Step(0.0, 0.0).flags & kPlaneFlying);
    }
    // Resets the (negative) counter: landing needs 30 more fixes on the ground.
    EXPECT_TRUE(Step(5.0, 0.0).flags & kPlaneFlying);
    for (int i = 1; i <= 30; ++i) {
        EXPECT_EQ((Step(0.0, 0.0).flags & kPlaneFlying) != 0, i < 30) << i;
    }
    // A climb or sink of half a metre a second is not on the ground either.
    TakeOff();
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(Step(0.0, 0.0, 0.5).flags & kPlaneFlying);
    }
}

TEST_F(FlightState, CirclingFromTheSmoothedTurnRate) {
    TakeOff();
    double track = 0.0;
    int firstCircling = 0;
    for (int i = 1; i <= 10 && firstCircling == 0; ++i) {
        track = ModFloor(track + 10.0 * kDeg, 2 * std::numbers::pi);
        const CPlaneData& p = Step(20.0, track, 1.5);
        if (p.flags & kPlaneCircling) {
            EXPECT_EQ(p.flags & kPlaneCircling, kPlaneCirclingRight);
            firstCircling = i;
        }
    }
    // The smoothed rate passes 6 degrees a second on the sixth turning fix.
    EXPECT_EQ(firstCircling, 6);

    // 4 degrees a step: kept while the previous sample circled with a climb...
    for (int i = 0; i < 20; ++i) {
        track = ModFloor(track + 4.0 * kDeg, 2 * std::numbers::pi);
        ASSERT_EQ(Step(20.0, track, 1.0).flags & kPlaneCircling, kPlaneCirclingRight) << i;
    }
    // ...and lost once the previous sample sinks.
    track += 4.0 * kDeg;
    EXPECT_TRUE(Step(20.0, track, -0.5).flags & kPlaneCircling);
    track += 4.0 * kDeg;
    const CPlaneData& after = Step(20.0, track, -0.5);
    EXPECT_EQ(after.flags & kPlaneCircling, 0);
    EXPECT_EQ(after.turnCount, 0);
}

TEST_F(FlightState, LeftTurnsAndTurnCount) {
    TakeOff();
    double track = 0.0;
    int circlingFixes = 0;
    int turns = 0;
    for (int i = 0; i < 200 && circlingFixes < 75; ++i) {
        track = ModFloor(track - 10.0 * kDeg, 2 * std::numbers::pi);
        const CPlaneData& p = Step(20.0, track, 1.0);
        if (p.flags & kPlaneCircling) {
            EXPECT_EQ(p.flags & kPlaneCircling, kPlaneCirclingLeft);
            ++circlingFixes;
            turns = p.turnCount;
            if (circlingFixes == 70) {
                EXPECT_EQ(turns, 1);
            }
        }
    }
    EXPECT_EQ(turns, 2); // 75 x 10 degrees: two full circles
}

TEST_F(FlightState, LongStepsKeepThePreviousDirection) {
    TakeOff();
    double track = 0.0;
    for (int i = 0; i < 10; ++i) {
        track = ModFloor(track + 15.0 * kDeg, 2 * std::numbers::pi);
        Step(20.0, track, 1.0);
    }
    ASSERT_EQ(m_previous->flags & kPlaneCircling, kPlaneCirclingRight);
    // 15 s later, a slightly smaller track: slow, and the previous sample climbed.
    const CPlaneData& p = Step(20.0, track - 5.0 * kDeg, 1.0, 15.0);
    EXPECT_EQ(p.flags & kPlaneCircling, kPlaneCirclingRight);
    // Fast and straight after a long step: no longer circling.
    const CPlaneData& q = Step(40.0, track - 5.0 * kDeg, 1.0, 15.0);
    EXPECT_EQ(q.flags & kPlaneCircling, 0);
}

TEST_F(FlightState, StopsEarlyWithoutWhatItNeeds) {
    // Without a previous sample, with an unknown track or a step of 0 the flags only say
    // flying, and the turn count is left as it came.
    TakeOff();
    CPlaneData block;
    block.groundSpeed = 25.0;
    block.track = 1.0;
    block.flags = kPlaneCirclingLeft | kPlaneFlightStarted | kPlaneNoAirspeed;
    CPlaneData& p = m_state;
    p.CopyFrom(block);
    p.UpdateFlightState(nullptr, 1.0);
    EXPECT_EQ(p.flags, kPlaneFlying | kPlaneNoAirspeed);
    EXPECT_UNKNOWN(p.turnCount);
    const FlightStateSample previous{kPlaneFlying, UnknownValue, 1.0};
    p.UpdateFlightState(&previous, 1.0);
    EXPECT_UNKNOWN(p.turnCount);
    const FlightStateSample known{kPlaneFlying, 0.5, 1.0};
    p.UpdateFlightState(&known, 0.0);
    EXPECT_UNKNOWN(p.turnCount);
}

TEST_F(FlightState, TwoStatesKeepTheirOwnMemory) {
    // Moving fixes into this fixture's state, fixes on the ground into another: with one memory
    // between them the two would cancel out and neither would ever fly.
    CPlaneData other(L"other");
    std::optional<FlightStateSample> otherPrevious;
    for (int i = 1; i <= 10; ++i) {
        const CPlaneData& p = Step(25.0, 0.0);
        EXPECT_EQ((p.flags & kPlaneFlying) != 0, i == 10) << i;

        other.Reset();
        other.baroAltitude = 600.0;
        other.groundSpeed = 0.0;
        other.vario[0] = 0.0;
        other.varioCount = 1;
        other.UpdateFlightState(otherPrevious ? &*otherPrevious : nullptr, 1.0);
        otherPrevious = FlightStateSample{other.flags, other.track, other.vario[0]};
        EXPECT_FALSE(other.flags & kPlaneFlying) << i;
    }

    // A copy takes the values, not the memory: its own first moving fix is not yet flying,
    // while the state it was copied from flies on.
    CPlaneData copy(L"copy");
    copy.CopyFrom(m_state);
    EXPECT_TRUE(copy.flags & kPlaneFlying);
    copy.UpdateFlightState(nullptr, 1.0);
    EXPECT_FALSE(copy.flags & kPlaneFlying);
    EXPECT_TRUE(Step(25.0, 0.0).flags & kPlaneFlying);

    // Forgetting the memory of one state leaves the other's alone.
    copy.ResetFlightMemory();
    other.ResetFlightMemory();
    EXPECT_TRUE(Step(25.0, 0.0).flags & kPlaneFlying);
    m_state.ResetFlightMemory();
    m_previous.reset();
    EXPECT_FALSE(Step(25.0, 0.0).flags & kPlaneFlying);
}

} // namespace
