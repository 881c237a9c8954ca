// ctest-labels: threads
#include "app/ZelTargetThread.h"

#include "ThreadTestSupport.h"
#include "app/map/MapViewLink.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "live/computer/LiveTargetEnvironment.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Window.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>
#include <mutex>

namespace {

using apptest::kDeg;

// The map window's side: a view target guarded by its own lock.
class FakeView : public CMapViewLink {
public:
    FakeView() {
        m_target.kind = kTargetTeamCode;
        m_target.lat = 47.6 * kDeg;
        m_target.lon = 11.6 * kDeg;
        m_target.elev = 600.0;
        m_target.name = L"Goal";
    }
    // The target thread takes its target through this call while the test may be reading it
    // through Target(), so both copy under the same lock.
    bool CopyViewTarget(CTargetData& out) override {
        std::lock_guard lock(m_mx);
        out.CopyFrom(m_target);
        return true;
    }
    // The view offers no bearing of its own.
    double GetViewBearing() override { return UnknownValue; }
    void Target(CTargetData& out) {
        std::lock_guard lock(m_mx);
        out.CopyFrom(m_target);
    }

private:
    std::mutex m_mx;
    CTargetData m_target;
};

TEST(ZelTargetThread, AltitudeBand) {
    struct Case {
        bool show;
        double altitude;
        int meTime;
        double vario;
        bool inside;
    };
    const Case cases[] = {
        {true, 1000.0, 0, UnknownValue, false}, // the lower bound is outside
        {true, 1100.0, 0, UnknownValue, true},
        {true, 1200.0, 0, UnknownValue, false},
        {true, 950.0, 30, 2.0, true},           // 950 + 30 x 2 = 1010
        {true, 950.0, 0, 2.0, false},           // no prediction time
        {true, 950.0, 30, UnknownValue, false}, // no average vario
        {false, 1100.0, 0, UnknownValue, false},
        {true, UnknownValue, 30, 2.0, false},
    };
    for (const Case& c : cases) {
        // The base altitude is 1000 in every case. Both 1000 and 1200 fall outside and 1100
        // inside, so neither end counts. Average vario times prediction time is added to the
        // altitude before the comparison; if either is missing, the present altitude decides
        // alone, which leaves 950 outside.
        EXPECT_EQ(CZelTargetThread::IsInAltitudeBand(c.show, c.altitude, 1000.0, c.meTime, c.vario),
                  c.inside)
            << c.altitude << " " << c.meTime;
    }
}

TEST(ZelTargetThread, FiguresOfAReplayEqualThoseComputedDirectly) {
    CSettings settings(L"Settings");
    // Declared after the settings, so it is destroyed first and the global entry is gone before
    // the object it refers to. The environment and its installation below follow the same order.
    ScopedGlobal settingsGlobal(settings);
    settings.UpdatePolar();
    CLiveTargetEnvironment environment;
    ScopedInstall<TargetEnvironment> installEnvironment(environment);
    plat::Window map;
    ASSERT_TRUE(map.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, true));
    FakeView view;

    auto reader = apptest::MakeReplayReader();
    CZelTargetThread target;
    // The thread keeps using the view while it runs, so the view is declared first and outlives
    // it.
    target.SetViewLink(&view);
    // Asked before a window is there: stays pending.
    target.RequestTarget();
    reader->AddConsumer(&target);
    target.Resume();
    reader->Resume();
    ASSERT_TRUE(test::Eventually([&] { return target.GetEventCount() >= 1; }));
    // At least one event has passed by now, so the request survived it for want of a window and
    // not for want of a chance.
    EXPECT_TRUE(target.IsTargetRequested());

    target.SetNotifyWnd(map.Handle());
    // The replay may already have reached its end, in which case no further fix would wake the
    // thread to notice the new window.
    reader->RequestRefresh();
    ASSERT_TRUE(test::Eventually([&] {
        CPlaneData state;
        target.GetPlaneData(state);
        return !target.IsTargetRequested() &&
               std::fabs(state.latitude - apptest::kLastLat) < 1e-9 && !target.HasNewData();
    }));
    reader->RequestRefresh(); // one more event after the last fix: the figures of that fix
    const std::uint64_t events = target.GetEventCount();
    ASSERT_TRUE(test::Eventually([&] { return target.GetEventCount() > events; }));
    // Both threads stop before anything is read, the source first, so the state and the figures
    // fetched below cannot change between the two calls.
    reader->Stop();
    target.Stop();

