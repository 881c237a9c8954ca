// The one rule of the dialogs' step buttons.
#include "ui/base/StepButtons.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(StepButtons, ANegativeLargeStepIsTenSmallOnes) {
    EXPECT_DOUBLE_EQ(stepbuttons::LargeStep(0.5, -1.0), 5.0);
    EXPECT_DOUBLE_EQ(stepbuttons::LargeStep(0.5, 2.0), 2.0);
}

TEST(StepButtons, TheUpperBoundFirstThenTheLower) {
    struct Case {
        double value, step, lower, upper, expected;
    };
    const Case cases[] = {
        {359.5, 0.5, 0.0, 360.0, 360.0},
        {360.0, 0.5, 0.0, 360.0, 360.0},
        {0.0, -10.0, -500.0, 10000.0, -10.0},
        {-495.0, -10.0, -500.0, 10000.0, -500.0},
        {220.0, 30.0, 0.0, 1e10, 250.0},
        {10.0, -30.0, 0.0, 1e10, 0.0},
        // Radius 2 bounded by a smaller radius 1 than its own value: the lower bound wins.
        {5.0, 1.0, 3.0, 2.0, 3.0},
        {std::numeric_limits<double>::quiet_NaN(), 1.0, 0.0, 10.0, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(stepbuttons::Stepped(c.value, c.step, c.lower, c.upper), c.expected)
            << c.value << " + " << c.step;
    }
}

} // namespace
