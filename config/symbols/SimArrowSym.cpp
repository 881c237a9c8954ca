#include "config/symbols/SimArrowSym.h"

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
