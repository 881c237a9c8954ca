#pragma once

class CMapProfile;
class CSettings;

// The settings keep each map profile's symbols (CMapProfile::symList, the drawing-order list
// symOrder and mapSymbolCount) but do not know the symbol classes that make them up. The
// symbol side installs these two routines once at start-up, before the first CSettings is
// made; without them a new profile starts with an empty symbol list and SetDefaults leaves
// the shapes alone.
struct MapProfileSymbolHooks {
    // Builds the default symbol set of a new map profile: index 0 for the first profile, 1
    // for the second. Each symbol is appended with CMapProfile::AddSymbol (which also puts
    // its position at the end of the drawing order); the number of map symbols that precede
    // the navigation boxes goes into mapSymbolCount. The settings' unit names are final when
    // it runs (the nav boxes take their unit texts from them). Called by the CSettings
    // constructor for both profiles, after every other default of the profile is set.
    void (*initSymbols)(const CSettings& settings, CMapProfile& profile, int index) = nullptr;

    // Gives the aircraft (id 10), orientation arrow (12), wind arrow (13) and final-glide bar
    // (14) of the profile, where present, the shape named by SymAirplane, SymOrientation,
    // SymWind and SymFinalGlide from the sets Airplanes, Orientations, Winds and FinalGlides,
    // the first shape of the set when the name is not found. Called by SetDefaults for both
    // profiles.
    void (*applySymDefs)(CMapProfile& profile) = nullptr;
};

// Installs the routines (replacing earlier ones; a default-constructed value removes them).
void SetMapProfileSymbolHooks(const MapProfileSymbolHooks& hooks);
const MapProfileSymbolHooks& GetMapProfileSymbolHooks();
