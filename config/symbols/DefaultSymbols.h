#pragma once

#include "config/symbols/MapSym.h"

#include <memory>
#include <string>
#include <vector>

// The unit names that the navigation boxes of a new map profile show in their unit line.
struct NavBoxUnitNames {
    std::wstring vertSpeed;
    std::wstring altitude;
    std::wstring speed;
    std::wstring distance;
};

// The default symbol set of a new map profile, in list (and drawing) order: the eleven map
// symbols (AirplaneSym, FileSym, TaskSym, WarnSym, ZoomSym, StfSym, SimArrowSym,
// OrientationSym, WindSym, DragSym, FinalGlideSym; the polygon symbols without a shape yet),
// then the forty-one navigation boxes with their visibility in the first (index 0) or second
// (index 1) profile, their sizing value text and their unit text. kDefaultMapSymbolCount is
// the number of map symbols that precede the boxes.
inline constexpr int kDefaultMapSymbolCount = 11;
inline constexpr int kDefaultNavBoxCount = 41;
std::vector<std::unique_ptr<CMapSym>> MakeDefaultMapSymbols(int profileIndex,
                                                            const NavBoxUnitNames& units);
