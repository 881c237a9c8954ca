/*
 * Feeds hand-made fixes to the flight statistics and checks four things: when a flight counts as
 * started, how the take-off site follows the fixes on the ground, the figures computed between two
 * history samples, and the recovery file. State is built up through Update in time order and read
 * back with GetState. The statistics tests need a history, and for the optimised distance an
 * optimiser, registered as globals, because the object under test finds them there. The recovery
 * tests save through one object, often change the bytes on disk, and load them into another; live
 * settings supply the folder and the statistics options.
 */
#include "live/computer/FlightStat.h"

#include "ComputerTestSupport.h"
#include "core/codec/LittleEndian.h"
#include "core/io/BinArchive.h"
#include "core/text/LoadStr.h"
#include "live/computer/FltOpt.h"
#include "live/computer/HistBuf.h"
#include "platform/os/File.h"
#include "support/FakeClock.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using test::At;
using test::kDeg;

// Angles are in radians, hence the factor. The recovery tests rely on this when they write a
// latitude of 2.0 as one beyond the pole.
const GeoPoint kSite{46.0 * kDeg, 7.0 * kDeg};
constexpr double kSiteAltitude = 500.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A valid fix `seconds` into the day at that altitude, with those flags, ground speed and
// vario (unknown: none), `east` metres from the site.
test::Fix Plane(double seconds, double altitude, std::uint16_t flags, double groundSpeed = 0.0,
                double vario = UnknownValue, double east = 0.0) {
    test::Fix p;
    p.fixStatus = kFixValid;
    p.time = At(seconds);
    p.SetPosition(test::Offset(kSite, east, 0.0));
    p.baroAltitude = altitude;
    p.flags = flags;
    p.groundSpeed = groundSpeed;
    // An unknown vario must also leave the count at 0, so that the fix carries no reading at all
    // rather than one reading of an unknown value.
    p.vario[0] = vario;
    p.varioCount = IsUnknown(vario) ? 0 : 1;
    return p;
}

class FlightStatTest : public ::testing::Test {
protected:
    // On the ground at the site, then flying.
    void TakeOff() {
        // The ground fix must come first: it sets the site, against which the start height is
        // measured, and it becomes the take-off time. The flying fix is still at site height and
        // not circling, so it does not start the flight.
        stat.Update(Plane(0.0, kSiteAltitude, 0), false);
        stat.Update(Plane(1.0, kSiteAltitude, kPlaneFlying, 20.0), false);
    }

    // Declared before the statistics object, so the settings are there before it is built and
    // outlive it.
    test::LiveSettings settings;
    CFlightStat stat;
};

// A start time of -1.0 means none since the reset, whereas a landing leaves UnknownValue there.
// HasStarted is false for both, so code should ask it rather than compare the time.
TEST_F(FlightStatTest, StartsResetWithoutASite) {
    const FlightStatState s = stat.GetState();
    EXPECT_EQ(s.startTime, -1.0);
    EXPECT_TRUE(s.firstFix);
    EXPECT_FALSE(s.HasStarted());
    EXPECT_UNKNOWN(s.lastGroundTime);
    EXPECT_UNKNOWN(s.takeOffTime);
    EXPECT_UNKNOWN(s.lastFlyingTime);
    EXPECT_UNKNOWN(s.referenceAltitude);
    EXPECT_UNKNOWN(s.referenceLatitude);
    EXPECT_UNKNOWN(s.referenceLongitude);
    EXPECT_EQ(stat.GetName(), L"FlightStat");
}

// The height limit is strict: 50 m does not start a flight and 51 m does. Circling is enough
// whatever the vario says, while straight flight needs a known sink faster than 0.9 m/s, so a tow
// that climbs to 600 m does not count.
TEST_F(FlightStatTest, TheStartNeedsACirclingOrSinkingFixMoreThan50MetresAboveTheSite) {
    struct Case {
        double height;
        std::uint16_t flags;
        double vario;
        bool starts;
    };
    const Case cases[] = {
        {40.0, kPlaneCirclingLeft, UnknownValue, false},
        {50.0, kPlaneCirclingRight, UnknownValue, false},
        {51.0, kPlaneCirclingLeft, UnknownValue, true},
        {51.0, kPlaneCirclingRight, 2.0, true},
        {60.0, 0, -1.0, true},           // a straight glide sinking at 1 m/s
        {60.0, 0, -0.5, false},          // sinking at 0.5 m/s
        {60.0, 0, -0.9, false},          // exactly 0.9 m/s is not faster
        {600.0, 0, UnknownValue, false}, // climbing on tow, no vario
        {600.0, 0, 3.0, false},
    };
    for (const Case& c : cases) {
        // A new object for each case, because a start once found stays and would carry over into
        // the next one.
        CFlightStat s(L"Case");
        s.Update(Plane(0.0, kSiteAltitude, 0), false);
        s.Update(Plane(10.0, kSiteAltitude + c.height, kPlaneFlying | c.flags, 25.0, c.vario),
                 false);
        EXPECT_EQ(s.HasStarted(), c.starts) << c.height << " " << c.flags << " " << c.vario;
        if (c.starts) {
            // The start is the time of the fix that met the condition, not of the take-off or of
            // the fix before it.
            EXPECT_EQ(s.GetStartTime(), At(10.0));
        }
    }
}

