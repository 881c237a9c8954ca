#include "config/symbols/FileSym.h"

#include "config/settings/Settings.h"
#include "config/symbols/MapSymDrawing.h"
#include "config/symbols/SymbolFonts.h"
#include "core/base/Installed.h"
#include "core/text/LocaleFreeFormat.h"

#include <algorithm>

CFileSym::CFileSym(std::wstring name) : CMapSym(std::move(name), kIdFile) {
    m_anchor = kAnchorTopRight;
}

std::unique_ptr<CMapSym> CFileSym::CreateInstance() const {
    return std::make_unique<CFileSym>();
}

void CFileSym::Load(CZelConfig& store, std::wstring_view section) {
    CMapSym::Load(store, section);
    m_visible = false;
}

void CFileSym::Draw(plat::DC& dc, const CMapProfile& profile) {
    Installed<MapSymDrawing>::Get().Draw(*this, dc, profile);
}

void CFileSym::Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) {
    const plat::Size text = MeasureLayoutText(dc, profile, CMapProfile::kFontSymbols, kSizeText);
    const int tw = text.cx;
    const int th = text.cy;
    const bool placed = IsPlaced();
    if (!placed) {
        m_rect.left = std::clamp(w - tw - 15, -kMaxCoord, kMaxCoord);
        m_rect.top = std::clamp(h / 3 - th / 2 - 2, -kMaxCoord, kMaxCoord);
        m_anchor = kAnchorTopRight;
    }
    m_rect.right = m_rect.left + tw + 10;
    m_rect.bottom = m_rect.top + th + 4;
    if (!placed) {
        // The base step attaches the rectangle to its corner by these offsets.
        UpdateAnchorOffsets(m_rect.left, m_rect.top, w, h);
    }
    CMapSym::Layout(dc, profile, w, h);
}

bool CFileSym::NeedsReset(std::uint32_t mask, const CMapProfile& profile, int profileIndex) const {
    return SymbolFontChanged(mask, profile, profileIndex, CMapProfile::kFontSymbols, true);
}

std::wstring CFileSym::Text() {
    const CSettings* settings = GetAppSettings();
    return StrPrintf(L" %dx ", settings != nullptr ? settings->fileReader.dataRate : 0);
}
