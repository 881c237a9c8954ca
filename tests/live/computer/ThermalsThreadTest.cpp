// ctest-labels: threads
#include "live/computer/Thermals.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "live/state/PlaneData.h"
#include "support/Eventually.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kDay = 45000.0;
constexpr double kSecond = 1.0 / 86400.0;
constexpr int kClimbs = 150;
constexpr int kClimbSeconds = 50;

// Climb i starts at i x 200 s and rises at 1 to 5 m/s, by its number.
double RateOf(double startTime) {
    const long i = std::lround((startTime - kDay) / kSecond / 200.0);
    return 1.0 + static_cast<double>(i % 5);
}

// What a reader checks of every copy it gets: a whole ring, each climb consistent in itself.
std::string CheckRing(const ThermalRing& ring) {
    if (!ring.IsSound()) {
        return "unsound ring";
    }
    if (ring.count < ThermalRing::kSize && ring.head != ring.count) {
        return "head and count disagree";
    }
    for (int k = 0; k < ring.count; ++k) {
        const ThermalEntry& e = *ring.Newest(k);
        const double rate = RateOf(e.startTime);
        const double dt = e.Duration();
        if (dt <= 0.0) {
            if (e.averageClimb != 0.0F) {
                return "climb rate without a duration";
            }
        } else if (std::fabs(e.averageClimb - rate) > 1e-3 ||
                   std::fabs((e.exitAltitude - e.entryAltitude) - rate * dt) > 1e-2) {
            return "climb " + std::to_string(k) + " torn";
        }
    }
    return {};
}

} // namespace

TEST(ThermalsThreads, ReadersGetWholeRingsWhileTheReaderThreadWrites) {
    test::TempDir dir;
    CSettings settings(L"Settings");
    settings.system.recoverFolder = dir.path().wstring();
    ScopedGlobal registered(settings);

    CThermals thermals;
    std::atomic<bool> done{false};
    std::atomic<long> reads{0};
    std::vector<std::string> failures(2);

    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&, r] {
            double lastStart = 0.0;
            while (!done.load() && failures[r].empty()) {
                const ThermalRing ring = thermals.Snapshot();
                failures[r] = CheckRing(ring);
                if (ring.count > 0) {
                    if (ring.Newest()->startTime < lastStart) {
                        failures[r] = "went back in time";
                    }
                    lastStart = ring.Newest()->startTime;
                }
                const double average = thermals.GetAverageClimb(4);
                if (!IsUnknown(average) && (average < 0.0 || average > 5.0 + 1e-3)) {
                    failures[r] = "average " + std::to_string(average);
                }
                if (const auto e = thermals.GetClimb(r); e && e->endTime < e->startTime) {
                    failures[r] = "climb runs backwards";
                }
                ++reads;
            }
        });
    }

    // The writer starts once the readers read, so that they meet however the machine schedules
    // the threads.
    EXPECT_TRUE(test::Eventually([&] { return reads.load() > 0; }));
    std::thread writer([&] {
        CPlaneData plane(L"ReaderThreadState");
        std::optional<std::uint16_t> previous = kPlaneFlying | kPlaneFlightStarted;
        for (int i = 0; i < kClimbs; ++i) {
            const double start = i * 200.0;
            const double rate = RateOf(kDay + start * kSecond);
            for (int s = 0; s <= kClimbSeconds; ++s) {
                plane.Reset();
                plane.time = kDay + (start + s) * kSecond;
                plane.energyAltitude = 1000.0 + rate * s;
                plane.flags = kPlaneFlying | kPlaneFlightStarted;
                if (s < kClimbSeconds) {
                    plane.flags |= kPlaneCirclingRight;
                }
                // The recovery file now and then, as on every circling fix in flight.
                thermals.OnFix(plane, previous, s % 25 == 1);
                previous = plane.flags;
            }
        }
    });
    writer.join();
    done = true;
    for (auto& t : readers) {
        t.join();
    }
    EXPECT_EQ(failures[0], "");
    EXPECT_EQ(failures[1], "");
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(thermals.GetCount(), 100);
    EXPECT_EQ(thermals.Snapshot().head, kClimbs % 100);

    CThermals restored;
    ASSERT_TRUE(restored.LoadRecovery());
    EXPECT_EQ(restored.GetCount(), 100);
}

// A reset from the user-interface thread while the reader thread feeds fixes: the two writers
// take turns, and the ring is whole after each of them.
TEST(ThermalsThreads, AResetFromAnotherThreadDoesNotTearTheRing) {
    CThermals thermals;
    std::atomic<bool> done{false};
    std::thread resetter([&] {
        while (!done.load()) {
            thermals.Reset();
            std::this_thread::yield();
        }
    });
    CPlaneData plane(L"ReaderThreadState");
    std::string failure;
    for (int i = 0; i < 40 && failure.empty(); ++i) {
        for (int s = 0; s <= kClimbSeconds && failure.empty(); ++s) {
            plane.time = kDay + (i * 200.0 + s) * kSecond;
            plane.energyAltitude = 1000.0 + RateOf(kDay + i * 200.0 * kSecond) * s;
            if (s == 0) {
                thermals.Update(plane);
            }
            if (s < kClimbSeconds) {
                thermals.UpdateLast(plane, false);
            } else {
                thermals.EndClimb(plane);
            }
            failure = CheckRing(thermals.Snapshot());
        }
    }
    done = true;
    resetter.join();
    EXPECT_EQ(failure, "");
}
