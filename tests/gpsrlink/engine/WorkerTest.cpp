// The engine with its worker thread running, as the device drives it: blocking commands, a
// caller's limit on silence, cancel from another thread. The program's clock is held still
// and moved on only by the test, so every time-out expires exactly when the test says.

#include "EngineRig.h"
#include "support/Eventually.h"
#include "support/StoppableClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <vector>

namespace {

using enginetest::CGarminProtocol;
using enginetest::GarminEmulator;
using enginetest::LineTap;
using enginetest::Rig;
using P = CGarminProtocol;

// The progress callback counts position reports; it may also move the held clock on by a fixed
// step at each, as a slow receiver would take that long per record.
std::atomic<int> g_records{0};
std::atomic<std::uint32_t> g_stepPerRecord{0};
std::atomic<int> g_cancelAtRecord{-1};
test::StoppableClock* g_clock = nullptr;

int CountRecords(int /*value*/, int code) {
    if (code == drv::kProgressPosition) {
        if (g_stepPerRecord.load() > 0 && g_clock) {
            g_clock->Advance(g_stepPerRecord.load());
        }
        if (++g_records == g_cancelAtRecord.load()) {
            return drv::kCancelled;
        }
    }
    return 0;
}

std::vector<GarminEmulator::Waypoint> SomeWaypoints(int n) {
    std::vector<GarminEmulator::Waypoint> out;
    for (int i = 0; i < n; ++i) {
        GarminEmulator::Waypoint w;
        w.ident = "P" + std::to_string(i);
        w.lat = 45 + i * 0.01;
        w.lon = 7;
        out.push_back(w);
    }
    return out;
}

class Worker : public ::testing::Test {
protected:
    void SetUp() override {
        g_records = 0;
        g_stepPerRecord = 0;
        g_cancelAtRecord = -1;
        g_clock = &clock;
        ASSERT_GE(engine.Resume(), 0);
        ASSERT_EQ(engine.RunCommand(P::kOpen, 20000), 0);
        engine.SetCallback(&CountRecords);
    }
    void TearDown() override {
        engine.SetCallback(nullptr);
        engine.Stop();
        g_clock = nullptr;
    }

    std::future<int> Start(int code, int timeoutMs = 5000) {
        return std::async(std::launch::async,
                          [this, code, timeoutMs] { return engine.RunCommand(code, timeoutMs); });
    }
    static bool StillRunning(std::future<int>& f) {
        return f.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready;
    }

    test::StoppableClock clock;
    test::StoppableClock::Stopped hold{clock};
    GarminEmulator receiver;
    LineTap line{receiver};
    Rig rig{line};
    CGarminProtocol& engine = rig.engine;
};

TEST_F(Worker, CommandsRunOnTheWorker) {
    receiver.SetWaypoints(SomeWaypoints(12));
    EXPECT_EQ(engine.RunCommand(P::kRequestWaypoints, 5000), 0);
    EXPECT_EQ(engine.ReceivedWaypoints().GetSize(), 12);
    EXPECT_EQ(engine.RunCommand(P::kUnsupported, 5000), drv::kNotSupported);
    EXPECT_EQ(engine.RunCommand(P::kClose, 5000), 0);
    EXPECT_FALSE(engine.IsTransportOpen());
}

TEST_F(Worker, SilenceMidTransferTimesOutAndCancelsTheRequest) {
    receiver.SetWaypoints(SomeWaypoints(10));
    GarminEmulator::Faults faults;
    faults.stopAfterRecords = 3;
    receiver.SetFaults(faults);
    auto result = Start(P::kRequestWaypoints);
    ASSERT_TRUE(test::Eventually([] { return g_records.load() >= 3; }));
    clock.Advance(5000);
    EXPECT_TRUE(StillRunning(result));
    clock.Advance(2);
    EXPECT_EQ(result.get(), P::kTimedOut);
    // The worker let go of the transfer before the caller got its answer.
    ASSERT_EQ(engine.GetState(), P::kIdle);
    EXPECT_FALSE(engine.IsCancelRequested());
    EXPECT_EQ(engine.ReceivedWaypoints().GetSize(), 3);
    EXPECT_EQ(receiver.Commands().back(), 0); // abort
    // The session goes on.
    receiver.SetFaults({});
    EXPECT_EQ(engine.RunCommand(P::kRequestWaypoints, 5000), 0);
    EXPECT_EQ(engine.ReceivedWaypoints().GetSize(), 10);
}

TEST_F(Worker, TheLimitIsOnSilenceNotOnTheLengthOfATransfer) {
    GarminEmulator::Track track{"LONG", {}};
    for (std::uint32_t i = 0; i < 30; ++i) {
        GarminEmulator::TrackPoint p;
        p.lat = 46;
        p.lon = 7;
        p.time = 1000 + i;
        track.points.push_back(p);
    }
    receiver.SetTracks({track});
    const std::uint32_t start = clock.Now();
    g_stepPerRecord = 3000;
    EXPECT_EQ(engine.RunCommand(P::kRequestTracks, 5000), 0);
    EXPECT_GE(clock.Now() - start, 30U * 3000U);
    ASSERT_EQ(engine.ReceivedTracks().GetSize(), 1);
    EXPECT_EQ(engine.ReceivedTracks().GetAt(0)->points.GetSize(), 30);
}

TEST_F(Worker, CancelFromAnotherThreadEndsAStalledTransfer) {
    receiver.SetWaypoints(SomeWaypoints(6));
    GarminEmulator::Faults faults;
    faults.stopAfterRecords = 2;
    receiver.SetFaults(faults);
    auto result = Start(P::kRequestWaypoints);
    ASSERT_TRUE(test::Eventually([] { return g_records.load() >= 2; }));
    engine.Cancel();
    EXPECT_EQ(result.get(), drv::kCancelled);
    EXPECT_EQ(engine.GetState(), P::kIdle);
    EXPECT_FALSE(engine.IsCancelRequested());
    EXPECT_EQ(receiver.Commands().back(), 0);
}

TEST_F(Worker, CallbackCancelEndsTheCommandOnceTheWorkerLetGo) {
    receiver.SetWaypoints(SomeWaypoints(30));
    g_cancelAtRecord = 4;
    EXPECT_EQ(engine.RunCommand(P::kRequestWaypoints, 5000), drv::kCancelled);
    EXPECT_EQ(engine.GetState(), P::kIdle);
    const int kept = engine.ReceivedWaypoints().GetSize();
    EXPECT_GE(kept, 4);
    EXPECT_LT(kept, 30);
    EXPECT_EQ(receiver.Commands().back(), 0);
}

TEST_F(Worker, AnUnacknowledgedRequestKeepsItsResultAfterTheWait) {
    // The receiver refuses the request three times: the worker gives up on it at once and
    // waits for records all the same.
    GarminEmulator::Faults faults;
    faults.nakTimes = 3;
    receiver.SetFaults(faults);
    auto result = Start(P::kRequestWaypoints);
    ASSERT_TRUE(test::Eventually([&] { return engine.GetState() == P::kReceivingWaypoints; }));
    EXPECT_TRUE(StillRunning(result));
    clock.Advance(5001);
    EXPECT_EQ(result.get(), P::kNotAcknowledged);
    EXPECT_EQ(engine.GetState(), P::kIdle);
}

} // namespace
