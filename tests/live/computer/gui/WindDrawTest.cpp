#include "live/computer/gui/WindDraw.h"

#include "live/computer/WindContainer.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "support/PixelCount.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

constexpr Color kGrey = 0x00808080;
constexpr Color kWhite = 0x00FFFFFF;
constexpr Color kBlack = 0x00000000;
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr ScreenRect kSquare{0, 0, 100, 100};

// A grey square to draw on: the white edge of an arrow shows on it.
struct Canvas {
    Canvas() : surface(100, 100, plat::Surface::Format::Rgb32), dc(surface) {
        dc.FillRect(kSquare, kGrey);
    }
    Color At(int x, int y) const { return dc.GetPixel(x, y); }
    int Count(Color c) const { return test::CountPixels(dc, 100, 100, c); }
    plat::Surface surface;
    plat::DC dc;
};

// A speed whose arrow is 60 pixels long in the 100-pixel square.
constexpr double kSixtyPixels = 3600.0 * 60.0 / 10000.0;

TEST(WindDraw, WindFromNorthPointsSouth) {
    Canvas c;
    ASSERT_DOUBLE_EQ(WindArrowLength(kSixtyPixels, 100.0), 60.0);
    DrawWindArrow(c.dc, kSquare, 0.0, kSixtyPixels);
    test::WriteSnapshot(c.surface.Image(), "WindDraw_FromNorth");
    // The shaft from (50, 20) to (50, 80): black 3 pixels wide inside white 5 wide.
    for (int y : {25, 45, 60}) {
        EXPECT_EQ(c.At(50, y), kBlack) << y;
        EXPECT_EQ(c.At(49, y), kBlack) << y;
        EXPECT_EQ(c.At(51, y), kBlack) << y;
        EXPECT_EQ(c.At(48, y), kWhite) << y;
        EXPECT_EQ(c.At(52, y), kWhite) << y;
        EXPECT_EQ(c.At(54, y), kGrey) << y;
    }
    // The head at the bottom: strokes back up to (45, 71) and (55, 71).
    EXPECT_EQ(c.At(45, 71), kBlack);
    EXPECT_EQ(c.At(55, 71), kBlack);
    EXPECT_EQ(c.At(45, 29), kGrey); // nothing at the tail
    EXPECT_EQ(c.At(55, 29), kGrey);
    EXPECT_EQ(c.At(50, 10), kGrey);
    EXPECT_EQ(c.At(50, 90), kGrey);
}

TEST(WindDraw, WindFromEastPointsWest) {
    Canvas c;
    DrawWindArrow(c.dc, ScreenRect{100, 100, 0, 0}, 90.0 * kDeg, kSixtyPixels); // reversed
    test::WriteSnapshot(c.surface.Image(), "WindDraw_FromEast");
    EXPECT_EQ(c.At(50, 50), kBlack);
    EXPECT_EQ(c.At(29, 45), kBlack); // the head at the left end
    EXPECT_EQ(c.At(29, 55), kBlack);
    EXPECT_EQ(c.At(71, 45), kGrey);
}

TEST(WindDraw, NoWindDrawsTheTwoCirclesOnly) {
    Canvas c;
    DrawWindArrow(c.dc, kSquare, 30.0 * kDeg, 0.0);
    test::WriteSnapshot(c.surface.Image(), "WindDraw_Calm");
    EXPECT_EQ(c.At(50, 50), kGrey); // a ring, not a disc
    EXPECT_GT(c.Count(kBlack), 20);
    EXPECT_GT(c.Count(kWhite), 20);
    // Everything within 10 pixels of the centre: no shaft, no head.
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            if ((x - 50) * (x - 50) + (y - 50) * (y - 50) > 100) {
                ASSERT_EQ(c.At(x, y), kGrey) << x << "," << y;
            }
        }
    }
    // Without the dot option nothing at all.
    Canvas d;
    DrawArrow(d.dc, ScreenPoint{50, 50}, ScreenPoint{50, 50}, false);
    EXPECT_EQ(d.Count(kGrey), 100 * 100);
}

TEST(WindDraw, UnknownWindDrawsNothingAndTheContextIsRestored) {
    Canvas c;
    const plat::Pen pen{plat::PenStyle::Dash, 1, 0x000000FF};
    const plat::Brush brush = plat::Brush::Solid(0x0000FF00);
    c.dc.SelectPen(pen);
    c.dc.SelectBrush(brush);
    DrawWindArrow(c.dc, kSquare, UnknownValue, 5.0);
    DrawWindArrow(c.dc, kSquare, 1.0, UnknownValue);
    DrawWindArrow(c.dc, kSquare, std::numeric_limits<double>::quiet_NaN(), 5.0);
    EXPECT_EQ(c.Count(kGrey), 100 * 100);
    DrawWindArrow(c.dc, kSquare, 1.0, 5.0);
    DrawWindArrow(c.dc, kSquare, 1.0, 0.0);
    EXPECT_EQ(c.dc.GetPen(), pen);
    EXPECT_EQ(c.dc.GetBrush(), brush);
}

TEST(WindDraw, ArrowHeadFollowsTheArrow) {
    Canvas c;
    DrawArrow(c.dc, ScreenPoint{10, 90}, ScreenPoint{90, 10}, true); // up and to the right
    test::WriteSnapshot(c.surface.Image(), "WindDraw_Arrow");
    EXPECT_EQ(c.At(50, 50), kBlack);
    // Heading 45 degrees: strokes back to (90 - 10 sin 75, 10 + 10 cos 75) and
    // (90 - 10 sin 15, 10 + 10 cos 15).
    EXPECT_EQ(c.At(80, 13), kBlack);
    EXPECT_EQ(c.At(87, 20), kBlack);
}

} // namespace
