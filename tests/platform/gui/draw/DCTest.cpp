#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "support/Snapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using plat::BkMode;
using plat::Brush;
using plat::DC;
using plat::Pen;
using plat::PenStyle;
using plat::Surface;

constexpr Color kWhite = 0x00FFFFFF;
constexpr Color kBlack = 0x00000000;
constexpr Color kRed = 0x000000FF; // red in the lowest byte
constexpr Color kGreen = 0x0000FF00;
constexpr Color kBlue = 0x00FF0000;
constexpr Color kYellow = 0x0000FFFF;

constexpr ScreenRect kTextRect{10, 225, 230, 255};

// The same picture on every surface format; the checks below read it back.
void DrawScene(DC& dc) {
    dc.FillRect(ScreenRect{0, 0, 240, 320}, kWhite);

    // Lines leave out their last pixel.
    dc.SelectPen(Pen{PenStyle::Solid, 1, kRed});
    dc.MoveTo(10, 10);
    dc.LineTo(50, 10);
    dc.MoveTo(60, 10);
    dc.LineTo(60, 40);
    dc.MoveTo(70, 10);
    dc.LineTo(80, 20);
    const ScreenPoint poly[] = {{10, 20}, {40, 20}, {40, 40}};
    dc.Polyline(poly, 3);

    // Rectangle: blue frame, green inside, right and bottom exclusive.
    dc.SelectPen(Pen{PenStyle::Solid, 1, kBlue});
    dc.SelectBrush(Brush::Solid(kGreen));
    dc.Rectangle(ScreenRect{10, 50, 60, 90});
    dc.FillRect(ScreenRect{70, 50, 100, 80}, kRed);

    // Even-odd fill, no pen: two nested squares in one polygon leave a hole, and so does the
    // centre of a five-pointed star.
    dc.SelectPen(Pen{PenStyle::Null, 1, kBlack});
    dc.SelectBrush(Brush::Solid(kBlue));
    const ScreenPoint squares[] = {{10, 100}, {70, 100}, {70, 160}, {10, 160}, {10, 100},
                                   {25, 115}, {55, 115}, {55, 145}, {25, 145}, {25, 115}};
    dc.Polygon(squares, 10);
    ScreenPoint star[5];
    for (int k = 0; k < 5; ++k) {
        const double a = (-90.0 + k * 144.0) * 3.14159265358979 / 180.0;
        star[k] = ScreenPoint{static_cast<int>(std::lround(150 + 40 * std::cos(a))),
                              static_cast<int>(std::lround(130 + 40 * std::sin(a)))};
    }
    dc.Polygon(star, 5);

    // Ellipse: black outline inside its box, yellow inside.
    dc.SelectPen(Pen{PenStyle::Solid, 1, kBlack});
    dc.SelectBrush(Brush::Solid(kYellow));
    dc.Ellipse(ScreenRect{100, 170, 160, 210});
    dc.RoundRect(ScreenRect{170, 170, 230, 210}, 16, 16);

    // A wide line for the picture (round ends).
    dc.SelectPen(Pen{PenStyle::Solid, 5, kGreen});
    dc.MoveTo(180, 20);
    dc.LineTo(220, 80);

    // Dashes of 6 on, 2 off; a cross hatch anchored at the picture's origin.
    dc.SelectPen(Pen{PenStyle::Dash, 1, kRed});
    dc.MoveTo(120, 262);
    dc.LineTo(230, 262);
    dc.SetBkMode(BkMode::Transparent);
    dc.FillRect(ScreenRect{10, 265, 110, 315}, Brush::Hatched(plat::HatchStyle::Cross, kBlue));
    dc.SetBkMode(BkMode::Opaque);
}

void DrawText(DC& dc) {
    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextColor(kBlack);
    ScreenRect r = kTextRect;
    dc.DrawText(L"Hello, glider", r, plat::DT_SINGLELINE | plat::DT_CENTER | plat::DT_VCENTER);
}

