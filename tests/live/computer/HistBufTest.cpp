/*
 * Checks a flight history of fixed capacity: filling and thinning it, questions asked of it
 * (vario, glide ratio, speed, distance), track simplification, and the recovery file it is saved
 * to and restored from. Fixes are built at chosen seconds and metre offsets from one origin, added
 * in time order, and results are compared with values worked out by hand. The history has no room
 * until Allocate is called, so the tests that store samples do that first. The recovery tests also
 * share a settings folder and a fake clock, because appends to the file depend on elapsed time. In
 * those tests the file's size shows which samples have been written.
 */
#include "live/computer/HistBuf.h"

#include "ComputerTestSupport.h"
#include "core/base/Globals.h"
#include "core/io/RecoverySchedule.h"
#include "live/computer/WindContainer.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using test::At;
using test::kDeg;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Positions are in radians, so degrees are multiplied by kDeg before use.
const GeoPoint kOrigin{47.0 * kDeg, 8.0 * kDeg};

// A published fix at `seconds`, `east` and `north` metres from the origin.
test::Fix State(double seconds, double east = 0.0, double north = 0.0,
                std::uint16_t flags = kPlaneFlying | kPlaneFlightStarted) {
    // Fills in plain values so that a test changes just the fields it is about. The first vario
    // channel is the one the history stores, so varioCount is 1.
    test::Fix state;
    state.SetPosition(test::Offset(kOrigin, east, north));
    state.time = At(seconds);
    state.flags = flags;
    state.baroAltitude = 1000.0;
    state.energyAltitude = 1000.0;
    state.groundSpeed = 20.0;
    state.track = 1.0;
    state.vario[0] = 0.5;
    state.varioCount = 1;
    return state;
}

// Turns the stored times back into whole seconds of the flight day. Times are fractions of a day,
// so the difference is multiplied by 86400 and then rounded, since such a fraction is rarely exact
// in binary. The tests use it to name the samples that survived.
std::vector<double> Seconds(const CHistBuf& hist) {
    std::vector<double> out;
    HistSample s;
    for (int i = 0; i < hist.GetCount(); ++i) {
        EXPECT_TRUE(hist.GetSample(i, s));
        out.push_back(std::round((s.time - test::kFlightDay) * 86400.0));
    }
    return out;
}

// The history starts with capacity 0, so a test that wants to keep samples must call Allocate
// before AddSample.
class HistBufTest : public ::testing::Test {
protected:
    test::LiveSettings settings;
    CHistBuf hist;
};

// ---- the array ------------------------------------------------------------------------------

TEST_F(HistBufTest, EmptyHistory) {
    // Without samples each query has its own way of saying "nothing": an empty optional, -1 for an
    // index or a count, an unknown value for a measurement, and false for a copy.
    EXPECT_EQ(hist.GetCapacity(), 0);
    EXPECT_EQ(hist.GetCount(), 0);
    EXPECT_FALSE(hist.GetLast().has_value());
    EXPECT_EQ(hist.AddSample(State(0), false), 0); // no room at all
    EXPECT_EQ(hist.FindByTime(At(0)), -1);
    EXPECT_UNKNOWN(hist.GetRecentSpeed());
    EXPECT_UNKNOWN(hist.GetAverageVario());
    EXPECT_UNKNOWN(hist.GetCurrentLD());
    EXPECT_UNKNOWN(hist.GetDistanceFlown(0, 1));
    HistTrackBuffer buffer;
    EXPECT_EQ(hist.Simplify(0, 1, 0.0, 0.0, 0x8000, buffer), -1);
    EXPECT_FALSE(hist.CopyTimeRange(UnknownValue, UnknownValue, buffer));
}

// Allocate discards the samples even when the new size is larger. A negative size becomes 0 and an
// excessive one is cut to kMaxCapacity, so a bad setting cannot ask for unlimited memory.
TEST_F(HistBufTest, AllocateSizesAndEmpties) {
    hist.Allocate(20);
    EXPECT_EQ(hist.GetCapacity(), 20);
    EXPECT_EQ(hist.AddSample(State(0), false), 1);
    hist.Allocate(30);
    EXPECT_EQ(hist.GetCapacity(), 30);
    EXPECT_EQ(hist.GetCount(), 0);
    hist.Allocate(-1);
    EXPECT_EQ(hist.GetCapacity(), 0);
    hist.Allocate(std::numeric_limits<std::int32_t>::max()); // a damaged HistSize
    EXPECT_EQ(hist.GetCapacity(), CHistBuf::kMaxCapacity);
    hist.Free();
    EXPECT_EQ(hist.GetCapacity(), 0);
}

// AddSample returns the number of samples held, so a refused fix shows as an unchanged 1. An
// unknown or NaN coordinate would spoil every distance computed through it, and a missing time
// would break the time order that searches rely on.
TEST_F(HistBufTest, SampleWithoutTimeOrPositionIsNotAdded) {
    hist.Allocate(10);
    ASSERT_EQ(hist.AddSample(State(0), false), 1);
    test::Fix state = State(1);
    state.latitude = UnknownValue;
    EXPECT_EQ(hist.AddSample(state, false), 1);
    state = State(1);
    state.longitude = kNaN;
    EXPECT_EQ(hist.AddSample(state, false), 1);
    state = State(1);
    state.time = UnknownValue;
    EXPECT_EQ(hist.AddSample(state, false), 1);
    EXPECT_EQ(hist.GetCount(), 1);
}

