#include "config/symbols/WarnSym.h"

#include "config/settings/Settings.h"
#include "config/symbols/MapSymDrawing.h"
#include "config/symbols/SymbolFonts.h"
#include "core/base/Installed.h"

#include <algorithm>

CWarnSym::CWarnSym(std::wstring name) : CMapSym(std::move(name), kIdWarn) {
    m_anchor = kAnchorTopLeft;
    m_transparent = false;
}

std::unique_ptr<CMapSym> CWarnSym::CreateInstance() const {
    return std::make_unique<CWarnSym>();
}

void CWarnSym::Draw(plat::DC& dc, const CMapProfile& profile) {
    Installed<MapSymDrawing>::Get().Draw(*this, dc, profile);
}

void CWarnSym::Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) {
    const int h1 = MeasureLayoutText(dc, profile, CMapProfile::kFontNavBoxLine1, L"X").cy;
    const int h2 = MeasureLayoutText(dc, profile, CMapProfile::kFontNavBoxLine2, L"X").cy;
    const bool placed = IsPlaced();
    if (!placed) {
        m_rect.left = 0;
        m_rect.top = 0;
        m_anchor = kAnchorTopLeft;
    }
    m_rect.right = m_rect.left + std::clamp(w, 0, kMaxCoord);
    m_rect.bottom = m_rect.top + h1 + h2 + 4;
    if (!placed) {
        UpdateAnchorOffsets(m_rect.left, m_rect.top, w, h);
    }
    CMapSym::Layout(dc, profile, w, h);
}

bool CWarnSym::NeedsReset(std::uint32_t mask, const CMapProfile& profile, int profileIndex) const {
    return SymbolFontChanged(mask, profile, profileIndex, CMapProfile::kFontNavBoxLine1, false) ||
           SymbolFontDiffers(profile, profileIndex, CMapProfile::kFontNavBoxLine2, false);
}

void CWarnSym::Load(CZelConfig& store, std::wstring_view section) {
    m_warnLine1.clear();
    m_warnLine2.clear();
    m_fillColor = kDefaultFillColor;
    CMapSym::Load(store, section);
    m_visible = false;
}

void CWarnSym::CopyFrom(const CMapSym& other) {
    if (&other == this) {
        return;
    }
    CMapSym::CopyFrom(other);
    if (const auto* warn = dynamic_cast<const CWarnSym*>(&other)) {
        m_warnLine1 = warn->m_warnLine1;
        m_warnLine2 = warn->m_warnLine2;
        m_fillColor = warn->m_fillColor;
    }
}