struct FormatCase {
    Surface::Format format;
    const char* name;
};
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class DCFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DCFormatTest, PixelsFollowTheOldPlatformsRules) {
    Surface surface(240, 320, GetParam().format);
    ASSERT_FALSE(surface.IsNull());
    DC dc(surface);
    ASSERT_TRUE(dc.IsValid());
    DrawScene(dc);

    struct Probe {
        int x, y;
        Color want;
        const char* what;
    };
    const Probe probes[] = {
        {10, 10, kRed, "line start"},
        {49, 10, kRed, "line before its end"},
        {50, 10, kWhite, "line end left out"},
        {60, 39, kRed, "vertical line"},
        {60, 40, kWhite, "vertical end left out"},
        {79, 19, kRed, "diagonal"},
        {80, 20, kWhite, "diagonal end left out"},
        {40, 20, kRed, "polyline corner drawn"},
        {40, 39, kRed, "polyline last segment"},
        {40, 40, kWhite, "polyline end left out"},
        {10, 50, kBlue, "rectangle top-left frame"},
        {59, 50, kBlue, "rectangle right frame inside"},
        {60, 50, kWhite, "rectangle right edge excluded"},
        {10, 89, kBlue, "rectangle bottom frame inside"},
        {10, 90, kWhite, "rectangle bottom edge excluded"},
        {11, 51, kGreen, "rectangle inside"},
        {35, 70, kGreen, "rectangle middle"},
        {99, 79, kRed, "fill last pixel"},
        {100, 79, kWhite, "fill right exclusive"},
        {99, 80, kWhite, "fill bottom exclusive"},
        {69, 50, kWhite, "gap before fill"},
        {70, 50, kRed, "fill first pixel"},
        {10, 100, kBlue, "outer square corner"},
        {69, 159, kBlue, "outer square last pixel"},
        {70, 130, kWhite, "polygon right exclusive"},
        {10, 160, kWhite, "polygon bottom exclusive"},
        {40, 130, kWhite, "even-odd hole of the squares"},
        {20, 130, kBlue, "ring between the squares"},
        {150, 130, kWhite, "even-odd hole of the star"},
        {150, 95, kBlue, "star tip"},
        {130, 190, kYellow, "ellipse inside"},
        {100, 190, kBlack, "ellipse left extreme"},
        {159, 190, kBlack, "ellipse right extreme inside the box"},
        {160, 190, kWhite, "ellipse right of the box"},
        {130, 210, kWhite, "ellipse below the box"},
        {100, 170, kWhite, "ellipse box corner"},
        {200, 190, kYellow, "round rectangle inside"},
        {170, 190, kBlack, "round rectangle left side"},
        {170, 170, kWhite, "round rectangle corner cut"},
        {200, 50, kGreen, "wide line"},
        {120, 262, kRed, "dash start"},
        {125, 262, kRed, "dash end"},
        {126, 262, kWhite, "gap between dashes"},
        {128, 262, kRed, "next dash"},
        {15, 270, kBlue, "hatch column"},
        {16, 270, kWhite, "hatch gap"},
        {16, 271, kBlue, "hatch row"},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(dc.GetPixel(p.x, p.y), p.want)
            << GetParam().name << ": " << p.what << " at " << p.x << "," << p.y;
    }
    EXPECT_EQ(dc.GetPixel(-1, 0), kInvalidColor);
    EXPECT_EQ(dc.GetPixel(240, 0), kInvalidColor);

    // Colours are 0x00BBGGRR: pure red is red in the picture's own format too.
    if (GetParam().format == Surface::Format::Rgb32) {
        EXPECT_EQ(surface.Image().pixel(70, 50), 0xFFFF0000u);
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(surface.Bits() + 50 * surface.Stride());
        EXPECT_EQ(row[70] & 0xFFFFFF, 0xFF0000u);
    } else {
        const auto* row =
            reinterpret_cast<const std::uint16_t*>(surface.Bits() + 50 * surface.Stride());
        EXPECT_EQ(row[70], 0xF800u);
    }

    // Text changes pixels inside its rectangle and none outside.
    const QImage before = surface.Image().copy();
    DrawText(dc);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 320; ++y) {
        for (int x = 0; x < 240; ++x) {
            if (surface.Image().pixel(x, y) != before.pixel(x, y)) {
                (kTextRect.Contains(ScreenPoint{x, y}) ? inside : outside)++;
            }
        }
    }
    EXPECT_GT(inside, 20) << GetParam().name;
    EXPECT_EQ(outside, 0) << GetParam().name;

    if (GetParam().format == Surface::Format::Rgb32) {
        EXPECT_TRUE(test::WriteSnapshot(surface.Image(), "DCTest-scene"));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DCFormatTest,
                         ::testing::Values(FormatCase{Surface::Format::Rgb32, "rgb32"},
                                           FormatCase{Surface::Format::Rgb16, "rgb16"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DCTest, TextIsClippedToItsRectangleUnlessToldNotTo) {
    Surface surface(100, 40, Surface::Format::Rgb32);
    DC dc(surface);
    dc.FillRect(ScreenRect{0, 0, 100, 40}, kWhite);
    dc.SetBkMode(BkMode::Transparent);
    ScreenRect small{10, 10, 30, 30};
    dc.DrawText(L"WWWWWWWWWW", small, plat::DT_SINGLELINE | plat::DT_LEFT | plat::DT_NOPREFIX);
    for (int y = 0; y < 40; ++y) {
        for (int x = 30; x < 100; ++x) {
            ASSERT_EQ(dc.GetPixel(x, y), kWhite) << x << "," << y;
        }
    }
    ScreenRect noClip{10, 10, 30, 30};
    dc.DrawText(L"WWWWWWWWWW", noClip, plat::DT_SINGLELINE | plat::DT_NOCLIP);
    int right = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 30; x < 100; ++x) {
            right += dc.GetPixel(x, y) != kWhite ? 1 : 0;
        }
    }
    EXPECT_GT(right, 0);
}

