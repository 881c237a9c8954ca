#include "config/symbols/WarnSym.h"

CWarnSym::CWarnSym(std::wstring name) : CMapSym(std::move(name), kIdWarn) {
    m_anchor = kAnchorTopLeft;
    m_transparent = false;
}

std::unique_ptr<CMapSym> CWarnSym::CreateInstance() const {
    return std::make_unique<CWarnSym>();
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
