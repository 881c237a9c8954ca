#include "core/types/ScreenRect.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenRect, RightAndBottomAreExclusive) {
    const ScreenRect r{0, 0, 240, 320};
    EXPECT_EQ(r.Width(), 240);
    EXPECT_EQ(r.Height(), 320);
    EXPECT_TRUE(r.Contains(ScreenPoint{0, 0}));
    EXPECT_TRUE(r.Contains(ScreenPoint{239, 319}));
    EXPECT_FALSE(r.Contains(ScreenPoint{240, 0}));
    EXPECT_FALSE(r.Contains(ScreenPoint{0, 320}));
    EXPECT_FALSE(r.Contains(ScreenPoint{-1, 5}));
}

TEST(ScreenRect, EmptyAndReversed) {
    EXPECT_TRUE(ScreenRect{}.IsEmpty());
    EXPECT_TRUE((ScreenRect{5, 5, 5, 10}.IsEmpty()));
    EXPECT_TRUE((ScreenRect{10, 0, 0, 10}.IsEmpty()));
    EXPECT_FALSE((ScreenRect{0, 0, 1, 1}.IsEmpty()));

    ScreenRect r{10, 20, 0, 5};
    r.Normalize();
    EXPECT_EQ(r, (ScreenRect{0, 5, 10, 20}));
    r.Normalize(); // twice changes nothing
    EXPECT_EQ(r, (ScreenRect{0, 5, 10, 20}));
}

TEST(ScreenRect, OffsetMovesAllEdges) {
    ScreenRect r{1, 2, 3, 4};
    r.Offset(10, -2);
    EXPECT_EQ(r, (ScreenRect{11, 0, 13, 2}));
}

TEST(ScreenRect, IntersectIsAllZeroWithoutOverlap) {
    EXPECT_EQ(ScreenRect::Intersect({0, 0, 10, 10}, {5, -5, 20, 7}), (ScreenRect{5, 0, 10, 7}));
    // Touching edges share no pixel.
    EXPECT_EQ(ScreenRect::Intersect({0, 0, 10, 10}, {10, 0, 20, 10}), ScreenRect{});
    EXPECT_EQ(ScreenRect::Intersect({0, 0, 10, 10}, {50, 50, 60, 60}), ScreenRect{});
}

TEST(ScreenPoint, ComparesByValue) {
    EXPECT_EQ((ScreenPoint{3, 4}), (ScreenPoint{3, 4}));
    EXPECT_NE((ScreenPoint{3, 4}), (ScreenPoint{4, 3}));
    EXPECT_EQ(ScreenPoint{}, (ScreenPoint{0, 0}));
}

} // namespace
