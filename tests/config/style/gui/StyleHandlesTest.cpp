#include "config/style/gui/StyleHandles.h"
#include "config/style/BrushDesc.h"
#include "config/style/FillDesc.h"
#include "config/style/FontDesc.h"
#include "config/style/PenDesc.h"
#include "platform/gui/draw/DC.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

FontValue BoldFont(Color color) {
    FontValue font;
    font.logFont.height = -14;
    font.logFont.weight = 700;
    font.logFont.faceName = L"DejaVu Sans";
    font.color = color;
    return font;
}

QImage Picture() {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

TEST(StyleHandles, FontHandleIsMadeOnceAndDroppedByAChange) {
    CFontDesc font(BoldFont(0x0000FF));
    EXPECT_FALSE(font.HasHandle());
    const auto first = font.GetHandle();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(font.HasHandle());
    EXPECT_EQ(font.GetHandle(), first); // the same object again
    EXPECT_EQ(first->Desc().weight, 700);
    EXPECT_EQ(first->Desc().height, -14);

    font.SetColor(0x00FF00);
    EXPECT_FALSE(font.HasHandle());
    QImage image = Picture();
    plat::DC dc(image);
    font.Select(&dc);
    EXPECT_TRUE(font.HasHandle());
    EXPECT_EQ(dc.GetTextColor(), 0x00FF00u);
    EXPECT_EQ(dc.GetFont().Desc().weight, 700);
    const auto second = font.GetHandle();
    EXPECT_NE(second, first);
    // The old handle stays usable by whoever still holds it.
    EXPECT_EQ(first->Desc().face, L"DejaVu Sans");

    font.Select(nullptr); // no context: nothing happens
    font.ReleaseHandle();
    EXPECT_FALSE(font.HasHandle());

    // Copies never share a handle.
    font.GetHandle();
    const CFontDesc copy = font;
    EXPECT_FALSE(copy.HasHandle());
    CFontDesc target;
    target.GetHandle();
    target.CopyFrom(font);
    EXPECT_FALSE(target.HasHandle());
    EXPECT_EQ(target.GetHandle()->Desc().weight, 700);
}

TEST(StyleHandles, BrushStyles) {
    struct Case {
        LogBrushValue brush;
        bool made;
        plat::BrushStyle style;
    };
    const std::vector<Case> cases = {
        {{kBrushSolid, 0x123456, 0}, true, plat::BrushStyle::Solid},
        {{kBrushNone, 0x123456, 0}, true, plat::BrushStyle::Null},
        {{kBrushPattern, 0x0000FF, 0}, true, plat::BrushStyle::Hatch},
        {{kBrushPattern, 0x0000FF, 5}, true, plat::BrushStyle::Hatch},
        // A stored number is only an index into the built-in patterns: anything else,
        // such as a memory address left in an old profile, gives no brush.
        {{kBrushPattern, 0, 6}, false, {}},
        {{kBrushPattern, 0, -1}, false, {}},
        {{kBrushPattern, 0, 0x7FFE1234}, false, {}},
        {{kBrushPattern, 0, std::numeric_limits<std::int32_t>::min()}, false, {}},
        {{2, 0x123456, 0}, false, {}}, // hatched: not a style of the program
        {{3, 0x123456, 0}, false, {}},
        {{0xFFFFFFFFu, 0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.brush.style << "/" << c.brush.hatch);
        const CBrushDesc desc(c.brush);
        const auto handle = desc.GetHandle();
        ASSERT_EQ(handle != nullptr, c.made);
        if (c.made) {
            EXPECT_EQ(handle->style, c.style);
            if (c.style != plat::BrushStyle::Null) {
                EXPECT_EQ(handle->color, c.brush.color);
            }
        }
    }
    const auto cross = CBrushDesc(LogBrushValue{kBrushPattern, 0x0000FF, 4}).GetHandle();
    EXPECT_EQ(cross->hatch, plat::HatchStyle::Cross);
}

TEST(StyleHandles, BrushWithoutHandleLeavesTheContextsBrush) {
    QImage image = Picture();
    plat::DC dc(image);
    const plat::Brush before = plat::Brush::Solid(0x00FF00);
    dc.SelectBrush(before);

    CBrushDesc hatched(LogBrushValue{2, 0x0000FF, 1});
    hatched.Select(&dc);
    EXPECT_EQ(dc.GetBrush(), before);
    CBrushDesc unknownPattern(LogBrushValue{kBrushPattern, 0x0000FF, 99});
    unknownPattern.Select(&dc);
    EXPECT_EQ(dc.GetBrush(), before);

    CBrushDesc solid(LogBrushValue{kBrushSolid, 0x0000FF, 0});
    solid.Select(&dc);
    EXPECT_EQ(dc.GetBrush(), plat::Brush::Solid(0x0000FF));
    dc.FillRect(ScreenRect{0, 0, 4, 4}, dc.GetBrush());
    EXPECT_EQ(dc.GetPixel(1, 1), 0x0000FFu);
}

TEST(StyleHandles, PenStylesAndWidths) {
    struct Case {
        LogPenValue pen;
        bool made;
        plat::PenStyle style;
        int width;
    };
    const std::vector<Case> cases = {
        {{0, 1, 1, 0xFF}, true, plat::PenStyle::Solid, 1},
        {{1, 1, 1, 0xFF}, true, plat::PenStyle::Dash, 1},
        {{2, 1, 1, 0xFF}, true, plat::PenStyle::Dot, 1},
        {{5, 3, 3, 0xFF}, true, plat::PenStyle::Null, 3},
        {{0, 4, 9, 0xFF}, true, plat::PenStyle::Solid, 4}, // the x width is drawn
        {{0, -7, -7, 0xFF}, true, plat::PenStyle::Solid, 0},
        {{0, 1 << 30, 1, 0xFF}, true, plat::PenStyle::Solid, CPenDesc::kMaxWidth},
        {{42, 1, 1, 0xFF}, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pen.style << "/" << c.pen.widthX);
        const auto handle = CPenDesc(c.pen).GetHandle();
        ASSERT_EQ(handle != nullptr, c.made);
        if (c.made) {
            EXPECT_EQ(handle->style, c.style);
            EXPECT_EQ(handle->width, c.width);
            EXPECT_EQ(handle->color, c.pen.color);
        }
    }

    CPenDesc pen;
    pen.GetHandle();
    pen.SetWidth(3);
    EXPECT_FALSE(pen.HasHandle());
    EXPECT_EQ(pen.GetHandle()->width, 3);
}

TEST(StyleHandles, FillSelectsPenThenBrush) {
    QImage image = Picture();
    plat::DC dc(image);
    CFillDesc fill(0x0000FF, 2);
    fill.Brush().SetColor(0x00FF00);
    fill.Select(&dc);
    EXPECT_EQ(dc.GetPen(), (plat::Pen{plat::PenStyle::Solid, 2, 0x0000FF}));
    EXPECT_EQ(dc.GetBrush(), plat::Brush::Solid(0x00FF00));
    EXPECT_TRUE(fill.Pen().HasHandle());
    EXPECT_TRUE(fill.Brush().HasHandle());
    fill.ReleaseHandles();
    EXPECT_FALSE(fill.Pen().HasHandle());
    EXPECT_FALSE(fill.Brush().HasHandle());
    fill.Select(nullptr);
}

} // namespace