// Take-off is the last fix on the ground before flying, here second 0, and not the first flying
// fix at second 1. Landing clears the start but keeps the take-off and last flying times, so the
// figures of the finished flight can still be computed.
TEST_F(FlightStatTest, TheStartStaysUntilTheGliderIsOnTheGroundAgain) {
    TakeOff();
    stat.Update(Plane(60.0, 700.0, kPlaneFlying | kPlaneCirclingLeft, 25.0), false);
    ASSERT_EQ(stat.GetStartTime(), At(60.0));
    // Later candidates do not move it.
    stat.Update(Plane(90.0, 800.0, kPlaneFlying | kPlaneCirclingLeft, 25.0), false);
    EXPECT_EQ(stat.GetStartTime(), At(60.0));
    FlightStatState s = stat.GetState();
    EXPECT_EQ(s.takeOffTime, At(0.0));
    EXPECT_EQ(s.lastFlyingTime, At(90.0));
    EXPECT_EQ(s.lastGroundTime, At(0.0));
    // Landed.
    stat.Update(Plane(4000.0, 450.0, 0), false);
    s = stat.GetState();
    EXPECT_EQ(s.startTime, UnknownValue);
    EXPECT_FALSE(s.HasStarted());
    EXPECT_EQ(s.lastGroundTime, At(4000.0));
    // The landing fix has moved the last ground time to 4000 s, but the take-off time only changes
    // when flying follows the ground again.
    EXPECT_EQ(s.takeOffTime, At(0.0));
    EXPECT_EQ(s.lastFlyingTime, At(90.0));
}

// The site is a running average while the glider stands: from 500 m, one fix at 521 m gives 500 +
// 21 / 21 = 501 m, and the longitude moves by the same share. The speeds used put the limit for
// standing somewhere between 4.9 and 8 m/s.
TEST_F(FlightStatTest, TheSiteFollowsAStandingGliderOneTwentyFirstAFixButNotATaxiingOne) {
    stat.Update(Plane(0.0, 500.0, 0), false);
    EXPECT_EQ(stat.GetState().referenceAltitude, 500.0);
    EXPECT_FALSE(stat.GetState().firstFix);
    // Standing 210 m east at 521 m: each fix moves the site 1/21 of the way.
    stat.Update(Plane(1.0, 521.0, 0, 0.0, UnknownValue, 210.0), false);
    FlightStatState s = stat.GetState();
    EXPECT_DOUBLE_EQ(s.referenceAltitude, 501.0);
    EXPECT_NEAR(s.referenceLongitude,
                kSite.lon + (test::Offset(kSite, 210.0, 0.0).lon - kSite.lon) / 21.0, 1e-15);
    EXPECT_DOUBLE_EQ(s.referenceLatitude, kSite.lat);
    // After these 298 fixes the remaining 20 m have shrunk by (20/21) to the power 298, to about
    // 0.00001 m, well inside the tolerance.
    for (int i = 2; i < 300; ++i) {
        stat.Update(Plane(i, 521.0, 0, 4.9, UnknownValue, 210.0), false);
    }
    EXPECT_NEAR(stat.GetState().referenceAltitude, 521.0, 1e-3);
    // Taxiing at 8 m/s elsewhere leaves it where it is; so does a fix of unknown speed.
    const double before = stat.GetState().referenceAltitude;
    // Far away and 79 m higher, so even one twenty-first of the difference would show in the exact
    // comparison below.
    stat.Update(Plane(400.0, 600.0, 0, 8.0, UnknownValue, 2000.0), false);
    stat.Update(Plane(401.0, 600.0, 0, UnknownValue, UnknownValue, 2000.0), false);
    EXPECT_EQ(stat.GetState().referenceAltitude, before);
}