TEST(DCTest, OpaqueTextFillsItsBackgroundAndCalcRectMeasures) {
    Surface surface(200, 60, Surface::Format::Rgb32);
    DC dc(surface);
    dc.FillRect(ScreenRect{0, 0, 200, 60}, kWhite);
    dc.SelectFont(plat::Font(plat::FontDesc{L"", -16, 400, false, false, false}));
    dc.SetBkMode(BkMode::Opaque);
    dc.SetBkColor(kYellow);
    dc.SetTextColor(kBlue);
    ScreenRect r{0, 0, 200, 60};
    EXPECT_GT(dc.DrawText(L"Opaque", r, plat::DT_SINGLELINE), 0);
    int yellow = 0;
    int blue = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 200; ++x) {
            yellow += dc.GetPixel(x, y) == kYellow ? 1 : 0;
            blue += dc.GetPixel(x, y) == kBlue ? 1 : 0;
        }
    }
    EXPECT_GT(yellow, 0);
    EXPECT_GT(blue, 0);

    // Measuring: a single line sets right and bottom to the text's extent, draws nothing.
    const QImage before = surface.Image().copy();
    const plat::Size extent = dc.GetTextExtent(L"Measure me");
    ScreenRect calc{5, 7, 6, 8};
    const int h = dc.DrawText(L"Measure me", calc, plat::DT_SINGLELINE | plat::DT_CALCRECT);
    EXPECT_EQ(calc.left, 5);
    EXPECT_EQ(calc.top, 7);
    EXPECT_EQ(calc.Width(), extent.cx);
    EXPECT_EQ(calc.Height(), extent.cy);
    EXPECT_EQ(h, extent.cy);
    EXPECT_EQ(surface.Image(), before);

    // Wrapped text keeps its width and grows downwards.
    ScreenRect wrap{0, 0, extent.cx, 0};
    dc.DrawText(L"Measure me Measure me Measure me", wrap, plat::DT_WORDBREAK | plat::DT_CALCRECT);
    EXPECT_EQ(wrap.Width(), extent.cx);
    EXPECT_GE(wrap.Height(), 3 * extent.cy);

    // The prefix character is not measured as a character of its own.
    EXPECT_LT(dc.GetTextExtent(L"File").cx, dc.GetTextExtent(L"&File").cx);
    ScreenRect pre{0, 0, 1, 1};
    dc.DrawText(L"&File", pre, plat::DT_SINGLELINE | plat::DT_CALCRECT);
    EXPECT_EQ(pre.Width(), dc.GetTextExtent(L"File").cx);
}

// Text on a 16-bit picture comes out pixel for pixel as on a 32-bit one (colours that 5-6-5
// holds exactly), with a transparent and an opaque background, clipped and not.
TEST(DCTest, TextOn16BitSurfacesMatches32Bit) {
    QImage pictures[2];
    const Surface::Format formats[2] = {Surface::Format::Rgb32, Surface::Format::Rgb16};
    for (int i = 0; i < 2; ++i) {
        Surface surface(120, 60, formats[i]);
        DC dc(surface);
        dc.FillRect(ScreenRect{0, 0, 120, 60}, kWhite);
        dc.SelectFont(plat::Font(plat::FontDesc{L"", -13, 700, true, false, false}));
        dc.SetTextColor(kBlue);
        dc.SetBkMode(BkMode::Transparent);
        ScreenRect a{2, 2, 60, 20};
        dc.DrawText(L"Clipped text here", a, plat::DT_SINGLELINE);
        dc.SetBkMode(BkMode::Opaque);
        dc.SetBkColor(kYellow);
        ScreenRect b{2, 25, 118, 58};
        dc.DrawText(L"Two\nlines", b, plat::DT_CENTER);
        dc.TextOut(80, 2, L"Out");
        pictures[i] = surface.Image().convertToFormat(QImage::Format_RGB32);
    }
    EXPECT_EQ(pictures[0], pictures[1]);
}

