#include "config/symbols/AirplaneSym.h"

#include "config/settings/Settings.h"
#include "config/symbols/MapSymDrawing.h"
#include "core/base/Installed.h"
#include "core/types/Unknown.h"
#include "navdata/target/TargetFix.h"

CAirplaneSym::CAirplaneSym(std::wstring name, const CSymDef* symDef)
    : CPolySym(std::move(name), kIdAirplane, symDef) {
    m_anchor = kAnchorTopLeft;
    m_autoAnchor = false;
}

std::unique_ptr<CMapSym> CAirplaneSym::CreateInstance() const {
    return std::make_unique<CAirplaneSym>();
}

void CAirplaneSym::Draw(plat::DC& dc, const CMapProfile& profile) {
    if (m_blink) {
        Installed<MapSymDrawing>::Get().Draw(*this, dc, profile);
    }
}

void CAirplaneSym::Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) {
    const int r = LayoutRadius();
    if (!IsPlaced()) {
        const bool lower = profile.mapOrientation == kOrientationTrackUp ||
                           profile.mapOrientation == kOrientationGoalUp;
        const int centreY = lower ? 2 * h / 3 : h / 2;
        m_rect.top = centreY - r;
    }
    m_rect.left = w / 2 - r;
    SetSize(2 * r, 2 * r);
    CPolySym::Layout(dc, profile, w, h);
}

bool CAirplaneSym::NeedsReset(std::uint32_t mask, const CMapProfile& /*profile*/,
                              int /*profileIndex*/) const {
    return (mask & kChangeOrientation) != 0;
}

void CAirplaneSym::Update(const TargetFix& plane, const CTargetData& /*target*/, double mapAngle) {
    if (IsUnknown(plane.track)) {
        return;
    }
    m_angle = WrapNegative(plane.track - mapAngle);
}

void CAirplaneSym::SetVisible(bool visible) {
    m_visible = visible;
    if (visible) {
        m_blink = true;
    }
}
