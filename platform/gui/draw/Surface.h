#pragma once

#include "platform/os/Screen.h"

#include <QImage>
#include <cstdint>
#include <vector>

namespace plat {

// An off-screen drawing surface: a QImage with direct access to its pixels. Rows run top-down
// (row 0 is the top of the picture), each Stride() bytes long (a multiple of 4).
//
// Worker threads draw only on surfaces, never on widgets: a DC on a surface may be used on any
// thread, one thread at a time per surface.
class Surface {
public:
    enum class Format {
        Rgb32,    // 0xFFRRGGBB per 32-bit word (bytes B, G, R, FF): the 8-8-8 display format
        Rgb16,    // 5-6-5: the 16-bit display format
        Rgb555,   // 1-5-5-5 (top bit unused)
        Bgr24,    // bytes B, G, R
        Indexed8, // one byte per pixel into a colour table (grey ramp unless set)
    };

    Surface() = default;
    Surface(int width, int height, Format format) { Create(width, height, format); }
    Surface(Surface&&) noexcept = default;
    Surface& operator=(Surface&&) noexcept = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // A new black picture (all colour bits zero; 32-bit pixels keep their top byte at FF); false,
    // leaving the surface empty, when the size is not positive, a side exceeds 32767 pixels or the
    // picture 1 GiB, or the memory cannot be had.
    bool Create(int width, int height, Format format);
    void Free() { m_image = QImage(); }
    bool IsNull() const { return m_image.isNull(); }

    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    Size GetSize() const { return Size{Width(), Height()}; }
    int BitsPerPixel() const { return IsNull() ? 0 : m_image.depth(); }
    int Stride() const { return static_cast<int>(m_image.bytesPerLine()); }
    std::uint8_t* Bits() { return IsNull() ? nullptr : m_image.bits(); }
    const std::uint8_t* Bits() const { return IsNull() ? nullptr : m_image.constBits(); }
    std::uint8_t* Row(int y) { return IsNull() ? nullptr : m_image.scanLine(y); }

    // Indexed8 only: the colour table (0xFFRRGGBB entries).
    void SetColorTable(const std::vector<std::uint32_t>& table);

    // The format of the virtual screen's pixel depth (Rgb16 for 16 bits, else Rgb32).
    static Format DisplayFormat();
    static QImage::Format ToQtFormat(Format format);

    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};

} // namespace plat
