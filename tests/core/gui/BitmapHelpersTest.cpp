#include "core/gui/BitmapHelpers.h"

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

QImage Filled(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST(BitmapHelpersTest, ScalesOnlyOutsideTheNoScalingBand) {
    const QImage source = Filled(16, 16, Qt::red);
    struct Case {
        int w, h;
        bool scaled;
    };
    const Case cases[] = {
        {24, 24, true},                   // 1.5 is outside the band
        {20, 20, false},                  // 1.25
        {16, 16, false}, {12, 12, false}, // 0.75 is inside
        {11, 11, true},  {20, 32, true},  // one factor outside is enough
        {8, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const auto result = ScaleBitmapToRect(source, ScreenRect{0, 0, c.w, c.h});
        ASSERT_EQ(result.has_value(), c.scaled);
        if (result) {
            EXPECT_EQ(result->size(), QSize(c.w, c.h));
        }
    }
    EXPECT_FALSE(ScaleBitmapToRect(QImage(), ScreenRect{0, 0, 24, 24}));
    EXPECT_FALSE(ScaleBitmapToRect(source, ScreenRect{0, 0, 0, 0})); // cannot be made
    EXPECT_FALSE(ScaleBitmapToRect(source, ScreenRect{0, 0, 40000, 40}));
}

TEST(BitmapHelpersTest, StretchesTheWholePictureWhereverTheRectangleIs) {
    QImage source(2, 2, QImage::Format_RGB32);
    source.setPixel(0, 0, qRgb(255, 0, 0));
    source.setPixel(1, 0, qRgb(0, 255, 0));
    source.setPixel(0, 1, qRgb(0, 0, 255));
    source.setPixel(1, 1, qRgb(255, 255, 255));
    const auto result = ScaleBitmapToRect(source, ScreenRect{10, 20, 14, 24});
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), QSize(4, 4));
    EXPECT_EQ(result->pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(result->pixel(3, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(result->pixel(0, 3) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(result->pixel(3, 3) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(BitmapHelpersTest, FitBitmapToControl) {
    QLabel label;
    label.resize(48, 48);
    label.setPixmap(QPixmap::fromImage(Filled(16, 16, Qt::blue)));
    EXPECT_TRUE(FitBitmapToControl(&label));
    EXPECT_EQ(label.pixmap().size(), QSize(48, 48));
    EXPECT_EQ(label.pixmap().toImage().pixel(40, 40) & 0xFFFFFF, 0x0000FFu);

    label.resize(52, 52); // 48 -> 52 lies in the band: kept
    EXPECT_FALSE(FitBitmapToControl(&label));
    EXPECT_EQ(label.pixmap().size(), QSize(48, 48));

    QLabel empty;
    EXPECT_FALSE(FitBitmapToControl(&empty));
    EXPECT_FALSE(FitBitmapToControl(nullptr));
}

TEST(BitmapHelpersTest, IconToBitmap) {
    QImage iconImage(16, 16, QImage::Format_ARGB32);
    iconImage.fill(Qt::transparent);
    for (int y = 4; y < 12; ++y) {
        for (int x = 4; x < 12; ++x) {
            iconImage.setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    const QIcon icon(QPixmap::fromImage(iconImage));

    std::optional<QImage> second;
    const auto result = IconToBitmap(icon, 16, 16, 32, 32, 0x00FF00, &second);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), QSize(32, 32));
    EXPECT_EQ(result->pixel(16, 16) & 0xFFFFFF, 0xFF0000u); // the icon
    EXPECT_EQ(result->pixel(1, 1) & 0xFFFFFF, 0x00FF00u);   // the background colour
    ASSERT_TRUE(second);
    EXPECT_EQ(second->size(), QSize(32, 32));
    EXPECT_EQ(second->pixel(5, 5) & 0xFFFFFF, 0u);

    // No scaling needed: no picture, and the second one goes too.
    const auto same = IconToBitmap(icon, 16, 16, 16, 16, 0, &second);
    EXPECT_FALSE(same);
    EXPECT_FALSE(second);
    EXPECT_TRUE(IconToBitmap(icon, 16, 16, 32, 32, 0, nullptr));
    EXPECT_FALSE(IconToBitmap(icon, 0, 0, 32, 32, 0, nullptr));
}

} // namespace
