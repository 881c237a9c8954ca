#include "config/symbols/OrientationSym.h"

#include "config/symbols/MapSymDrawing.h"
#include "core/base/Installed.h"

#include <numbers>

COrientationSym::COrientationSym(std::wstring name, const CSymDef* symDef)
    : CPolySym(std::move(name), kIdOrientation, symDef) {
    m_anchor = kAnchorTopLeft;
}

std::unique_ptr<CMapSym> COrientationSym::CreateInstance() const {
    return std::make_unique<COrientationSym>();
}

void COrientationSym::Draw(plat::DC& dc, const CMapProfile& profile) {
    Installed<MapSymDrawing>::Get().Draw(*this, dc, profile);
}

void COrientationSym::Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) {
    const int r = LayoutRadius();
    if (!IsPlaced()) {
        m_rect.left = w / 2 - r;
        m_rect.top = 5;
        m_anchor = kAnchorTopLeft;
    }
    SetSize(2 * r, 2 * r);
    CPolySym::Layout(dc, profile, w, h);
}

void COrientationSym::Update(const TargetFix& /*plane*/, const CTargetData& /*target*/,
                             double mapAngle) {
    m_angle = 2.0 * std::numbers::pi - mapAngle;
}
