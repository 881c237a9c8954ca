// The settings' hook that gives a new map profile its default symbols.
#include "config/settings/Settings.h"
#include "config/symbols/DefaultSymbols.h"
#include "config/symbols/MapProfileSymbols.h"

void InitMapProfileSymbols(const CSettings& settings, CMapProfile& profile, int index) {
    const NavBoxUnitNames names{settings.units.vario.name, settings.units.altitude.name,
                                settings.units.speed.name, settings.units.distance.name};
    for (std::unique_ptr<CMapSym>& symbol : MakeDefaultMapSymbols(index, names)) {
        profile.AddSymbol(std::move(symbol));
    }
    profile.mapSymbolCount = kDefaultMapSymbolCount;
}

void InstallMapProfileSymbolHooks() {
    MapProfileSymbolHooks hooks = GetMapProfileSymbolHooks();
    hooks.initSymbols = &InitMapProfileSymbols;
    SetMapProfileSymbolHooks(hooks);
}
