#include "config/symbols/DefaultMapProfileSymbols.h"

#include "config/settings/Settings.h"
#include "config/symbols/DefaultSymbols.h"
#include "config/symbols/PolySym.h"
#include "config/symbols/Symbols.h"
#include "core/base/Globals.h"

void DefaultMapProfileSymbols::InitSymbols(const CSettings& settings, CMapProfile& profile,
                                           int index) {
    const NavBoxUnitNames names{settings.units.vario.name, settings.units.altitude.name,
                                settings.units.speed.name, settings.units.distance.name};
    for (std::unique_ptr<CMapSym>& symbol : MakeDefaultMapSymbols(index, names)) {
        profile.AddSymbol(std::move(symbol));
    }
    profile.mapSymbolCount = kDefaultMapSymbolCount;
}

void DefaultMapProfileSymbols::ApplySymDefs(CMapProfile& profile) {
    const CSymbols* symbols =
        m_symbols != nullptr ? m_symbols : FindGlobal<CSymbols>(CSymbols::kGlobalName);
    if (symbols == nullptr) {
        return;
    }
    const struct {
        int id;
        const std::wstring& name;
        const CSymDefSet& set;
    } shapes[] = {
        {CMapSym::kIdAirplane, profile.symAirplane, symbols->Airplanes()},
        {CMapSym::kIdOrientation, profile.symOrientation, symbols->Orientations()},
        {CMapSym::kIdWind, profile.symWind, symbols->Winds()},
        {CMapSym::kIdFinalGlide, profile.symFinalGlide, symbols->FinalGlides()},
    };
    for (const auto& shape : shapes) {
        if (auto* symbol = dynamic_cast<CPolySym*>(profile.FindSymbol(shape.id))) {
            // A name no set knows gives the set's first shape.
            symbol->SetSymDef(FindSymDef(shape.set, shape.name, false));
        }
    }
}
