#pragma once

#include <QColor>
#include <cstdint>

namespace plat {

// A colour as the system stores it everywhere (settings, tables, the drawing calls):
// 0x00BBGGRR, red in the lowest byte. It becomes a QColor only inside the drawing layer.
using ColorRef = std::uint32_t;

// Returned where a colour cannot be read (a pixel outside a surface).
constexpr ColorRef kInvalidColor = 0xFFFFFFFF;

constexpr ColorRef Rgb(int r, int g, int b) {
    return static_cast<ColorRef>(r & 0xFF) | (static_cast<ColorRef>(g & 0xFF) << 8) |
           (static_cast<ColorRef>(b & 0xFF) << 16);
}
constexpr int RedOf(ColorRef c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(ColorRef c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(ColorRef c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// The top byte is ignored, as the old drawing calls ignored it.
inline QColor ColorRefToQColor(ColorRef c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

inline ColorRef QColorToColorRef(const QColor& c) {
    return Rgb(c.red(), c.green(), c.blue());
}

// From a QRgb (0xAARRGGBB, as QImage::pixel gives it).
constexpr ColorRef QRgbToColorRef(std::uint32_t rgb) {
    return Rgb(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
               static_cast<int>(rgb & 0xFF));
}

} // namespace plat
