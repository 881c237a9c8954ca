#include "core/gui/DibSurface.h"
#include "core/geo/DisplayMetrics.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "platform/os/Screen.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

class DibSurfaceTest : public ::testing::Test {
protected:
    void TearDown() override {
        plat::Screen::Reset();
        InitScreenMetrics();
    }
    plat::ScopedScreen m_keep;
};

TEST_F(DibSurfaceTest, CreateForDisplayUsesTheDisplaysFormat) {
    ASSERT_TRUE(plat::Screen::SetBitsPerPixel(16));
    InitScreenMetrics();
    auto surface = CDibSurface::CreateForDisplay(240, 320);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->BitsPerPixel(), 16);
    EXPECT_EQ(surface->BytesPerPixel(), 2);
    EXPECT_EQ(surface->Masks().red, 0xF800u);
    EXPECT_EQ(surface->Masks().green, 0x07E0u);
    EXPECT_EQ(surface->Masks().blue, 0x001Fu);
    ASSERT_NE(surface->GetBitmap(), nullptr);
    EXPECT_EQ(surface->GetBitmap()->Image().format(), QImage::Format_RGB16);
    EXPECT_EQ(surface->Width(), 240);
    EXPECT_EQ(surface->Height(), 320);
    EXPECT_GE(surface->Stride(), 480);

    // A display that reports no masks gets 5-6-5.
    plat::Screen::SetMasks(0, 0, 0);
    InitScreenMetrics();
    auto noMasks = CDibSurface::CreateForDisplay(10, 10);
    ASSERT_NE(noMasks, nullptr);
    EXPECT_EQ(noMasks->Masks().red, 0xF800u);
    EXPECT_EQ(noMasks->GetBitmap()->Image().format(), QImage::Format_RGB16);

    // A 32-bit display gives 8-8-8.
    ASSERT_TRUE(plat::Screen::SetBitsPerPixel(32));
    InitScreenMetrics();
    auto wide = CDibSurface::CreateForDisplay(10, 10);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->BytesPerPixel(), 4);
    EXPECT_EQ(wide->Masks().red, 0x00FF0000u);

    EXPECT_EQ(CDibSurface::CreateForDisplay(0, 10), nullptr);
    EXPECT_EQ(CDibSurface::CreateForDisplay(10, -5), nullptr);
}

TEST_F(DibSurfaceTest, FreeLeavesNoPicture) {
    CDibSurface s;
    EXPECT_EQ(s.BytesPerPixel(), 0);
    EXPECT_EQ(s.GetBitmap(), nullptr);
    const CDibMasks m565{0xF800, 0x07E0, 0x001F};
    ASSERT_NE(s.Create(16, 16, 16, &m565), nullptr);
    EXPECT_EQ(s.BytesPerPixel(), 2);
    s.Free();
    EXPECT_EQ(s.BytesPerPixel(), 0);
    EXPECT_EQ(s.GetBitmap(), nullptr);
    EXPECT_EQ(s.GetBits(), nullptr);
    s.Free(); // twice is fine
}

TEST_F(DibSurfaceTest, DepthsAndMasks) {
    struct Case {
        int bpp;
        bool withMasks;
        CDibMasks masks;
        bool ok;
        int bytes;
        QImage::Format format;
    };
    const Case cases[] = {
        {32, false, {}, true, 4, QImage::Format_RGB32},
        {32, true, {0x00FF0000, 0x0000FF00, 0x000000FF}, true, 4, QImage::Format_RGB32},
        {32, true, {0x000000FF, 0x0000FF00, 0x00FF0000}, false, 0, QImage::Format_Invalid},
        {24, false, {}, true, 3, QImage::Format_BGR888},
        {16, false, {}, true, 2, QImage::Format_RGB555}, // no masks: 5-5-5
        {16, true, {}, true, 2, QImage::Format_RGB16},   // zero masks: 5-6-5
        {16, true, {0x7C00, 0x03E0, 0x001F}, true, 2, QImage::Format_RGB555},
        {16, true, {0xF800, 0, 0}, true, 2, QImage::Format_RGB16},
        {16, true, {0x001F, 0x07E0, 0xF800}, false, 0, QImage::Format_Invalid},
        {15, false, {}, false, 0, QImage::Format_Invalid},
        {8, false, {}, true, 1, QImage::Format_Indexed8},
        {4, false, {}, true, 1, QImage::Format_Indexed8},
        {1, false, {}, true, 1, QImage::Format_Indexed8},
        {12, false, {}, true, 1, QImage::Format_Indexed8}, // lowered to 8
        {0, false, {}, false, 0, QImage::Format_Invalid},
        {-8, false, {}, false, 0, QImage::Format_Invalid},
        {33, false, {}, false, 0, QImage::Format_Invalid},
    };
    for (const Case& c : cases) {
        CDibSurface s;
        void* bits = s.Create(5, 3, c.bpp, c.withMasks ? &c.masks : nullptr);
        EXPECT_EQ(bits != nullptr, c.ok) << c.bpp;
        EXPECT_EQ(s.BytesPerPixel(), c.bytes) << c.bpp;
        if (c.ok) {
            EXPECT_EQ(s.GetBitmap()->Image().format(), c.format) << c.bpp;
            EXPECT_EQ(s.Stride() % 4, 0);
            // A new picture is black.
            const QImage& image = s.GetBitmap()->Image();
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 5; ++x) {
                    ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, 0u) << c.bpp;
                }
            }
        } else {
            EXPECT_EQ(s.GetBitmap(), nullptr) << c.bpp;
        }
    }
}

TEST_F(DibSurfaceTest, IndexedSurfacesHaveAGreyRamp) {
    CDibSurface s;
    ASSERT_NE(s.Create(4, 4, 2, nullptr), nullptr);
    const QImage& image = s.GetBitmap()->Image();
    ASSERT_EQ(image.colorCount(), 4);
    EXPECT_EQ(image.color(0), qRgb(0, 0, 0));
    EXPECT_EQ(image.color(1), qRgb(85, 85, 85));
    EXPECT_EQ(image.color(2), qRgb(170, 170, 170));
    EXPECT_EQ(image.color(3), qRgb(255, 255, 255));
    ASSERT_NE(s.Create(4, 4, 8, nullptr), nullptr);
    EXPECT_EQ(s.GetBitmap()->Image().colorCount(), 256);
    EXPECT_EQ(s.GetBitmap()->Image().color(200), qRgb(200, 200, 200));
}

TEST_F(DibSurfaceTest, RowsRunTopDownAndADCDrawsOnTheSurface) {
    CDibSurface s;
    const CDibMasks m565{0xF800, 0x07E0, 0x001F};
    ASSERT_NE(s.Create(8, 4, 16, &m565), nullptr);
    {
        plat::DC dc(*s.GetBitmap());
        ASSERT_TRUE(dc.IsValid());
        dc.FillRect(ScreenRect{0, 0, 8, 1}, 0x000000FF); // the top row red
    }
    const auto* bits = static_cast<const unsigned char*>(s.GetBits());
    std::uint16_t first = 0;
    std::memcpy(&first, bits, 2);
    EXPECT_EQ(first, 0xF800u); // row 0 of the memory is the top of the picture
    std::uint16_t second = 0;
    std::memcpy(&second, bits + s.Stride(), 2);
    EXPECT_EQ(second, 0u);

    // Create frees the previous picture first.
    ASSERT_NE(s.Create(2, 2, 32, nullptr), nullptr);
    EXPECT_EQ(s.Width(), 2);
    EXPECT_EQ(s.BytesPerPixel(), 4);
}

} // namespace
