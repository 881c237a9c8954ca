#include "config/symbols/FileSym.h"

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
