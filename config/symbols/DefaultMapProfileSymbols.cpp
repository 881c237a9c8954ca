#include "config/symbols/DefaultMapProfileSymbols.h"

#include "config/settings/Settings.h"
#include "config/symbols/DefaultSymbols.h"

void DefaultMapProfileSymbols::InitSymbols(const CSettings& settings, CMapProfile& profile,
                                           int index) {
    const NavBoxUnitNames names{settings.units.vario.name, settings.units.altitude.name,
                                settings.units.speed.name, settings.units.distance.name};
    for (std::unique_ptr<CMapSym>& symbol : MakeDefaultMapSymbols(index, names)) {
        profile.AddSymbol(std::move(symbol));
    }
    profile.mapSymbolCount = kDefaultMapSymbolCount;
}
