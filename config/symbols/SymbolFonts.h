#pragma once

#include <cstdint>

class CMapProfile;

// Whether a settings change makes a symbol that measures its texts in one of the profile's
// fonts (CMapProfile::FontIndex) need a new layout: the fonts bit is in the mask and the font
// differs from that of the same profile in the settings snapshot "DlgSettings" (SameFont, with
// or without the colour). Without a snapshot to compare with, any fonts change counts.
bool SymbolFontChanged(std::uint32_t mask, const CMapProfile& profile, int profileIndex,
                       int fontIndex, bool withColor);

// The font differs from the snapshot's, whatever the mask; false without a snapshot.
bool SymbolFontDiffers(const CMapProfile& profile, int profileIndex, int fontIndex, bool withColor);
