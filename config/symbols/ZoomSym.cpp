#include "config/symbols/ZoomSym.h"

CZoomSym::CZoomSym(std::wstring name) : CMapSym(std::move(name), kIdZoom) {
    m_anchor = kAnchorTopRight;
}

std::unique_ptr<CMapSym> CZoomSym::CreateInstance() const {
    return std::make_unique<CZoomSym>();
}
