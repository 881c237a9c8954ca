// ctest-labels: threads
#include "platform/os/Thread.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using test::Eventually;

TEST(Thread, TheProcedureWaitsForTheFirstResume) {
    std::atomic<int> calls{0};
    {
        plat::Thread t(
            [&] {
                ++calls;
                return 3;
            },
            "gate", 4);
        EXPECT_TRUE(t.IsValid());
        EXPECT_EQ(t.GetPriority(), 4);
        EXPECT_EQ(t.SuspendCount(), 1);
        EXPECT_FALSE(t.HasStarted());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(calls.load(), 0);
        EXPECT_EQ(t.Resume(), 1);
        ASSERT_TRUE(Eventually([&] { return t.HasEnded(); }));
        EXPECT_EQ(calls.load(), 1);
        EXPECT_EQ(t.ExitCode(), 3);
        EXPECT_EQ(t.Resume(), 0);
        EXPECT_TRUE(t.Join());
        EXPECT_FALSE(t.IsValid());
        EXPECT_EQ(t.Resume(), -1);
    }
    EXPECT_EQ(calls.load(), 1);
}

TEST(Thread, DestroyingANeverResumedThreadNeverRunsItsProcedure) {
    std::atomic<int> calls{0};
    {
        plat::Thread t([&] {
            ++calls;
            return 0;
        });
        EXPECT_EQ(t.Suspend(), 1);
        EXPECT_EQ(t.Resume(), 2); // count 1: still held
        EXPECT_FALSE(t.HasStarted());
        t.ReleaseGate(); // stopping does not start a thread that never started
    }
    EXPECT_EQ(calls.load(), 0);
}

TEST(Thread, SuspensionHoldsTheProcedureAtItsGateUntilResumeOrRelease) {
    std::atomic<int> passes{0};
    std::atomic<bool> stop{false};
    plat::Thread* self = nullptr;
    std::mutex mx;
    std::condition_variable cv;
    int allowed = 0;
    plat::Thread t([&] {
        while (!stop.load()) {
            self->WaitWhileSuspended();
            std::unique_lock<std::mutex> lock(mx);
            cv.wait(lock, [&] { return allowed > passes.load() || stop.load(); });
            if (allowed > passes.load()) {
                ++passes;
            }
        }
        return 0;
    });
    self = &t;
    t.Resume();
    auto allow = [&](int n) {
        std::lock_guard<std::mutex> lock(mx);
        allowed = n;
        cv.notify_all();
    };
    allow(1);
    ASSERT_TRUE(Eventually([&] { return passes.load() == 1; }));
    EXPECT_EQ(t.Suspend(), 0);
    allow(5); // one more pass (already past the gate), then held
    ASSERT_TRUE(Eventually([&] { return passes.load() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(passes.load(), 2);
    EXPECT_EQ(t.Resume(), 1);
    ASSERT_TRUE(Eventually([&] { return passes.load() == 5; }));
    EXPECT_EQ(t.Suspend(), 0);
    allow(6);
    ASSERT_TRUE(Eventually([&] { return passes.load() == 6; }));
    // Stopping: the gate opens for good although the count stays up.
    stop = true;
    {
        std::lock_guard<std::mutex> lock(mx);
        cv.notify_all();
    }
    t.ReleaseGate();
    EXPECT_EQ(t.SuspendCount(), 1);
    ASSERT_TRUE(Eventually([&] { return t.HasEnded(); }));
    EXPECT_TRUE(t.Join());
}

TEST(Thread, GiveUpLeavesTheThreadRunningOnItsOwn) {
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    {
        plat::Thread t([release, done] {
            while (!release->load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            done->store(true);
            return 0;
        });
        t.Resume();
        t.GiveUp();
        EXPECT_FALSE(t.IsValid());
        EXPECT_EQ(t.Resume(), -1);
        EXPECT_EQ(t.Suspend(), -1);
        EXPECT_FALSE(t.Join());
    } // destroying the object does not wait for it
    release->store(true);
    ASSERT_TRUE(Eventually([&] { return done->load(); }));
}

} // namespace
