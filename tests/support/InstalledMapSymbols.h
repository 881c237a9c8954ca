#pragma once

#include "config/symbols/DefaultMapProfileSymbols.h"
#include "config/symbols/MapProfileSymbols.h"
#include "config/symbols/MapSymDrawing.h"
#include "config/symbols/gui/MapSymPainter.h"
#include "core/base/Installed.h"

namespace test {

// The map profiles' default symbol set and the symbols' painter, installed as the program
// installs them at start, for as long as the object lives.
struct InstalledMapSymbols {
    DefaultMapProfileSymbols symbols;
    ScopedInstall<MapProfileSymbols> useSymbols{symbols};
    CMapSymPainter painter;
    ScopedInstall<MapSymDrawing> usePainter{painter};
};

} // namespace test
