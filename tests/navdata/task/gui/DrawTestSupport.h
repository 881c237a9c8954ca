#pragma once

#include "core/types/Color.h"
#include "core/types/ScreenRect.h"
#include "platform/gui/draw/DC.h"

// The surfaces and colours the zone and task drawing tests share.
namespace drawtest {

inline constexpr Color kWhite = 0x00FFFFFF;
inline constexpr Color kBlue = 0x00FF0000; // 0x00BBGGRR
inline constexpr Color kRed = 0x000000FF;
inline constexpr Color kGrey = 0x00C0C0C0;

// A white surface of w x h pixels.
inline plat::Surface WhiteSurface(int w, int h) {
    plat::Surface surface(w, h, plat::Surface::Format::Rgb32);
    plat::DC dc(surface);
    dc.FillRect(ScreenRect{0, 0, w, h}, kWhite);
    return surface;
}

} // namespace drawtest