// Reset only raises the first-fix flag and leaves the old site in place. The next usable ground
// fix then replaces the site instead of being averaged into it, and is exempt from the speed
// limit.
TEST_F(FlightStatTest, TheFirstValidGroundFixAfterAResetSetsTheSite) {
    stat.Update(Plane(0.0, 500.0, 0), false);
    stat.Reset();
    EXPECT_TRUE(stat.GetState().firstFix);
    EXPECT_EQ(stat.GetState().referenceAltitude, 500.0); // kept until a fix comes
    // Fixes that are not valid or lack a value are passed over, first-fix flag and all.
    test::Fix bad = Plane(1.0, 900.0, 0, 8.0, UnknownValue, 5000.0);
    // The position and altitude stay plausible and differ from the site, so only the fix status
    // can be the reason for passing this fix over.
    bad.fixStatus = kFixBad;
    stat.Update(bad, false);
    test::Fix noAltitude = Plane(2.0, UnknownValue, 0, 8.0, UnknownValue, 5000.0);
    stat.Update(noAltitude, false);
    EXPECT_TRUE(stat.GetState().firstFix);
    EXPECT_EQ(stat.GetState().referenceAltitude, 500.0);
    // Taxiing, yet taken whole: it is the first fix.
    stat.Update(Plane(3.0, 900.0, 0, 8.0, UnknownValue, 5000.0), false);
    const FlightStatState s = stat.GetState();
    EXPECT_FALSE(s.firstFix);
    EXPECT_EQ(s.referenceAltitude, 900.0);
    EXPECT_EQ(s.referenceLongitude, test::Offset(kSite, 5000.0, 0.0).lon);
    EXPECT_EQ(s.lastGroundTime, At(3.0));
}

// Averaging needs an old value to start from. With an unknown site there is none, so the fix has
// to be taken whole although the flag says the first fix has been seen.
TEST_F(FlightStatTest, ASiteNeverKnownIsTakenWholeEvenWithoutTheFirstFixFlag) {
    stat.Update(Plane(0.0, 500.0, 0), false);
    stat.ResetReference(); // the flag stays clear
    stat.Update(Plane(1.0, 700.0, 0, 0.0), false);
    EXPECT_EQ(stat.GetState().referenceAltitude, 700.0);
}

// The two resets differ in reach: Reset withdraws the start and keeps times and site, while
// ResetReference forgets the site and the ground, take-off and last flying times.
TEST_F(FlightStatTest, ResetKeepsTheTimesAndResetReferenceForgetsThem) {
    TakeOff();
    stat.Update(Plane(60.0, 700.0, kPlaneFlying | kPlaneCirclingLeft, 25.0), false);
    stat.Reset();
    FlightStatState s = stat.GetState();
    EXPECT_EQ(s.startTime, -1.0);
    EXPECT_EQ(s.takeOffTime, At(0.0));
    EXPECT_EQ(s.referenceAltitude, kSiteAltitude);
    stat.ResetReference();
    s = stat.GetState();
    EXPECT_EQ(s.startTime, -1.0);
    EXPECT_UNKNOWN(s.takeOffTime);
    EXPECT_UNKNOWN(s.lastGroundTime);
    EXPECT_UNKNOWN(s.lastFlyingTime);
    EXPECT_UNKNOWN(s.referenceAltitude);
}

// ---- the statistics -------------------------------------------------------------------------

HistSample Sample(double seconds, float energy, float circling, float gain) {
    // Circling time and gain are running totals over the history, so ComputeValues works with the
    // differences between two samples and their absolute level does not matter.
    HistSample s;
    s.time = At(seconds);
    s.energyAltitude = energy;
    s.circlingTime = circling;
    s.circlingGain = gain;
    return s;
}

// The totals rise by 1300 - 100 = 1200 s and 2450 - 50 = 2400 m, which gives an average climb of 2
// m/s. The 72000 m over 3600 s give 20 m/s.
TEST(FlightStatValues, AverageClimbSpeedsAndTheTimeAHeightDifferenceIsWorth) {
    // An hour, 20 minutes of it circling with 2 m/s, 72 km.
    const HistSample q = Sample(0.0, 1000.0F, 100.0F, 50.0F);
    struct Case {
        float endEnergy;
        double xcSeconds;
    };
    // Ending 200 m lower costs 200 / 2 = 100 s to climb back, so the cross-country speed is taken
    // over 3700 s. Ending level or 300 m higher leaves 3600 s: a gain earns no credit.
    for (const Case& c : {Case{800.0F, 3700.0}, Case{1000.0F, 3600.0}, Case{1300.0F, 3600.0}}) {
        const HistSample r = Sample(3600.0, c.endEnergy, 1300.0F, 2450.0F);
        const FlightStatValues v = CFlightStat::ComputeValues(q, r, 72000.0);
        // Durations are in days, as differences of dates, so they are compared with a tolerance;
        // the circling time comes from whole seconds and is compared exactly.
        EXPECT_NEAR(v.duration * 86400.0, 3600.0, 1e-6);
        EXPECT_EQ(v.circlingTime, 1200.0);
        EXPECT_EQ(v.averageVario, 2.0);
        EXPECT_NEAR(v.averageSpeed, 20.0, 1e-6);
        EXPECT_NEAR(v.xcSpeed, 72000.0 / c.xcSeconds, 1e-6) << c.endEnergy;
        EXPECT_EQ(v.distance, 72000.0);
    }
}

