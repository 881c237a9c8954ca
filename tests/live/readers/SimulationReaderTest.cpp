#include "live/readers/SimulationReader.h"

#include "core/base/ZelTime.h"
#include "core/geo/Geometry.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

class SimulationReaderTest : public ::testing::Test {
protected:
    SimulationReaderTest() : m_clock(100000) {
        m_settings.simLat = 47.5 * kDeg;
        m_settings.simLon = 11.5 * kDeg;
        m_settings.simAlt = 1500.0;
        m_settings.simTrk = 90.0 * kDeg;
        m_settings.simSpeed = 25.0;
        m_settings.simDataRate = 1000;
    }

    bool Take(CSimulationReader& reader, CPlaneData& out) {
        if (!reader.IsFixReady()) {
            return false;
        }
        out.CopyFrom(reader.GetPlaneData());
        reader.ResetPlaneData();
        return true;
    }

    test::FakeClock m_clock;
    ReaderSettings m_settings;
};

TEST_F(SimulationReaderTest, DeliversOneFixPerDataIntervalAlongTheTrack) {
    CSimulationReader reader(L"SimulationReader", m_settings);
    EXPECT_EQ(reader.GetDataInterval(), 999);
    CPlaneData d;
    EXPECT_FALSE(Take(reader, d)); // not open
    reader.Open();
    ASSERT_TRUE(reader.IsOpen());

    GeoPoint expected{m_settings.simLat, m_settings.simLon};
    for (int i = 0; i < 5; ++i) {
        m_clock.Advance(998);
        EXPECT_FALSE(Take(reader, d)) << i;
        m_clock.Advance(1);
        const double before = NowUtc();
        ASSERT_TRUE(Take(reader, d)) << i;
        expected = DestinationPoint(expected, 25.0 * 999 * 0.001, 90.0 * kDeg);
        EXPECT_EQ(d.fixStatus, 5);
        EXPECT_NEAR(d.latitude, expected.lat, 1e-12);
        EXPECT_NEAR(d.longitude, expected.lon, 1e-12);
        EXPECT_DOUBLE_EQ(d.gpsAltitude, 1500.0);
        EXPECT_DOUBLE_EQ(d.groundSpeed, 25.0);
        EXPECT_DOUBLE_EQ(d.track, 90.0 * kDeg);
        EXPECT_TRUE(IsUnknown(d.baroAltitude));
        EXPECT_TRUE(IsUnknown(d.airspeed));
        EXPECT_GE(d.time, before - 1e-6);
        EXPECT_LE(d.time, NowUtc() + 1e-6);
        EXPECT_EQ(reader.GetLastFixTick(), m_clock.Now());
    }
    EXPECT_GT(reader.GetLongitude(), m_settings.simLon); // flying east
}

TEST_F(SimulationReaderTest, ALongGapRestartsTheClockWithoutAJump) {
    CSimulationReader reader(L"SimulationReader", m_settings);
    reader.Open();
    m_clock.Advance(999);
    CPlaneData d;
    ASSERT_TRUE(Take(reader, d));
    const GeoPoint last = d.Position();

    // More than five intervals without a look: the next fix comes one interval after the
    // restart, one interval's distance further.
    m_clock.Advance(5 * 999 + 1);
    EXPECT_FALSE(Take(reader, d));
    EXPECT_FALSE(reader.IsPaused());
    m_clock.Advance(998);
    EXPECT_FALSE(Take(reader, d));
    m_clock.Advance(1);
    ASSERT_TRUE(Take(reader, d));
    const GeoPoint expected = DestinationPoint(last, 25.0 * 0.999, 90.0 * kDeg);
    EXPECT_NEAR(d.longitude, expected.lon, 1e-12);
    EXPECT_NEAR(d.latitude, expected.lat, 1e-12);

    // Pause and Resume restart the clock too.
    reader.Pause();
    EXPECT_TRUE(reader.IsPaused());
    m_clock.Advance(3000);
    reader.Resume();
    EXPECT_FALSE(reader.IsPaused());
    EXPECT_EQ(reader.GetLastFixTick(), m_clock.Now());
    EXPECT_FALSE(Take(reader, d));
    m_clock.Advance(999);
    EXPECT_TRUE(Take(reader, d));

    // A reader paused by its owner stays paused when a long gap restarts the clock.
    reader.Pause();
    m_clock.Advance(6000);
    EXPECT_FALSE(Take(reader, d));
    EXPECT_TRUE(reader.IsPaused());
    EXPECT_EQ(reader.GetLastFixTick(), m_clock.Now());
    m_clock.Advance(999);
    EXPECT_TRUE(Take(reader, d)); // the paused simulator still flies
    EXPECT_TRUE(reader.IsPaused());
}

TEST_F(SimulationReaderTest, CommandSetsTrackAndSpeed) {
    CSimulationReader reader(L"SimulationReader", m_settings);
    reader.Command(L"1.5708,30");
    EXPECT_DOUBLE_EQ(reader.GetTrack(), 1.5708);
    EXPECT_DOUBLE_EQ(reader.GetSpeed(), 30.0);
    reader.Command(L" 0.5");
    EXPECT_DOUBLE_EQ(reader.GetTrack(), 0.5);
    EXPECT_DOUBLE_EQ(reader.GetSpeed(), 30.0);
    for (const wchar_t* text : {L"", L"abc,40", L",40"}) {
        reader.Command(text);
        EXPECT_DOUBLE_EQ(reader.GetTrack(), 0.5) << text;
        EXPECT_DOUBLE_EQ(reader.GetSpeed(), 30.0) << text;
    }
    reader.Command(L"1e0,x");
    EXPECT_DOUBLE_EQ(reader.GetTrack(), 1.0);
    EXPECT_DOUBLE_EQ(reader.GetSpeed(), 30.0);
}

TEST_F(SimulationReaderTest, WithoutAStartPositionThereIsNoFix) {
    m_settings.simLat = UnknownValue;
    CSimulationReader reader(L"SimulationReader", m_settings);
    reader.Open();
    m_clock.Advance(5000);
    CPlaneData d;
    EXPECT_FALSE(Take(reader, d));
}

TEST_F(SimulationReaderTest, ADataRateBelowOneIsTheDefaultAndAShortOneIsFifty) {
    struct Case {
        std::int32_t rate;
        std::int32_t interval;
    };
    for (const Case& c :
         {Case{0, 999}, Case{-5, 999}, Case{1, 49}, Case{49, 49}, Case{50, 49}, Case{200, 199}}) {
        m_settings.simDataRate = c.rate;
        CSimulationReader reader(L"SimulationReader", m_settings);
        EXPECT_EQ(reader.GetDataInterval(), c.interval) << c.rate;
    }

    // A rate of 1 ms gives no fix on every look: at most one per 49 ms of program time.
    m_settings.simDataRate = 1;
    CSimulationReader reader(L"SimulationReader", m_settings);
    reader.Open();
    CPlaneData d;
    std::vector<std::uint32_t> fixTicks;
    for (int ms = 0; ms < 1000; ++ms) {
        if (Take(reader, d)) {
            fixTicks.push_back(m_clock.Now());
        }
        if (Take(reader, d)) { // a second look at the same tick
            fixTicks.push_back(m_clock.Now());
        }
        m_clock.Advance(1);
    }
    EXPECT_EQ(fixTicks.size(), 20u); // 1000 / 49
    for (std::size_t i = 1; i < fixTicks.size(); ++i) {
        EXPECT_GE(fixTicks[i] - fixTicks[i - 1], 49u) << i;
    }
}

} // namespace
