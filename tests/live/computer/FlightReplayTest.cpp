// Real flights fed fix by fix through the flight computer: the flight start, the statistics
// and the optimised distance against the exact best route over every fix.
//
// The fixtures are public flights from the test files of the igc-parser project (MIT licence):
// fltopt_local_45km.igc a local soaring flight of 2.5 hours from a hill site at 596 m
// (fixes every 5 s), fltopt_triangle_250km.igc an ASW 19 flight of 4.3 hours over 250 km
// (fixes every 1 to 4 s; the B records cut to time, position and altitudes).

#include "FlightReplay.h"
#include "ComputerTestSupport.h"
#include "ExactRoute.h"
#include "core/text/Format.h"
#include "navdata/igc/Flight.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Flight {
    const char* file;
    // The flight start, UTC: on the hill site the first circling fix more than 50 m above
    // it; on the aerotow of the triangle a dip of 1.25 m/s at 427 m above the airfield.
    int start[3];
    int takeOff[3]; // the last fix on the ground
};

std::string Text(const int hms[3]) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hms[0], hms[1], hms[2]);
    return text;
}

class ReplayedFlight : public ::testing::TestWithParam<Flight> {
protected:
    void SetUp() override {
        settings->system.wind1 = true;
        settings->system.wind2 = true;
        settings->system.wind3 = true;
        settings->system.recoverFolder.clear(); // no recovery files: they play no part here
        CFlight flight;
        int error = 0;
        ASSERT_TRUE(
            flight.Load(std::filesystem::path(ZEL_FIXTURES_DIR) / GetParam().file, 0, error))
            << error;
        CPlaneData state(L"ReaderThreadState");
        for (int i = 0; i < flight.GetCount(); ++i) {
            test::StateFromFix(flight.GetAt(i), state);
            replay.Fix(state);
        }
    }

    // The places of the started flight with a valid fix: what the optimiser may use.
    std::vector<HistSample> StartedSamples() const {
        std::vector<HistSample> out;
        for (std::int32_t i = 0; i < replay.history.GetCount(); ++i) {
            HistSample s;
            EXPECT_TRUE(replay.history.GetSample(i, s));
            if ((s.flags & kPlaneFlightStarted) != 0 && (s.flags & kPlaneNoValidFix) == 0) {
                out.push_back(s);
            }
        }
        return out;
    }

    // Time stands still, so the optimisation takes every fix however slow the build.
    test::FakeClock clock;
    test::LiveSettings settings;
    test::FlightReplay replay;
};

TEST_P(ReplayedFlight, TheOptimisedDistanceIsWithinOnePercentOfTheExactBest) {
    const std::vector<HistSample> samples = StartedSamples();
    ASSERT_GT(samples.size(), 1000u);
    std::vector<GeoPoint> points;
    for (const HistSample& s : samples) {
        points.push_back(s.Position());
    }
    const FltOptResult result = replay.opt.Snapshot();
    for (int a = 0; a < FltOptResult::kRoutes; ++a) {
        const test::ExactRoute exact = test::BestExactRoute(points, a);
        const double found = result.totals[static_cast<std::size_t>(a)];
        // The exact best is the best: the optimiser's routes are routes of the flight.
        EXPECT_LE(found, exact.weighted * 1.0001) << a + 1 << " legs";
        EXPECT_GE(found, exact.weighted * 0.99) << a + 1 << " legs";
        const double cost = 100.0 * (1.0 - found / exact.weighted);
        std::printf("%s, %d legs: exact %.3f km, optimised %.3f km, the simplified track costs "
                    "%.3f %%\n",
                    GetParam().file, a + 1, exact.weighted / 1000.0, found / 1000.0, cost);
        if (a == FltOptResult::kRoutes - 1) {
            RecordProperty("six_leg_exact_m", static_cast<int>(exact.weighted));
            RecordProperty("six_leg_optimised_m", static_cast<int>(found));
        }
        // Every point of a route is a fix of the started flight, in time order.
        const auto& route = result.routes[static_cast<std::size_t>(a)];
        for (int i = 0; i <= a + 1; ++i) {
            EXPECT_GE(route[i].time, samples.front().time);
            EXPECT_LE(route[i].time, samples.back().time);
            if (i > 0) {
                EXPECT_LE(route[i - 1].time, route[i].time);
            }
        }
    }
    // The history was taken to its end, a few milliseconds a fix at most.
    EXPECT_EQ(result.lastTime, samples.back().time);
}

