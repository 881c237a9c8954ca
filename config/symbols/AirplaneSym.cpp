#include "config/symbols/AirplaneSym.h"

CAirplaneSym::CAirplaneSym(std::wstring name, const CSymDef* symDef)
    : CPolySym(std::move(name), kIdAirplane, symDef) {
    m_anchor = kAnchorTopLeft;
    m_autoAnchor = false;
}

std::unique_ptr<CMapSym> CAirplaneSym::CreateInstance() const {
    return std::make_unique<CAirplaneSym>();
}

void CAirplaneSym::SetVisible(bool visible) {
    m_visible = visible;
    if (visible) {
        m_blink = true;
    }
}
