#pragma once

#include "core/types/Color.h"

#include <QColor>
#include <cstdint>

namespace plat {

// The conversions between the program's colour (core/types/Color.h: 0x00BBGGRR) and Qt's,
// which only the drawing layer uses.

// The top byte is ignored, as the old drawing calls ignored it.
inline QColor ColorToQColor(Color c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

inline Color QColorToColor(const QColor& c) {
    return Rgb(c.red(), c.green(), c.blue());
}

// From a QRgb (0xAARRGGBB, as QImage::pixel gives it); the alpha is ignored.
constexpr Color QRgbToColor(std::uint32_t rgb) {
    return RgbHex(rgb);
}

} // namespace plat
