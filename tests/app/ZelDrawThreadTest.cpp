// ctest-labels: threads
#include "app/ZelDrawThread.h"

#include "ThreadTestSupport.h"
#include "app/ZelTargetThread.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/base/ZelCS.h"
#include "live/airspace/AirspaceContainer.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "support/Eventually.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"

#include "../live/airspace/AirspaceSamples.h"

#include <gtest/gtest.h>

namespace {

using apptest::kDeg;

TEST(DrawObj, ResizeEnlargesBeyondTheVisibleSizeAndClampsTheZoom) {
    CDrawObj obj(L"Draw");
    ASSERT_TRUE(obj.Resize(0.5, 240, 320, 300.0));
    EXPECT_EQ(obj.allocWidth, 360);
    EXPECT_EQ(obj.allocHeight, 440);
    EXPECT_EQ(obj.Surface().Width(), 360);
    EXPECT_DOUBLE_EQ(obj.zoom, 1.0); // below 1.0 becomes 1.0
    // 240 / 1 x 300 is far beyond the allocation: half of the extra width.
    EXPECT_EQ(obj.margin, 60);
    obj.SetZoom(20000.0, false, 300.0); // 240 / 20000 x 300 = 3.6 -> 4
    EXPECT_EQ(obj.margin, 4);
    EXPECT_EQ(obj.extentX, 248);
    obj.SetZoom(20000.0, true, 300.0); // pan: half the extra height
    EXPECT_EQ(obj.margin, 60);
    EXPECT_FALSE(obj.Resize(1000.0, 0, 320, 300.0));
    EXPECT_FALSE(obj.HasSurface());
}

TEST(DrawObj, StillValidWithinHalfAMarginAndHalfADegree) {
    CDrawObj obj(L"Draw");
    ASSERT_TRUE(obj.Resize(24000.0, 240, 320, 10000.0)); // 100 m a pixel
    ASSERT_EQ(obj.margin, 60);                           // as much as the allocation allows
    CPlaneData state;
    state.latitude = 47.5 * kDeg;
    state.longitude = 11.5 * kDeg;
    state.fixStatus = 3;
    state.track = 0.0;
    obj.SetCenter(state, 5, ScreenPoint{120, 200}, nullptr);
    EXPECT_EQ(obj.centreX, 180); // the screen point plus the margin
    EXPECT_TRUE(obj.IsStillValid(state, nullptr));
    state.latitude += 2500.0 / 6371000.0; // 25 pixels north: inside half a margin
    EXPECT_TRUE(obj.IsStillValid(state, nullptr));
    state.latitude += 1000.0 / 6371000.0; // 35 pixels
    EXPECT_FALSE(obj.IsStillValid(state, nullptr));
    state.latitude = 47.5 * kDeg;
    state.track = 0.4 * kDeg; // track up: below half a degree
    EXPECT_TRUE(obj.IsStillValid(state, nullptr));
    state.track = 0.6 * kDeg;
    EXPECT_FALSE(obj.IsStillValid(state, nullptr));
}

class DrawThreadTest : public ::testing::Test {
protected:
    DrawThreadTest() {
        CMapProfile& profile = settings.GetProfile(0);
        profile.showTask = true;
        profile.showWp = true;
    }

