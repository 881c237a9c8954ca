// ctest-labels: threads
#include "platform/os/Event.h"
#include "platform/os/Clock.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using test::Eventually;

TEST(Event, ANameIsSharedWhileSomeoneHoldsIt) {
    // Starts as true, so the false expected below must have been written by Open.
    bool existed = true;
    auto a = plat::Event::Open(L"EvShared", true, false, &existed);
    EXPECT_FALSE(existed);
    // This opener asks for auto-reset and signalled. Neither applies to an event that exists
    // already, so the wait below times out.
    auto b = plat::Event::Open(L"EvShared", false, true, &existed);
    EXPECT_TRUE(existed);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(b->IsManualReset()); // the first opener's mode stays
    EXPECT_EQ(b->Wait(0), plat::Event::kTimeout);
    // Both holders have to let go; with one left, the name would still lead to the old
    // manual-reset event.
    a.reset();
    b.reset();
    // Gone with its last holder: the name makes a new event now.
    auto c = plat::Event::Open(L"EvShared", false, true, &existed);
    EXPECT_FALSE(existed);
    EXPECT_FALSE(c->IsManualReset());
    EXPECT_EQ(c->Wait(0), plat::Event::kSignalled);

    // Unnamed events are private.
    auto d = plat::Event::Open(L"", false, false, &existed);
    auto e = plat::Event::Open(L"", false, false, &existed);
    EXPECT_FALSE(existed);
    // Both events are still held here, so equal pointers could not come from a reused address.
    EXPECT_NE(d, e);
}

TEST(Event, AutoResetKeepsOneSignalForTheNextWaiter) {
    auto ev = plat::Event::Open(L"", false, false);
    EXPECT_TRUE(ev->Set());
    EXPECT_TRUE(ev->Set()); // signals do not add up
    EXPECT_EQ(ev->Wait(0), plat::Event::kSignalled);
    EXPECT_EQ(ev->Wait(0), plat::Event::kTimeout);
    EXPECT_TRUE(ev->Set());
    EXPECT_TRUE(ev->Pulse()); // a pulse with nobody waiting clears the state
    EXPECT_EQ(ev->Wait(0), plat::Event::kTimeout);
}

TEST(Event, ATimedWaitEndsWithTheTimeoutOrTheSignal) {
    plat::ScopedTimeScale fast(1000.0);
    auto ev = plat::Event::Open(L"", false, false);
    EXPECT_EQ(ev->Wait(3000), plat::Event::kTimeout); // about 3 ms
    EXPECT_EQ(ev->WaitingCount(), 0);                 // the timed-out waiter left the queue

    std::atomic<std::uint32_t> result{12345};
    // At this time scale 600000000 ms are still ten minutes, so a prompt return can only come from
    // the signal.
    std::thread waiter([&] { result = ev->Wait(600000000u); });
    // The waiter must be queued before Set; otherwise the signal would be stored and taken on
    // arrival, and no wake-up would be tested.
    ASSERT_TRUE(Eventually([&] { return ev->WaitingCount() == 1; }));
    ev->Set();
    waiter.join();
    EXPECT_EQ(result.load(), plat::Event::kSignalled);
    EXPECT_EQ(ev->Wait(0), plat::Event::kTimeout); // the signal went to the waiter
}

TEST(Event, AutoResetReleasesWaitersOneAtATimeInOrder) {
    auto ev = plat::Event::Open(L"", false, false);
    std::vector<int> order;
    std::mutex mx;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&, i] {
            ev->Wait(plat::Event::kInfinite);
            std::lock_guard<std::mutex> lock(mx);
            order.push_back(i);
        });
        // Queue them one after the other.
        ASSERT_TRUE(Eventually([&] { return ev->WaitingCount() == i + 1; }));
    }
    for (int i = 0; i < 3; ++i) {
        ev->Set();
        // Read without Eventually: Set itself takes the waiter off the queue, so the count is down
        // when it returns. Of three waiters, two are left after the first Set.
        EXPECT_EQ(ev->WaitingCount(), 2 - i);
        // The released thread must have noted its number before the next Set, or two released
        // threads could race for the mutex and swap places in order.
        ASSERT_TRUE(Eventually([&] {
            std::lock_guard<std::mutex> lock(mx);
            return static_cast<int>(order.size()) == i + 1;
        }));
    }
    for (auto& t : waiters) {
        t.join();
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ev->Wait(0), plat::Event::kTimeout);
}

TEST(Event, ManualResetSetReleasesAllAndStaysSignalled) {
    auto ev = plat::Event::Open(L"", true, false);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            if (ev->Wait(plat::Event::kInfinite) == plat::Event::kSignalled) {
                ++released;
            }
        });
    }
    // With the four of them queued, a single Set has to wake them; late arrivals would merely find
    // the event signalled.
    ASSERT_TRUE(Eventually([&] { return ev->WaitingCount() == 4; }));
    ev->Set();
    for (auto& t : waiters) {
        t.join();
    }
    EXPECT_EQ(released.load(), 4);
    EXPECT_EQ(ev->Wait(0), plat::Event::kSignalled);
    ev->Reset();
    EXPECT_EQ(ev->Wait(0), plat::Event::kTimeout);
}

// Many setters and waiters at once: every set of an auto-reset event wakes at most one wait,
// and no wait returns without a set.
TEST(Event, AutoResetUnderContentionNeverReleasesMoreThanItWasSet) {
    auto ev = plat::Event::Open(L"", false, false);
    constexpr int kSets = 2000;
    std::atomic<int> woken{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            while (!stop.load()) {
                // The wait is a short one so that a waiter comes back to look at stop; an endless
                // wait would hang the join once the sets are over.
                if (ev->Wait(50) == plat::Event::kSignalled) {
                    ++woken;
                }
            }
        });
    }
    for (int i = 0; i < kSets; ++i) {
        ev->Set();
        // Yields 32 times in 2000 sets, at 0, 64 and so on up to 1984, to let waiters in between.
        if (i % 64 == 0) {
            std::this_thread::yield();
        }
    }
    stop = true;
    for (auto& t : waiters) {
        t.join();
    }
    // The last signal may have found no waiter, and it counts as one set not yet used. Sets on an
    // event already signalled merge, so the sum may be far below kSets but not above it.
    const int left = ev->Wait(0) == plat::Event::kSignalled ? 1 : 0;
    EXPECT_LE(woken.load() + left, kSets);
    EXPECT_GE(woken.load() + left, 1);
}

} // namespace
