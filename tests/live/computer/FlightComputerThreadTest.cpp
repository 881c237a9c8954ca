// ctest-labels: threads
// The flight statistics and the flight optimisation written by the threads that write them in
// the program (the reader thread: statistics, history, a new flight; the target thread: the
// optimisation) while the draw and user-interface threads read them.
#include "live/computer/FlightStat.h"
#include "live/computer/FltOpt.h"

#include "ComputerTestSupport.h"
#include "core/geo/Geometry.h"
#include "live/computer/HistBuf.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using test::At;

const GeoPoint kOrigin{47.0 * test::kDeg, 8.0 * test::kDeg};

// The place of fix i of a flight that zigzags east in legs of 60 fixes, 100 m a fix.
GeoPoint Place(int i) {
    const int leg = i / 60;
    const int along = i % 60;
    const double east = i * 70.0;
    const double north = (leg % 2 == 0 ? along : 60 - along) * 70.0;
    return test::Offset(kOrigin, east, north);
}

// What a reader checks of each copy of the optimisation: every route whole, its weighted
// length the total it is kept for, its points in time order.
std::string CheckResult(const FltOptResult& r) {
    for (int a = 0; a < FltOptResult::kRoutes; ++a) {
        const std::int32_t total = r.totals[static_cast<std::size_t>(a)];
        if (total == 0) {
            continue;
        }
        double sum = 0.0;
        for (int i = 0; i <= a; ++i) {
            const FltOptPoint& p =
                r.routes[static_cast<std::size_t>(a)][static_cast<std::size_t>(i)];
            const FltOptPoint& q =
                r.routes[static_cast<std::size_t>(a)][static_cast<std::size_t>(i + 1)];
            if (q.time < p.time) {
                return "route " + std::to_string(a) + " runs backwards";
            }
            double d = 0.0;
            double bearing = 0.0;
            DistanceBearing(d, bearing, p.position, q.position);
            sum += std::floor(std::floor(d) * CFltOpt::kLegWeights[static_cast<std::size_t>(i)]);
        }
        if (std::fabs(sum - total) > a + 1.0) {
            return "route " + std::to_string(a) + " torn: " + std::to_string(sum) + " for " +
                   std::to_string(total);
        }
    }
    return {};
}

TEST(FlightComputerThreads,
     TheOptimisationIsReadWholeWhileTheTargetThreadWorksAndANewFlightBegins) {
    test::FakeClock clock; // no update runs out of its budget, however slow the build
    test::LiveSettings settings;
    CHistBuf hist;
    hist.Allocate(CHistBuf::kDefaultCapacity);
    CFltOpt opt;
    constexpr int kFixes = 1500;
    std::atomic<bool> writing{true};
    std::atomic<int> published{0};

    // The target thread: the optimisation after each fix it is woken for.
    std::thread target([&] {
        while (writing.load()) {
            opt.Update(hist, false);
            std::this_thread::yield();
        }
        opt.Update(hist, false);
    });

    std::string failure;
    const long reads = test::WithTwoReaders(
        [&] {
            const FltOptResult r = opt.Snapshot();
            const std::string f = CheckResult(r);
            if (!f.empty() && failure.empty()) {
                failure = f; // only the first; the test fails on it
            }
            (void)opt.GetDistance(5);
        },
        [&] {
            // The reader thread: two flights, the second after a take-off resets the
            // optimisation and clears the history, as the per-fix chain does.
            CPlaneData state(L"ReaderThreadState");
            for (int flight = 0; flight < 2; ++flight) {
                if (flight == 1) {
                    opt.Reset();
                    hist.Clear(0);
                }
                for (int i = 0; i < kFixes; ++i) {
                    state.time = At(flight * 10000.0 + i);
                    state.SetPosition(Place(flight == 0 ? i : i / 2));
                    state.flags = kPlaneFlying | kPlaneFlightStarted;
                    hist.AddSample(state, false);
                    published.fetch_add(1);
                    if (i % 97 == 0) {
                        std::this_thread::yield();
                    }
                }
            }
            writing = false;
            target.join();
        });
    EXPECT_EQ(failure, "");
    EXPECT_GT(reads, 0);
    EXPECT_EQ(published.load(), 2 * kFixes);
    // The second flight only: its history and nothing of the first.
    EXPECT_EQ(opt.Snapshot().lastTime, At(10000.0 + kFixes - 1));
    CFltOpt fresh(L"Fresh");
    fresh.Update(hist, false);
    EXPECT_EQ(fresh.Snapshot().totals, opt.Snapshot().totals);
}