// Each figure fails on its own: a missing input makes only the figures that depend on it unknown.
// The cross-country speed depends on the most, namely distance, duration, both energy altitudes
// and the average climb.
TEST(FlightStatValues, WhatCannotBeComputedIsUnknown) {
    const HistSample q = Sample(0.0, 1000.0F, 0.0F, 0.0F);
    // No circling: no climb, so no cross-country speed either.
    FlightStatValues v = CFlightStat::ComputeValues(q, Sample(600.0, 900.0F, 0.0F, 0.0F), 6000.0);
    EXPECT_EQ(v.circlingTime, 0.0);
    EXPECT_UNKNOWN(v.averageVario);
    EXPECT_NEAR(v.averageSpeed, 10.0, 1e-6);
    EXPECT_UNKNOWN(v.xcSpeed);
    // No distance: no speeds.
    v = CFlightStat::ComputeValues(q, Sample(600.0, 900.0F, 60.0F, 60.0F), UnknownValue);
    EXPECT_EQ(v.averageVario, 1.0);
    EXPECT_UNKNOWN(v.averageSpeed);
    EXPECT_UNKNOWN(v.xcSpeed);
    // No duration: no speeds; unknown energy: no cross-country speed.
    v = CFlightStat::ComputeValues(q, q, 1000.0);
    EXPECT_EQ(v.duration, 0.0);
    EXPECT_UNKNOWN(v.averageSpeed);
    v = CFlightStat::ComputeValues(q, Sample(600.0, UnknownFloat, 60.0F, 60.0F), 6000.0);
    EXPECT_UNKNOWN(v.xcSpeed);
    // A loss of 6000 m at 1 m/s: ten minutes flown and 100 more to climb it back.
    v = CFlightStat::ComputeValues(q, Sample(600.0, -5000.0F, 60.0F, 60.0F), 6000.0);
    EXPECT_NEAR(v.xcSpeed, 6000.0 / 6600.0, 1e-6);
    // Values from a damaged history do not show as numbers.
    HistSample nan = Sample(600.0, 900.0F, std::nanf(""), 60.0F);
    // NaN passes through arithmetic silently and compares false with everything, so it has to be
    // turned into UnknownValue before the text is formatted.
    nan.time = kNaN;
    v = CFlightStat::ComputeValues(q, nan, kNaN);
    EXPECT_UNKNOWN(v.duration);
    EXPECT_UNKNOWN(v.circlingTime);
    EXPECT_UNKNOWN(v.averageVario);
    EXPECT_UNKNOWN(v.distance);
}

// The arguments are vario, distance, circling time, average speed, cross-country speed and
// duration. Speeds are in m/s and shown times 3.6, so 25 becomes 90.0 km/h. The share is 1800 /
// 3661 = 49 %, and the hour is padded to two places, hence the second space before 1:01:01.
TEST_F(FlightStatTest, TheTextHasSixLines) {
    const std::wstring text =
        CFlightStat::FormatStatistics(1.54, 123400.0, 1800.0, 25.0, 20.0, 3661.0 / 86400.0);
    EXPECT_EQ(text, L"Avg.vario: 1.5m/s\r\n"
                    L"Avg.speed: 90.0km/h\r\n"
                    L"XC speed: 72.0km/h\r\n"
                    L"Dis.flown: 123km\r\n"
                    L"Circling: 49%\r\n"
                    L"Duration:  1:01:01");
    EXPECT_EQ(CFlightStat::FormatStatistics(FlightStatValues{}), L"Avg.vario: ---m/s\r\n"
                                                                 L"Avg.speed: ---km/h\r\n"
                                                                 L"XC speed: ---km/h\r\n"
                                                                 L"Dis.flown: ---km\r\n"
                                                                 L"Circling: ---%\r\n"
                                                                 L"Duration: --:--:--");
}

