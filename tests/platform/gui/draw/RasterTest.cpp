// Wide lines, polygon interiors and text drawn by the device context's direct path, against
// the same calls drawn through QPainter (SetDirectRaster(false)).
#include "platform/gui/draw/Raster.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using plat::BkMode;
using plat::Brush;
using plat::DC;
using plat::DrawMode;
using plat::Pen;
using plat::PenStyle;
using plat::Surface;

constexpr Color kBackground = Rgb(0x40, 0xA0, 0xE0);
constexpr Color kInk = Rgb(0xC0, 0x30, 0x90);
constexpr Color kFill = Rgb(0x20, 0xF0, 0x50);
constexpr int kWidth = 96;
constexpr int kHeight = 80;

// One picture drawn by draw, through the direct path or through QPainter.
template <class F> Surface Draw(Surface::Format format, bool direct, F&& draw) {
    Surface surface(kWidth, kHeight, format);
    DC dc(surface);
    dc.FillRect(ScreenRect{0, 0, kWidth, kHeight}, kBackground);
    dc.SetDirectRaster(direct);
    draw(dc);
    return surface;
}

struct Comparison {
    int differing = 0;    // pixels that differ
    int drawn = 0;        // pixels either picture changed
    int offBorder = 0;    // differing pixels inside a shape or away from every shape
    int outsideClip = -1; // pixels changed outside a clip rectangle, when one is given
};

Comparison Compare(const Surface& direct, const Surface& painted,
                   const ScreenRect* clip = nullptr) {
    const QImage& a = direct.Image();
    const QImage& b = painted.Image();
    const QRgb bgA = Draw(direct.Image().format() == QImage::Format_RGB16 ? Surface::Format::Rgb16
                                                                          : Surface::Format::Rgb32,
                          true, [](DC&) {})
                         .Image()
                         .pixel(0, 0);
    const auto changedA = [&](int x, int y) { return a.pixel(x, y) != bgA; };
    const auto changedB = [&](int x, int y) { return b.pixel(x, y) != bgA; };
    Comparison c;
    if (clip != nullptr) {
        c.outsideClip = 0;
    }
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool ca = changedA(x, y);
            const bool cb = changedB(x, y);
            c.drawn += (ca || cb) ? 1 : 0;
            if (clip != nullptr && !clip->Contains(ScreenPoint{x, y}) && (ca || cb)) {
                ++c.outsideClip;
            }
            if (a.pixel(x, y) == b.pixel(x, y)) {
                continue;
            }
            ++c.differing;
            // On a border: the pixels around it are not all of one colour in at least one of
            // the pictures. A differing pixel amid one colour in both would be a hole or a
            // speck.
            const auto uniformAround = [&](const QImage& image) {
                std::optional<QRgb> first;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= kWidth ||
                            ny >= kHeight) {
                            continue;
                        }
                        if (first && *first != image.pixel(nx, ny)) {
                            return false;
                        }
                        first = image.pixel(nx, ny);
                    }
                }
                return true;
            };
            c.offBorder += uniformAround(a) && uniformAround(b) ? 1 : 0;
        }
    }
    return c;
}

struct ModeCase {
    Surface::Format format;
    DrawMode mode;
    const char* name;
};
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class RasterModes : public ::testing::TestWithParam<ModeCase> {};

