#include "config/symbols/SimArrowSym.h"

#include "config/settings/Settings.h"
#include "config/symbols/MapSymDrawing.h"
#include "config/symbols/SymbolFonts.h"
#include "core/base/Installed.h"
#include "core/text/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

int ClampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

} // namespace

CSimArrowSym::CSimArrowSym(std::wstring name) : CMapSym(std::move(name), kIdSimArrow) {
    m_anchor = kAnchorTopLeft;
    m_visible = false;
    m_allowDrag = false;
    m_clickable = false;
    m_persistent = false;
}

std::unique_ptr<CMapSym> CSimArrowSym::CreateInstance() const {
    return std::make_unique<CSimArrowSym>();
}

void CSimArrowSym::Draw(plat::DC& dc, const CMapProfile& profile) {
    Installed<MapSymDrawing>::Get().Draw(*this, dc, profile);
}

void CSimArrowSym::Layout(plat::DC& dc, const CMapProfile& profile, int /*w*/, int /*h*/) {
    m_margin = kMargin;
    SetTextHeight(MeasureLayoutText(dc, profile, CMapProfile::kFontSymbols, L"H").cy);
}

std::wstring CSimArrowSym::CourseText() const {
    return FormatBearing(m_screenCourse + m_mapAngle, true, false);
}

std::wstring CSimArrowSym::SpeedText() const {
    return FormatSpeed(L"%.0f", m_speed, false);
}

double CSimArrowSym::LineLength() const {
    return std::hypot(static_cast<double>(m_end.x) - m_start.x,
                      static_cast<double>(m_end.y) - m_start.y);
}

int CSimArrowSym::TextEscapement(double screenCourse) {
    const double tenths = std::floor(screenCourse * 1800.0 / std::numbers::pi + 0.5);
    // fmod keeps the sign of its first argument: a course beyond 4500 tenths would give a
    // negative escapement.
    double e = std::fmod(4500.0 - tenths, 3600.0);
    if (!std::isfinite(e)) {
        return 0;
    }
    if (e < 0.0) {
        e += 3600.0;
    }
    return static_cast<int>(e) % 3600;
}

ScreenPoint CSimArrowSym::TextOrigin(const ScreenPoint& start, double length, int textWidth, int n,
                                     int escapement) {
    const double theta = escapement * std::numbers::pi / 1800.0;
    const double rounded = std::floor(length + 0.5);
    // Towards zero, as integer division does.
    const double along = std::trunc((rounded - textWidth) / 2.0);
    const double x = std::floor(along * std::cos(theta) - n * std::sin(theta) + 0.5);
    const double y = std::floor(n * std::cos(theta) + along * std::sin(theta) + 0.5);
    return ScreenPoint{ClampToInt(static_cast<std::int64_t>(start.x) +
                                  static_cast<std::int64_t>(std::clamp(x, -1e9, 1e9))),
                       ClampToInt(static_cast<std::int64_t>(start.y) -
                                  static_cast<std::int64_t>(std::clamp(y, -1e9, 1e9)))};
}

void CSimArrowSym::CopyFrom(const CMapSym& other) {
    if (&other == this) {
        return;
    }
    CMapSym::CopyFrom(other);
    if (const auto* arrow = dynamic_cast<const CSimArrowSym*>(&other)) {
        m_start = arrow->m_start;
        m_end = arrow->m_end;
        m_mapAngle = arrow->m_mapAngle;
        m_screenCourse = arrow->m_screenCourse;
        m_speed = arrow->m_speed;
        m_textHeight = arrow->m_textHeight;
        m_margin = arrow->m_margin;
    }
}

void CSimArrowSym::SetArrowStart(int x, int y) {
    m_start = ScreenPoint{x, y};
    UpdateRect();
}

void CSimArrowSym::SetArrowEnd(int x, int y) {
    m_end = ScreenPoint{x, y};
    UpdateRect();
}

void CSimArrowSym::SetArrowValues(double mapAngle, double screenCourse, double speed) {
    m_mapAngle = mapAngle;
    m_screenCourse = screenCourse;
    m_speed = speed;
    UpdateRect();
}

void CSimArrowSym::GetArrowResult(double& course, double& speed) const {
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    course = m_screenCourse + m_mapAngle;
    if (std::isfinite(course) && course > kTwoPi) {
        // All whole turns at once (a huge value must not loop); like repeated subtraction
        // while above 2 pi, an exact multiple ends at 2 pi.
        const double rest = std::fmod(course, kTwoPi);
        course = rest == 0.0 ? kTwoPi : rest;
    }
    speed = m_speed;
}

void CSimArrowSym::SetTextHeight(int height) {
    m_textHeight = std::max(height, 0);
    UpdateRect();
}

void CSimArrowSym::UpdateRect() {
    const std::int64_t grow = static_cast<std::int64_t>(m_margin) + m_textHeight + 1;
    m_rect.left = ClampToInt(std::min(m_start.x, m_end.x) - grow);
    m_rect.top = ClampToInt(std::min(m_start.y, m_end.y) - grow);
    m_rect.right = ClampToInt(std::max(m_start.x, m_end.x) + grow);
    m_rect.bottom = ClampToInt(std::max(m_start.y, m_end.y) + grow);
}