// A share of a zero duration would be a division by zero, so it shows as unknown. A distance of 0
// is a real value and still shows as a number.
TEST_F(FlightStatTest, ADurationOfZeroShowsNoShareAndNoTime) {
    const std::wstring text = CFlightStat::FormatStatistics(1.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    EXPECT_NE(text.find(L"\r\nCircling: ---%\r\n"), std::wstring::npos) << text;
    EXPECT_TRUE(text.ends_with(L"\r\nDuration: --:--:--")) << text;
    EXPECT_NE(text.find(L"Dis.flown: 0.00km"), std::wstring::npos) << text;
}

TEST_F(FlightStatTest, TheLabelsComeFromTheStringTable) {
    // Only the first and last labels are replaced, so the check on the second line also shows that
    // a label missing from the table falls back to the built-in text.
    SetStringTable({{45241, L"Steigen"}, {45245, L"Dauer"}});
    const std::wstring text = CFlightStat::FormatStatistics(FlightStatValues{});
    // The table is shared by the whole process, so it is emptied again before the checks and later
    // tests see the built-in labels.
    ClearStringTable();
    EXPECT_TRUE(text.starts_with(L"Steigen: ---m/s\r\nAvg.speed")) << text;
    EXPECT_TRUE(text.ends_with(L"\r\nDauer: --:--:--")) << text;
}

// The history of a flight: a sample a minute for two hours, circling the first 10 minutes of
// every half hour at 2 m/s, gliding the rest at 1 m/s sink, 30 km east an hour.
class FlightStatHistoryTest : public FlightStatTest {
protected:
    FlightStatHistoryTest() {
        // Room for more than the 121 samples added, so none is pushed out and the take-off sample
        // is still there to be found.
        hist.Allocate(1000);
        double energy = 1000.0;
        for (int minute = 0; minute <= 120; ++minute) {
            // Minute 0 is the take-off and does not circle. The circling minutes are therefore 1
            // to 9, 30 to 39, 60 to 69, 90 to 99, and 120.
            const bool circling = minute % 30 < 10 && minute > 0;
            test::Fix s;
            s.time = At(minute * 60.0);
            s.SetPosition(test::Offset(kSite, minute * 500.0, 0.0));
            s.flags = kPlaneFlying | kPlaneFlightStarted | (circling ? kPlaneCirclingLeft : 0);
            energy += minute == 0 ? 0.0 : (circling ? 120.0 : -60.0);
            s.energyAltitude = energy;
            s.baroAltitude = energy;
            s.stepTime = 60.0;
            // Set on gliding samples too, although the energy falls there. An average climb of 2
            // m/s therefore also shows that the history adds up the gain of circling samples
            // alone.
            s.altitudeChange = 120.0;
            hist.AddSample(s, false);
        }
    }

    CHistBuf hist;
    // Declared after the history, so it is destroyed first and the global name never refers to a
    // history that is gone.
    ScopedGlobal m_hist{hist};
};

TEST_F(FlightStatHistoryTest, TheFlightStatisticsRunFromTakeOffToTheLastFlyingFix) {
    // Without times there is nothing to show.
    EXPECT_EQ(stat.GetFlightStatistics(), CFlightStat::FormatStatistics(FlightStatValues{}));
    // These three fixes only supply the times: take-off at minute 0 and the last flying fix at
    // minute 119. The values themselves come from the history samples at those times.
    stat.Update(Plane(0.0, kSiteAltitude, 0), false);
    stat.Update(Plane(60.0, 600.0, kPlaneFlying, 25.0), false);
    stat.Update(Plane(7140.0, 600.0, kPlaneFlying, 25.0), false);
    // No optimiser: the distance is unknown.
    FlightStatValues v = stat.GetFlightValues();
    EXPECT_UNKNOWN(v.distance);
    EXPECT_NEAR(v.duration * 86400.0, 7140.0, 1e-3);
    // The circling minutes up to minute 119: 1 to 9, 30 to 39, 60 to 69, 90 to 99.
    EXPECT_EQ(v.circlingTime, 39.0 * 60.0);
    EXPECT_NEAR(v.averageVario, 2.0, 1e-9);

    CFltOpt opt;
    ScopedGlobal registered(opt);
    {
        // Time stands still: the update takes every sample, however busy the machine.
        test::FakeClock clock;
        // The number of samples taken is returned; all 121 are needed for the straight line to
        // reach 60 km.
        EXPECT_EQ(opt.Update(hist, false), hist.GetCount());
    }
    // 0 selects the route of a single leg, which for this straight track is its length: 120
    // minutes of 500 m.
    settings->system.optLegs = 0;
    v = stat.GetFlightValues();
    // The whole history's straight line (the optimiser takes every sample).
    EXPECT_NEAR(v.distance, 60000.0, 1.0);
    EXPECT_NEAR(v.averageSpeed, 60000.0 / 7140.0, 1e-3);
    // 120 m lost net at 2 m/s: a minute more.
    EXPECT_NEAR(v.xcSpeed, 60000.0 / 7200.0, 1e-3);
    // Energy up to minute 119 is 39 climbs of 120 m less 80 glides of 60 m, a net loss of 120 m.
    // The shares follow: 2340 / 7140 = 33 %, and 60 km in 7200 s is 30.0 km/h.
    EXPECT_EQ(stat.GetFlightStatistics(), L"Avg.vario: 2.0m/s\r\n"
                                          L"Avg.speed: 30.3km/h\r\n"
                                          L"XC speed: 30.0km/h\r\n"
                                          L"Dis.flown: 60.0km\r\n"
                                          L"Circling: 33%\r\n"
                                          L"Duration:  1:59:00");
}

// Without a task the window ends at the newest sample, minute 120, and reaches back 1800 s to
// minute 90. No optimiser is registered here, so the distance is worked out from the history
// alone.
TEST_F(FlightStatHistoryTest, TheRecentStatisticsCoverTheLastStatTime) {
    settings->system.statTime = 1800;
    const FlightStatValues v = stat.GetRecentValues();
    EXPECT_NEAR(v.duration * 86400.0, 1800.0, 1e-3);
    // The longest path through one sample: a straight line of 15 km.
    EXPECT_NEAR(v.distance, 15000.0, 1.0);
    // The total at minute 90 already contains that minute's own step, so the difference begins
    // with minute 91.
    EXPECT_EQ(v.circlingTime, 10.0 * 60.0); // minutes 91 to 99 and 120
    EXPECT_NEAR(v.averageSpeed, 15000.0 / 1800.0, 1e-4);
}

class FakeTask : public CStatisticsTask {
public:
    bool IsStarted() const override { return started; }
    double GetStartTime() const override { return start; }
    double GetFinishTime() const override { return finish; }
    double GetTotalDistance() const override { return 100000.0; }
    double GetDistanceAtSample(const HistSample& sample) const override {
        // Remembers which sample was asked about, so a test can see where the window began, or
        // that the task was not asked at all. The member is mutable because this method is const.
        seen = sample.time;
        return 40000.0;
    }

    bool started = true;
    double start = UnknownValue;
    double finish = UnknownValue;
    mutable double seen = UnknownValue;
};

// The window ends at the finish, or at the newest sample when there is none, and begins statTime
// earlier but not before the task's start.
TEST_F(FlightStatHistoryTest, AStartedTaskBoundsTheRecentStatistics) {
    settings->system.statTime = 3600;
    FakeTask task;
    // Finished at 1:30: the hour before it, but not before the start at 0:50.
    task.start = At(50 * 60.0);
    // An hour before minute 90 is minute 30, but the start at minute 50 is later and wins, which
    // leaves 40 minutes.
    task.finish = At(90 * 60.0);
    FlightStatValues v = stat.GetRecentValues(&task);
    EXPECT_NEAR(v.duration * 86400.0, 40 * 60.0, 1e-3);
    EXPECT_EQ(task.seen, At(50 * 60.0));
    EXPECT_EQ(v.distance, 60000.0); // the total less the distance at the first sample
    // Not finished: the last hour of the flight.
    task.finish = UnknownValue;
    task.start = At(0.0);
    v = stat.GetRecentValues(&task);
    EXPECT_NEAR(v.duration * 86400.0, 3600.0, 1e-3);
    EXPECT_EQ(task.seen, At(60 * 60.0));
    // A task not started plays no part.
    task.started = false;
    task.seen = UnknownValue;
    v = stat.GetRecentValues(&task);
    EXPECT_UNKNOWN(task.seen);
    // Back to the path through the history: 60 minutes of 500 m, instead of the task's 60 km.
    EXPECT_NEAR(v.distance, 30000.0, 1.0);
}

// Two separate cases: no history registered at all, and one registered but empty. The take-off
// before the second supplies the times, so only the missing samples can make the values unknown.
TEST_F(FlightStatTest, WithoutAHistoryEveryValueIsUnknown) {
    const std::wstring none = CFlightStat::FormatStatistics(FlightStatValues{});
    EXPECT_EQ(stat.GetFlightStatistics(), none);
    EXPECT_EQ(stat.GetRecentStatistics(), none);
    CHistBuf empty;
    empty.Allocate(10);
    ScopedGlobal registered(empty);
    TakeOff();
    EXPECT_EQ(stat.GetFlightStatistics(), none);
    EXPECT_EQ(stat.GetRecentStatistics(), none);
}

// ---- the recovery file ----------------------------------------------------------------------

constexpr std::size_t kHeaderBytes = 10; // "2.3" as the archive writes it
// Seven doubles and one flag byte follow the header, 67 bytes in all. A change to what is saved
// has to change this size and the offsets used below.
constexpr std::size_t kFileBytes = kHeaderBytes + 7 * 8 + 1;

class FlightStatRecoveryTest : public FlightStatTest {
protected:
    std::filesystem::path File() const { return settings.File("mzm_fltstat.rcv"); }
    std::string Bytes() const {
        std::string bytes;
        // A fatal assertion cannot be used in a function that returns a value, so a failed read is
        // recorded and an empty or partial string goes back to the caller.
        EXPECT_TRUE(plat::ReadWholeFile(File(), bytes));
        return bytes;
    }
    void Write(const std::string& bytes) const {
        ASSERT_TRUE(plat::WriteFileAtomic(File(), bytes.data(), bytes.size()));
    }
    // The flight in the air, started, with a site.
    void Fly() {
        // Take-off is not saved; only the last fix, which starts the flight at 60 s, writes the
        // file.
        TakeOff();
        stat.Update(Plane(60.0, 700.0, kPlaneFlying | kPlaneCirclingLeft, 25.0), true);
    }
};

TEST_F(FlightStatRecoveryTest, TheFileHoldsTheSiteTheFourTimesAndTheFlag) {
    Fly();
    const std::string bytes = Bytes();
    ASSERT_EQ(bytes.size(), kFileBytes);
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + kHeaderBytes;
    const FlightStatState s = stat.GetState();
    // In the order of the file. The damage test counts its items in the same order, so the two
    // must change together.
    const double want[] = {s.referenceAltitude, s.referenceLatitude, s.referenceLongitude,
                           s.lastGroundTime,    s.takeOffTime,       s.lastFlyingTime,
                           s.startTime};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(codec::GetLe<double>(p + 8 * i), want[i]) << i;
    }
    // The flag byte follows the seven doubles, at 7 * 8 = 56. It is 0 because the ground fix has
    // been taken.
    EXPECT_EQ(p[56], 0);
    EXPECT_EQ(want[6], At(60.0));
    EXPECT_EQ(want[0], kSiteAltitude);
}