// Rectangles, a frame with a hole, overlapping boxes and a staircase: every edge along the
// pixel grid, where the two paths must agree pixel for pixel, in every mode and format.
TEST_P(RasterModes, RectilinearPolygonsAgreeWithThePainter) {
    const std::vector<std::vector<ScreenPoint>> shapes = {
        {{5, 5}, {40, 5}, {40, 30}, {5, 30}},
        {{50, 4},
         {90, 4},
         {90, 40},
         {50, 40},
         {50, 4},
         {60, 14},
         {80, 14},
         {80, 30},
         {60, 30},
         {60, 14}},
        {{10, 40}, {30, 40}, {30, 70}, {20, 70}, {20, 50}, {40, 50}, {40, 60}, {10, 60}},
        {{45, 45}, {55, 45}, {55, 52}, {65, 52}, {65, 60}, {75, 60}, {75, 75}, {45, 75}},
        {{-30, -20}, {200, -20}, {200, 2}, {-30, 2}}, // beyond the picture
    };
    const ScreenRect clip{3, 3, 88, 72};
    for (const bool clipped : {false, true}) {
        const auto draw = [&](DC& dc) {
            if (clipped) {
                dc.SetClipRect(&clip);
            }
            dc.SetDrawMode(GetParam().mode);
            dc.SelectPen(Pen{PenStyle::Null, 1, 0});
            dc.SelectBrush(Brush::Solid(kFill));
            for (const auto& shape : shapes) {
                dc.Polygon(shape.data(), static_cast<int>(shape.size()));
            }
        };
        const Surface direct = Draw(GetParam().format, true, draw);
        const Surface painted = Draw(GetParam().format, false, draw);
        const Comparison c = Compare(direct, painted, clipped ? &clip : nullptr);
        EXPECT_EQ(c.differing, 0) << GetParam().name << (clipped ? " clipped" : "");
        EXPECT_GT(c.drawn, 2000);
        if (clipped) {
            EXPECT_EQ(c.outsideClip, 0);
        }
    }
}

// Horizontal and vertical wide lines: away from their round ends, the same rows and columns
// (an even width takes the row below and the column right of the line first).
TEST_P(RasterModes, AxisAlignedWideLinesAgreeAwayFromTheirEnds) {
    for (int width = 2; width <= 6; ++width) {
        SCOPED_TRACE(width);
        const auto draw = [&](DC& dc) {
            dc.SetDrawMode(GetParam().mode);
            dc.SelectPen(Pen{PenStyle::Solid, width, kInk});
            dc.MoveTo(10, 12);
            dc.LineTo(80, 12); // left to right
            dc.MoveTo(80, 30);
            dc.LineTo(10, 30); // right to left
            const ScreenPoint up[] = {{20, 70}, {20, 40}};
            dc.Polyline(up, 2);
            const ScreenPoint down[] = {{60, 40}, {60, 70}};
            dc.Polyline(down, 2);
        };
        const Surface direct = Draw(GetParam().format, true, draw);
        const Surface painted = Draw(GetParam().format, false, draw);
        int compared = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // The ends' neighbourhoods: within the width of an end point.
                const bool nearEnd = [&] {
                    for (const ScreenPoint e :
                         {ScreenPoint{10, 12}, ScreenPoint{80, 12}, ScreenPoint{10, 30},
                          ScreenPoint{80, 30}, ScreenPoint{20, 70}, ScreenPoint{20, 40},
                          ScreenPoint{60, 40}, ScreenPoint{60, 70}}) {
                        if (std::abs(x - e.x) <= width && std::abs(y - e.y) <= width) {
                            return true;
                        }
                    }
                    return false;
                }();
                if (nearEnd) {
                    continue;
                }
                ++compared;
                ASSERT_EQ(direct.Image().pixel(x, y), painted.Image().pixel(x, y))
                    << GetParam().name << " at " << x << "," << y;
            }
        }
        EXPECT_GT(compared, 6000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FormatsAndModes, RasterModes,
    ::testing::Values(ModeCase{Surface::Format::Rgb32, DrawMode::Copy, "rgb32_copy"},
                      ModeCase{Surface::Format::Rgb32, DrawMode::Mask, "rgb32_mask"},
                      ModeCase{Surface::Format::Rgb32, DrawMode::Merge, "rgb32_merge"},
                      ModeCase{Surface::Format::Rgb16, DrawMode::Copy, "rgb16_copy"},
                      ModeCase{Surface::Format::Rgb16, DrawMode::Mask, "rgb16_mask"},
                      ModeCase{Surface::Format::Rgb16, DrawMode::Merge, "rgb16_merge"}),
    [](const auto& info) { return std::string(info.param.name); });

