#include "config/symbols/FinalGlideSym.h"

#include "config/settings/Settings.h"
#include "config/symbols/MapSymDrawing.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/text/Format.h"
#include "core/types/Unknown.h"
#include "navdata/target/TargetData.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kChevronLimit = 1000.0;

// The MacCready setting of the live settings; unknown without them.
double LiveMacCready() {
    const CSettings* settings = GetAppSettings();
    return settings != nullptr ? settings->flightProps.mc : UnknownValue;
}

// The arrival altitude over the rest of the flown task "Task"; unknown without one.
double TaskArrivalAltitude() {
    CTaskLock lock;
    const CTask* task = FindGlobal<CTask>(L"Task");
    return task != nullptr ? task->glideMargin : UnknownValue;
}

} // namespace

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

void CFinalGlideSym::Draw(plat::DC& dc, const CMapProfile& profile) {
    Installed<MapSymDrawing>::Get().Draw(*this, dc, profile);
}

void CFinalGlideSym::Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) {
    if (m_sizeText.empty()) {
        m_sizeText = m_line1.empty() ? std::wstring(kDefaultSizeText) : m_line1;
    }
    const plat::Size text = Installed<MapSymDrawing>::Get().MeasureText(
        dc, profile.fonts[CMapProfile::kFontSymbols], m_sizeText);
    const int r = LayoutRadius();
    m_barWidth = 2 * r - 2;
    const std::int64_t halfHeight = m_barWidth / 14 + 2 * static_cast<std::int64_t>(text.cy) + 4;
    const std::int64_t width = static_cast<std::int64_t>(text.cx) + 2 * r + 5;
    if (!IsPlaced()) {
        m_rect.left = 0;
        m_rect.top =
            static_cast<int>(std::clamp<std::int64_t>(h / 2 - halfHeight, -kMaxCoord, kMaxCoord));
        m_anchor = kAnchorTopLeft;
    }
    SetSize(width, 2 * halfHeight);
    m_textOnLeft = m_rect.left + GetWidth() / 2 >= w / 2;
    CPolySym::Layout(dc, profile, w, h);
}

bool CFinalGlideSym::NeedsReset(std::uint32_t mask, const CMapProfile& profile,
                                int profileIndex) const {
    return SymbolsFontChanged(mask, profile, profileIndex);
}

int CFinalGlideSym::ChevronsFor(double arrival, double elevation, double glideAltitude) {
    if (IsUnknown(arrival) || IsUnknown(elevation) || IsUnknown(glideAltitude)) {
        return 0;
    }
    const double cost = (glideAltitude - elevation) - arrival;
    if (cost == 0.0) {
        return 0;
    }
    const double chevrons = 20.0 / cost * arrival;
    if (!std::isfinite(chevrons)) {
        return 0;
    }
    return static_cast<int>(std::clamp(chevrons, -kChevronLimit, kChevronLimit));
}

void CFinalGlideSym::Update(const TargetFix& plane, const CTargetData& target,
                            double /*mapAngle*/) {
    const double mc = LiveMacCready();
    if (target.kind == kTargetTaskPoint) {
        m_line1.clear();
        m_line2 = FormatVario(L"T %.1f", mc, false);
        m_line3 = FormatAltitude(L"%+.0f", TaskArrivalAltitude(), false);
    } else {
        // The terrain check has a result only where the glide passes below the terrain.
        m_line1 = IsUnknown(target.obstacleDepth)
                      ? std::wstring()
                      : FormatAltitude(L"%+.0f", target.obstacleDepth, false);
        m_line2 = FormatVario(L"%.1f", mc, false);
        m_line3 = FormatAltitude(L"%+.0f", target.arrAlt, false);
    }
    m_chevrons = ChevronsFor(target.arrAlt, target.elev, plane.glideAltitude);
}

bool CFinalGlideSym::HitTest(const ScreenPoint& point, bool grow) {
    if (!m_visible || !m_clickable || m_points.empty()) {
        return false;
    }
    TransformPoints();
    std::int64_t left = m_points.front().x;
    std::int64_t right = left;
    std::int64_t top = m_points.front().y;
    std::int64_t bottom = top;
    for (const ScreenPoint& p : m_points) {
        left = std::min<std::int64_t>(left, p.x);
        right = std::max<std::int64_t>(right, p.x);
        top = std::min<std::int64_t>(top, p.y);
        bottom = std::max<std::int64_t>(bottom, p.y);
    }
    if (right - left < kHitMinSize || bottom - top < kHitMinSize) {
        left = static_cast<std::int64_t>(m_rect.left) - kHitMinSize;
        right = static_cast<std::int64_t>(m_rect.right) + kHitMinSize;
        top = static_cast<std::int64_t>(m_rect.top) - kHitMinSize;
        bottom = static_cast<std::int64_t>(m_rect.bottom) + kHitMinSize;
    }
    const std::int64_t g = grow ? kHitGrowBar : 0;
    return point.x >= left - g && point.x < right + g && point.y >= top - g && point.y < bottom + g;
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
