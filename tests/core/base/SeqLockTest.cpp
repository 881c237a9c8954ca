// ctest-labels: threads
#include "core/base/SeqLock.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Larger than one word and with an odd size, so a torn copy would show as unequal fields.
struct Layer {
    double a = 0;
    double b = 0;
    double c = 0;
    std::int32_t d = 0;
    std::uint8_t e = 0;
};

} // namespace

TEST(SeqLock, KeepsTheValueStored) {
    SeqLock<Layer> lock(Layer{1.5, -2.0, 3.25, 7, 9});
    Layer v = lock.Load();
    EXPECT_EQ(v.a, 1.5);
    EXPECT_EQ(v.b, -2.0);
    EXPECT_EQ(v.c, 3.25);
    EXPECT_EQ(v.d, 7);
    EXPECT_EQ(v.e, 9);
    lock.Update([](Layer& l) { l.d = 8; });
    EXPECT_EQ(lock.Load().d, 8);
    EXPECT_EQ(lock.Load().a, 1.5);
}

TEST(SeqLock, ReadersNeverSeeAHalfWrittenValue) {
    SeqLock<Layer> lock;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (!done.load()) {
                const Layer v = lock.Load();
                const auto i = static_cast<double>(v.d);
                if (v.a != i || v.b != -i || v.c != 2 * i ||
                    v.e != static_cast<std::uint8_t>(v.d)) {
                    ++torn;
                }
                ++reads;
            }
        });
    }
    // The writes start once the readers read, so that they meet however the machine schedules
    // the threads.
    EXPECT_TRUE(test::Eventually([&] { return reads.load() > 0; }));
    for (int i = 1; i <= 200000; ++i) {
        const auto x = static_cast<double>(i);
        lock.Store(Layer{x, -x, 2 * x, i, static_cast<std::uint8_t>(i)});
    }
    done = true;
    for (auto& t : readers) {
        t.join();
    }
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(lock.Load().d, 200000);
}
