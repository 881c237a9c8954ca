#include "config/symbols/FinalGlideSym.h"

#include <cstdint>

CFinalGlideSym::CFinalGlideSym(std::wstring name, const CSymDef* symDef)
    : CPolySym(std::move(name), kIdFinalGlide, symDef) {
    m_anchor = kAnchorTopLeft;
}

std::unique_ptr<CMapSym> CFinalGlideSym::CreateInstance() const {
    return std::make_unique<CFinalGlideSym>();
}

void CFinalGlideSym::GetCenter(ScreenPoint& center) const {
    if (m_textOnLeft) {
        center.x = m_rect.right - (m_barWidth + 2) / 2;
    } else {
        center.x = m_rect.left + Radius();
    }
    center.y = static_cast<int>((static_cast<std::int64_t>(m_rect.top) + m_rect.bottom) / 2);
}

void CFinalGlideSym::MoveTo(int x, int y, int w, int h) {
    CPolySym::MoveTo(x, y, w, h);
    m_textOnLeft = m_rect.left + GetWidth() / 2 >= w / 2;
}

void CFinalGlideSym::CopyFrom(const CMapSym& other) {
    if (&other == this) {
        return;
    }
    CPolySym::CopyFrom(other);
    if (const auto* bar = dynamic_cast<const CFinalGlideSym*>(&other)) {
        m_sizeText = bar->m_sizeText;
        m_line1 = bar->m_line1;
        m_line2 = bar->m_line2;
        m_line3 = bar->m_line3;
        m_chevrons = bar->m_chevrons;
        m_barWidth = bar->m_barWidth;
        m_textOnLeft = bar->m_textOnLeft;
    }
}

void CFinalGlideSym::SetLines(std::wstring line1, std::wstring line2, std::wstring line3) {
    m_line1 = std::move(line1);
    m_line2 = std::move(line2);
    m_line3 = std::move(line3);
}
