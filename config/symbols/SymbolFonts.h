#pragma once

#include "platform/os/Screen.h"

#include <cstdint>
#include <string_view>

class CMapProfile;
namespace plat {
class DC;
}

// Whether a settings change makes a symbol that measures its texts in one of the profile's
// fonts (CMapProfile::FontIndex) need a new layout: the fonts bit is in the mask and the font
// differs from that of the same profile in the settings snapshot "DlgSettings" (SameFont, with
// or without the colour). Without a snapshot to compare with, any fonts change counts.
bool SymbolFontChanged(std::uint32_t mask, const CMapProfile& profile, int profileIndex,
                       int fontIndex, bool withColor);

// The font differs from the snapshot's, whatever the mask; false without a snapshot.
bool SymbolFontDiffers(const CMapProfile& profile, int profileIndex, int fontIndex, bool withColor);

// A text measured in one of the profile's fonts through the installed symbol drawing, each side
// kept within 0 .. CMapSym::kMaxCoord / 4 so that a layout's sums of sizes stay far from
// overflowing whatever a font claims.
plat::Size MeasureLayoutText(plat::DC& dc, const CMapProfile& profile, int fontIndex,
                             std::wstring_view text);
