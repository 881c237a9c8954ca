// ctest-labels: threads
#include "core/base/ZelThread.h"
#include "core/base/ZelEventThread.h"
#include "core/base/ZelList.h"
#include "platform/os/Clock.h"
#include "platform/os/Event.h"
#include "platform/os/Thread.h"
#include "support/Eventually.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using test::Eventually;

// A gate the test opens for a worker: Wait blocks until Open.
class Latch {
public:
    void Open() {
        std::lock_guard<std::mutex> lock(m_mx);
        m_open = true;
        m_cv.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mx);
        m_cv.wait(lock, [&] { return m_open; });
    }

private:
    std::mutex m_mx;
    std::condition_variable m_cv;
    bool m_open = false;
};

// Records the calls the thread procedure makes, in order.
class Recorder {
public:
    void Add(const std::string& call) {
        std::lock_guard<std::mutex> lock(m_mx);
        m_calls.push_back(call);
    }
    std::vector<std::string> Calls() const {
        std::lock_guard<std::mutex> lock(m_mx);
        return m_calls;
    }

private:
    mutable std::mutex m_mx;
    std::vector<std::string> m_calls;
};

class OnePassThread : public CZelThread {
public:
    explicit OnePassThread(Recorder& rec) : CZelThread(L"OnePass", 77, 3), m_rec(rec) {}
    ~OnePassThread() override { Stop(); }
    bool OnStart(std::uint32_t param) override {
        m_rec.Add("OnStart " + std::to_string(param));
        return true;
    }
    void Run() override {
        m_rec.Add("Run");
        CZelThread::Run(); // one pass, then the loop ends
    }
    int OnExit() override {
        m_rec.Add("OnExit");
        return 42;
    }

private:
    Recorder& m_rec;
};

TEST(ZelThread, RegistersInTheThreadListInOrderOfCreation) {
    Recorder rec;
    const int before = ThreadList().GetCount();
    auto* a = new OnePassThread(rec);
    auto* b = new OnePassThread(rec);
    auto* c = new OnePassThread(rec);
    ASSERT_EQ(ThreadList().GetCount(), before + 3);
    EXPECT_EQ(ThreadList().GetAt(before), a);
    EXPECT_EQ(ThreadList().GetAt(before + 2), c);
    delete b;
    EXPECT_EQ(ThreadList().Find(b), -1);
    EXPECT_EQ(ThreadList().GetAt(before + 1), c);
    delete a;
    delete c;
    EXPECT_EQ(ThreadList().GetCount(), before);
    EXPECT_TRUE(rec.Calls().empty()); // never resumed: the procedure never ran
}

TEST(ZelThread, StopOnANeverResumedThreadReturnsAtOnce) {
    test::FakeClock clock(1000);
    Recorder rec;
    OnePassThread t(rec);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_FALSE(t.IsFinished());
    EXPECT_EQ(t.GetStartParam(), 77u);
    EXPECT_EQ(t.GetPriority(), 3);
    t.Stop();
    EXPECT_TRUE(clock.Sleeps().empty()); // not a single wait
    EXPECT_FALSE(t.IsAbandoned());
    EXPECT_TRUE(rec.Calls().empty());
}

TEST(ZelThread, ProcedureRunsStartLoopExitAndSetsFinished) {
    Recorder rec;
    OnePassThread t(rec);
    EXPECT_EQ(t.Resume(), 1); // created suspended
    ASSERT_TRUE(Eventually([&] { return t.IsFinished(); }));
    testing::internal::CaptureStderr();
    t.Stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(t.IsAbandoned());
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(rec.Calls(), (std::vector<std::string>{"OnStart 77", "Run", "OnExit"}));
    ASSERT_TRUE(Eventually([&] { return t.HasEnded(); }));
    EXPECT_EQ(t.GetExitCode(), 42);
    EXPECT_EQ(t.Resume(), 0); // nothing left to resume
}

// A Run that sleeps in slices while running: Stop finds it finished within a slice or two.
class SlicedThread : public CZelThread {
public:
    SlicedThread() : CZelThread(L"Sliced", 0, 3) {}
    ~SlicedThread() override { Stop(); }
    void Run() override {
        ++passes;
        SleepWhileRunning(50);
    }
    int OnExit() override {
        ++exits;
        return 0;
    }
    std::atomic<int> passes{0};
    std::atomic<int> exits{0};
};

