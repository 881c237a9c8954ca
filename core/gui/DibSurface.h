#pragma once

#include <cstdint>
#include <memory>

namespace plat {
class Surface;
}

// Red, green and blue bit masks of a 16- or 32-bit pixel.
struct CDibMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
};

// An off-screen picture with direct access to its pixels, for flicker-free drawing: the map
// window's double buffers, the draw thread's surfaces and the symbol images. It owns a
// plat::Surface (a QImage) on which a plat::DC can draw, on any thread.
//
// Pixel layouts (the only ones made; other depths or masks fail):
// - 32 bits: 8-8-8 (masks 00FF0000 / 0000FF00 / 000000FF), bytes B, G, R and FF (the top
//   byte is unused and kept at FF, as QImage expects; write pixels as 0xFFRRGGBB);
// - 24 bits: bytes B, G, R;
// - 16 bits: 5-6-5 (F800 / 07E0 / 001F) or 5-5-5 (7C00 / 03E0 / 001F, the layout of 16 bits
//   without masks);
// - 1 to 14 bits: one byte per pixel indexing a grey ramp of 2^bits levels (at most 256); there
//   is no system palette to copy.
// Rows run top-down: row 0 is the top of the picture (the old bottom-up order is not kept; the
// drawing code addresses rows through the surface). Each row is Stride() bytes, a multiple of 4.
// A new picture is black.
class CDibSurface {
public:
    CDibSurface();
    ~CDibSurface();
    CDibSurface(const CDibSurface&) = delete;
    CDibSurface& operator=(const CDibSurface&) = delete;

    // Frees the previous picture and makes a new one; returns its bits, or null on failure
    // (size not positive, a depth or masks not listed above, no memory), the surface then
    // being empty. With masks, a mask of 0 stands for the 5-6-5 mask of its colour.
    void* Create(int width, int height, int bitsPerPixel, const CDibMasks* masks = nullptr);

    // A new surface in the display's pixel format (InitScreenMetrics), or null.
    static std::unique_ptr<CDibSurface> CreateForDisplay(int width, int height);

    void Free();

    // The picture, or null when there is none.
    plat::Surface* GetBitmap() const { return m_surface.get(); }
    // The pixels (null without a picture). Keep no QImage copies of the picture: drawing on a
    // shared QImage moves the pixels to new memory.
    void* GetBits();
    // Bits per pixel / 8; 0 without a picture.
    int BytesPerPixel() const { return m_bitCount / 8; }
    int BitsPerPixel() const { return m_bitCount; }
    // The masks of a 16- or 32-bit picture (zero otherwise).
    const CDibMasks& Masks() const { return m_masks; }
    int Width() const;
    int Height() const;
    int Stride() const;

private:
    std::unique_ptr<plat::Surface> m_surface;
    int m_bitCount = 0;
    CDibMasks m_masks;
};
