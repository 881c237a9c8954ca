// ctest-labels: threads
#include "gpsrlink/base/LinkThread.h"
#include "gpsrlink/base/LinkLock.h"

#include "support/Eventually.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace {

using gpsr::CLinkThread;

// A worker that counts its passes and can be held inside one.
class Worker : public CLinkThread {
public:
    explicit Worker(bool startOk = true, int exitCode = 7)
        : CLinkThread(42, 3), m_startOk(startOk), m_exitCode(exitCode) {}
    // Releases a held pass first, since Stop would otherwise wait for a Run that cannot return.
    // Stopping here, and not only in the base class, ends the thread while the overrides it calls
    // still exist.
    ~Worker() override {
        release = true;
        Stop();
    }

    // Returning false skips the loop and OnExit, which leaves the exit code at 0.
    bool OnStart(std::int32_t parameter) override {
        startParameter = parameter;
        return m_startOk;
    }
    // One call is one pass; the base class calls it again as long as the running flag is set.
    void Run() override {
        passes.fetch_add(1);
        while (hold.load() && !release.load()) {
            std::this_thread::yield();
        }
    }
    int OnExit() override {
        exited = true;
        return m_exitCode;
    }

    using CLinkThread::SleepWhileRunning;

    // Atomic because the worker thread writes these while the test thread reads or sets them.
    std::atomic<int> passes{0};
    std::atomic<bool> hold{false};
    std::atomic<bool> release{false};
    std::atomic<bool> exited{false};
    std::atomic<std::int32_t> startParameter{-1};

private:
    bool m_startOk;
    int m_exitCode;
};

TEST(LinkThread, RunsFromResumeUntilStopAndEndsWithOnExit) {
    Worker worker;
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.Resume(), 1); // created suspended
    ASSERT_TRUE(test::Eventually([&] { return worker.passes.load() >= 3; }));
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_EQ(worker.startParameter.load(), 42);
    EXPECT_TRUE(worker.Stop());
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_TRUE(worker.IsFinished());
    EXPECT_TRUE(worker.exited.load());
    // Polled, so the test does not depend on the exit code being there the moment Stop returns.
    ASSERT_TRUE(test::Eventually([&] { return worker.ExitCode() == 7; }));
}

TEST(LinkThread, TheBaseRunEndsTheLoopAfterOnePass) {
    CLinkThread thread(0, 0);
    EXPECT_EQ(thread.Resume(), 1);
    ASSERT_TRUE(test::Eventually([&] { return thread.IsFinished(); }));
    EXPECT_FALSE(thread.IsRunning());
    // Stopping a thread that already ended by itself counts as success.
    EXPECT_TRUE(thread.Stop());
    EXPECT_EQ(thread.ExitCode(), 0);
}

TEST(LinkThread, AFailedStartNeverRuns) {
    Worker worker(false);
    worker.Resume();
    ASSERT_TRUE(test::Eventually([&] { return worker.ExitCode() == 0; }));
    EXPECT_EQ(worker.passes.load(), 0);
    // OnExit pairs with a successful OnStart, so it must not run after a failed one.
    EXPECT_FALSE(worker.exited.load());
    EXPECT_TRUE(worker.Stop());
}

TEST(LinkThread, StopBeforeResumeKeepsTheThreadFromRunning) {
    Worker worker;
    EXPECT_TRUE(worker.Stop());
    worker.Resume();
    // The thread still starts and goes through OnExit once resumed; only the passes are left out.
    ASSERT_TRUE(test::Eventually([&] { return worker.exited.load(); }));
    EXPECT_EQ(worker.passes.load(), 0);
}

