// ctest-labels: threads
#include "platform/os/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// Elapsed ticks from a to b; "backwards" shows as a huge value.
std::uint32_t Elapsed(std::uint32_t a, std::uint32_t b) {
    return b - a;
}
constexpr std::uint32_t kBackwards = 0x80000000u;

struct ScaleReset {
    ~ScaleReset() { plat::SetTimeScale(1.0); }
};

TEST(Clock, TicksFollowTheMonotonicClock) {
    const auto realStart = std::chrono::steady_clock::now();
    const std::uint32_t t0 = plat::TickCount();
    plat::SleepMs(20);
    const std::uint32_t t1 = plat::TickCount();
    const auto realMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - realStart)
                            .count();
    EXPECT_GE(Elapsed(t0, t1), 20u);
    EXPECT_LE(Elapsed(t0, t1), static_cast<std::uint32_t>(realMs) + 1);
}

TEST(Clock, ScaledTimeRunsFasterAndNeverJumpsWhenTheScaleChanges) {
    ScaleReset reset;
    const std::uint32_t t0 = plat::TickCount();
    plat::SetTimeScale(1000.0);
    EXPECT_EQ(plat::TimeScale(), 1000.0);
    const std::uint32_t t1 = plat::TickCount();
    EXPECT_LT(Elapsed(t0, t1), kBackwards);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::uint32_t t2 = plat::TickCount();
    EXPECT_GE(Elapsed(t1, t2), 5000u); // 5 real ms are 5000 program ms
    plat::SetTimeScale(1.0);
    const std::uint32_t t3 = plat::TickCount();
    EXPECT_LT(Elapsed(t2, t3), kBackwards); // back to real time without going back
    // A very slow clock: 20 real ms are 0.02 program ms, so the tick moves by at most one (and
    // by no more than a thousandth of the real time, however long a busy machine slept).
    plat::SetTimeScale(0.001);
    const auto realStart = std::chrono::steady_clock::now();
    const std::uint32_t t4 = plat::TickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::uint32_t t5 = plat::TickCount();
    const auto realMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - realStart)
                            .count();
    EXPECT_LT(Elapsed(t3, t4), kBackwards);
    EXPECT_LE(Elapsed(t4, t5), static_cast<std::uint32_t>(realMs / 1000) + 1);
}

TEST(Clock, BadScalesAreIgnored) {
    ScaleReset reset;
    plat::SetTimeScale(4.0);
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
        plat::SetTimeScale(bad);
        EXPECT_EQ(plat::TimeScale(), 4.0);
    }
}

TEST(Clock, RealMsShrinksWaitsByTheScale) {
    ScaleReset reset;
    EXPECT_EQ(plat::RealMs(0), 0u);
    EXPECT_EQ(plat::RealMs(5), 5u);
    {
        plat::ScopedTimeScale fast(100.0);
        EXPECT_EQ(plat::TimeScale(), 100.0);
        EXPECT_EQ(plat::RealMs(5000), 50u);
        EXPECT_EQ(plat::RealMs(150), 2u); // rounded up
        EXPECT_EQ(plat::RealMs(1), 1u);   // never 0 for a real wait
        EXPECT_EQ(plat::RealMs(0), 0u);
        EXPECT_EQ(plat::RealMs(0xFFFFFFFFu), 0xFFFFFFFFu); // infinite stays infinite
    }
    EXPECT_EQ(plat::TimeScale(), 1.0);
    plat::SetTimeScale(0.5);
    EXPECT_EQ(plat::RealMs(100), 200u);
    EXPECT_EQ(plat::RealMs(3000000000u), 0xFFFFFFFEu); // saturated, not wrapped or infinite
}

TEST(Clock, SleepMsSleepsProgramTime) {
    plat::ScopedTimeScale fast(1000.0);
    const auto start = std::chrono::steady_clock::now();
    plat::SleepMs(10000); // 10 real ms
    plat::SleepMs(0);
    const auto real = std::chrono::steady_clock::now() - start;
    EXPECT_GE(real, std::chrono::milliseconds(10));
}

