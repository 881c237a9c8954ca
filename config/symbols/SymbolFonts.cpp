#include "config/symbols/SymbolFonts.h"

#include "config/settings/Settings.h"
#include "config/style/FontDesc.h"
#include "config/symbols/MapSym.h"
#include "config/symbols/MapSymDrawing.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"

#include <algorithm>

namespace {

// The settings-change bit of the fonts.
constexpr std::uint32_t kChangeFonts = 0x40;

bool IsFontIndex(int fontIndex) {
    return fontIndex >= 0 && fontIndex < CMapProfile::kFontCount;
}

} // namespace

bool SymbolFontDiffers(const CMapProfile& profile, int profileIndex, int fontIndex,
                       bool withColor) {
    const CSettings* snapshot = FindGlobal<CSettings>(L"DlgSettings");
    if (snapshot == nullptr || !IsFontIndex(fontIndex)) {
        return false;
    }
    const auto index = static_cast<std::size_t>(fontIndex);
    return !SameFont(&profile.fonts[index], &snapshot->GetProfile(profileIndex).fonts[index],
                     withColor);
}

bool SymbolFontChanged(std::uint32_t mask, const CMapProfile& profile, int profileIndex,
                       int fontIndex, bool withColor) {
    if ((mask & kChangeFonts) == 0 || !IsFontIndex(fontIndex)) {
        return false;
    }
    if (FindGlobal<CSettings>(L"DlgSettings") == nullptr) {
        return true;
    }
    return SymbolFontDiffers(profile, profileIndex, fontIndex, withColor);
}

plat::Size MeasureLayoutText(plat::DC& dc, const CMapProfile& profile, int fontIndex,
                             std::wstring_view text) {
    constexpr int kLimit = CMapSym::kMaxCoord / 4;
    const plat::Size size =
        Installed<MapSymDrawing>::Get().MeasureText(dc, profile.fonts[fontIndex], text);
    return plat::Size{std::clamp(size.cx, 0, kLimit), std::clamp(size.cy, 0, kLimit)};
}
