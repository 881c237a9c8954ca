// ctest-labels: threads
#include "live/computer/WindContainer.h"

#include "ComputerTestSupport.h"
#include "core/types/Unknown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

// One layer as the writer leaves it: cleared, or a blended vector with its direction and
// speed computed from it.
bool IsWhole(const WindLayer& layer) {
    if (IsUnknown(layer.east) || IsUnknown(layer.north)) {
        return layer.time == -1.0 && IsUnknown(layer.speed) && IsUnknown(layer.direction);
    }
    return layer.speed == std::sqrt(layer.east * layer.east + layer.north * layer.north) &&
           layer.direction == std::atan2(layer.east, layer.north);
}

TEST(WindContainerThreads, ReadersSeeWholeLayersWhileTheReaderThreadWrites) {
    test::LiveSettings settings;
    settings->system.wind1 = settings->system.wind2 = settings->system.wind3 = true;
    CWindContainer wind;
    CWindContainer edit(L"EditWindContainer");
    std::atomic<int> broken{0};

    const auto read = [&] {
        for (int i = 0; i < CWindContainer::kLayerCount; ++i) {
            if (!IsWhole(wind.GetLayer(i))) {
                ++broken;
            }
        }
        const WindVector last = wind.GetLastWind();
        if (IsUnknown(last.direction) != IsUnknown(last.speed)) {
            ++broken;
        }
        double direction = 0.0;
        double speed = 0.0;
        wind.GetWindBetween(0.0, 6000.0, direction, speed);
        if (IsUnknown(direction) != IsUnknown(speed) || std::isnan(speed)) {
            ++broken;
        }
        const int top = wind.GetTopLayer();
        if (top < CWindContainer::kMinTopLayer || top > CWindContainer::kLayerCount ||
            wind.GetMaxSpeed() < 0.0) {
            ++broken;
        }
    };
    // The reader thread: measurements, fixes, resets, the dialog's copies, a save now and then.
    const auto write = [&] {
        for (int i = 0; i < 20000; ++i) {
            const double altitude = (i * 37) % 9000;
            wind.AddMeasurement((i % 360) * test::kDeg, (i % 23) * 0.5, altitude, test::At(i));
            test::Fix plane;
            plane.SetPosition(test::Offset(GeoPoint{0.8, 0.1}, 50.0 * std::sin(i * 0.2), i * 3.0));
            plane.time = test::At(i);
            plane.baroAltitude = altitude;
            plane.groundSpeed = 20.0 + 5.0 * std::sin(i * 0.2);
            plane.track = std::fmod(i * 0.2, 6.283185307179586);
            plane.airspeed = 22.0;
            plane.flags = kPlaneFlying | kPlaneCirclingRight;
            plane.turnCount = i / 31 % 12;
            wind.Update(plane, i % 1000 == 0);
            if (i % 5000 == 4999) {
                wind.Reset();
            }
            if (i % 3000 == 0) {
                edit.CopyFrom(wind);
                wind.CopyFrom(edit);
            }
        }
    };
    EXPECT_GT(test::WithTwoReaders(read, write), 0);
    EXPECT_EQ(broken.load(), 0);
}

} // namespace
