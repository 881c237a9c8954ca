#include "shell/today/TodayScale.h"

#include <gtest/gtest.h>

namespace {

struct ScaleCase {
    int width;
    int height;
    int n;
    int x; // scaled along the short side
    int y; // scaled along the long side
};

TEST(TodayScale, GrowsWithTheShortAndTheLongSideSeparately) {
    const ScaleCase cases[] = {
        {240, 320, 20, 20, 20},  // the base layout
        {480, 640, 20, 40, 40},  // twice the base
        {480, 640, 16, 32, 32},  //
        {320, 240, 20, 20, 20},  // landscape: short side 240, long side 320
        {320, 240, 16, 16, 16},  //
        {480, 800, 23, 46, 58},  // 2.5 along the long side: 57.5 rounds up
        {240, 400, 23, 23, 29},  // 1.25: 28.75
        {480, 480, 23, 46, 46},  // square: the long side takes the short side's factor
        {0, 0, 20, 20, 20},      // a broken size counts as the base layout
        {-480, 640, 20, 20, 20}, //
    };
    for (const ScaleCase& c : cases) {
        TodayScale scale;
        scale.Init(c.width, c.height, 96);
        EXPECT_EQ(scale.X(c.n), c.x) << c.width << "x" << c.height << " n " << c.n;
        EXPECT_EQ(scale.Y(c.n), c.y) << c.width << "x" << c.height << " n " << c.n;
    }
}

TEST(TodayScale, LandscapeIsWiderThanHigh) {
    TodayScale scale;
    scale.Init(320, 240, 96);
    EXPECT_TRUE(scale.Landscape());
    scale.Init(240, 240, 96);
    EXPECT_FALSE(scale.Landscape());
}

TEST(TodayScale, ABrokenResolutionFallsBackToTheUsualOne) {
    TodayScale scale;
    scale.Init(240, 320, 0);
    EXPECT_EQ(scale.PixelsPerInch(), TodayScale::kDefaultPixelsPerInch);
    scale.Init(240, 320, 192);
    EXPECT_EQ(scale.PixelsPerInch(), 192);
}

} // namespace