TEST(FlightComputerThreads, ResetsFromOtherThreadsStopTheOptimisationAtOnce) {
    test::FakeClock clock;
    CHistBuf hist;
    hist.Allocate(CHistBuf::kDefaultCapacity);
    CPlaneData state(L"ReaderThreadState");
    for (int i = 0; i < 3000; ++i) {
        state.time = At(i);
        state.SetPosition(Place(i));
        state.flags = kPlaneFlying | kPlaneFlightStarted;
        hist.AddSample(state, false);
    }
    CFltOpt opt;
    std::atomic<bool> done{false};
    std::thread resetter([&] {
        while (!done.load()) {
            opt.Reset();
            std::this_thread::yield();
        }
    });
    std::string failure;
    for (int i = 0; i < 200 && failure.empty(); ++i) {
        opt.Update(hist, false);
        failure = CheckResult(opt.Snapshot());
    }
    done = true;
    resetter.join();
    EXPECT_EQ(failure, "");
    opt.Reset();
    EXPECT_EQ(opt.Update(hist, false), 3000);
    EXPECT_EQ(CheckResult(opt.Snapshot()), "");
}

// What a reader checks of each copy of the statistics' state.
std::string CheckState(const FlightStatState& s) {
    const auto known = [](double v) { return !IsUnknown(v); };
    if (s.HasStarted() && !(s.lastFlyingTime >= s.startTime)) {
        return "started after the last flying fix";
    }
    if (known(s.takeOffTime) && known(s.lastFlyingTime) && s.takeOffTime > s.lastFlyingTime) {
        return "took off after flying";
    }
    // In the air the take-off time is the last ground time; on the ground it lags behind.
    if (known(s.takeOffTime) && s.takeOffTime > s.lastGroundTime) {
        return "took off after the last ground fix";
    }
    if (known(s.lastFlyingTime) && s.lastFlyingTime > s.lastGroundTime &&
        s.takeOffTime != s.lastGroundTime) {
        return "flying without the take-off time";
    }
    if (known(s.referenceAltitude) &&
        (s.referenceAltitude < 400.0 || s.referenceAltitude > 500.0)) {
        return "site at " + std::to_string(s.referenceAltitude);
    }
    return {};
}

TEST(FlightComputerThreads, TheStatisticsAreReadWholeWhileTheReaderThreadWrites) {
    test::LiveSettings settings;
    CHistBuf hist;
    hist.Allocate(2000);
    CFltOpt opt;
    CFlightStat stat;
    ScopedGlobal globals[] = {ScopedGlobal(hist), ScopedGlobal(opt), ScopedGlobal(stat)};
    std::string failure;
    const long reads = test::WithTwoReaders(
        [&] {
            const std::string f = CheckState(stat.GetState());
            if (!f.empty() && failure.empty()) {
                failure = f;
            }
            // The statistics page, on the user-interface thread.
            const std::wstring text = stat.GetFlightStatistics();
            if (text.find(L"Duration") == std::wstring::npos && failure.empty()) {
                failure = "no text";
            }
            (void)stat.GetRecentStatistics();
        },
        [&] {
            CPlaneData state(L"ReaderThreadState");
            double t = 0.0;
            // Flights from sites between 400 and 500 m: on the ground, flying, landing.
            for (int flight = 0; flight < 20; ++flight) {
                const double site = 400.0 + flight * 5.0;
                for (int i = 0; i < 100; ++i, t += 1.0) {
                    state.Reset();
                    state.fixStatus = kFixValid;
                    state.time = At(t);
                    state.SetPosition(Place(i));
                    const bool flying = i >= 10 && i < 90;
                    state.flags = flying ? kPlaneFlying : 0;
                    if (flying && i % 20 < 10) {
                        state.flags |= kPlaneCirclingLeft;
                    }
                    state.baroAltitude = flying ? site + 10.0 * i : site;
                    state.groundSpeed = flying ? 30.0 : 0.0;
                    stat.Update(state, i % 20 == 0);
                    if (stat.HasStarted()) {
                        state.flags |= kPlaneFlightStarted;
                    }
                    hist.AddSample(state, false);
                    opt.Update(hist, false); // the target thread's part, here in line
                }
                if (flight == 10) {
                    stat.Reset(); // a new flight from elsewhere
                }
            }
        });
    EXPECT_EQ(failure, "");
    EXPECT_GT(reads, 0);
    CFlightStat restored(L"Restored");
    EXPECT_TRUE(restored.LoadRecovery());
}

} // namespace
