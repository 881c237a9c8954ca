// ctest-labels: threads
#include "core/base/ZelCS.h"
#include "core/base/ZelEvent.h"
#include "core/base/ZelList.h"
#include "platform/os/Clock.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using test::Eventually;

TEST(ZelCS, RegistersWhileAliveAndOnlyANamedLockHasASection) {
    const int before = CSList().GetCount();
    {
        CZelCS unnamed(L"");
        CZelCS named(L"MapCS");
        EXPECT_FALSE(unnamed.IsValid());
        EXPECT_TRUE(named.IsValid());
        EXPECT_EQ(named.GetName(), L"MapCS");
        ASSERT_EQ(CSList().GetCount(), before + 2);
        EXPECT_EQ(CSList().GetAt(before), &unnamed);
        EXPECT_EQ(CSList().GetAt(before + 1), &named);
        // A lock without a section ignores Lock and Unlock instead of touching nothing.
        unnamed.Lock();
        unnamed.Unlock();
        named.DeleteSection();
        EXPECT_FALSE(named.IsValid());
        named.DeleteSection();
        named.Lock();
        named.Unlock();
    }
    EXPECT_EQ(CSList().GetCount(), before);
}

TEST(ZelCS, TheHolderMayReenterAndOthersWaitUntilTheLastUnlock) {
    CZelCS cs(L"CSReader");
    cs.Lock();
    cs.Lock(); // re-entry by the owner
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        cs.Lock();
        acquired = true;
        cs.Unlock();
    });
    cs.Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired.load()); // still held once
    cs.Unlock();
    other.join();
    EXPECT_TRUE(acquired.load());
}

TEST(ZelCS, UnlockByAThreadThatDoesNotHoldItIsRefused) {
    CZelCS cs(L"TaskCS");
    cs.Lock();
    std::thread([&] { cs.Unlock(); }).join();
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        cs.Lock();
        acquired = true;
        cs.Unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired.load());
    cs.Unlock();
    other.join();
    EXPECT_TRUE(acquired.load());
}

TEST(ZelCS, GuardsSharedDataAcrossThreads) {
    CZelCS cs(L"HardwareCS");
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                std::lock_guard<CZelCS> hold(cs);
                cs.Lock(); // nested, as the instrument code re-enters "CSReader"
                ++counter;
                cs.Unlock();
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(counter, 80000);
}

TEST(ZelEvent, AnEventWithoutANameHasNoHandle) {
    const int before = EventList().GetCount();
    {
        CZelEvent ev(L"", true, true);
        EXPECT_EQ(EventList().GetCount(), before + 1);
        EXPECT_FALSE(ev.IsValid());
        EXPECT_FALSE(ev.Set());
        EXPECT_FALSE(ev.Reset());
        EXPECT_FALSE(ev.Pulse());
        EXPECT_EQ(ev.Wait(0), 0xFFFFFFFFu);
        EXPECT_EQ(ev.Wait(CZelEvent::kInfinite), 0xFFFFFFFFu);
    }
    EXPECT_EQ(EventList().GetCount(), before);
}

TEST(ZelEvent, WaitZeroTestsTheStateOfBothKinds) {
    CZelEvent autoEv(L"SyncTestAuto", true, false);
    EXPECT_TRUE(autoEv.IsValid());
    EXPECT_EQ(autoEv.Wait(0), 0u);   // initially signalled
    EXPECT_EQ(autoEv.Wait(0), 258u); // taken by that wait
    EXPECT_TRUE(autoEv.Set());
    EXPECT_TRUE(autoEv.Reset());
    EXPECT_EQ(autoEv.Wait(0), 258u);

    CZelEvent manual(L"SyncTestManual", false, true);
    EXPECT_EQ(manual.Wait(0), 258u);
    EXPECT_TRUE(manual.Set());
    EXPECT_EQ(manual.Wait(0), 0u);
    EXPECT_EQ(manual.Wait(0), 0u); // stays signalled
    EXPECT_TRUE(manual.Pulse());   // nobody waits: only the state changes
    EXPECT_EQ(manual.Wait(0), 258u);

    autoEv.Close();
    EXPECT_FALSE(autoEv.IsValid());
    EXPECT_EQ(autoEv.Wait(0), 0xFFFFFFFFu);
}

