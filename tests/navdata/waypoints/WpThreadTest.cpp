// ctest-labels: threads
#include "navdata/waypoints/WpContainer.h"

#include "navdata/waypoints/WpTestSupport.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using namespace navtest;

constexpr GlidePolar kPolar{30.0, 1.0, 25.0, 0.75};

// True when the values come from one update: the heights at the MacCready setting and at best
// glide belong to the same distance and the same height above the point.
bool Whole(const WpNavValues& nav) {
    if (IsUnknown(nav.dist)) {
        return IsUnknown(nav.reqAlt) && IsUnknown(nav.arrAlt);
    }
    const double h = nav.arrAlt + nav.reqAlt;
    return std::fabs(nav.reqAlt - nav.dist / 30.0) < 1e-6 &&
           std::fabs(nav.arrAltMc0 + nav.dist * 0.03 - h) < 1e-6 && nav.headwind == 0.0;
}

// The target thread rewrites the navigation values while two draw threads read and sort
// them: every reader sees the values of one update whole (the records' sequence locks), and
// nobody waits for anybody.
TEST(WpContainerThreads, NavigationValuesAreReadWhole) {
    ScriptedUser user;
    CWpContainer container;
    for (int i = 0; i < 40; ++i) {
        AddWaypoint(container, L"W", 47.0 + i * 0.01, 8.0 + i * 0.005, 300.0 + i);
    }
    std::atomic<bool> done{false};
    std::atomic<long> torn{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            std::vector<int> order;
            while (!done.load()) {
                for (int i = 0; i < container.GetCount(); ++i) {
                    if (!Whole(container.At(i)->GetNav())) {
                        ++torn;
                    }
                    container.At(i)->GetColumnText(CWp::kColumnArrival, 0);
                }
                container.SortByDistance(order);
                ++reads;
            }
        });
    }
    // The updates start once the readers read, so that they meet however the machine schedules
    // the threads.
    EXPECT_TRUE(test::Eventually([&] { return reads.load() > 0; }));
    for (int k = 0; k < 400; ++k) {
        TargetFix fix = FixAt(47.2 + (k % 17) * 0.003, 8.1 - (k % 11) * 0.002, 1000.0 + k);
        if (k % 50 == 0) {
            fix.lat = UnknownValue; // now and then no position at all
        }
        container.UpdateNavValuesSliced(fix, kPolar);
    }
    done = true;
    for (std::thread& t : readers) {
        t.join();
    }
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
}

} // namespace
