#pragma once

#include "core/types/ScreenRect.h"

#include <cstdint>

// Display scaling. The program was laid out for a 240 x 320 portrait screen; every pixel size
// (line widths, symbol sizes, margins, fonts) is scaled to the actual screen by two factors
// taken once at start-up: the X factor belongs to the screen's short side (short / 240), the Y
// factor to its long side (long / 320), whatever the orientation. A square screen takes the X
// factor for both, so that nothing is squeezed.
//
// The same step records the display's resolution and pixel format, from which CDibSurface
// makes off-screen pictures in the display's own format.
//
// InitScreenMetrics runs once on the user-interface thread before any window and any worker
// thread exists; afterwards every thread only reads. A later change of orientation keeps the
// factors of the start.
struct CDisplayMetrics {
    std::int32_t dpiY = 96; // vertical logical pixels per inch
    int bitsPerPixel = 32;  // of the display
    std::uint32_t redMask = 0x00FF0000;
    std::uint32_t greenMask = 0x0000FF00;
    std::uint32_t blueMask = 0x000000FF;
    bool landscape = false; // wider than high
    double xFactor = 1.0;   // short side / 240
    double yFactor = 1.0;   // long side / 320, or xFactor on a square screen
    std::int32_t scaledX[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}; // [i] = ScaleX(i), i = 1..9
    std::int32_t scaledY[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}; // [i] = ScaleY(i), i = 1..9
};

// (0, 0, screen width, screen height) of the virtual screen.
void GetScreenRect(ScreenRect& rect);

// Takes the factors, the tables, the resolution and the pixel format from the virtual screen.
// Until it runs the metrics are those of a 240 x 320, 96 dpi, 32-bit screen.
void InitScreenMetrics();

const CDisplayMetrics& GetDisplayMetrics();

// RoundHalfUp(n * factor) as an integer (limited to the int range).
int ScaleX(int n);
int ScaleY(int n);
// v * factor.
double ScaleXf(double v);
double ScaleYf(double v);