// Any other shape: the two paths differ only where a border passes exactly through pixel
// centres (polygons) or at the round ends and joins (wide lines), and then only by single
// pixels on the border.
TEST(Raster, OtherShapesDifferOnlyOnTheirBorders) {
    std::mt19937 random(7);
    const auto point = [&] {
        return ScreenPoint{static_cast<int>(random() % (kWidth + 20)) - 10,
                           static_cast<int>(random() % (kHeight + 20)) - 10};
    };
    int polygonsDiffering = 0;
    Comparison fills;
    Comparison lines;
    for (int round = 0; round < 300; ++round) {
        std::vector<ScreenPoint> shape(3 + random() % 9);
        for (ScreenPoint& p : shape) {
            p = point();
        }
        const int width = 2 + static_cast<int>(random() % 4);
        const auto fill = [&](DC& dc) {
            dc.SelectPen(Pen{PenStyle::Null, 1, 0});
            dc.SelectBrush(Brush::Solid(kFill));
            dc.Polygon(shape.data(), static_cast<int>(shape.size()));
        };
        const auto line = [&](DC& dc) {
            dc.SelectPen(Pen{PenStyle::Solid, width, kInk});
            dc.Polyline(shape.data(), static_cast<int>(shape.size()));
        };
        const Comparison f = Compare(Draw(Surface::Format::Rgb32, true, fill),
                                     Draw(Surface::Format::Rgb32, false, fill));
        const Comparison l = Compare(Draw(Surface::Format::Rgb32, true, line),
                                     Draw(Surface::Format::Rgb32, false, line));
        polygonsDiffering += f.differing > 0 ? 1 : 0;
        for (auto [from, to] : {std::pair{&f, &fills}, std::pair{&l, &lines}}) {
            to->differing += from->differing;
            to->drawn += from->drawn;
            to->offBorder += from->offBorder;
        }
    }
    // QPainter's own pictures have a few such pixels: where the edges of a self-crossing
    // polygon cross, and in a wide line that doubles back on itself (a hole in its middle).
    EXPECT_LT(fills.offBorder * 2000, fills.drawn) << fills.offBorder;
    EXPECT_LT(lines.offBorder * 2000, lines.drawn) << lines.offBorder;
    EXPECT_LT(fills.differing * 200, fills.drawn) << fills.differing << " of " << fills.drawn;
    EXPECT_LT(lines.differing * 20, lines.drawn) << lines.differing << " of " << lines.drawn;
    EXPECT_GT(fills.drawn, 100000);
    EXPECT_GT(lines.drawn, 50000);
    // Most polygons have no pixel centre on their border at all.
    EXPECT_LT(polygonsDiffering, 300);
}

