#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

// Integer pixel geometry of the screen, the windows and the drawing surfaces: x grows to the
// right, y downwards, (0, 0) is the top left pixel.

// One pixel position.
struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// A rectangle of pixels whose right and bottom edges are exclusive: (0, 0, 240, 320) is 240 x
// 320 pixels, and a point on the right or bottom edge lies outside it. Left <= right and top <=
// bottom are not enforced; Normalize makes them so.
struct ScreenRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    constexpr std::int32_t Width() const { return right - left; }
    constexpr std::int32_t Height() const { return bottom - top; }
    // True when the rectangle holds no pixel (also when it is reversed).
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool Contains(ScreenPoint p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    constexpr void Offset(std::int32_t dx, std::int32_t dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // Swaps the edges where right < left or bottom < top.
    constexpr void Normalize() {
        if (right < left) {
            std::swap(left, right);
        }
        if (bottom < top) {
            std::swap(top, bottom);
        }
    }
    // The common part of a and b; an empty (all zero) rectangle when they do not overlap.
    static constexpr ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b) {
        const ScreenRect r{std::max(a.left, b.left), std::max(a.top, b.top),
                           std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
        return r.IsEmpty() ? ScreenRect{} : r;
    }

    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};