// Each sample carries the totals up to and including itself. The two circling fixes add 2 s each,
// giving 4 s, while the gain stays at 3 m because the second fix has no altitude change. The third
// fix is straight, so its 50 m are not added.
TEST_F(HistBufTest, SampleKeepsTheStateAndRunningCirclingTotals) {
    hist.Allocate(10);
    test::Fix state = State(0);
    state.flags = kPlaneFlying | kPlaneCirclingLeft;
    state.baroAltitude = 1234.5;
    state.energyAltitude = 1240.25;
    state.gpsAltitude = 999.0; // not the altitude the history keeps
    state.vario[0] = 1.5;
    state.stepTime = 2.0;
    state.altitudeChange = 3.0;
    hist.AddSample(state, false);
    state.time = At(2);
    state.altitudeChange = UnknownValue; // counts nothing
    hist.AddSample(state, false);
    state.time = At(4);
    state.flags = kPlaneFlying; // straight again: the totals carry on
    state.altitudeChange = 50.0;
    state.groundSpeed = 1e300; // beyond a float: unknown
    hist.AddSample(state, false);

    const std::optional<HistSample> last = hist.GetLast();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->flags, kPlaneFlying);
    EXPECT_EQ(last->time, At(4));
    EXPECT_EQ(last->latitude, static_cast<float>(state.latitude));
    EXPECT_EQ(last->longitude, static_cast<float>(state.longitude));
    EXPECT_EQ(last->altitude, 1234.5F);
    EXPECT_EQ(last->energyAltitude, 1240.25F);
    EXPECT_EQ(last->vario, 1.5F);
    EXPECT_EQ(last->track, 1.0F);
    EXPECT_UNKNOWN(last->groundSpeed);
    EXPECT_EQ(last->circlingTime, 4.0F);
    EXPECT_EQ(last->circlingGain, 3.0F);
    // The first sample already includes its own step, 2 s and 3 m, so the total before a sample
    // has to be read from the one preceding it.
    HistSample first;
    ASSERT_TRUE(hist.GetSample(0, first));
    EXPECT_EQ(first.circlingTime, 2.0F);
    EXPECT_EQ(first.circlingGain, 3.0F);
    EXPECT_FALSE(hist.GetSample(3, first));
    EXPECT_FALSE(hist.GetSample(-1, first));
}