TEST(ZelThread, StopOfAQuickRunFinishesWithoutReport) {
    SlicedThread t;
    EXPECT_EQ(t.Resume(), 1);
    ASSERT_TRUE(Eventually([&] { return t.passes.load() >= 2; }));
    testing::internal::CaptureStderr();
    t.Stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(t.IsFinished());
    EXPECT_FALSE(t.IsAbandoned());
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.exits.load(), 1);
}

// Stopping right after resuming: the thread may not even have started its procedure yet. It
// must still end in order instead of setting its running flag after Stop has returned.
TEST(ZelThread, StopRightAfterResumeAlwaysEndsTheThread) {
    for (int i = 0; i < 50; ++i) {
        SlicedThread t;
        t.Resume();
        t.Stop();
        ASSERT_TRUE(t.IsFinished()) << i;
        ASSERT_FALSE(t.IsRunning()) << i;
        ASSERT_FALSE(t.IsAbandoned()) << i;
        ASSERT_EQ(t.exits.load(), 1) << i;
    }
}

// Stop called by the thread on itself cannot wait for itself: it ends the loop after the pass.
class SelfStopper : public CZelThread {
public:
    SelfStopper() : CZelThread(L"SelfStopper", 0, 3) {}
    ~SelfStopper() override { Stop(); }
    void Run() override {
        ++passes;
        Stop();
    }
    std::atomic<int> passes{0};
};

TEST(ZelThread, StopFromTheThreadItselfEndsItsLoopWithoutWaiting) {
    test::FakeClock clock;
    SelfStopper t;
    testing::internal::CaptureStderr();
    t.Resume();
    ASSERT_TRUE(Eventually([&] { return t.IsFinished(); }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(t.passes.load(), 1);
    EXPECT_FALSE(t.IsAbandoned());
    EXPECT_TRUE(clock.Sleeps().empty());
}

// A Run that does not return until the test lets it.
class StuckThread : public CZelThread {
public:
    StuckThread() : CZelThread(L"StuckWorker", 0, 3) {}
    void Run() override {
        entered = true;
        release.Wait();
    }
    int OnExit() override {
        ++exits;
        return 5;
    }
    Latch release;
    std::atomic<bool> entered{false};
    std::atomic<int> exits{0};
};

TEST(ZelThread, AStuckRunIsReportedAndLeftRunningNotKilled) {
    StuckThread t;
    t.Resume();
    ASSERT_TRUE(Eventually([&] { return t.entered.load(); }));
    {
        // 5000 ms of program time pass in about 50 ms.
        plat::ScopedTimeScale fast(100.0);
        testing::internal::CaptureStderr();
        t.Stop();
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find("\"StuckWorker\""), std::string::npos) << report;
        EXPECT_NE(report.find("5000 ms"), std::string::npos) << report;
    }
    EXPECT_TRUE(t.IsAbandoned());
    EXPECT_FALSE(t.IsFinished());
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.Resume(), -1); // the handle is gone
    t.Stop();                  // and a second Stop has nothing to do
    // The thread was not killed: let its Run return and it ends in order.
    t.release.Open();
    ASSERT_TRUE(Eventually([&] { return t.IsFinished(); }));
    EXPECT_EQ(t.exits.load(), 1);
}

// The same time-out measured exactly: with a fake clock that each sleep advances, Stop gives up
// after the first check past 5000 ms, i.e. after 51 sleeps of 100 ms.
TEST(ZelThread, StopWaitsFiveThousandMsOfProgramTimeInSlicesOf100) {
    StuckThread t;
    t.Resume();
    ASSERT_TRUE(Eventually([&] { return t.entered.load(); }));
    {
        test::FakeClock clock(0xFFFFF000u); // the time-out spans the tick counter's wrap
        testing::internal::CaptureStderr();
        t.Stop();
        testing::internal::GetCapturedStderr();
        const auto sleeps = clock.Sleeps();
        EXPECT_EQ(sleeps.size(), 51u);
        for (auto ms : sleeps) {
            EXPECT_EQ(ms, 100u);
        }
    }
    EXPECT_TRUE(t.IsAbandoned());
    t.release.Open();
    ASSERT_TRUE(Eventually([&] { return t.IsFinished(); }));
}

// SleepWhileRunning, measured through the sleep hook on the calling thread.
class Idle : public CZelThread {
public:
    Idle() : CZelThread(L"Idle", 0, 0) {}
};