TEST(ZelEvent, TimedWaitRunsOutInProgramTime) {
    plat::ScopedTimeScale fast(1000.0);
    CZelEvent ev(L"SyncTestTimeout", false, false);
    EXPECT_EQ(ev.Wait(5000), 258u); // about 5 ms of real time
}

TEST(ZelEvent, TwoObjectsWithOneNameShareTheEvent) {
    CZelEvent a(L"SyncTestShared", false, false);
    CZelEvent b(L"SyncTestShared", true, true); // opens the existing one: mode and state stay
    EXPECT_EQ(b.Wait(0), 258u);
    EXPECT_TRUE(a.Set());
    EXPECT_EQ(b.Wait(0), 0u);
    EXPECT_EQ(a.Wait(0), 258u); // auto-reset: the signal went to b
}

// A set of an auto-reset event releases exactly one of the waiting threads.
TEST(ZelEvent, AnAutoResetSetReleasesExactlyOneWaiter) {
    CZelEvent ev(L"SyncTestOneWaiter", false, false);
    auto shared = plat::Event::Open(L"SyncTestOneWaiter", false, false);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (ev.Wait(CZelEvent::kInfinite) == 0) {
                ++released;
            }
        });
    }
    ASSERT_TRUE(Eventually([&] { return shared->WaitingCount() == 3; }));
    EXPECT_TRUE(ev.Set());
    EXPECT_EQ(shared->WaitingCount(), 2); // exactly one left the queue
    ASSERT_TRUE(Eventually([&] { return released.load() == 1; }));
    EXPECT_EQ(ev.Wait(0), 258u); // and the signal is used up
    EXPECT_TRUE(ev.Pulse());
    EXPECT_EQ(shared->WaitingCount(), 1);
    EXPECT_TRUE(ev.Set());
    for (auto& t : waiters) {
        t.join();
    }
    EXPECT_EQ(released.load(), 3);
    EXPECT_EQ(ev.Wait(0), 258u);
}

TEST(ZelEvent, ManualResetReleasesEveryWaiter) {
    CZelEvent ev(L"SyncTestManualAll", false, true);
    auto shared = plat::Event::Open(L"SyncTestManualAll", true, false);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (ev.Wait(CZelEvent::kInfinite) == 0) {
                ++released;
            }
        });
    }
    ASSERT_TRUE(Eventually([&] { return shared->WaitingCount() == 3; }));
    EXPECT_TRUE(ev.Pulse());
    for (auto& t : waiters) {
        t.join();
    }
    EXPECT_EQ(released.load(), 3);
    EXPECT_EQ(ev.Wait(0), 258u); // a pulse leaves it non-signalled
}

// Closing one object does not pull the event from under a thread that waits through it.
TEST(ZelEvent, CloseWhileAnotherThreadWaits) {
    CZelEvent waiterSide(L"SyncTestClose", false, false);
    CZelEvent setterSide(L"SyncTestClose", false, false);
    auto shared = plat::Event::Open(L"SyncTestClose", false, false);
    std::atomic<std::uint32_t> result{1};
    std::thread waiter([&] { result = waiterSide.Wait(CZelEvent::kInfinite); });
    ASSERT_TRUE(Eventually([&] { return shared->WaitingCount() == 1; }));
    waiterSide.Close();
    EXPECT_FALSE(waiterSide.IsValid());
    EXPECT_TRUE(setterSide.Set());
    waiter.join();
    EXPECT_EQ(result.load(), 0u);
}

} // namespace
