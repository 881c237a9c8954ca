#pragma once

#include <cstdint>

// A colour as the program holds and stores it everywhere (settings, style tables, the drawing
// calls): 0x00BBGGRR, red in the lowest byte, the top byte unused. A plain 32-bit value, so
// that the stored forms (4 bytes little-endian, registry numbers) read and write it as it is;
// the drawing layer turns it into a QColor only at the last moment.
using Color = std::uint32_t;

// Returned where a colour cannot be read (a pixel outside a surface).
inline constexpr Color kInvalidColor = 0xFFFFFFFF;

// From three channels; each is taken modulo 256 (its lowest byte).
constexpr Color Rgb(int r, int g, int b) {
    return static_cast<Color>(r & 0xFF) | (static_cast<Color>(g & 0xFF) << 8) |
           (static_cast<Color>(b & 0xFF) << 16);
}

// From the 0xRRGGBB order in which tables and web colours write a colour (blue lowest); a top
// byte (alpha, as in 0xAARRGGBB) is ignored.
constexpr Color RgbHex(std::uint32_t rrggbb) {
    return Rgb(static_cast<int>((rrggbb >> 16) & 0xFF), static_cast<int>((rrggbb >> 8) & 0xFF),
               static_cast<int>(rrggbb & 0xFF));
}

// The channels, 0..255.
constexpr int RedOf(Color c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(Color c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(Color c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
