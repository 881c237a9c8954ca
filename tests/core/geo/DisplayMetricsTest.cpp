#include "core/geo/DisplayMetrics.h"
#include "platform/os/Screen.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

// Sets the virtual screen and takes the metrics from it; restores both afterwards.
class DisplayMetricsTest : public ::testing::Test {
protected:
    void Use(int width, int height) {
        ASSERT_TRUE(plat::Screen::SetSize(width, height));
        InitScreenMetrics();
    }
    void TearDown() override {
        plat::Screen::Reset();
        InitScreenMetrics();
    }
    plat::ScopedScreen m_keep;
};

TEST_F(DisplayMetricsTest, FactorsBelongToTheShortAndTheLongSide) {
    struct Case {
        int w, h;
        bool landscape;
        double x, y;
    };
    const Case cases[] = {
        {240, 320, false, 1.0, 1.0},
        {480, 640, false, 2.0, 2.0},
        {640, 480, true, 2.0, 2.0},
        {320, 240, true, 1.0, 1.0},  // landscape: both factors still 1
        {240, 240, false, 1.0, 1.0}, // square: the Y factor follows X, not 0.75
        {480, 480, false, 2.0, 2.0},
        {480, 800, false, 2.0, 2.5},
        {360, 320, true, 320.0 / 240.0, 360.0 / 320.0},
    };
    for (const Case& c : cases) {
        Use(c.w, c.h);
        const CDisplayMetrics& m = GetDisplayMetrics();
        EXPECT_EQ(m.landscape, c.landscape) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(m.xFactor, c.x) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(m.yFactor, c.y) << c.w << "x" << c.h;
        ScreenRect rc;
        GetScreenRect(rc);
        EXPECT_EQ(rc.left, 0);
        EXPECT_EQ(rc.top, 0);
        EXPECT_EQ(rc.right, c.w);
        EXPECT_EQ(rc.bottom, c.h);
    }
}

TEST_F(DisplayMetricsTest, ScalingRoundsHalfUp) {
    Use(240, 320);
    for (int n : {-7, -1, 0, 1, 5, 100}) {
        EXPECT_EQ(ScaleX(n), n);
        EXPECT_EQ(ScaleY(n), n);
    }
    EXPECT_DOUBLE_EQ(ScaleXf(1.5), 1.5);

    Use(480, 640);
    EXPECT_EQ(ScaleX(3), 6);
    EXPECT_EQ(ScaleY(3), 6);
    EXPECT_DOUBLE_EQ(ScaleYf(1.5), 3.0);
    EXPECT_DOUBLE_EQ(ScaleXf(-0.25), -0.5);

    Use(360, 480);             // factors 1.5: halves round up, also below zero
    EXPECT_EQ(ScaleX(1), 2);   // 1.5 -> 2
    EXPECT_EQ(ScaleX(3), 5);   // 4.5 -> 5
    EXPECT_EQ(ScaleX(-1), -1); // -1.5 -> -1
    EXPECT_EQ(ScaleX(-3), -4); // -4.5 -> -4
    EXPECT_EQ(ScaleX(INT_MAX), INT_MAX);
    EXPECT_EQ(ScaleX(INT_MIN), INT_MIN);

    const CDisplayMetrics& m = GetDisplayMetrics();
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(m.scaledX[i], ScaleX(i)) << i;
        EXPECT_EQ(m.scaledY[i], ScaleY(i)) << i;
    }
    EXPECT_EQ(m.scaledX[9], 14); // 13.5 -> 14
}

TEST_F(DisplayMetricsTest, ResolutionAndPixelFormatComeFromTheScreen) {
    Use(240, 320);
    EXPECT_EQ(GetDisplayMetrics().dpiY, 96);
    EXPECT_EQ(GetDisplayMetrics().bitsPerPixel, 32);
    ASSERT_TRUE(plat::Screen::SetBitsPerPixel(16));
    Use(480, 640);
    const CDisplayMetrics& m = GetDisplayMetrics();
    EXPECT_EQ(m.dpiY, 192);
    EXPECT_EQ(m.bitsPerPixel, 16);
    EXPECT_EQ(m.redMask, 0xF800u);
    EXPECT_EQ(m.greenMask, 0x07E0u);
    EXPECT_EQ(m.blueMask, 0x001Fu);

    // Computed once: a later change of the screen does not move the factors.
    ASSERT_TRUE(plat::Screen::SetSize(240, 320));
    EXPECT_EQ(ScaleX(3), 6);
}

} // namespace
