#include "config/symbols/StfSym.h"

#include "config/store/ZelConfig.h"
#include "config/symbols/MapSymDrawing.h"
#include "core/base/Installed.h"
#include "core/geo/DisplayMetrics.h"
#include "core/types/Unknown.h"

#include <algorithm>
#include <cmath>

namespace {

// floor(v + 0.5) limited to 0 .. limit (NaN gives 0).
int RoundSize(double v, int limit) {
    const double r = std::floor(v + 0.5);
    if (!(r >= 0.0)) {
        return 0;
    }
    return r > limit ? limit : static_cast<int>(r);
}

} // namespace

CStfSym::CStfSym(std::wstring name) : CMapSym(std::move(name), kIdStf) {
    m_anchor = kAnchorTopLeft;
    m_visible = false;
}

std::unique_ptr<CMapSym> CStfSym::CreateInstance() const {
    return std::make_unique<CStfSym>();
}

void CStfSym::Draw(plat::DC& dc, const CMapProfile& profile) {
    ApplyFactor();
    Installed<MapSymDrawing>::Get().Draw(*this, dc, profile);
}

void CStfSym::Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) {
    const bool placed = IsPlaced();
    ApplyFactor();
    if (!placed) {
        const int width = GetWidth();
        const int height = GetHeight();
        m_rect.left = 5;
        m_rect.top = std::clamp(h / 4, -kMaxCoord, kMaxCoord);
        m_rect.right = m_rect.left + width;
        m_rect.bottom = m_rect.top + height;
        m_anchor = kAnchorTopLeft;
        UpdateAnchorOffsets(m_rect.left, m_rect.top, w, h);
    }
    CMapSym::Layout(dc, profile, w, h);
}

void CStfSym::ApplyFactor() {
    if (m_factor == m_lastFactor && GetWidth() > 0 && GetHeight() > 0) {
        return;
    }
    const int width = RoundSize(m_factor * ScaleXf(kWidth), kMaxCoord / 8);
    const int row = RoundSize(m_factor * ScaleYf(kRow), kMaxCoord / 8);
    m_rect.right = m_rect.left + width;
    m_rect.bottom = m_rect.top + 4 * row;
    m_lastFactor = m_factor;
}

CStfSym::Bars CStfSym::GetBars() const {
    const int width = GetWidth();
    const int height = GetHeight();
    const int half = height / 2;
    const double rounded = std::floor(m_stfValue + 0.5);
    const int f = std::isnan(rounded)
                      ? 0
                      : static_cast<int>(std::clamp(rounded, static_cast<double>(-half),
                                                    static_cast<double>(half)));
    const int m = std::max(ScaleX(2), width / 6);
    const int t = std::max(ScaleY(2), height / 28);
    const int y0 = m_rect.top + height / 2;
    Bars bars;
    bars.band = ScreenRect{m_rect.left, y0 - t, m_rect.right, y0 + t};
    const int left = m_rect.left + m;
    const int right = m_rect.right - m;
    bars.bar = f >= 0 ? ScreenRect{left, y0, right, y0 + f} : ScreenRect{left, y0 + f, right, y0};
    return bars;
}

void CStfSym::UpdateFlight(double airspeed, double vario, int fixStatus, double polarA,
                           double polarB, double mc) {
    m_stfValue = 0.0;
    if (IsUnknown(airspeed) || IsUnknown(vario) || fixStatus <= 0) {
        return;
    }
    const double value =
        -kPixelsPerMs * ((2.0 * polarA * airspeed + polarB) * airspeed + vario - mc);
    if (std::isfinite(value)) {
        m_stfValue = value;
    }
}

void CStfSym::CopyFrom(const CMapSym& other) {
    if (&other == this) {
        return;
    }
    CMapSym::CopyFrom(other);
    if (const auto* stf = dynamic_cast<const CStfSym*>(&other)) {
        m_factor = stf->m_factor;
    }
}

void CStfSym::LoadRecord(CZelConfig& store) {
    CMapSym::LoadRecord(store);
    const double factor = store.GetContextDouble(L"Factor", m_factor);
    if (std::isfinite(factor) && factor >= kMinFactor && factor <= kMaxFactor) {
        m_factor = factor;
    }
}

bool CStfSym::SaveRecord(CZelConfig& store) const {
    bool ok = CMapSym::SaveRecord(store);
    ok = store.WriteContextDouble(L"Factor", m_factor) && ok;
    return ok;
}