// A polygon outlined with a wide pen, a filled one outlined with a one-pixel pen, and points far
// beyond the picture, which only the clip reaches.
TEST(Raster, OutlinedPolygonsAndFarPoints) {
    const std::vector<ScreenPoint> star = {{48, 2}, {60, 70}, {4, 26}, {92, 26}, {36, 70}};
    for (const int width : {1, 2, 3}) {
        SCOPED_TRACE(width);
        const auto draw = [&](DC& dc) {
            dc.SelectPen(Pen{PenStyle::Solid, width, kInk});
            dc.SelectBrush(Brush::Solid(kFill));
            dc.Polygon(star.data(), static_cast<int>(star.size()));
        };
        const Surface direct = Draw(Surface::Format::Rgb32, true, draw);
        const Surface painted = Draw(Surface::Format::Rgb32, false, draw);
        const Comparison c = Compare(direct, painted);
        // Side by side for a person to look at: direct on the left, QPainter on the right.
        QImage both(2 * kWidth, kHeight, QImage::Format_RGB32);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                both.setPixel(x, y, direct.Image().pixel(x, y));
                both.setPixel(kWidth + x, y, painted.Image().pixel(x, y));
            }
        }
        EXPECT_TRUE(test::WriteSnapshot(both, "RasterTest-star-pen" + std::to_string(width)));
        EXPECT_EQ(c.offBorder, 0);
        EXPECT_LT(c.differing * 20, c.drawn);
        // The even-odd hole of the star and its outline.
        EXPECT_EQ(direct.Image().pixel(48, 36), direct.Image().pixel(kWidth - 1, kHeight - 1));
        EXPECT_EQ(plat::QRgbToColor(direct.Image().pixel(48, 2)), kInk);
        EXPECT_EQ(plat::QRgbToColor(direct.Image().pixel(48, 20)), kFill);
    }

    // Lines between points millions of pixels away cross the picture where they should.
    const ScreenRect clip{10, 10, 80, 70};
    const auto far = [&](DC& dc) {
        dc.SetClipRect(&clip);
        dc.SelectPen(Pen{PenStyle::Solid, 2, kInk});
        const ScreenPoint line[] = {{-4000000, 40}, {4000000, 40}, {48, 4000000}, {48, -4000000}};
        dc.Polyline(line, 4);
        dc.SelectBrush(Brush::Solid(kFill));
        dc.SelectPen(Pen{PenStyle::Null, 1, 0});
        const ScreenPoint wedge[] = {{-16000000, 16000000}, {16000000, 16000000}, {20, 60}};
        dc.Polygon(wedge, 3);
    };
    const Surface direct = Draw(Surface::Format::Rgb32, true, far);
    const Comparison c = Compare(direct, Draw(Surface::Format::Rgb32, false, far), &clip);
    EXPECT_EQ(c.outsideClip, 0);
    EXPECT_EQ(c.offBorder, 0);
    EXPECT_EQ(plat::QRgbToColor(direct.Image().pixel(15, 40)), kInk);
    EXPECT_EQ(plat::QRgbToColor(direct.Image().pixel(48, 15)), kInk);
    EXPECT_EQ(plat::QRgbToColor(direct.Image().pixel(20, 68)), kFill);
    EXPECT_EQ(direct.Image().pixel(5, 40), direct.Image().pixel(kWidth - 1, kHeight - 1));

    // Beyond the direct path's range the painter draws: the same line.
    const auto beyond = [&](DC& dc) {
        dc.SelectPen(Pen{PenStyle::Solid, 2, kInk});
        const ScreenPoint line[] = {{-(plat::Raster::kMaxCoordinate + 1), 20}, {90, 20}};
        dc.Polyline(line, 2);
    };
    EXPECT_EQ(Draw(Surface::Format::Rgb32, true, beyond).Image(),
              Draw(Surface::Format::Rgb32, false, beyond).Image());
}

// A wide pen's line that starts and ends on one pixel is the dot the pen makes there.
TEST(Raster, AZeroLengthWideLineIsADot) {
    Surface surface(16, 16, Surface::Format::Rgb32);
    DC dc(surface);
    dc.FillRect(ScreenRect{0, 0, 16, 16}, kBackground);
    dc.SelectPen(Pen{PenStyle::Solid, 3, kInk});
    const ScreenPoint dot[] = {{8, 8}, {8, 8}};
    dc.Polyline(dot, 2);
    int inked = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool ink = plat::QRgbToColor(surface.Image().pixel(x, y)) == kInk;
            inked += ink ? 1 : 0;
            EXPECT_EQ(ink, std::abs(x - 8) <= 1 && std::abs(y - 8) <= 1) << x << "," << y;
        }
    }
    EXPECT_EQ(inked, 9);
}

