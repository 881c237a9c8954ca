// ctest-labels: threads
#include "live/computer/HistBuf.h"

#include "ComputerTestSupport.h"
#include "core/base/Globals.h"
#include "core/types/Unknown.h"
#include "live/computer/WindContainer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

// The writer gives every sample the same number as ground speed and as track, so a sample
// copied while it was being written would show two different ones.
bool IsWhole(const HistSample& s) {
    return s.groundSpeed == s.track && s.altitude == s.groundSpeed + 1000.0F;
}

TEST(HistBufThreads, ReadersSeeWholeSamplesWhileTheHistoryIsThinned) {
    test::LiveSettings settings;
    CWindContainer wind(L"WindContainer");
    ScopedGlobal registered(wind);
    wind.AddMeasurement(1.0, 5.0, 1000.0, test::At(0));
    CHistBuf hist;
    hist.Allocate(64); // thinned every few dozen samples
    std::atomic<int> broken{0};

    const auto read = [&] {
        thread_local HistTrackBuffer buffer;
        if (const auto last = hist.GetLast(); last && !IsWhole(*last)) {
            ++broken;
        }
        if (hist.CopyTimeRange(UnknownValue, UnknownValue, buffer)) {
            for (std::size_t i = 0; i < buffer.samples.size(); ++i) {
                if (!IsWhole(buffer.samples[i]) ||
                    (i > 0 && buffer.samples[i].time <= buffer.samples[i - 1].time)) {
                    ++broken;
                }
            }
            CHistBuf::SimplifySamples(buffer.samples, 0.0, 10.0, 0x8000);
        }
        const std::int32_t count = hist.GetCount();
        (void)hist.GetDistanceFlown(0, count - 1);
        (void)hist.Simplify(0, count - 1, 0.0, 10.0, 0x4000, buffer);
        (void)hist.FindByTime(test::At(500));
        (void)hist.GetRecentSpeed();
        (void)hist.GetAverageVario();
        (void)hist.GetCurrentLD();
    };
    // The reader thread: a sample per fix, the recovery file kept, a new flight now and then.
    const auto write = [&] {
        for (int i = 0; i < 6000; ++i) {
            test::Fix state;
            state.SetPosition(
                test::Offset(GeoPoint{0.8, 0.1}, 20.0 * i, 100.0 * std::sin(i * 0.1)));
            state.time = test::At(i);
            state.flags = kPlaneFlying | kPlaneFlightStarted;
            state.groundSpeed = state.track = i % 100;
            state.baroAltitude = 1000.0 + i % 100;
            state.energyAltitude = 2000.0 - i * 0.1;
            state.vario[0] = std::sin(i * 0.05);
            hist.AddSample(state, i % 3 == 0);
            if (i % 2500 == 2499) {
                hist.Clear(0);
            }
        }
    };
    EXPECT_GT(test::WithTwoReaders(read, write), 0);
    EXPECT_EQ(broken.load(), 0);
}

} // namespace