TEST_F(HistBufTest, FullHistoryOfTwentyIsThinned) {
    hist.Allocate(20);
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(hist.AddSample(State(i), false), i + 1);
    }
    // 0, 2, ..., 12 and 13 .. 19 are kept (14), then the new sample.
    EXPECT_EQ(hist.AddSample(State(20), false), 15);
    // Older samples lose every second one while the newest seven stay complete, so recent flight
    // keeps its detail. Time order is preserved, which index and time searches depend on.
    EXPECT_EQ(Seconds(hist),
              (std::vector<double>{0, 2, 4, 6, 8, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
    HistSample emptied;
    // Clear empties the history but leaves the capacity, so a new flight can start without another
    // Allocate.
    hist.Clear(0);
    EXPECT_EQ(hist.GetCount(), 0);
    EXPECT_EQ(hist.GetCapacity(), 20);
    hist.AddSample(State(30), false);
    ASSERT_TRUE(hist.GetSample(0, emptied));
    EXPECT_EQ(emptied.time, At(30));
}

// The same rule at full size: with 21600 samples the halved part ends at index 21592, which is 8
// below the count, just as 12 is 8 below 20. That leaves 10797 + 7 old samples and the new one,
// 10805 in all.
TEST_F(HistBufTest, ThinningOfTheDefaultCapacity) {
    hist.Allocate(CHistBuf::kDefaultCapacity);
    for (int i = 0; i <= CHistBuf::kDefaultCapacity; ++i) {
        hist.AddSample(State(i), false);
    }
    // Every second sample up to 21592, then 21593 .. 21599, then the new one.
    EXPECT_EQ(hist.GetCount(), 21592 / 2 + 1 + 7 + 1);
    const std::vector<double> s = Seconds(hist);
    // Sample 21592 lands at index 21592 / 2 = 10796, and from the next index on the times rise by
    // single seconds. This pins the seam between the halved and the complete part.
    EXPECT_EQ(s[10796], 21592);
    EXPECT_EQ(s[10797], 21593);
    EXPECT_EQ(s.back(), 21600);
}

TEST_F(HistBufTest, SmallHistoriesKeepTakingTheNewestFix) {
    // Below eleven samples the thinning would keep them all: the oldest gives way instead.
    for (int capacity : {1, 5, 10}) {
        SCOPED_TRACE(capacity);
        hist.Allocate(capacity);
        for (int i = 0; i < 30; ++i) {
            hist.AddSample(State(i), false);
        }
        ASSERT_GE(hist.GetCount(), 1);
        // Whatever the capacity, a full history must not refuse the latest fix, since the current
        // position is read from the last sample.
        EXPECT_EQ(hist.GetLast()->time, At(29));
    }
    // With room for five, samples 5, 6 and 7 each push out the oldest one (0, 1 and 2), which
    // leaves a sliding window of 3 to 7.
    hist.Allocate(5);
    for (int i = 0; i < 8; ++i) {
        hist.AddSample(State(i), false);
    }
    EXPECT_EQ(Seconds(hist), (std::vector<double>{3, 4, 5, 6, 7}));
}

// ---- queries --------------------------------------------------------------------------------

TEST_F(HistBufTest, FindByTime) {
    // With a single sample the answer is 0 for any time, earlier or later, so a caller gets a
    // usable index as soon as the history is not empty.
    hist.Allocate(10);
    hist.AddSample(State(10), false);
    EXPECT_EQ(hist.FindByTime(At(0)), 0);
    EXPECT_EQ(hist.FindByTime(At(99)), 0);
    hist.AddSample(State(20), false);
    hist.AddSample(State(30), false);
    // With two or more samples the result is the earlier one of a neighbouring pair, so it stops
    // at count - 2. With samples at 10, 20 and 30 s, the times 30 and 35 both give 1 and not 2. A
    // time before the first sample gives 0, and an exact match at 20 gives that sample's own
    // index.
    const struct {
        double seconds;
        int index;
    } cases[] = {{25, 1}, {35, 1}, {5, 0}, {20, 1}, {10, 0}, {30, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(hist.FindByTime(At(c.seconds)), c.index) << c.seconds;
    }
}

TEST_F(HistBufTest, AverageVarioOfTheLastTwentySeconds) {
    hist.Allocate(100);
    // One sample a second, the newest half a second later: 20 s back falls between the
    // samples of 9 and 10 s, and the window starts at 9 (the last one not later).
    for (int i = 0; i < 30; ++i) {
        test::Fix state = State(i == 29 ? 29.5 : i);
        // The vario equals the sample number, so a wrong window start or a counted unknown value
        // shifts the mean visibly.
        state.vario[0] = i % 7 == 3 ? UnknownValue : i;
        hist.AddSample(state, false);
    }
    // The expected mean is taken over samples 9 to 29 without the three unknown ones: the sum is
    // 399 - 51 = 348 over 18 values, about 19.33. Unknown readings must reduce the divisor too, or
    // they would act as zeros.
    double sum = 0.0;
    int n = 0;
    for (int i = 9; i < 30; ++i) {
        if (i % 7 != 3) { // 10, 17 and 24 are unknown
            sum += i;
            ++n;
        }
    }
    EXPECT_NEAR(hist.GetAverageVario(), sum / n, 1e-9);

    // When no reading in the window is known the divisor would be zero, so the average is unknown
    // and not 0, which would look like a real reading.
    hist.Clear(0);
    test::Fix state = State(0);
    state.vario[0] = UnknownValue;
    hist.AddSample(state, false);
    EXPECT_UNKNOWN(hist.GetAverageVario());
}

TEST_F(HistBufTest, DistanceFlownIsTheLongestPathThroughOneSample) {
    hist.Allocate(10);
    hist.AddSample(State(0, 0, 0), false);
    hist.AddSample(State(50, 1000, 0), false);
    hist.AddSample(State(100, 1000, 1000), false);
    // Passing through the corner at sample 1 gives 1000 + 1000 m, against about 1414 m straight
    // from 0 to 2. Neighbouring samples have nothing between them, so the direct distance is the
    // answer.
    EXPECT_NEAR(hist.GetDistanceFlown(0, 2), 2000.0, 1.0);
    EXPECT_NEAR(hist.GetDistanceFlown(0, 1), 1000.0, 1.0);
    // The first index must be below the second and both must be in use. Index 3 equals the count
    // here, so it is already out of range.
    EXPECT_UNKNOWN(hist.GetDistanceFlown(1, 1));
    EXPECT_UNKNOWN(hist.GetDistanceFlown(2, 1));
    EXPECT_UNKNOWN(hist.GetDistanceFlown(-1, 1));
    EXPECT_UNKNOWN(hist.GetDistanceFlown(0, 3));
}

// A straight glide of `metres` east in samples 10 s apart, the energy altitude given per
// sample.
void AddGlide(CHistBuf& hist, int samples, double metresPerSample,
              const std::function<double(int)>& energy, int firstSecond = 0) {
    // The energy altitude comes from a function of the sample number, so each test can shape its
    // own descent while distance and time stay regular.
    for (int i = 0; i < samples; ++i) {
        test::Fix state = State(firstSecond + 10.0 * i, metresPerSample * i, 0);
        state.energyAltitude = energy(i);
        hist.AddSample(state, false);
    }
}

TEST_F(HistBufTest, CurrentGlideRatio) {
    // The ratio is distance over energy lost, limited to 999 either way. Losing 40 m over 1000 m
    // gives 25. Losing 0.5 m would give 2000 and is cut to 999, and gaining 0.5 m is cut to -999.
    // No loss at all must avoid the division and also gives 999. A climb makes the ratio negative:
    // 1000 / -100 = -10.
    const struct {
        const char* what;
        double loss; // energy lost over the 1000 m
        double ratio;
    } cases[] = {
        {"40 m lost", 40.0, 25.0},
        {"nothing lost", 0.0, 999.0},
        {"climbing a little", -0.5, -999.0},
        {"climbing 100 m", -100.0, -10.0},
        {"losing almost nothing", 0.5, 999.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Allocating again empties the history, so a glide from the previous case cannot leak into
        // this one.
        hist.Allocate(50);
        AddGlide(hist, 11, 100.0, [&](int i) { return 1500.0 - c.loss * i / 10.0; });
        EXPECT_NEAR(hist.GetCurrentLD(), c.ratio, 0.05);
    }
}

TEST_F(HistBufTest, CurrentGlideRatioLooksBackAtMostThreeMinutes) {
    hist.Allocate(50);
    // Steep at first (10 m per sample), then 4 m per 100 m for the last 190 s.
    AddGlide(hist, 31, 100.0,
             [](int i) { return i <= 11 ? 2000.0 - 10 * i : 1890.0 - 4 * (i - 11); });
    // The newest sample is at 300 s, so the look back reaches 120 s, sample 12: 1800 m for 72 m is
    // 25. Including the steep start would give 3000 m for 186 m, about 16.
    EXPECT_NEAR(hist.GetCurrentLD(), 25.0, 0.01);
}

TEST_F(HistBufTest, CurrentGlideRatioSkipsTheCirclingAtTheEnd) {
    hist.Allocate(50);
    AddGlide(hist, 11, 100.0, [](int i) { return 1500.0 - 4.0 * i; });
    for (int i = 0; i < 5; ++i) { // circling since: climbing 50 m a sample
        test::Fix state = State(110 + 10 * i, 1000, 0);
        state.flags |= kPlaneCirclingRight;
        state.energyAltitude = 1460.0 + 50 * i;
        hist.AddSample(state, false);
    }
    // The look back drops the circling samples at the end and measures from 0 to 10: 1000 m for 40
    // m. With the climb to 1660 m counted, the glide would come out as a gain in height and the
    // ratio would be negative.
    EXPECT_NEAR(hist.GetCurrentLD(), 25.0, 0.01);
}

TEST_F(HistBufTest, CurrentGlideRatioNeedsAStartedFlight) {
    hist.Allocate(50);
    AddGlide(hist, 11, 100.0, [](int i) { return 1500.0 - 4.0 * i; });
    // The newest sample decides first: without the started flag on it there is no ratio, even
    // though a complete glide lies before it.
    test::Fix state = State(110, 1100, 0, kPlaneFlying); // flight not started
    hist.AddSample(state, false);
    EXPECT_UNKNOWN(hist.GetCurrentLD());

    // A sample of the glide without the flag ends the look back there.
    hist.Clear(0);
    for (int i = 0; i < 11; ++i) {
        test::Fix s =
            i == 5 ? State(10.0 * i, 100.0 * i, 0, kPlaneFlying) : State(10.0 * i, 100.0 * i, 0);
        // The first half loses 50 m a sample and the second 4 m. If the look back ran past sample
        // 5 to the beginning, the result would be 1000 m for 270 m, about 3.7.
        s.energyAltitude = i <= 5 ? 2000.0 - 50 * i : 1750 - 4.0 * (i - 5);
        hist.AddSample(s, false);
    }
    EXPECT_NEAR(hist.GetCurrentLD(), 25.0, 0.01); // from sample 5: 500 m for 20 m

    // Unknown energy at either end.
    hist.Clear(0);
    AddGlide(hist, 11, 100.0, [](int i) { return i == 10 ? UnknownValue : 1500.0; });
    EXPECT_UNKNOWN(hist.GetCurrentLD());
}

TEST_F(HistBufTest, RecentSpeedOverFiveMinutes) {
    hist.Allocate(200);
    // 20 m/s east for ten minutes: the last five count.
    for (int i = 0; i <= 60; ++i) {
        // 200 m every 10 s is 20 m/s, so the last five minutes cover 6000 m in 300 s.
        test::Fix state = State(10.0 * i, 200.0 * i, 0);
        hist.AddSample(state, false);
    }
    EXPECT_NEAR(hist.GetRecentSpeed(), 20.0, 0.1);
}

TEST_F(HistBufTest, RecentSpeedAlongADogLeg) {
    hist.Allocate(200);
    // 150 s east, then 150 s north, 20 m/s: the turning point is found.
    for (int i = 0; i <= 30; ++i) {
        const double east = 200.0 * std::min(i, 15);
        const double north = 200.0 * std::max(i - 15, 0);
        hist.AddSample(State(10.0 * i, east, north), false);
    }
    // The two legs of 3000 m make 6000 m in 300 s. The straight line between the ends is about
    // 4243 m and would give only 14.1 m/s, so the path has to go through the corner.
    EXPECT_NEAR(hist.GetRecentSpeed(), 20.0, 0.1);
}

TEST_F(HistBufTest, RecentSpeedIsCorrectedForTheWind) {
    // The history is not handed the wind container; it has to be registered for the correction to
    // take effect. The registration is declared after the container, so it is destroyed before it.
    CWindContainer wind(L"WindContainer");
    ScopedGlobal registered(wind);
    hist.Allocate(200);
    for (int i = 0; i <= 30; ++i) {
        hist.AddSample(State(10.0 * i, 200.0 * i, 0), false); // east at 20 m/s
    }
    // Only the wind component along the route counts. Flying east, 5 m/s from 90 degrees is a pure
    // headwind and adds 5, from 270 it subtracts 5, and from 0 it blows across and changes
    // nothing. From 30 degrees the component is 5 x cos 60 = 2.5, which gives 22.5.
    const struct {
        double from;  // degrees
        double speed; // expected speed made good through the air
    } cases[] = {{90.0, 25.0}, {270.0, 15.0}, {0.0, 20.0}, {30.0, 22.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        // Starting from an empty container ties each expectation to its own measurement and not to
        // a mixture with earlier directions.
        wind.Reset();
        wind.AddMeasurement(c.from * kDeg, 5.0, 1000.0, At(0));
        EXPECT_NEAR(hist.GetRecentSpeed(), c.speed, 0.1);
    }
}

TEST_F(HistBufTest, RecentSpeedNeedsMovement) {
    hist.Allocate(10);
    hist.AddSample(State(0), false);
    EXPECT_UNKNOWN(hist.GetRecentSpeed());
    // Time has passed but no distance was covered. The result is unknown and not 0, so callers
    // must be ready for a missing speed even with two samples.
    hist.AddSample(State(10), false); // not moved
    EXPECT_UNKNOWN(hist.GetRecentSpeed());
}

// ---- simplification -------------------------------------------------------------------------

constexpr std::uint16_t kMark = 0x8000;

// Buffer positions are shifted by buffer.first, so the result lists indices in the history. When a
// copy starts at sample 5, buffer position 0 is reported as 5.
std::vector<int> Marked(const HistTrackBuffer& buffer) {
    std::vector<int> out;
    for (std::size_t i = 0; i < buffer.samples.size(); ++i) {
        if ((buffer.samples[i].flags & kMark) != 0) {
            out.push_back(static_cast<int>(i) + buffer.first);
        }
    }
    return out;
}

TEST_F(HistBufTest, SimplifyArguments) {
    hist.Allocate(10);
    for (int i = 0; i < 5; ++i) {
        hist.AddSample(State(i, 100.0 * i), false);
    }
    HistTrackBuffer buffer;
    // Refused with -1 are an empty or reversed range, an index outside 0 to 4, and a mark of 0,
    // which has no bit to set. The smallest valid range is two neighbours, and both ends are kept.
    EXPECT_EQ(hist.Simplify(2, 2, 0.0, 0.0, kMark, buffer), -1);
    EXPECT_EQ(hist.Simplify(3, 2, 0.0, 0.0, kMark, buffer), -1);
    EXPECT_EQ(hist.Simplify(-1, 2, 0.0, 0.0, kMark, buffer), -1);
    EXPECT_EQ(hist.Simplify(0, 5, 0.0, 0.0, kMark, buffer), -1);
    EXPECT_EQ(hist.Simplify(0, 4, 0.0, 0.0, 0, buffer), -1);
    EXPECT_EQ(hist.Simplify(1, 2, 0.0, 0.0, kMark, buffer), 2);
    EXPECT_EQ(Marked(buffer), (std::vector<int>{1, 2}));
    // A straight line needs its ends only.
    EXPECT_EQ(hist.Simplify(0, 4, 0.0, 0.0, kMark, buffer), 2);
    EXPECT_EQ(Marked(buffer), (std::vector<int>{0, 4}));
}

TEST_F(HistBufTest, SimplifyKeepsCornersAndLeavesTheHistoryAlone) {
    hist.Allocate(50);
    // East 1 km, north 1 km, west 500 m, in 100 m steps.
    int i = 0;
    // The running index i makes the corners fall on samples 10 and 20 and the last point on 25,
    // which are the indices expected below.
    for (int k = 0; k <= 10; ++k) {
        hist.AddSample(State(i++, 100.0 * k, 0), false);
    }
    for (int k = 1; k <= 10; ++k) {
        hist.AddSample(State(i++, 1000.0, 100.0 * k), false);
    }
    for (int k = 1; k <= 5; ++k) {
        hist.AddSample(State(i++, 1000.0 - 100.0 * k, 1000.0), false);
    }
    HistTrackBuffer buffer;
    EXPECT_EQ(hist.Simplify(0, 25, 0.0, 0.0, kMark, buffer), 4);
    EXPECT_EQ(Marked(buffer), (std::vector<int>{0, 10, 20, 25}));
    // From the middle of the first leg on.
    EXPECT_EQ(hist.Simplify(5, 20, 0.0, 0.0, kMark, buffer), 3);
    // The ends of the requested range are kept even where they are no corner, as sample 5 is here.
    // In the buffer these three sit at positions 0, 5 and 15.
    EXPECT_EQ(Marked(buffer), (std::vector<int>{5, 10, 20}));
    // The marks live in the copy: no sample of the history carries one.
    for (int k = 0; k < hist.GetCount(); ++k) {
        HistSample s;
        ASSERT_TRUE(hist.GetSample(k, s));
        EXPECT_EQ(s.flags & kMark, 0) << k;
    }
}

TEST_F(HistBufTest, SimplifyTolerances) {
    hist.Allocate(20);
    // A straight 1 km with one sample 30 m off the line in the middle.
    for (int k = 0; k <= 10; ++k) {
        hist.AddSample(State(k, 100.0 * k, k == 5 ? 30.0 : 0.0), false);
    }
    HistTrackBuffer buffer;
    // Sample 5 is farthest from the line between the ends, so it splits the track. Against the
    // line from 0 to 5, sample 4 is then 30 x 400 / 500 = 24 m off, and sample 6 mirrors it. Both
    // therefore stay below a tolerance of 24 m and go at 25 m.
    EXPECT_EQ(hist.Simplify(0, 10, 0.0, 0.0, kMark, buffer), 5); // 0, 4, 5, 6, 10
    // Sample 4 lies 24 m off the line from 0 to 5.
    EXPECT_EQ(hist.Simplify(0, 10, 20.0, 0.0, kMark, buffer), 5);
    EXPECT_EQ(hist.Simplify(0, 10, 25.0, 0.0, kMark, buffer), 3); // 0, 5, 10
    EXPECT_EQ(Marked(buffer), (std::vector<int>{0, 5, 10}));
    EXPECT_EQ(hist.Simplify(0, 10, 40.0, 0.0, kMark, buffer), 2); // 30 m is within 40 m
    // Close to both ends of the line: left out.
    EXPECT_EQ(hist.Simplify(4, 6, 0.0, 150.0, kMark, buffer), 2);
    // The fourth argument is a distance to the ends of the line. Sample 5 is about 104 m from
    // samples 4 and 6 (100 m along, 30 m across), so it is dropped at 150 m and kept at 50 m.
    EXPECT_EQ(hist.Simplify(4, 6, 0.0, 50.0, kMark, buffer), 3);
}

TEST_F(HistBufTest, SimplifyOfALoopBackToTheStart) {
    // The ends coincide: the sample farthest from them is taken.
    std::vector<HistSample> samples;
    for (int k = 0; k <= 8; ++k) {
        HistSample s;
        // Eight steps of 45 degrees round a circle of 500 m radius: sample 4 lies opposite the
        // start, 1000 m north of it.
        const double angle = k * 45.0 * kDeg;
        const GeoPoint p =
            test::Offset(kOrigin, 500.0 * std::sin(angle), 500.0 - 500.0 * std::cos(angle));
        s.latitude = static_cast<float>(p.lat);
        s.longitude = static_cast<float>(p.lon);
        s.flags = kMark; // cleared first
        samples.push_back(s);
    }
    // The sine of a full turn is not exactly zero in floating point, so the first position is
    // copied to make the ends truly identical. The line between them then has no length and no
    // direction to measure an offset from.
    samples.back().latitude = samples.front().latitude;
    samples.back().longitude = samples.front().longitude;
    const int n = CHistBuf::SimplifySamples(samples, 0.0, 0.0, kMark);
    EXPECT_GE(n, 3);
    EXPECT_NE(samples[4].flags & kMark, 0); // the far side of the loop
    // This form works in place on the caller's samples and needs at least two of them, a first and
    // a last.
    EXPECT_EQ(CHistBuf::SimplifySamples(std::span(samples).first(1), 0.0, 0.0, kMark), -1);
}

TEST_F(HistBufTest, CopyTimeRange) {
    hist.Allocate(20);
    for (int i = 0; i < 10; ++i) {
        hist.AddSample(State(10.0 * i, 100.0 * i), false);
    }
    HistTrackBuffer buffer;
    // An unknown bound leaves that side of the range open, so two of them copy the whole history.
    ASSERT_TRUE(hist.CopyTimeRange(UnknownValue, UnknownValue, buffer));
    EXPECT_EQ(buffer.first, 0);
    EXPECT_EQ(buffer.samples.size(), 10u);
    ASSERT_TRUE(hist.CopyTimeRange(At(25), At(65), buffer));
    // Each bound goes to the last sample not later than it: 25 s gives sample 2 (20 s) and 65 s
    // gives sample 6 (60 s). The copy can therefore begin slightly before the requested time.
    EXPECT_EQ(buffer.first, 2);
    EXPECT_EQ(buffer.samples.size(), 5u); // 2 .. 6
    EXPECT_FALSE(hist.CopyTimeRange(At(65), At(25), buffer));
    // A failed copy also empties the target, so a caller that ignores the result does not go on
    // with samples from an earlier call.
    EXPECT_TRUE(buffer.samples.empty());

    std::vector<HistSample> copies;
    // Both indices are included, so 3 to 5 gives three samples. An end index of 10 equals the
    // count and is refused, not shortened to fit.
    ASSERT_TRUE(hist.CopySamples(3, 5, copies));
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0].time, At(30));
    EXPECT_EQ(copies[2].time, At(50));
    EXPECT_FALSE(hist.CopySamples(5, 3, copies));
    EXPECT_FALSE(hist.CopySamples(8, 10, copies));
    EXPECT_FALSE(hist.CopySamples(-1, 2, copies));
    EXPECT_TRUE(copies.empty());
}

// The trail's copy takes its room once, on the first copy: as the flight fills the history
// (and thins it) the buffer is never grown, so a long flight's memory stays where it was after
// the first fixes.
TEST_F(HistBufTest, TheTrailBufferNeverGrowsWithTheFlight) {
    constexpr int kCapacity = 500;
    hist.Allocate(kCapacity);
    hist.AddSample(State(0), false);
    HistTrackBuffer buffer;
    ASSERT_TRUE(hist.CopyTimeRange(UnknownValue, UnknownValue, buffer));
    // The data pointers are remembered because a vector that grows beyond its capacity moves its
    // elements. Unchanged pointers later on prove that no reallocation took place.
    const HistSample* samples = buffer.samples.data();
    const ScreenPoint* points = buffer.points.data();
    EXPECT_GE(buffer.samples.capacity(), static_cast<std::size_t>(kCapacity));
    EXPECT_GE(buffer.points.capacity(), static_cast<std::size_t>(kCapacity));
    // Three times the capacity takes the history through repeated thinnings, so the copy is tested
    // while the sample count falls as well as while it rises.
    for (int i = 1; i < 3 * kCapacity; ++i) {
        hist.AddSample(State(i, 10.0 * i), false);
        if (i % 50 == 0) {
            ASSERT_TRUE(hist.CopyTimeRange(UnknownValue, UnknownValue, buffer));
            // The points are sized to the samples here as a user of the buffer would do, which
            // must also fit in the room reserved by the first copy.
            buffer.points.assign(buffer.samples.size(), ScreenPoint{});
            ASSERT_EQ(buffer.samples.size(), static_cast<std::size_t>(hist.GetCount()));
            ASSERT_EQ(buffer.samples.data(), samples) << i;
            ASSERT_EQ(buffer.points.data(), points) << i;
        }
    }
}

// ---- recovery file --------------------------------------------------------------------------

class HistRecoveryTest : public HistBufTest {
protected:
    static constexpr std::uint32_t kInterval = CRecoverySchedule::kIntervalMs;
    // The appends go to the file on the program's clock: time passes only when a test says.
    test::FakeClock clock;
    std::filesystem::path File() const { return settings.File("mzm_histbuf.rcv"); }
    // A missing file counts as 0 bytes, so the tests can compare sizes without checking for
    // existence first.
    std::uintmax_t FileSize() const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(File(), ec);
        return ec ? 0 : size;
    }
    // Ten leading bytes that include the version, then four for the capacity. Each sample takes 60
    // bytes: a length of four and a block of 56.
    static constexpr std::size_t kHeader = 10 + 4;
    static constexpr std::size_t kPerSample = 60;

    // Comparing the encoded bytes covers exactly what the file stores. It would also match two
    // identical NaN values, which a comparison with == reports as different.
    static void ExpectSame(const HistSample& a, const HistSample& b) {
        std::array<std::uint8_t, 56> x{};
        std::array<std::uint8_t, 56> y{};
        CHistBuf::EncodeSample(a, x);
        CHistBuf::EncodeSample(b, y);
        EXPECT_EQ(x, y);
    }
    void ExpectSameSamples(const CHistBuf& other) {
        ASSERT_EQ(other.GetCount(), hist.GetCount());
        for (int i = 0; i < hist.GetCount(); ++i) {
            HistSample a;
            HistSample b;
            ASSERT_TRUE(hist.GetSample(i, a));
            ASSERT_TRUE(other.GetSample(i, b));
            ExpectSame(a, b);
        }
    }
};

TEST_F(HistRecoveryTest, SampleLayout) {
    HistSample s;
    s.flags = 0x1209;
    s.time = At(0);
    s.latitude = 0.8F;
    s.longitude = 0.1F;
    s.groundSpeed = 22.5F;
    s.track = 3.0F;
    s.altitude = 1500.0F;
    s.energyAltitude = 1510.0F;
    s.vario = -1.25F;
    s.circlingTime = 120.0F;
    s.circlingGain = 300.0F;
    std::array<std::uint8_t, 56> bytes{};
    // The buffer is filled with a pattern first, so a byte that EncodeSample skips keeps 0xAA and
    // is noticed.
    bytes.fill(0xAA);
    CHistBuf::EncodeSample(s, bytes);
    EXPECT_EQ(bytes[0], 0x09);
    EXPECT_EQ(bytes[1], 0x12);
    for (int i : {2, 3, 4, 5, 6, 7, 52, 53, 54, 55}) {
        EXPECT_EQ(bytes[i], 0) << i; // unused: written as zeros, never as stale memory
    }
    const auto get = [&](std::size_t offset, auto value) {
        // The type of the second argument selects what is read. Copying the bytes avoids reading a
        // double or float through a pointer that may not be aligned for it.
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    };
    EXPECT_EQ(get(8, 0.0), At(0));
    // The nine floats follow the time without gaps from byte 16 and end at 52, where the unused
    // tail begins. Files already written depend on this order, so a field cannot be moved without
    // making them unreadable.
    const float floats[] = {0.8F, 0.1F, 22.5F, 3.0F, 1500.0F, 1510.0F, -1.25F, 120.0F, 300.0F};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(get(16 + 4 * k, 0.0F), floats[k]) << k;
    }
    ExpectSame(CHistBuf::DecodeSample(bytes), s);
}

TEST_F(HistRecoveryTest, AppendsOncePerInterval) {
    // Fixes 50 times a second: the file takes the samples held once per interval, not with
    // every sample (each write syncs it).
    constexpr std::uint32_t kStepMs = 20;
    constexpr int kPerInterval = static_cast<int>(kInterval / kStepMs);
    // The room must exceed the number of samples added, because a thinning would rewrite the file
    // and upset the expected sizes.
    hist.Allocate(1000);
    for (int i = 0; i < 2 * kPerInterval + 10; ++i) {
        hist.AddSample(State(i, 10.0 * i), true);
        // The first sample writes the file whole; the first sample after each interval takes
        // those held in memory with it.
        const auto onFile = static_cast<std::size_t>(i / kPerInterval * kPerInterval + 1);
        ASSERT_EQ(FileSize(), kHeader + kPerSample * onFile) << i;
        clock.Advance(kStepMs);
    }
    CHistBuf loaded;
    ASSERT_TRUE(loaded.LoadRecovery());
    EXPECT_EQ(loaded.GetCapacity(), 1000);
    // The last nine samples came after the second append and were still waiting in memory, so a
    // restart loses at most what arrived since the last write.
    EXPECT_EQ(loaded.GetCount(), 2 * kPerInterval + 1);
}

TEST_F(HistRecoveryTest, RoundTrip) {
    hist.Allocate(100);
    for (int i = 0; i < 45; ++i) {
        test::Fix state = State(i, 10.0 * i, 5.0 * i);
        state.flags =
            static_cast<std::uint16_t>(kPlaneFlying | (i % 3 == 0 ? kPlaneCirclingRight : 0));
        state.stepTime = 1.0;
        state.altitudeChange = 0.5 * i;
        hist.AddSample(state, true);
    }
    // The clock has not moved, so only the first sample is on file so far. The explicit save
    // writes the other 44 as well.
    ASSERT_TRUE(hist.SaveRecovery());
    CHistBuf loaded;
    ASSERT_TRUE(loaded.LoadRecovery());
    EXPECT_EQ(loaded.GetCapacity(), 100);
    ExpectSameSamples(loaded);
    // The loaded history goes on: its next saved sample rewrites the file.
    loaded.AddSample(State(100), true);
    CHistBuf again;
    ASSERT_TRUE(again.LoadRecovery());
    // The 45 restored samples and the new one are on file at once, although no interval has
    // passed: the first save of a freshly loaded history does not wait.
    EXPECT_EQ(again.GetCount(), 46);
}

TEST_F(HistRecoveryTest, ThinningRewritesTheWholeFile) {
    hist.Allocate(20);
    for (int i = 0; i <= 20; ++i) {
        hist.AddSample(State(i), true);
    }
    ASSERT_EQ(hist.GetCount(), 15);
    // The clock stands still here too, so the rewrite does not wait for the interval. Appending
    // after a thinning would leave the dropped samples in the file, out of step with memory.
    EXPECT_EQ(FileSize(), kHeader + kPerSample * 15);
    CHistBuf loaded;
    ASSERT_TRUE(loaded.LoadRecovery());
    ExpectSameSamples(loaded);
}

TEST_F(HistRecoveryTest, NewFlightIsNotAppendedToTheOldOne) {
    hist.Allocate(100);
    for (int i = 0; i < 5; ++i) {
        hist.AddSample(State(i), true);
    }
    hist.Clear(0); // a new flight
    // The first sample saved after Clear replaces the file. If it were appended, the five old
    // samples would come back on loading as part of the new flight.
    hist.AddSample(State(1000), true);
    clock.Advance(kInterval);
    hist.AddSample(State(1001), true);
    CHistBuf loaded;
    ASSERT_TRUE(loaded.LoadRecovery());
    EXPECT_EQ(Seconds(loaded), (std::vector<double>{1000, 1001}));
}

TEST_F(HistRecoveryTest, AppendNeedsASavedFileAndAnIndexInUse) {
    hist.Allocate(10);
    hist.AddSample(State(0), false);
    hist.AddSample(State(1), false);
    // An append needs a file whose header this history has written, so before the first save it is
    // refused.
    EXPECT_FALSE(hist.AppendRecovery(1)); // nothing saved yet
    ASSERT_TRUE(hist.SaveRecovery());
    EXPECT_FALSE(hist.AppendRecovery(2));
    EXPECT_FALSE(hist.AppendRecovery(-1));
    clock.Advance(kInterval);
    EXPECT_TRUE(hist.AppendRecovery(1)); // a second copy of sample 1, due at once
    // Two samples from the save and one from the append. The append writes the sample it is asked
    // for without checking whether it is already on file, so avoiding duplicates is up to the
    // caller.
    EXPECT_EQ(FileSize(), kHeader + kPerSample * 3);
}

TEST_F(HistRecoveryTest, TruncatedAtEveryLength) {
    hist.Allocate(100);
    for (int i = 0; i < 12; ++i) {
        hist.AddSample(State(i, 10.0 * i), false);
    }
    ASSERT_TRUE(hist.SaveRecovery());
    const std::string good = test::ReadFileBytes(File());
    ASSERT_EQ(good.size(), kHeader + kPerSample * 12);
    for (std::size_t n = 0; n < good.size(); ++n) {
        test::WriteFileBytes(File(), good.substr(0, n));
        CHistBuf loaded;
        // The target gets a capacity and a sample of its own, so the checks below can tell an
        // emptied history from one that was left untouched.
        loaded.Allocate(7);
        loaded.AddSample(State(0), false);
        const bool ok = loaded.LoadRecovery();
        // Cut between two samples the file is a shorter history; cut anywhere else it is
        // refused, and the history is empty.
        const bool whole = n >= kHeader && (n - kHeader) % kPerSample == 0;
        ASSERT_EQ(ok, whole) << n;
        if (ok) {
            ASSERT_EQ(loaded.GetCapacity(), 100) << n;
            ASSERT_EQ(loaded.GetCount(), static_cast<int>((n - kHeader) / kPerSample)) << n;
        } else {
            ASSERT_EQ(loaded.GetCount(), 0) << n;
            // A refused file leaves the capacity as it was, so the history can go on recording
            // without a new Allocate.
            ASSERT_EQ(loaded.GetCapacity(), 7) << n;
        }
    }
}

TEST_F(HistRecoveryTest, DamagedFilesAreRefused) {
    hist.Allocate(3);
    for (int i = 0; i < 3; ++i) {
        hist.AddSample(State(i), false);
    }
    ASSERT_TRUE(hist.SaveRecovery());
    const std::string good = test::ReadFileBytes(File());
    // Overwrites four bytes of an intact file, so each case differs from a loadable one in a
    // single value. Offset 10 is the capacity, 14 the length of the first block, and every further
    // 60 bytes the next length.
    const auto patched = [&](std::size_t offset, std::int32_t value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + offset, &value, sizeof value);
        return bytes;
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"capacity 0", patched(10, 0)},
        {"negative capacity", patched(10, -5)},
        {"capacity beyond the limit", patched(10, CHistBuf::kMaxCapacity + 1)},
        {"huge capacity", patched(10, std::numeric_limits<std::int32_t>::max())},
        {"more samples than the capacity", patched(10, 2)},
        {"sample block of 55 bytes", patched(14, 55)},
        {"sample block of 57 bytes", patched(14 + 60, 57)},
        {"negative block length", patched(14 + 120, -56)},
        {"another version", std::string(good).replace(8, 1, "4")},
        {"nothing", std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteFileBytes(File(), c.bytes);
        CHistBuf loaded;
        loaded.Allocate(50);
        loaded.AddSample(State(0), false);
        EXPECT_FALSE(loaded.LoadRecovery());
        EXPECT_EQ(loaded.GetCount(), 0);
        EXPECT_EQ(loaded.GetCapacity(), 50);
    }
    // The largest capacity is taken.
    test::WriteFileBytes(File(), patched(10, CHistBuf::kMaxCapacity));
    CHistBuf largest;
    // The limit itself is still valid; one more is refused above. The capacity in the file sets
    // the room, while the number of samples follows from the blocks present.
    ASSERT_TRUE(largest.LoadRecovery());
    EXPECT_EQ(largest.GetCapacity(), CHistBuf::kMaxCapacity);
    EXPECT_EQ(largest.GetCount(), 3);
    // A missing file.
    ASSERT_TRUE(largest.DeleteRecovery());
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_FALSE(largest.LoadRecovery());
    // A load that finds no file also empties the history: the three samples from the previous load
    // are gone.
    EXPECT_EQ(largest.GetCount(), 0);
}

TEST(HistRecoveryNoSettings, EveryOperationIsFalse) {
    // This is a plain TEST without the fixture, so no settings object exists and there is no
    // folder for the file. Recording in memory must go on regardless, and the failed load at the
    // end must not empty the history.
    CHistBuf hist;
    hist.Allocate(10);
    hist.AddSample(State(0), true); // the save fails quietly; the sample is kept
    EXPECT_EQ(hist.GetCount(), 1);
    EXPECT_FALSE(hist.SaveRecovery());
    EXPECT_FALSE(hist.AppendRecovery(0));
    EXPECT_FALSE(hist.LoadRecovery());
    EXPECT_FALSE(hist.DeleteRecovery());
    EXPECT_EQ(hist.GetCount(), 1);
}

} // namespace