TEST(ZelThread, SleepWhileRunningSleepsInSlicesOf100) {
    test::FakeClock clock;
    Idle t;
    t.SetRunning(true);
    struct Case {
        std::uint32_t ms;
        std::vector<std::uint32_t> sleeps;
    };
    const Case cases[] = {
        {250, {100, 100, 50}},
        {100, {100}},
        {0, {0}},
        {30, {30}},
        {1000, std::vector<std::uint32_t>(10, 100)},
    };
    for (const Case& c : cases) {
        clock.ClearSleeps();
        t.SleepWhileRunning(c.ms);
        EXPECT_EQ(clock.Sleeps(), c.sleeps) << c.ms;
    }
    // Not running: one slice, then it notices.
    t.SetRunning(false);
    clock.ClearSleeps();
    t.SleepWhileRunning(250);
    EXPECT_EQ(clock.Sleeps(), (std::vector<std::uint32_t>{100}));
    clock.ClearSleeps();
    t.SleepWhileRunning(30); // below one slice nothing is checked
    EXPECT_EQ(clock.Sleeps(), (std::vector<std::uint32_t>{30}));
}

TEST(ZelThread, SleepWhileRunningEndsAfterTheSliceInWhichRunningDropped) {
    Idle t;
    t.SetRunning(true);
    int calls = 0;
    std::vector<std::uint32_t> sleeps;
    plat::SetSleepHook([&](std::uint32_t ms) {
        sleeps.push_back(ms);
        if (++calls == 2) {
            t.SetRunning(false);
        }
    });
    t.SleepWhileRunning(450);
    plat::SetSleepHook({});
    EXPECT_EQ(sleeps, (std::vector<std::uint32_t>{100, 100}));
}

TEST(ZelThread, PauseAndContinueOnlyMoveTheFlag) {
    Idle t;
    EXPECT_FALSE(t.IsPaused());
    t.Pause();
    EXPECT_TRUE(t.IsPaused());
    t.Continue();
    EXPECT_FALSE(t.IsPaused());
}

// A Run that takes one step per token the test hands it.
class SteppedThread : public CZelThread {
public:
    SteppedThread() : CZelThread(L"Stepped", 0, 3) {}
    ~SteppedThread() override { Stop(); }
    void Run() override {
        std::unique_lock<std::mutex> lock(mx);
        cv.wait(lock, [&] { return tokens > 0 || !IsRunning(); });
        if (tokens > 0) {
            --tokens;
            ++passes;
        }
    }
    void SetRunning(bool running) override {
        CZelThread::SetRunning(running);
        std::lock_guard<std::mutex> lock(mx);
        cv.notify_all();
    }
    void Give(int n) {
        std::lock_guard<std::mutex> lock(mx);
        tokens += n;
        cv.notify_all();
    }
    int Passes() {
        std::lock_guard<std::mutex> lock(mx);
        return passes;
    }
    int Tokens() {
        std::lock_guard<std::mutex> lock(mx);
        return tokens;
    }
    std::mutex mx;
    std::condition_variable cv;
    int tokens = 0;
    int passes = 0;
};

