/*
 * Computes the icon from geometry by testing 16 sample points in each pixel against a disc and a
 * glider shape. The share of samples inside the disc becomes the pixel's alpha, and the share of
 * those that also hit the glider moves its colour from blue to white. No state is kept, so equal
 * sizes give equal pixels.
 */
#include "shell/today/TodayIcon.h"

#include <algorithm>
#include <cmath>

namespace {

// Shapes in a unit square, (0, 0) top left.
bool InDisc(double x, double y) {
    const double dx = x - 0.5;
    const double dy = y - 0.5;
    return dx * dx + dy * dy <= 0.48 * 0.48;
}

bool InGlider(double x, double y) {
    // Long thin wing, fuselage, tailplane: the silhouette seen from above.
    const bool wing = std::abs(y - 0.42) <= 0.045 && std::abs(x - 0.5) <= 0.40;
    const bool fuselage = std::abs(x - 0.5) <= 0.035 && y >= 0.22 && y <= 0.80;
    const bool tail = std::abs(y - 0.76) <= 0.035 && std::abs(x - 0.5) <= 0.12;
    return wing || fuselage || tail;
}

} // namespace

std::vector<std::uint32_t> TodayIcon::Render(int size) {
    if (size < 1 || size > kMaxSize) {
        return {};
    }
    constexpr int kSamples = 4; // per side, for smooth edges at small sizes
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
    for (int row = 0; row < size; ++row) {
        for (int col = 0; col < size; ++col) {
            int disc = 0;
            int glider = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at the centres of a 4 x 4 grid: in the first pixel at 0.125,
                    // 0.375, 0.625 and 0.875 of its width.
                    const double x = (col + (sx + 0.5) / kSamples) / size;
                    const double y = (row + (sy + 0.5) / kSamples) / size;
                    if (InDisc(x, y)) {
                        ++disc;
                        // Counting the glider only inside the disc keeps its count at or below the
                        // disc's, so the share cannot exceed 255.
                        glider += InGlider(x, y) ? 1 : 0;
                    }
                }
            }
            constexpr int kAll = kSamples * kSamples;
            const std::uint32_t alpha = static_cast<std::uint32_t>(disc * 255 / kAll);
            // Blend white glider over the blue disc by the share of glider samples.
            const int share = disc == 0 ? 0 : glider * 255 / disc;
            const auto mix = [share](int from, int to) {
                // With 8 of 16 samples on the glider the share is 127, and red becomes 30 + 225 *
                // 127 / 255 = 142.
                return static_cast<std::uint32_t>(from + (to - from) * share / 255);
            };
            const std::uint32_t red = mix(0x1E, 0xFF);
            const std::uint32_t green = mix(0x5A, 0xFF);
            const std::uint32_t blue = mix(0xC8, 0xFF);
            pixels[static_cast<std::size_t>(row) * size + col] =
                (alpha << 24) | (red << 16) | (green << 8) | blue;
        }
    }
    return pixels;
}