TEST_P(ReplayedFlight, TheFlightStartsAfterTheLaunchAndTheStatisticsFollowIt) {
    const Flight& f = GetParam();
    const FlightStatState state = replay.stat.GetState();
    ASSERT_TRUE(state.HasStarted());
    EXPECT_EQ(replay.takeOffs, 1);
    EXPECT_EQ(test::Hms(state.startTime), Text(f.start));
    EXPECT_EQ(test::Hms(state.takeOffTime), Text(f.takeOff));
    EXPECT_EQ(replay.firstStart, state.startTime);
    // Flag 0x0008 from the start on, never before it.
    const std::vector<HistSample> started = StartedSamples();
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started.front().time, state.startTime);
    for (std::int32_t i = 0; i < replay.history.GetCount(); ++i) {
        HistSample s;
        ASSERT_TRUE(replay.history.GetSample(i, s));
        EXPECT_EQ((s.flags & kPlaneFlightStarted) != 0, s.time >= state.startTime) << i;
    }
    // Thermals only after the start.
    const ThermalRing ring = replay.thermals.Snapshot();
    ASSERT_GT(ring.count, 5);
    EXPECT_GE(ring.Newest(ring.count - 1)->startTime, state.startTime);

    // The statistics of the whole flight: take-off to the last flying fix, with the
    // optimised distance of OptLegs (5: six legs).
    const FlightStatValues v = replay.stat.GetFlightValues();
    HistSample q;
    HistSample r;
    ASSERT_TRUE(replay.history.GetSample(replay.history.FindByTime(state.takeOffTime), q));
    ASSERT_TRUE(replay.history.GetSample(replay.history.FindByTime(state.lastFlyingTime), r));
    EXPECT_EQ(v.duration, r.time - q.time);
    EXPECT_EQ(v.distance, replay.opt.GetDistance(5));
    EXPECT_GT(v.averageVario, 0.3);
    EXPECT_LT(v.averageVario, 3.0);
    EXPECT_GT(v.circlingTime, 0.2 * v.duration * 86400.0);
    EXPECT_LT(v.circlingTime, 0.6 * v.duration * 86400.0);
    EXPECT_NEAR(v.averageSpeed, v.distance / (v.duration * 86400.0), 1e-9);
    EXPECT_LE(v.xcSpeed, v.averageSpeed);
    const std::wstring text = replay.stat.GetFlightStatistics();
    EXPECT_EQ(text, CFlightStat::FormatStatistics(v));
    EXPECT_NE(text.find(L"\r\nDis.flown: " + FormatDistance(v.distance, true) + L"\r\n"),
              std::wstring::npos)
        << text;
    std::printf("%s: start %s, %ls\n", f.file, test::Hms(state.startTime).c_str(), text.c_str());

    // The last hour, as the statistics page shows it.
    const FlightStatValues recent = replay.stat.GetRecentValues();
    EXPECT_NEAR(recent.duration * 86400.0, 3600.0, 10.0);
    EXPECT_GT(recent.distance, 5000.0);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReplayedFlight,
    ::testing::Values(Flight{"fltopt_local_45km.igc", {13, 46, 49}, {13, 37, 35}},
                      Flight{"fltopt_triangle_250km.igc", {10, 22, 19}, {10, 18, 52}}));

} // namespace