TEST(DCTest, FontHeightsArePixelSizes) {
    const plat::Font character(plat::FontDesc{L"", -20, 400, false, false, false});
    EXPECT_EQ(character.QtFont().pixelSize(), 20);
    const plat::Font cell(plat::FontDesc{L"", 24, 700, false, false, false});
    EXPECT_NEAR(cell.LineHeight(), 24, 2);
    EXPECT_EQ(cell.QtFont().weight(), QFont::Bold);
    const plat::Font huge(plat::FontDesc{L"", -2000000000, 0, false, false, false});
    EXPECT_LE(huge.QtFont().pixelSize(), 2000);
}

struct OpCase {
    plat::RasterOp op;
    Color dst, src, want;
};

class DCRasterOpTest : public ::testing::TestWithParam<Surface::Format> {};

TEST_P(DCRasterOpTest, BlitsCombineSourceAndDestination) {
    const OpCase cases[] = {
        {plat::RasterOp::Copy, kYellow, kBlue, kBlue},
        {plat::RasterOp::Mask, kYellow, 0x00FFFF00 /* cyan */, kGreen},
        {plat::RasterOp::Mask, kWhite, kBlack, kBlack},
        {plat::RasterOp::Merge, kRed, kBlue, 0x00FF00FF /* magenta */},
        {plat::RasterOp::Merge, kBlack, kGreen, kGreen},
        {plat::RasterOp::Xor, kWhite, kWhite, kBlack},
        {plat::RasterOp::Xor, kYellow, kWhite, kBlue},
    };
    for (const OpCase& c : cases) {
        Surface dst(8, 8, GetParam());
        Surface src(8, 8, GetParam());
        DC d(dst);
        DC s(src);
        d.FillRect(ScreenRect{0, 0, 8, 8}, c.dst);
        s.FillRect(ScreenRect{0, 0, 8, 8}, c.src);
        ASSERT_TRUE(d.BitBlt(2, 2, 4, 4, s, 0, 0, c.op));
        EXPECT_EQ(d.GetPixel(3, 3), c.want) << static_cast<int>(c.op);
        EXPECT_EQ(d.GetPixel(1, 1), c.dst);
        EXPECT_EQ(d.GetPixel(6, 6), c.dst);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DCRasterOpTest,
                         ::testing::Values(Surface::Format::Rgb32, Surface::Format::Rgb16));

TEST(DCTest, XorDrawingTwiceRestoresThePicture) {
    Surface surface(50, 50, Surface::Format::Rgb32);
    DC dc(surface);
    dc.FillRect(ScreenRect{0, 0, 50, 50}, kYellow);
    dc.FillRect(ScreenRect{10, 10, 20, 20}, kBlue);
    const QImage before = surface.Image().copy();
    dc.SetDrawMode(plat::DrawMode::Xor);
    dc.SelectPen(Pen{PenStyle::Solid, 1, kWhite});
    dc.SelectBrush(Brush::Null());
    dc.Rectangle(ScreenRect{5, 5, 30, 30});
    EXPECT_EQ(dc.GetPixel(5, 5), kBlue); // yellow XOR white
    EXPECT_NE(surface.Image(), before);
    dc.Rectangle(ScreenRect{5, 5, 30, 30});
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 50; ++x) {
            ASSERT_EQ(surface.Image().pixel(x, y) & 0xFFFFFF, before.pixel(x, y) & 0xFFFFFF);
        }
    }
}