TEST(Clock, TickSourceAndSleepHookReplaceTheClock) {
    std::atomic<std::uint32_t> fake{0xFFFFFFFEu};
    std::vector<std::uint32_t> sleeps;
    plat::SetTickSource([&] { return fake.load(); });
    plat::SetSleepHook([&](std::uint32_t ms) {
        sleeps.push_back(ms);
        fake += ms;
    });
    EXPECT_EQ(plat::TickCount(), 0xFFFFFFFEu);
    plat::SleepMs(5);
    plat::SleepMs(0);
    EXPECT_EQ(plat::TickCount(), 3u);
    EXPECT_EQ(sleeps, (std::vector<std::uint32_t>{5, 0}));
    plat::SetSleepHook({});
    plat::SetTickSource({});
    const std::uint32_t real = plat::TickCount();
    plat::SleepMs(1);
    EXPECT_GE(Elapsed(real, plat::TickCount()), 1u);
    EXPECT_EQ(sleeps.size(), 2u);
}

// Readers on several threads never see the tick go back while another thread keeps changing
// the scale.
TEST(Clock, TicksStayMonotonicWhileTheScaleChangesConcurrently) {
    ScaleReset reset;
    std::atomic<bool> stop{false};
    std::atomic<int> backwards{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            std::uint32_t last = plat::TickCount();
            while (!stop.load()) {
                const std::uint32_t now = plat::TickCount();
                if (Elapsed(last, now) >= kBackwards) {
                    ++backwards;
                }
                last = now;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        plat::SetTimeScale(i % 3 == 0 ? 1.0 : (i % 3 == 1 ? 250.0 : 0.25));
    }
    stop = true;
    for (auto& t : readers) {
        t.join();
    }
    EXPECT_EQ(backwards.load(), 0);
}

double OleOf(std::chrono::system_clock::time_point t) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return 25569.0 + static_cast<double>(ms) / 86400000.0;
}

TEST(Clock, UtcOleDateCarriesMilliseconds) {
    const double before = OleOf(std::chrono::system_clock::now());
    const double now = plat::NowUtcOle();
    const double after = OleOf(std::chrono::system_clock::now());
    const double oneMs = 1.0 / 86400000.0;
    EXPECT_GE(now, before - oneMs);
    EXPECT_LE(now, after + oneMs);
    // Time scaling leaves the wall clock alone.
    plat::ScopedTimeScale fast(1000.0);
    const double scaledBefore = OleOf(std::chrono::system_clock::now());
    const double scaled = plat::NowUtcOle();
    const double scaledAfter = OleOf(std::chrono::system_clock::now());
    EXPECT_GE(scaled, scaledBefore - oneMs);
    EXPECT_LE(scaled, scaledAfter + oneMs);
}

// A wall clock source replaces the system clock for UTC and local time alike, to the
// millisecond and also before 1970; without one the system clock is back.
TEST(Clock, WallClockSourceReplacesTheSystemClock) {
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "XST-2", 1); // two hours east of UTC, no daylight saving
    tzset();
    std::atomic<std::int64_t> ms{0};
    plat::SetWallClockSource([&] { return ms.load(); });
    const double oneMs = 1.0 / 86400000.0;
    struct Case {
        std::int64_t unixMs;
        double utc;
    };
    for (const Case c : {Case{0, 25569.0}, Case{1689422400123, 45122.5 + 123 * oneMs},
                         Case{-1, 25569.0 - oneMs}, Case{-86400000 - 500, 25568.0 - 500 * oneMs}}) {
        SCOPED_TRACE(c.unixMs);
        ms = c.unixMs;
        EXPECT_NEAR(plat::NowUtcOle(), c.utc, oneMs / 4);
        EXPECT_NEAR(plat::NowLocalOle(), c.utc + 2.0 / 24.0, oneMs / 4);
    }
    // Ticks are not wall time: the source leaves them to the monotonic clock.
    const std::uint32_t t0 = plat::TickCount();
    plat::SleepMs(2);
    EXPECT_GE(Elapsed(t0, plat::TickCount()), 2u);
    plat::SetWallClockSource({});
    if (oldTz) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    const double before = OleOf(std::chrono::system_clock::now());
    const double now = plat::NowUtcOle();
    EXPECT_GE(now, before - oneMs);
}

} // namespace
