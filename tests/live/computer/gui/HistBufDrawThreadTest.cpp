// ctest-labels: threads
#include "live/computer/HistBuf.h"

#include "../ComputerTestSupport.h"
#include "core/geo/MapProjection.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Two threads draw the track, each on its own surface, while the reader thread adds samples
// and thins the history under them.
TEST(HistBufDrawThreads, DrawThreadDrawsWhileTheHistoryGrows) {
    test::LiveSettings settings;
    CHistBuf hist;
    hist.Allocate(200);
    const GeoPoint origin{0.8, 0.1};
    CMapProjection projection;
    ASSERT_TRUE(projection.Setup(origin.lat, origin.lon, 20000.0, 240, 120, 160, 0.0));
    const CMapProfile& profile = settings->GetProfile(0);
    // The draw thread: the track on its own surface, again and again.
    const auto draw = [&] {
        thread_local plat::Surface surface(240, 320, plat::Surface::Format::Rgb32);
        thread_local HistTrackBuffer buffer;
        plat::DC dc(surface);
        dc.FillRect(ScreenRect{0, 0, 240, 320}, 0x00FFFFFF);
        hist.DrawTrack(dc, projection, profile, 0x8000, buffer, UnknownValue, UnknownValue, true);
    };
    const auto write = [&] {
        for (int i = 0; i < 3000; ++i) {
            test::Fix state;
            state.SetPosition(
                test::Offset(origin, 3000.0 * std::sin(i * 0.01), 3000.0 * std::cos(i * 0.013)));
            state.time = test::At(i);
            state.flags = kPlaneFlying;
            state.vario[0] = std::sin(i * 0.1);
            hist.AddSample(state, false);
        }
    };
    const long frames = test::WithTwoReaders(draw, write);
    EXPECT_GT(frames, 0);
}

} // namespace
