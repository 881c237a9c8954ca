#pragma once

#include "config/symbols/MapProfileSymbols.h"

// The default symbol set as the settings' map profile symbols: a new profile gets the set of
// MakeDefaultMapSymbols, appended in order, with the number of map symbols and the unit names
// of the settings. The shapes of SetDefaults stay with the fall-back. The program installs it
// once at start-up, before the first settings object is made.
class DefaultMapProfileSymbols : public MapProfileSymbols {
public:
    void InitSymbols(const CSettings& settings, CMapProfile& profile, int index) override;
};