// XOR drawing keeps QPainter's path (a pixel a shape covers twice would change back).
TEST(Raster, XorDrawingIsLeftToThePainter) {
    const auto draw = [](DC& dc) {
        dc.SetDrawMode(DrawMode::Xor);
        dc.SelectPen(Pen{PenStyle::Solid, 3, kInk});
        const ScreenPoint zigzag[] = {{5, 5}, {60, 40}, {5, 70}, {90, 20}};
        dc.Polyline(zigzag, 4);
        dc.SelectBrush(Brush::Solid(kFill));
        dc.Polygon(zigzag, 4);
    };
    EXPECT_EQ(Draw(Surface::Format::Rgb32, true, draw).Image(),
              Draw(Surface::Format::Rgb32, false, draw).Image());
}

// A picture shared with a copy: the device context draws where its painter draws, and the
// copy keeps what it held.
TEST(Raster, SharedPicturesAreNotDetachedFromThePainter) {
    Surface surface(32, 32, Surface::Format::Rgb32);
    DC dc(surface);
    dc.FillRect(ScreenRect{0, 0, 32, 32}, kBackground);
    const QImage copy = surface.Image(); // shares the pixels until one side writes
    dc.SelectPen(Pen{PenStyle::Solid, 2, kInk});
    dc.MoveTo(2, 16);
    dc.LineTo(30, 16);
    dc.SetPixel(0, 0, kFill); // through the painter
    EXPECT_EQ(plat::QRgbToColor(surface.Image().pixel(16, 16)), kInk);
    EXPECT_EQ(plat::QRgbToColor(surface.Image().pixel(0, 0)), kFill);
    EXPECT_EQ(plat::QRgbToColor(copy.pixel(0, 0)), plat::QRgbToColor(copy.pixel(16, 16)));
}

// Text on its baseline is the same as text in its cell; text that cannot reach the picture
// draws nothing, text reaching in from outside is drawn.
TEST(Raster, TextOutMatchesTextInItsCell) {
    for (const int height : {-9, -12, -17, 20}) {
        for (const int weight : {400, 700}) {
            plat::Font font(plat::FontDesc{L"", height, weight, false, false, false});
            const std::wstring text = L"AIRSPACE gjy \u00c4\u00d6 123";
            Surface a(200, 40, Surface::Format::Rgb32);
            Surface b(200, 40, Surface::Format::Rgb32);
            {
                DC dc(a);
                dc.FillRect(ScreenRect{0, 0, 200, 40}, kBackground);
                dc.SelectFont(font);
                dc.SetBkMode(BkMode::Transparent);
                dc.SetTextColor(kInk);
                dc.TextOut(6, 7, text);
                dc.TextOut(-40, 24, text); // partly left of the picture
            }
            {
                DC dc(b);
                dc.FillRect(ScreenRect{0, 0, 200, 40}, kBackground);
                dc.SelectFont(font);
                dc.SetBkMode(BkMode::Transparent);
                dc.SetTextColor(kInk);
                const unsigned format = plat::DT_LEFT | plat::DT_TOP | plat::DT_SINGLELINE |
                                        plat::DT_NOCLIP | plat::DT_NOPREFIX;
                for (const ScreenPoint at : {ScreenPoint{6, 7}, ScreenPoint{-40, 24}}) {
                    const plat::Size size = dc.GetTextExtent(text);
                    ScreenRect cell{at.x, at.y, at.x + size.cx, at.y + size.cy};
                    dc.DrawText(text, cell, format);
                }
            }
            EXPECT_EQ(a.Image(), b.Image()) << height << " " << weight;
        }
    }
    Surface s(100, 40, Surface::Format::Rgb32);
    DC dc(s);
    dc.FillRect(ScreenRect{0, 0, 100, 40}, kBackground);
    const QImage before = s.Image().copy();
    dc.SetBkMode(BkMode::Transparent);
    dc.TextOut(-400, 10, L"FAR LEFT");
    dc.TextOut(150, 10, L"FAR RIGHT");
    dc.TextOut(10, 90, L"BELOW");
    dc.TextOut(10, -60, L"ABOVE");
    EXPECT_EQ(s.Image(), before);
    dc.TextOut(-20, 10, L"REACHING IN");
    EXPECT_NE(s.Image(), before);
}

} // namespace