    CPlaneData state;
    target.GetPlaneData(state);
    CTargetData expected;
    // The expected figures start from the same view target and use the thread's final fix, which
    // is why they can be compared almost to the last bit.
    view.Target(expected);
    const TargetFix fix = TargetFixOf(state);
    expected.Compute(fix, true, true);
    expected.ComputeEte(fix);
    CTargetData got;
    target.GetTargetData(got);
    EXPECT_EQ(got.name, L"Goal");
    EXPECT_DOUBLE_EQ(got.dist, expected.dist);
    EXPECT_DOUBLE_EQ(got.bearing, expected.bearing);
    EXPECT_DOUBLE_EQ(got.arrAlt, expected.arrAlt);
    EXPECT_DOUBLE_EQ(got.reqAlt, expected.reqAlt);
    EXPECT_DOUBLE_EQ(got.ete, expected.ete);
    EXPECT_EQ(got.ldText, expected.ldText);
    // Guards against an empty agreement, since two distances of zero would pass the comparisons
    // above as well.
    EXPECT_GT(got.dist, 1000.0);

    // The fix notices carry the fix status; the take-target bit is gone once taken.
    plat::Message newest;
    // Nothing has dispatched the queue during the test, so notices from earlier fixes may still be
    // there; only the newest belongs to the final state.
    ASSERT_TRUE(plat::TakeNewestMessage(newest, map.Handle(), CZelTargetThread::kMsgNewData));
    // The fix status sits above the low eight bits, which hold flags such as the take-target bit:
    // 0x300 >> 8 gives status 3.
    EXPECT_EQ(newest.wParam >> 8, static_cast<plat::WParam>(state.fixStatus));
    EXPECT_EQ(newest.wParam & CZelTargetThread::kNewDataTakeTarget, 0u);
    EXPECT_EQ(newest.lParam, reinterpret_cast<plat::LParam>(&target));
    // The reader holds a plain pointer to the target thread, which is destroyed before the reader
    // because it was declared later.
    reader->RemoveAllConsumers();
}

TEST(ZelTargetThread, ClearingTheNotifyWindowLeavesNoFixNoticeQueued) {
    plat::Window map;
    ASSERT_TRUE(map.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, true));
    CZelTargetThread target;
    target.SetNotifyWnd(map.Handle());
    // The thread is never resumed here, so these two messages are the only ones it posts and the
    // counts below are exact.
    EXPECT_TRUE(target.PostToNotifyWnd(CZelTargetThread::kMsgNewData, 0x300));
    EXPECT_TRUE(target.PostToNotifyWnd(CZelTargetThread::kMsgAltitudeBand, 1));
    // Clearing the window withdraws the fix notices alone. They carry the thread's address in
    // lParam, so one left behind could be read after the thread is gone; the altitude band notice
    // stays queued.
    target.SetNotifyWnd(plat::kNoWindow);
    EXPECT_EQ(plat::MessageQueue::Instance().Count(map.Handle(), CZelTargetThread::kMsgNewData,
                                                   CZelTargetThread::kMsgNewData),
              0u);
    EXPECT_EQ(plat::MessageQueue::Instance().Count(map.Handle(), CZelTargetThread::kMsgAltitudeBand,
                                                   CZelTargetThread::kMsgAltitudeBand),
              1u);
    EXPECT_FALSE(target.PostToNotifyWnd(CZelTargetThread::kMsgNewData, 0));
    // The queue is shared by the whole process, so the remaining band notice would otherwise still
    // be there when later tests run.
    plat::MessageQueue::Instance().RemoveAll(map.Handle());
}

TEST(ZelTargetThread, HoldAndRequest) {
    CZelTargetThread target;
    target.Hold();
    EXPECT_TRUE(target.IsHeld());
    // A new request ends the hold. As the thread is never resumed, nothing takes the request and
    // it is still pending at the last check.
    target.RequestTarget();
    EXPECT_FALSE(target.IsHeld());
    EXPECT_TRUE(target.IsTargetRequested());
}

} // namespace
