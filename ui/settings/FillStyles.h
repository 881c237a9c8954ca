#pragma once

#include "core/text/ComboTable.h"

// How an area of the map is filled (the fill-style combo boxes of the settings pages): row id
// and value = the stored style, 0 none, 1 transparent, 2 solid.
inline constexpr ComboTableRow kFillStyleTable[] = {
    {0, 45064, L"None", 0.0},
    {1, 45065, L"Transparent", 0.0},
    {2, 45066, L"Solid", 0.0},
    kComboTableEnd,
};
inline constexpr int kFillStyleCount = 3;