TEST_F(FlightStatRecoveryTest, LoadRestoresTheStateAndTheFlightGoesOn) {
    Fly();
    const FlightStatState saved = stat.GetState();
    // The other object name makes no difference to the file: both objects use the same one in the
    // recovery folder.
    CFlightStat restored(L"Restored");
    ASSERT_TRUE(restored.LoadRecovery());
    const FlightStatState s = restored.GetState();
    EXPECT_EQ(s.startTime, saved.startTime);
    EXPECT_EQ(s.lastGroundTime, saved.lastGroundTime);
    EXPECT_EQ(s.takeOffTime, saved.takeOffTime);
    EXPECT_EQ(s.lastFlyingTime, saved.lastFlyingTime);
    EXPECT_EQ(s.referenceAltitude, saved.referenceAltitude);
    EXPECT_EQ(s.referenceLatitude, saved.referenceLatitude);
    EXPECT_EQ(s.referenceLongitude, saved.referenceLongitude);
    EXPECT_EQ(s.firstFix, saved.firstFix);
    EXPECT_TRUE(restored.HasStarted());
    // Flying straight with no vario could not start a flight by itself, so the start seen next can
    // only come from the file.
    restored.Update(Plane(120.0, 800.0, kPlaneFlying, 25.0), false);
    EXPECT_EQ(restored.GetStartTime(), At(60.0));
    EXPECT_EQ(restored.GetState().lastFlyingTime, At(120.0));
    // The first-fix flag too.
    stat.Reset();
    ASSERT_TRUE(stat.SaveRecovery());
    ASSERT_TRUE(restored.LoadRecovery());
    EXPECT_TRUE(restored.GetState().firstFix);
    EXPECT_EQ(restored.GetStartTime(), -1.0);
}

