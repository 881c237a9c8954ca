#pragma once

#include "core/types/ScreenRect.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// A screen or surface size in pixels (points and rectangles: core/types/ScreenRect.h).
struct Size {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The process-wide virtual screen. The program was laid out for a small portrait handheld
// screen; every layout is computed for this virtual size rather than for the desktop the program
// happens to run on, so that layouts are the same on every machine and in tests.
//
// Defaults: 240 x 320, 32 bits per pixel (masks 00FF0000 / 0000FF00 / 000000FF).
// Resolution: unless set explicitly, the vertical logical dpi follows the screen's short side,
// 96 dpi per 240 pixels (96 for 240 x 320, 192 for 480 x 640), as on the handhelds the layout
// was made for; so a font given in points grows with the screen like every other pixel size.
//
// Set at start-up (from the command line) and by tests; read from any thread afterwards.
struct ScreenInfo {
    int width = 240;
    int height = 320;
    int dpiY = 96;
    int bitsPerPixel = 32;
    std::uint32_t redMask = 0x00FF0000;
    std::uint32_t greenMask = 0x0000FF00;
    std::uint32_t blueMask = 0x000000FF;
};

class Screen {
public:
    // The largest side of the virtual screen, a real display's size: the program makes its
    // screen-sized drawing surfaces at start (for a 16384-pixel square they took 2 GB).
    static constexpr int kMaxSide = 4096;

    static ScreenInfo Get();
    // (0, 0, width, height).
    static ScreenRect GetRect();

    // Width and height must be 1..kMaxSide; false (nothing changed) otherwise.
    static bool SetSize(int width, int height);
    // 16 or 32; resets the masks to 5-6-5 or 8-8-8. False for any other depth.
    static bool SetBitsPerPixel(int bitsPerPixel);
    // For tests that emulate a display reporting other (or no) masks.
    static void SetMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue);
    // 1..2000 fixes the resolution; 0 returns to the default that follows the screen size.
    static bool SetDpi(int dpiY);
    // Back to all defaults.
    static void Reset();

    // Applies one command-line argument: "--screen=WxH", "--bpp=16|32" or "--dpi=N".
    // Returns true when the argument was one of these and valid, false otherwise (the screen
    // is unchanged by an invalid value; an unrelated argument is simply not ours). When a value
    // of ours is refused, `problem` (if given) receives the reason in words for the user,
    // naming what is allowed.
    static bool ApplyOption(std::string_view argument, std::string* problem = nullptr);
    // Parses "WxH" (also "W*H"); false on anything else or out of range.
    static bool ParseSize(std::string_view text, int& width, int& height);

private:
    friend class ScopedScreen;
    static void Restore(const ScreenInfo& info, int fixedDpi);
};

// Restores the previous screen on destruction (tests).
class ScopedScreen {
public:
    ScopedScreen();
    ~ScopedScreen();
    ScopedScreen(const ScopedScreen&) = delete;
    ScopedScreen& operator=(const ScopedScreen&) = delete;

private:
    ScreenInfo m_saved;
    int m_savedFixedDpi = 0;
};

} // namespace plat
