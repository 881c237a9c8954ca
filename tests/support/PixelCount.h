#pragma once

#include "core/types/Color.h"
#include "platform/gui/draw/DC.h"

namespace test {

// How many pixels of the drawing's width x height rectangle from the top left have colour c.
inline int CountPixels(const plat::DC& dc, int width, int height, Color c) {
    int n = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            n += dc.GetPixel(x, y) == c ? 1 : 0;
        }
    }
    return n;
}

} // namespace test
