#pragma once

#include "core/types/Color.h"
#include "platform/gui/draw/DC.h"

namespace test {

// How many pixels of the rectangle (right and bottom exclusive) have colour c.
inline int CountPixels(const plat::DC& dc, const ScreenRect& r, Color c) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            n += dc.GetPixel(x, y) == c ? 1 : 0;
        }
    }
    return n;
}

// How many pixels of the drawing's width x height rectangle from the top left have colour c.
inline int CountPixels(const plat::DC& dc, int width, int height, Color c) {
    return CountPixels(dc, ScreenRect{0, 0, width, height}, c);
}

} // namespace test