    apptest::DrawStores stores;
    CSettings& settings = stores.settings;
    CTask& task = stores.task;
};

TEST_F(DrawThreadTest, PanModeRendersTheAirspaceIntoTheBackSurfaceAndSwaps) {
    test::TempDir dir;
    CAirspaceContainer airspace;
    test::zmb::OpenOk(airspace, test::zmb::WriteSamples(dir));
    ScopedGlobal airspaceGlobal(airspace);

    CZelDrawThread draw;
    draw.Resize(40000.0, 240, 320);
    draw.SetPanMode(1, test::zmb::Lat(2000), test::zmb::Lon(2000));
    draw.Resume();
    draw.SignalNewData();
    ASSERT_TRUE(test::Eventually([&] { return draw.GetRenderCount() == 1; }));
    EXPECT_EQ(draw.IsRedrawPending(), 0);

    CDrawObj* finished = nullptr;
    draw.LockSurface(finished);
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->GetName(), L"Draw");
    EXPECT_TRUE(finished->valid);
    EXPECT_EQ(finished->width, 240);
    // In pan mode the aircraft point is the middle of the visible area.
    EXPECT_EQ(finished->centreX, 120 + finished->margin);
    const plat::Surface& surface = finished->Surface();
    test::WriteSnapshot(surface.Image(), "DrawThreadPanAirspace");
    // White where nothing is, and airspace outlines somewhere.
    EXPECT_EQ(surface.Image().pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    int coloured = 0;
    for (int y = 0; y < finished->extentY; ++y) {
        for (int x = 0; x < finished->extentX; ++x) {
            coloured += (surface.Image().pixel(x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
        }
    }
    draw.UnlockSurface();
    EXPECT_GT(coloured, 50);

    // Still valid and nothing forced: the next event renders nothing.
    draw.SignalNewData();
    ASSERT_TRUE(test::Eventually([&] { return draw.GetSkipCount() == 1; }));
    EXPECT_EQ(draw.GetRenderCount(), 1u);
    // A settings change forces a render although "Draw" still fits.
    draw.RequestRedraw(0x10);
    draw.SignalNewData();
    ASSERT_TRUE(test::Eventually([&] { return draw.GetRenderCount() == 2; }));
    EXPECT_EQ(draw.IsRedrawPending(), 0);
    draw.Stop();
}

// A draw thread that asks for the same change again just after its render was swapped in,
// before the render clears the request it served.
class RequestingDrawThread : public CZelDrawThread {
public:
    std::atomic<int> requestsLeft{0};

protected:
    void OnRendered() override {
        if (requestsLeft.fetch_sub(1) > 0) {
            RequestRedraw(0x10);
        }
    }
};

TEST_F(DrawThreadTest, AForcedRenderRequestedDuringARenderIsHonouredByTheNext) {
    RequestingDrawThread draw;
    draw.Resize(40000.0, 240, 320);
    draw.SetPanMode(0, UnknownValue, UnknownValue);
    draw.Resume();
    draw.requestsLeft = 1;
    draw.RequestRedraw(0x10);
    draw.SignalNewData();
    ASSERT_TRUE(test::Eventually([&] { return draw.GetRenderCount() == 1; }));
    ASSERT_TRUE(test::Eventually([&] { return !draw.IsWorking(); }));
    EXPECT_EQ(draw.IsRedrawPending(), 0x10); // the second request is still there
    draw.SignalNewData();
    ASSERT_TRUE(test::Eventually([&] { return draw.GetRenderCount() == 2; }));
    ASSERT_TRUE(test::Eventually([&] { return draw.IsRedrawPending() == 0; }));
    draw.Stop();
}

TEST_F(DrawThreadTest, ARequestThatAbandonsARunningRenderStaysPending) {
    CZelDrawThread draw;
    draw.Resize(40000.0, 240, 320);
    draw.SetPanMode(0, UnknownValue, UnknownValue);
    draw.Resume();
    draw.RequestRedraw(0x10);
    {
        // The render waits at the task layer while a change is requested again: the view is
        // reset, so the render is abandoned, and the request waits for the next render.
        CTaskLock holdTask;
        draw.SignalNewData();
        ASSERT_TRUE(test::Eventually([&] { return draw.GetRenderStarts() == 1; }));
        draw.RequestRedraw(0x20);
    }
    ASSERT_TRUE(test::Eventually([&] { return !draw.IsWorking() && !draw.HasNewData(); }));
    EXPECT_EQ(draw.GetRenderCount(), 0u);
    EXPECT_EQ(draw.IsRedrawPending(), 0x20);
    draw.SignalNewData();
    ASSERT_TRUE(test::Eventually([&] { return draw.GetRenderCount() == 1; }));
    ASSERT_TRUE(test::Eventually([&] { return draw.IsRedrawPending() == 0; }));
    draw.Stop();
}

TEST_F(DrawThreadTest, ReaderTargetAndDrawThreadsRunAReplayTogether) {
    auto reader = apptest::MakeReplayReader();
    CZelTargetThread target;
    CZelDrawThread draw;
    draw.Resize(40000.0, 240, 320);
    draw.SetPlaneScreenPos(ScreenPoint{120, 200});
    reader->AddConsumer(&target);
    reader->AddConsumer(&draw);
    target.Resume();
    draw.Resume();
    reader->Resume();
    // Meanwhile the user-interface side reads what the threads share.
    for (int i = 0; i < 50; ++i) {
        CTargetData data;
        target.GetTargetData(data);
        CDrawObj* surface = nullptr;
        draw.LockSurface(surface);
        (void)surface->valid;
        draw.UnlockSurface();
        (void)draw.GetRotation();
        if (i % 10 == 0) {
            draw.Pause();
            target.Pause();
            target.Continue();
            draw.Continue();
            draw.RequestRedraw(-1);
        }
    }
    ASSERT_TRUE(test::Eventually([&] {
        CPlaneData state;
        draw.GetPlaneData(state);
        return std::fabs(state.latitude - apptest::kLastLat) < 1e-9;
    }));
    reader->RequestRefresh();
    ASSERT_TRUE(test::Eventually([&] { return draw.GetRenderCount() >= 1; }));
    reader->Stop();
    target.Stop();
    draw.Stop();
    reader->RemoveAllConsumers();
    CPlaneData prediction;
    draw.GetPrediction(prediction);
    EXPECT_NEAR(prediction.latitude, apptest::kLastLat, 0.01 * kDeg);
}

} // namespace
