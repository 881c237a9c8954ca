// ctest-labels: threads
#include "app/ZelNMEAThread.h"

#include "ThreadTestSupport.h"
#include "support/Eventually.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>

namespace {

// A consumer whose work can be held at a gate.
class GatedConsumer : public CZelNMEAThread {
public:
    // The name given here is the stem the naming test checks: "Consumer" becomes "ConsumerCS",
    // "ConsumerPlaneData" and "ConsumerPD".
    GatedConsumer() : CZelNMEAThread(L"Consumer", L"ConsumerEvent", 0, 4) {}
    ~GatedConsumer() override {
        // The gate has to open first, because a Process call still waiting at it would keep the
        // thread from ending. Stopping here, not in the base class, matters too: the mutex and
        // condition variable are destroyed before the base destructor runs.
        Open();
        Stop();
    }
    void Process() override {
        // Counted before the gate, so Processed() tells how many works have begun, not how many
        // have ended.
        m_processed.fetch_add(1);
        std::unique_lock lock(m_mx);
        // With the gate open the predicate holds at once and the call passes straight through; it
        // also sends a spurious wake-up back to waiting.
        m_cv.wait(lock, [this] { return !m_closed; });
    }
    void Close() {
        std::lock_guard lock(m_mx);
        m_closed = true;
    }
    void Open() {
        {
            std::lock_guard lock(m_mx);
            m_closed = false;
        }
        m_cv.notify_all();
    }
    int Processed() const { return m_processed.load(); }
    std::wstring LockName() { return Lock().GetName(); }
    std::wstring StateName() { return PlaneDataLocked().GetName(); }
    std::wstring WorkName() { return WorkingData().GetName(); }

private:
    std::mutex m_mx;
    std::condition_variable m_cv;
    bool m_closed = false;
    std::atomic<int> m_processed{0};
};

TEST(ZelNMEAThread, NamesItsLockAndStateCopiesAfterItself) {
    GatedConsumer c;
    EXPECT_EQ(c.LockName(), L"ConsumerCS");
    EXPECT_EQ(c.StateName(), L"ConsumerPlaneData");
    EXPECT_EQ(c.WorkName(), L"ConsumerPD");
}

TEST(ZelNMEAThread, WakesOnNewDataAndCopiesTheReadersState) {
    auto reader = apptest::MakeReplayReader();
    GatedConsumer consumer;
    reader->AddConsumer(&consumer);
    EXPECT_EQ(consumer.GetSource(), reader.get());
    consumer.Resume();
    reader->Resume();
    // Every publication wakes it; at the end its copy is the reader's last state.
    ASSERT_TRUE(test::Eventually([&] {
        CPlaneData state;
        consumer.GetPlaneData(state);
        // Latitudes are in radians, so 1e-9 is about 6 mm on the ground.
        return std::fabs(state.latitude - apptest::kLastLat) < 1e-9 && !consumer.HasNewData();
    }));
    EXPECT_GE(consumer.GetEventCount(), 1u);
    // Without a pause each event leads to one Process call; the pause test below shows the two
    // counts drifting apart.
    EXPECT_EQ(consumer.Processed(), static_cast<int>(consumer.GetEventCount()));
    CPlaneData published;
    reader->GetPlaneData(published);
    CPlaneData copy;
    consumer.GetPlaneData(copy);
    EXPECT_EQ(copy.time, published.time);
    EXPECT_EQ(copy.longitude, published.longitude);
    reader->RemoveAllConsumers();
    EXPECT_EQ(consumer.GetSource(), nullptr);
    reader->Stop();
}

TEST(ZelNMEAThread, PauseWaitsUntilTheWorkInHandIsDone) {
    GatedConsumer consumer;
    consumer.Resume();
    // Shut before the signal, otherwise the work could be over before IsWorking() is ever seen
    // true.
    consumer.Close();
    consumer.SignalNewData();
    ASSERT_TRUE(test::Eventually([&] { return consumer.IsWorking(); }));

    // The work does not end while the gate is shut: no acknowledgement yet.
    EXPECT_FALSE(consumer.WaitPaused(0));
    // Pause blocks until the work ends, and only this thread opens the gate, so calling it here
    // directly would deadlock.
    std::future<void> pausing = std::async(std::launch::async, [&] { consumer.Pause(); });
    // IsPaused() turns true with the request alone, while WaitPaused reports whether the work has
    // really stopped.
    ASSERT_TRUE(test::Eventually([&] { return consumer.IsPaused(); }));
    EXPECT_FALSE(consumer.WaitPaused(20));
    consumer.Open();
    pausing.get(); // returns once the thread has left its work
    EXPECT_FALSE(consumer.IsWorking());
    EXPECT_EQ(consumer.Processed(), 1);

    // Paused: new data are copied, no work starts.
    consumer.SignalNewData();
    // Waiting for the second event proves the signal was taken, so an unchanged Processed() means
    // the work was held back and not merely late.
    ASSERT_TRUE(test::Eventually([&] { return consumer.GetEventCount() == 2; }));
    EXPECT_EQ(consumer.Processed(), 1);

    consumer.Continue();
    // A fresh signal starts the second work, which makes three signals but two works in all.
    consumer.SignalNewData();
    ASSERT_TRUE(test::Eventually([&] { return consumer.Processed() == 2; }));
}

TEST(ZelNMEAThread, PauseOfAnIdleOrUnstartedThreadReturnsAtOnce) {
    GatedConsumer idle;
    idle.Pause(); // never resumed
    EXPECT_TRUE(idle.WaitPaused(0));
    GatedConsumer running;
    running.Resume();
    running.Pause();
    EXPECT_TRUE(running.WaitPaused(0));
    running.Continue();
}

} // namespace
