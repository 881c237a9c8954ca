#include "support/StoppableClock.h"
#include "platform/os/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// Elapsed ticks, right across the counter's wrap; a step back shows as a huge value.
std::uint32_t Elapsed(std::uint32_t from, std::uint32_t to) {
    return to - from;
}

// Real time passes (a bounded spin on the steady clock, not on the ticks under test).
void LetRealTimePass(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
}

// A gesture made while the clock stands still lasts what the test advances, not what the
// machine took; afterwards the ticks run on from there.
TEST(StoppableClock, HeldStillTheTicksMoveOnlyByWhatTheTestAdvances) {
    test::StoppableClock clock;
    std::uint32_t stoppedAt = 0;
    {
        const test::StoppableClock::Stopped stopped(clock);
        stoppedAt = plat::TickCount();
        LetRealTimePass(std::chrono::milliseconds(20));
        EXPECT_EQ(plat::TickCount(), stoppedAt);
        clock.Advance(500);
        EXPECT_EQ(plat::TickCount(), stoppedAt + 500);
        EXPECT_EQ(clock.Now(), stoppedAt + 500);
    }
    // Running again, from where it stood: never before it.
    const std::uint32_t after = plat::TickCount();
    EXPECT_LT(Elapsed(stoppedAt + 500, after), 0x80000000u);
    // Sleeping stays real: the clock runs with it.
    plat::SleepMs(5);
    EXPECT_GE(Elapsed(after, plat::TickCount()), 5u);
}

// Threads that read the ticks while the test stops, advances and lets the clock go again never
// see them go back: their elapsed times stay small and positive.
TEST(StoppableClock, TicksNeverGoBackWhileTheTestStopsAndStartsThem) {
    test::StoppableClock clock;
    std::atomic<bool> done{false};
    std::atomic<int> backwards{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            std::uint32_t last = plat::TickCount();
            while (!done.load()) {
                const std::uint32_t now = plat::TickCount();
                if (Elapsed(last, now) >= 0x80000000u) {
                    backwards.fetch_add(1);
                }
                last = now;
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        const test::StoppableClock::Stopped stopped(clock);
        clock.Advance(static_cast<std::uint32_t>(i % 3));
    }
    clock.Advance(500);
    done.store(true);
    for (std::thread& t : readers) {
        t.join();
    }
    EXPECT_EQ(backwards.load(), 0);
}

} // namespace
