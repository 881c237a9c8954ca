#include "config/symbols/WindSym.h"

#include "config/settings/Settings.h"
#include "config/symbols/MapSymDrawing.h"
#include "core/base/Installed.h"
#include "core/text/Format.h"
#include "core/types/Unknown.h"
#include "navdata/target/TargetFix.h"

#include <algorithm>
#include <cstdint>
#include <numbers>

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

void CWindSym::Draw(plat::DC& dc, const CMapProfile& profile) {
    Installed<MapSymDrawing>::Get().Draw(*this, dc, profile);
}

void CWindSym::Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) {
    m_radius = LayoutRadius();
    if (!IsPlaced()) {
        m_rect.left = 5;
        m_rect.top = 5;
        m_anchor = kAnchorTopLeft;
    }
    MapSymDrawing& drawing = Installed<MapSymDrawing>::Get();
    const CFontDesc& font = profile.fonts[CMapProfile::kFontSymbols];
    const plat::Size letter = drawing.MeasureText(dc, font, L"H");
    const plat::Size widest = drawing.MeasureText(dc, font, kWidthText);
    const std::int64_t width = std::max<std::int64_t>(2 * m_radius, widest.cx);
    SetSize(width, 2 * static_cast<std::int64_t>(m_radius) + letter.cy - 2);
    CPolySym::Layout(dc, profile, w, h);
}

bool CWindSym::NeedsReset(std::uint32_t mask, const CMapProfile& profile, int profileIndex) const {
    return SymbolsFontChanged(mask, profile, profileIndex);
}

void CWindSym::Update(const TargetFix& plane, const CTargetData& /*target*/, double mapAngle) {
    m_label = FormatBearing(plane.windDirection, true, true) + L"/" +
              FormatSpeed(L"%02.0f", plane.windSpeed, false);
    // Only the direction turns the arrow: a known speed without a direction has no arrow.
    if (IsUnknown(plane.windDirection)) {
        m_angle = UnknownValue;
    } else {
        m_angle = WrapNegative(plane.windDirection - mapAngle + std::numbers::pi);
    }
}

bool CWindSym::HasArrow() const {
    return !IsUnknown(m_angle);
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
