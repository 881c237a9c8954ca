#include "config/symbols/WindSym.h"

#include <cstdint>

CWindSym::CWindSym(std::wstring name, const CSymDef* symDef)
    : CPolySym(std::move(name), kIdWind, symDef) {
    m_anchor = kAnchorTopLeft;
}

std::unique_ptr<CMapSym> CWindSym::CreateInstance() const {
    return std::make_unique<CWindSym>();
}

void CWindSym::GetCenter(ScreenPoint& center) const {
    center.x = static_cast<int>((static_cast<std::int64_t>(m_rect.left) + m_rect.right) / 2);
    center.y = m_rect.top + m_radius;
}

void CWindSym::CopyFrom(const CMapSym& other) {
    if (&other == this) {
        return;
    }
    CPolySym::CopyFrom(other);
    if (const auto* wind = dynamic_cast<const CWindSym*>(&other)) {
        m_label = wind->m_label;
        m_radius = wind->m_radius;
    }
}
