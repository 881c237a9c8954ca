#include "config/symbols/PolySym.h"

#include "config/settings/Settings.h"
#include "config/store/ZelConfig.h"
#include "config/symbols/MapSymDrawing.h"
#include "config/symbols/SymDef.h"
#include "config/symbols/SymbolFonts.h"
#include "core/base/Installed.h"
#include "core/geo/DisplayMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace {

// floor(v + 0.5), limited to the int range (NaN gives 0).
int RoundToInt(double v) {
    const double r = std::floor(v + 0.5);
    if (!(r == r)) {
        return 0;
    }
    return static_cast<int>(std::clamp(r, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

bool IsUsableFactor(double f) {
    return std::isfinite(f) && f >= CPolySym::kMinFactor && f <= CPolySym::kMaxFactor;
}

} // namespace

CPolySym::CPolySym(std::wstring name, int id, const CSymDef* symDef)
    : CMapSym(std::move(name), id) {
    SetSymDef(symDef);
}

std::unique_ptr<CMapSym> CPolySym::CreateInstance() const {
    return std::make_unique<CPolySym>();
}

void CPolySym::SetSymDef(const CSymDef* symDef) {
    m_points.clear();
    m_symDef = symDef;
    if (symDef != nullptr) {
        m_points.resize(static_cast<std::size_t>(symDef->GetNumPoints()));
        m_displayScale = ScaleXf(symDef->GetFactorBase());
    } else {
        m_displayScale = 1.0;
    }
    m_cache.valid = false;
}

int CPolySym::Radius() const {
    if (m_symDef == nullptr) {
        return 0;
    }
    const double k = m_factor * m_displayScale;
    int radius = 0;
    for (const SymPoint& p : m_symDef->GetPoints()) {
        radius = std::max(radius, RoundToInt(std::abs(static_cast<double>(p.x)) * k));
        radius = std::max(radius, RoundToInt(std::abs(static_cast<double>(p.y)) * k));
    }
    return radius;
}

bool CPolySym::TransformPoints() {
    if (m_symDef == nullptr || m_points.empty()) {
        return false;
    }
    ScreenPoint c;
    GetCenter(c);
    if (m_cache.valid && m_cache.center.x == c.x && m_cache.center.y == c.y &&
        m_cache.symDef == m_symDef && std::abs(m_cache.factor - m_factor) <= 1e-6 &&
        std::abs(m_cache.angle - m_angle) < 1e-6) {
        return false;
    }
    const double k = m_factor * m_displayScale;
    const double cosA = std::cos(m_angle);
    const double sinA = std::sin(m_angle);
    const std::span<const SymPoint> shape = m_symDef->GetPoints();
    const std::size_t n = std::min(shape.size(), m_points.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double x = shape[i].x;
        const double y = shape[i].y;
        m_points[i].x = RoundToInt(c.x + k * (x * cosA + y * sinA));
        m_points[i].y = RoundToInt(c.y + k * (x * sinA - y * cosA));
    }
    m_cache = Cache{true, m_factor, m_angle, m_symDef, c};
    return true;
}

double CPolySym::WrapNegative(double a) {
    return a < 0.0 ? a + 2.0 * std::numbers::pi : a;
}

bool CPolySym::SymbolsFontChanged(std::uint32_t mask, const CMapProfile& profile,
                                  int profileIndex) {
    return SymbolFontChanged(mask, profile, profileIndex, CMapProfile::kFontSymbols, true);
}

int CPolySym::LayoutRadius() const {
    return std::min(Radius(), kMaxCoord / 4);
}

void CPolySym::SetSize(std::int64_t width, std::int64_t height) {
    m_rect.right = m_rect.left + static_cast<int>(std::clamp<std::int64_t>(width, 0, kMaxCoord));
    m_rect.bottom = m_rect.top + static_cast<int>(std::clamp<std::int64_t>(height, 0, kMaxCoord));
}

void CPolySym::Draw(plat::DC& dc, const CMapProfile& /*profile*/) {
    Installed<MapSymDrawing>::Get().DrawPolygon(*this, dc);
}

void CPolySym::MoveTo(int x, int y, int w, int h) {
    CMapSym::MoveTo(x, y, w, h);
    m_cache.angle = m_angle + 1.0;
}

void CPolySym::LoadRecord(CZelConfig& store) {
    CMapSym::LoadRecord(store);
    const double factor = store.GetContextDouble(L"Factor", m_factor);
    if (IsUsableFactor(factor)) {
        m_factor = factor;
    }
    const std::wstring name =
        store.GetContextString(L"SymDef", m_symDef != nullptr ? m_symDef->GetName() : L"");
    if (const CSymDef* def = FindAnySymDef(name)) {
        SetSymDef(def);
    }
}

bool CPolySym::SaveRecord(CZelConfig& store) const {
    bool ok = CMapSym::SaveRecord(store);
    ok = store.WriteContextDouble(L"Factor", m_factor) && ok;
    ok = store.WriteContextString(L"SymDef", m_symDef != nullptr ? m_symDef->GetName() : L"") && ok;
    return ok;
}

void CPolySym::CopyFrom(const CMapSym& other) {
    if (&other == this) {
        return;
    }
    CMapSym::CopyFrom(other);
    m_cache.valid = false;
    if (const auto* poly = dynamic_cast<const CPolySym*>(&other)) {
        m_displayScale = poly->m_displayScale;
        m_factor = poly->m_factor;
        m_angle = poly->m_angle;
        SetSymDef(poly->m_symDef);
    }
}

bool CPolySym::IsEqual(const CMapSym* other) const {
    if (!CMapSym::IsEqual(other)) {
        return false;
    }
    if (const auto* poly = dynamic_cast<const CPolySym*>(other)) {
        return std::abs(m_factor - poly->m_factor) < 0.001 && m_symDef == poly->m_symDef;
    }
    return true;
}
