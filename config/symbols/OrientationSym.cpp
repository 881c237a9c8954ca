#include "config/symbols/OrientationSym.h"

COrientationSym::COrientationSym(std::wstring name, const CSymDef* symDef)
    : CPolySym(std::move(name), kIdOrientation, symDef) {
    m_anchor = kAnchorTopLeft;
}

std::unique_ptr<CMapSym> COrientationSym::CreateInstance() const {
    return std::make_unique<COrientationSym>();
}