TEST_F(FlightStatRecoveryTest, EveryFixWithSaveRewritesTheFile) {
    stat.Update(Plane(0.0, kSiteAltitude, 0), true);
    EXPECT_EQ(Bytes().size(), kFileBytes);
    for (int i = 1; i <= 3; ++i) {
        stat.Update(Plane(i, kSiteAltitude, kPlaneFlying, 20.0), true);
        CFlightStat restored(L"Restored");
        ASSERT_TRUE(restored.LoadRecovery());
        EXPECT_EQ(restored.GetState().lastFlyingTime, At(i));
    }
    // The state moves on in memory while the file keeps the third fix, as the reload shows.
    stat.Update(Plane(10.0, kSiteAltitude, kPlaneFlying, 20.0), false);
    CFlightStat restored(L"Restored");
    ASSERT_TRUE(restored.LoadRecovery());
    EXPECT_EQ(restored.GetState().lastFlyingTime, At(3.0)); // not saved
}

// A file must have exactly the expected length. A refusal also resets the object, so that old
// state is not mistaken for recovered state.
TEST_F(FlightStatRecoveryTest, AFileCutShortAtAnyLengthOrTooLongIsRefused) {
    Fly();
    const std::string bytes = Bytes();
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        Write(bytes.substr(0, n));
        CFlightStat restored(L"Restored");
        restored.Update(Plane(0.0, 300.0, 0), false); // something to lose
        EXPECT_FALSE(restored.LoadRecovery()) << n;
        const FlightStatState s = restored.GetState();
        EXPECT_EQ(s.startTime, -1.0) << n;
        EXPECT_TRUE(s.firstFix) << n;
        EXPECT_UNKNOWN(s.referenceAltitude);
        EXPECT_UNKNOWN(s.lastGroundTime);
    }
    Write(bytes + '\0');
    CFlightStat longer(L"Longer");
    EXPECT_FALSE(longer.LoadRecovery());
    // The same object then accepts the whole file: an earlier refusal does not stick.
    Write(bytes);
    EXPECT_TRUE(longer.LoadRecovery());
}