TEST(DCTest, BlitsClipToTheSourceAndMayScrollAPictureOntoItself) {
    Surface surface(20, 20, Surface::Format::Rgb32);
    DC dc(surface);
    dc.FillRect(ScreenRect{0, 0, 20, 20}, kWhite);
    dc.FillRect(ScreenRect{0, 0, 10, 10}, kRed);
    // Scroll right by 5 within the same picture.
    ASSERT_TRUE(dc.BitBlt(5, 0, 15, 20, surface, 0, 0));
    EXPECT_EQ(dc.GetPixel(5, 0), kRed);
    EXPECT_EQ(dc.GetPixel(14, 9), kRed);
    EXPECT_EQ(dc.GetPixel(15, 0), kWhite);

    // A source rectangle partly outside its picture moves the destination with it.
    Surface small(4, 4, Surface::Format::Rgb32);
    DC s(small);
    s.FillRect(ScreenRect{0, 0, 4, 4}, kBlue);
    dc.FillRect(ScreenRect{0, 0, 20, 20}, kWhite);
    ASSERT_TRUE(dc.BitBlt(10, 10, 10, 10, small, -2, -2));
    EXPECT_EQ(dc.GetPixel(11, 11), kWhite);
    EXPECT_EQ(dc.GetPixel(12, 12), kBlue);
    EXPECT_EQ(dc.GetPixel(15, 15), kBlue);
    EXPECT_EQ(dc.GetPixel(16, 16), kWhite);
    EXPECT_FALSE(dc.BitBlt(0, 0, 5, 5, small, 10, 10));

    // Stretching doubles each pixel.
    dc.FillRect(ScreenRect{0, 0, 20, 20}, kWhite);
    s.SetPixel(0, 0, kRed);
    ASSERT_TRUE(dc.StretchBlt(0, 0, 8, 8, small, 0, 0, 4, 4));
    EXPECT_EQ(dc.GetPixel(1, 1), kRed);
    EXPECT_EQ(dc.GetPixel(2, 2), kBlue);
    EXPECT_EQ(dc.GetPixel(8, 8), kWhite);
    EXPECT_FALSE(dc.StretchBlt(0, 0, 8, 8, small, 2, 2, 4, 4));
}

TEST(DCTest, SurfacesThatCannotBePaintedGiveAnInvalidDCThatDoesNothing) {
    Surface indexed(10, 10, Surface::Format::Indexed8);
    ASSERT_FALSE(indexed.IsNull());
    DC dc(indexed);
    EXPECT_FALSE(dc.IsValid());
    dc.FillRect(ScreenRect{0, 0, 10, 10}, kWhite);
    dc.MoveTo(0, 0);
    dc.LineTo(9, 9);
    EXPECT_EQ(indexed.Bits()[0], 0);

    Surface none;
    DC nothing(none);
    EXPECT_FALSE(nothing.IsValid());
    ScreenRect r{0, 0, 10, 10};
    EXPECT_EQ(nothing.DrawText(L"x", r, 0), 0);

    Surface bad;
    EXPECT_FALSE(bad.Create(0, 10, Surface::Format::Rgb32));
    EXPECT_FALSE(bad.Create(10, -1, Surface::Format::Rgb32));
    EXPECT_FALSE(bad.Create(1 << 20, 1 << 20, Surface::Format::Rgb32));
    EXPECT_TRUE(bad.IsNull());
}

TEST(DCTest, ClippingAndHatchBrushes) {
    Surface surface(40, 40, Surface::Format::Rgb32);
    DC dc(surface);
    dc.FillRect(ScreenRect{0, 0, 40, 40}, kWhite);
    const ScreenRect clip{10, 10, 20, 20};
    dc.SetClipRect(&clip);
    dc.FillRect(ScreenRect{0, 0, 40, 40}, kRed);
    EXPECT_EQ(dc.GetPixel(9, 9), kWhite);
    EXPECT_EQ(dc.GetPixel(10, 10), kRed);
    EXPECT_EQ(dc.GetPixel(20, 20), kWhite);
    dc.SetClipRect(nullptr);

    // A hatch fills its gaps with the background colour only when the background is opaque.
    dc.FillRect(ScreenRect{0, 0, 40, 40}, kWhite);
    dc.SetBkColor(kYellow);
    dc.SetBkMode(BkMode::Transparent);
    dc.FillRect(ScreenRect{0, 0, 20, 20}, Brush::Hatched(plat::HatchStyle::Cross, kBlue));
    dc.SetBkMode(BkMode::Opaque);
    dc.FillRect(ScreenRect{20, 0, 40, 20}, Brush::Hatched(plat::HatchStyle::Cross, kBlue));
    int blueL = 0, whiteL = 0, yellowR = 0, whiteR = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            blueL += dc.GetPixel(x, y) == kBlue;
            whiteL += dc.GetPixel(x, y) == kWhite;
            yellowR += dc.GetPixel(x + 20, y) == kYellow;
            whiteR += dc.GetPixel(x + 20, y) == kWhite;
        }
    }
    EXPECT_GT(blueL, 0);
    EXPECT_GT(whiteL, 0);
    EXPECT_GT(yellowR, 0);
    EXPECT_EQ(whiteR, 0);
}

} // namespace