TEST(LinkThread, SuspendAndResumeCountLikeThePlatform) {
    Worker worker;
    // Each call returns the suspend count from before it. The count starts at 1 and goes 0, 1, 2,
    // 1, 0 through these five calls, which return 1, 0, 1, 2, 1.
    EXPECT_EQ(worker.Resume(), 1);
    EXPECT_EQ(worker.Suspend(), 0);
    EXPECT_EQ(worker.Suspend(), 1);
    EXPECT_EQ(worker.Resume(), 2);
    EXPECT_EQ(worker.Resume(), 1);
    ASSERT_TRUE(test::Eventually([&] { return worker.passes.load() >= 1; }));
    // A suspended thread still ends on Stop.
    EXPECT_EQ(worker.Suspend(), 0);
    EXPECT_TRUE(worker.Stop());
    EXPECT_TRUE(worker.IsFinished());
}

TEST(LinkThread, PauseAndContinueOnlySetTheFlag) {
    Worker worker;
    EXPECT_FALSE(worker.IsPaused());
    worker.Pause();
    EXPECT_TRUE(worker.IsPaused());
    worker.Continue();
    EXPECT_FALSE(worker.IsPaused());
}

TEST(LinkThread, AThreadThatDoesNotEndIsReportedAfterFiveSecondsNotKilled) {
    Worker worker;
    // Set before Resume so that the very first pass is caught and the count stays at 1.
    worker.hold = true;
    worker.Resume();
    ASSERT_TRUE(test::Eventually([&] { return worker.passes.load() == 1; }));
    {
        // Lives only around Stop, so the five seconds pass on the fake clock and not in real time.
        test::FakeClock clock(1000);
        EXPECT_FALSE(worker.Stop());
        // Polled every 100 ms, given up at 5000 ms.
        const std::vector<std::uint32_t> sleeps = clock.Sleeps();
        ASSERT_FALSE(sleeps.empty());
        for (std::uint32_t ms : sleeps) {
            EXPECT_EQ(ms, 100u);
        }
        EXPECT_EQ(clock.Now() - 1000, 5000u);
    }
    // Still there, still in its pass: it was not terminated.
    EXPECT_FALSE(worker.IsFinished());
    EXPECT_FALSE(worker.exited.load());
    worker.release = true;
    ASSERT_TRUE(test::Eventually([&] { return worker.IsFinished(); }));
    // Stop gave up waiting but had already dropped the running flag, so the released thread
    // finishes its pass and starts no other.
    EXPECT_EQ(worker.passes.load(), 1);
    EXPECT_TRUE(worker.Stop());
}

TEST(LinkThread, SleepWhileRunningSleepsInSlicesAndEndsWhenTheFlagDrops) {
    Worker worker; // never resumed: the test thread sleeps on its behalf
    test::FakeClock clock;
    struct Case {
        bool running;
        std::uint32_t ms;
        std::vector<std::uint32_t> sleeps;
    };
    // A slice is 100 ms: 350 becomes three full slices and a rest of 50. A wait of 0 still makes
    // one sleep call, and a long wait with the flag down makes none.
    const Case cases[] = {
        {true, 350, {100, 100, 100, 50}},
        {true, 60, {60}},
        {true, 0, {0}},
        {false, 60, {60}}, // below one slice it sleeps once, whatever the flag
        {false, 1000, {}},
    };
    for (const Case& c : cases) {
        worker.SetRunning(c.running);
        clock.ClearSleeps();
        worker.SleepWhileRunning(c.ms);
        EXPECT_EQ(clock.Sleeps(), c.sleeps) << c.ms << (c.running ? " running" : " stopped");
    }
    worker.SetRunning(false);
}

TEST(LinkLock, GuardsAnUnsharedCounter) {
    gpsr::CLinkLock lock;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                // Alternates between the standard guard and the class's own Lock and Unlock, so
                // both ways must take the same lock.
                if (i % 2) {
                    std::lock_guard guard(lock);
                    ++counter;
                } else {
                    lock.Lock();
                    ++counter;
                    lock.Unlock();
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Four threads add 10000 each to a plain int; an increment outside the lock could get lost and
    // leave less than 40000.
    EXPECT_EQ(counter, 40000);
}

} // namespace