TEST(ZelThread, SuspendHoldsTheThreadBetweenPassesUntilResume) {
    SteppedThread t;
    EXPECT_EQ(t.Suspend(), 1); // created with count 1
    EXPECT_EQ(t.Resume(), 2);
    EXPECT_EQ(t.Resume(), 1); // now it starts
    t.Give(1);
    ASSERT_TRUE(Eventually([&] { return t.Passes() == 1; }));

    EXPECT_EQ(t.Suspend(), 0);
    // The pass under way completes; then the thread waits at its gate.
    t.Give(3);
    ASSERT_TRUE(Eventually([&] { return t.Passes() >= 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(t.Passes(), 2);
    EXPECT_EQ(t.Tokens(), 2);

    EXPECT_EQ(t.Resume(), 1);
    ASSERT_TRUE(Eventually([&] { return t.Passes() == 4; }));
    EXPECT_EQ(t.Resume(), 0);
}

TEST(ZelThread, StopReleasesASuspendedThread) {
    SteppedThread t;
    t.Resume();
    t.Give(1);
    ASSERT_TRUE(Eventually([&] { return t.Passes() == 1; }));
    t.Suspend();
    t.Give(1); // lets the current pass end; the next waits at the gate
    ASSERT_TRUE(Eventually([&] { return t.Passes() == 2; }));
    testing::internal::CaptureStderr();
    t.Stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(t.IsFinished());
    EXPECT_FALSE(t.IsAbandoned());
    EXPECT_EQ(t.Passes(), 2); // no pass after the stop
}

TEST(ZelThread, SuspendCountHasAMaximum) {
    Idle t;
    for (int i = 1; i < plat::Thread::kMaxSuspendCount; ++i) {
        ASSERT_EQ(t.Suspend(), i);
    }
    EXPECT_EQ(t.Suspend(), -1);
}

// Event thread: counts wake-ups and exits.
class Waker : public CZelEventThread {
public:
    explicit Waker(const std::wstring& eventName) : CZelEventThread(L"Waker", eventName, 9, 4) {}
    ~Waker() override { Stop(); }
    void OnEvent() override {
        std::lock_guard<std::mutex> lock(mx);
        ++events;
        cv.notify_all();
    }
    int OnExit() override {
        ++exits;
        return CZelEventThread::OnExit();
    }
    bool WaitForEvents(int n) {
        std::unique_lock<std::mutex> lock(mx);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return events >= n; });
    }
    int Events() {
        std::lock_guard<std::mutex> lock(mx);
        return events;
    }
    std::mutex mx;
    std::condition_variable cv;
    int events = 0;
    std::atomic<int> exits{0};
};

TEST(ZelEventThread, RunsOnEventOncePerSet) {
    Waker t(L"TargetEvent");
    EXPECT_EQ(t.GetEvent().GetName(), L"TargetEventRun");
    EXPECT_TRUE(t.GetEvent().IsValid());
    auto shared = plat::Event::Open(L"TargetEventRun", false, false);
    t.Resume();
    for (int i = 1; i <= 5; ++i) {
        // Wait until the thread sleeps on the event, so no set is merged into the one before.
        ASSERT_TRUE(Eventually([&] { return shared->WaitingCount() == 1; }));
        EXPECT_TRUE(t.GetEvent().Set());
        ASSERT_TRUE(t.WaitForEvents(i));
    }
    ASSERT_TRUE(Eventually([&] { return shared->WaitingCount() == 1; }));
    EXPECT_EQ(t.Events(), 5);
    t.Stop();
    EXPECT_TRUE(t.IsFinished());
    EXPECT_EQ(t.exits.load(), 1);
    EXPECT_EQ(t.Events(), 5);
}

TEST(ZelEventThread, WithoutAValidEventItEndsAtOnceWithoutOnEventOrOnExit) {
    Waker t(L"BrokenEvent");
    t.GetEvent().Close(); // as if the event could not be created
    EXPECT_FALSE(t.GetEvent().IsValid());
    t.Resume();
    ASSERT_TRUE(Eventually([&] { return t.HasEnded(); }));
    EXPECT_EQ(t.GetExitCode(), 0);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_FALSE(t.IsFinished());
    testing::internal::CaptureStderr();
    t.Stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(t.Events(), 0);
    EXPECT_EQ(t.exits.load(), 0);
}

TEST(ZelEventThread, StoppedWhileWaitingSkipsOnEventAndRunsOnExit) {
    Waker t(L"DrawEvent");
    auto shared = plat::Event::Open(L"DrawEventRun", false, false);
    t.Resume();
    ASSERT_TRUE(Eventually([&] { return shared->WaitingCount() == 1; }));
    EXPECT_TRUE(t.IsRunning());
    testing::internal::CaptureStderr();
    t.Stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(t.IsFinished());
    EXPECT_FALSE(t.IsAbandoned());
    EXPECT_EQ(t.Events(), 0);
    EXPECT_EQ(t.exits.load(), 1);
    ASSERT_TRUE(Eventually([&] { return t.HasEnded(); }));
    EXPECT_EQ(t.GetExitCode(), 0);
}

// Destroying a waiting event thread without an explicit Stop still ends it in order: the event
// thread stops itself while its event can still wake it.
class PlainEventThread : public CZelEventThread {
public:
    PlainEventThread() : CZelEventThread(L"Plain", L"ReaderEvent", 0, 4) {}
};

TEST(ZelEventThread, DestroyingAWaitingThreadWakesAndEndsIt) {
    auto shared = plat::Event::Open(L"ReaderEventRun", false, false);
    testing::internal::CaptureStderr();
    {
        PlainEventThread t;
        t.Resume();
        ASSERT_TRUE(Eventually([&] { return shared->WaitingCount() == 1; }));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(shared->WaitingCount(), 0);
}

} // namespace
