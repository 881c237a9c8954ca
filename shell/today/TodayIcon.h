#pragma once

#include <cstdint>
#include <vector>

// The item's icon, drawn rather than stored: a glider on a blue disc, crisp at any size the
// screen asks for. Pixels 0xAARRGGBB, row by row, size x size.
struct TodayIcon {
    static constexpr int kMaxSize = 512;

    // Empty when size is not in 1..kMaxSize.
    static std::vector<std::uint32_t> Render(int size);
};
