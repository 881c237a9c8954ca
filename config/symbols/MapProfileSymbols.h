#pragma once

#include "core/base/Fallbacks.h"

class CMapProfile;
class CSettings;

// The settings keep each map profile's symbols (CMapProfile::symList, the drawing-order list
// symOrder and mapSymbolCount) but do not know the symbol classes that make them up. This is
// what they ask of the symbol side (an upward interface, see core/base/Installed.h); the
// program installs the default symbol set (DefaultMapProfileSymbols) once at start-up, before
// the first CSettings is made. The bodies here are the fall-backs: a new profile starts with
// an empty symbol list and SetDefaults leaves the shapes alone.
class MapProfileSymbols {
public:
    virtual ~MapProfileSymbols() = default;

    // Builds the default symbol set of a new map profile: index 0 for the first profile, 1
    // for the second. Each symbol is appended with CMapProfile::AddSymbol (which also puts
    // its position at the end of the drawing order); the number of map symbols that precede
    // the navigation boxes goes into mapSymbolCount. The settings' unit names are final when
    // it runs (the nav boxes take their unit texts from them). Called by the CSettings
    // constructor for both profiles, after every other default of the profile is set.
    virtual void InitSymbols(const CSettings& /*settings*/, CMapProfile& /*profile*/,
                             int /*index*/) {
        ZEL_FALLBACK_REACHED();
    }

    // Gives the aircraft (id 10), orientation arrow (12), wind arrow (13) and final-glide bar
    // (14) of the profile, where present, the shape named by SymAirplane, SymOrientation,
    // SymWind and SymFinalGlide from the sets Airplanes, Orientations, Winds and FinalGlides,
    // the first shape of the set when the name is not found. Called by SetDefaults for both
    // profiles.
    virtual void ApplySymDefs(CMapProfile& /*profile*/) { ZEL_FALLBACK_REACHED(); }
};
