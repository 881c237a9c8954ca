/*
 * Turns the screen size into two factors, one per side, and scales layout numbers by them with
 * rounding to the nearest pixel.
 */
#include "shell/today/TodayScale.h"

#include <algorithm>
#include <cmath>

namespace {

// Larger than any screen; keeps every scaled value far inside int.
constexpr int kMaxPixels = 1 << 15;
constexpr int kMaxPixelsPerInch = 4096;

int Scaled(int n, double factor) {
    // Halves round up: 15 at a factor of 1.5 is 22.5 and becomes 23.
    return static_cast<int>(std::floor(n * factor + 0.5));
}

} // namespace

void TodayScale::Init(int width, int height, int pixelsPerInch) {
    // One bad side replaces both, so the factors never mix a real side with a base one.
    if (width <= 0 || height <= 0 || width > kMaxPixels || height > kMaxPixels) {
        width = kBaseShort;
        height = kBaseLong;
    }
    if (pixelsPerInch <= 0 || pixelsPerInch > kMaxPixelsPerInch) {
        pixelsPerInch = kDefaultPixelsPerInch;
    }
    m_width = width;
    m_height = height;
    m_pixelsPerInch = pixelsPerInch;
    const int shortSide = std::min(width, height);
    const int longSide = std::max(width, height);
    m_shortFactor = static_cast<double>(shortSide) / kBaseShort;
    // A square screen uses one factor for both directions: 240 x 240 would otherwise shrink the
    // long side to 0.75.
    m_longFactor =
        shortSide == longSide ? m_shortFactor : static_cast<double>(longSide) / kBaseLong;
}

int TodayScale::X(int n) const {
    return Scaled(n, m_shortFactor);
}

int TodayScale::Y(int n) const {
    return Scaled(n, m_longFactor);
}
