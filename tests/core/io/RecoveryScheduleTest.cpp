// When the recovery files that follow every fix are written: the first change at once, then
// one per interval of the program's clock, across the tick counter's wrap.

#include "core/io/RecoverySchedule.h"

#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct Case {
    const char* name;
    std::uint32_t start; // where the tick counter stands at the first change
};

class RecoveryScheduleTest : public ::testing::TestWithParam<Case> {};

TEST_P(RecoveryScheduleTest, OneWritePerInterval) {
    test::FakeClock clock(GetParam().start);
    CRecoverySchedule schedule(1000);
    EXPECT_TRUE(schedule.Due());
    // 50 changes a second for just under the interval: none written.
    int written = 0;
    for (int i = 0; i < 49; ++i) {
        clock.Advance(20);
        written += schedule.Due() ? 1 : 0;
    }
    EXPECT_EQ(written, 0);
    // (A wrap in between counts one millisecond less, as every time-out of the program does.)
    clock.Advance(21);
    EXPECT_TRUE(schedule.Due());
    EXPECT_FALSE(schedule.Due());

    // A whole file written outside the schedule starts the interval again.
    clock.Advance(600);
    schedule.Written();
    clock.Advance(600);
    EXPECT_FALSE(schedule.Due());
    clock.Advance(400);
    EXPECT_TRUE(schedule.Due());

    // After a reset the next change does not wait.
    schedule.Restart();
    EXPECT_TRUE(schedule.Due());
    EXPECT_FALSE(schedule.Due());
}

INSTANTIATE_TEST_SUITE_P(Ticks, RecoveryScheduleTest,
                         ::testing::Values(Case{"Start", 0}, Case{"Wrap", 0xFFFFFF00U}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
