#pragma once

#include "config/symbols/MapProfileSymbols.h"

class CSymbols;

// The default symbol set as the settings' map profile symbols: a new profile gets the set of
// MakeDefaultMapSymbols, appended in order, with the number of map symbols and the unit names
// of the settings; SetDefaults gives the polygon symbols their shapes from the symbol sets (the
// ones handed over, else the global "Symbols"; without either the shapes stay as they are).
// The program installs it once at start-up, before the first settings object is made.
class DefaultMapProfileSymbols : public MapProfileSymbols {
public:
    explicit DefaultMapProfileSymbols(const CSymbols* symbols = nullptr) : m_symbols(symbols) {}

    void InitSymbols(const CSettings& settings, CMapProfile& profile, int index) override;
    void ApplySymDefs(CMapProfile& profile) override;

private:
    const CSymbols* m_symbols;
};