TEST_F(FlightStatRecoveryTest, ADamagedFileIsRefused) {
    Fly();
    const std::string good = Bytes();
    struct Patch {
        std::size_t item; // 0..6 the doubles, 7 the flag
        double value;
        std::uint8_t flag;
    };
    // Being finite is not enough: 2.0 rad exceeds the quarter turn of about 1.57, -7.0 is more
    // than a full turn, and 1e300 is finite but absurd as an altitude. For the flag only 0 and 1
    // are accepted.
    const Patch patches[] = {
        {0, kNaN, 0},  {1, 2.0, 0}, // a latitude beyond the pole
        {2, -7.0, 0},  {2, std::numeric_limits<double>::infinity(), 0},
        {0, 1e300, 0}, // a site no flight takes off from
        {3, kNaN, 0},  {6, -std::numeric_limits<double>::infinity(), 0},
        {7, 0.0, 2},   {7, 0.0, 0xFF},
    };
    for (const Patch& patch : patches) {
        // Each patch starts from the good bytes, so exactly one item is wrong and the refusal can
        // be put down to it.
        std::string bytes = good;
        auto* p = reinterpret_cast<std::uint8_t*>(bytes.data()) + kHeaderBytes;
        if (patch.item < 7) {
            codec::PutLe(p + 8 * patch.item, patch.value);
        } else {
            p[56] = patch.flag;
        }
        Write(bytes);
        CFlightStat restored(L"Restored");
        EXPECT_FALSE(restored.LoadRecovery()) << patch.item << " " << patch.value;
        EXPECT_EQ(restored.GetStartTime(), -1.0);
        EXPECT_UNKNOWN(restored.GetState().referenceLatitude);
    }
    // Unknown places and a flag of 1 are fine.
    std::string bytes = good;
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data()) + kHeaderBytes;
    // Offset 8 is the latitude. UnknownValue has to pass the range check, since a state saved
    // before any site is known holds it.
    codec::PutLe(p + 8, UnknownValue);
    p[56] = 1;
    Write(bytes);
    CFlightStat restored(L"Restored");
    EXPECT_TRUE(restored.LoadRecovery());
    EXPECT_TRUE(restored.GetState().firstFix);
}

// With no folder, loading fails without touching the state. This differs from a folder whose file
// is missing or damaged, where loading resets it.
TEST_F(FlightStatRecoveryTest, WithoutSettingsOrFolderNothingIsReadOrWritten) {
    Fly();
    settings->system.recoverFolder.clear();
    stat.Update(Plane(200.0, 700.0, kPlaneFlying, 25.0), true);
    EXPECT_FALSE(stat.SaveRecovery());
    EXPECT_FALSE(stat.LoadRecovery());
    // Nothing was reset.
    EXPECT_EQ(stat.GetStartTime(), At(60.0));
}

// Deleting reports success when the file is absent afterwards, whether or not there was one, so it
// can be repeated.
TEST_F(FlightStatRecoveryTest, AMissingFileResetsAndFails) {
    Fly();
    EXPECT_TRUE(stat.DeleteRecovery());
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_FALSE(stat.LoadRecovery());
    EXPECT_EQ(stat.GetStartTime(), -1.0);
    EXPECT_UNKNOWN(stat.GetState().referenceAltitude);
    EXPECT_TRUE(stat.DeleteRecovery()); // nothing there: still true
    // The next save makes it again.
    Fly();
    EXPECT_TRUE(std::filesystem::exists(File()));
}

} // namespace
