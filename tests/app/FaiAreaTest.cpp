#include "app/FaiArea.h"

#include <gtest/gtest.h>

namespace {

TEST(FaiAreaTest, ClearForgetsTheArea) {
    CFaiArea& area = FaiArea();
    EXPECT_EQ(area.GetName(), L"FaiArea");
    EXPECT_EQ(&area, &FaiArea());
    EXPECT_FALSE(area.HasArea());

    const GeoPoint a{0.8, 0.15};
    const GeoPoint b{0.81, 0.17};
    area.SetFaiLeg(a, b, true);
    EXPECT_EQ(area.SmallCount(), CFaiArea::kNotComputed);
    EXPECT_EQ(area.LargeCount(), CFaiArea::kNotComputed);
    EXPECT_TRUE(area.HasArea());
    EXPECT_DOUBLE_EQ(area.P1().lat, a.lat);
    EXPECT_DOUBLE_EQ(area.P2().lon, b.lon);

    area.Clear();
    EXPECT_EQ(area.SmallCount(), 0);
    EXPECT_EQ(area.LargeCount(), 0);
    EXPECT_FALSE(area.HasArea());
    area.Clear(); // twice is harmless
    EXPECT_FALSE(area.HasArea());
}

TEST(FaiAreaTest, TheFlagChoosesTheSideOfTheLeg) {
    CFaiArea area;
    const GeoPoint a{0.8, 0.15};
    const GeoPoint b{0.81, 0.17};
    area.SetFaiLeg(a, b, false);
    EXPECT_DOUBLE_EQ(area.P1().lat, b.lat);
    EXPECT_DOUBLE_EQ(area.P2().lat, a.lat);
}

} // namespace
