#include "config/symbols/ZoomSym.h"

#include "config/settings/Settings.h"
#include "config/symbols/MapSymDrawing.h"
#include "config/symbols/SymbolFonts.h"
#include "core/base/Installed.h"
#include "core/geo/Units.h"
#include "core/text/LocaleFreeFormat.h"

#include <algorithm>
#include <cmath>

CZoomSym::CZoomSym(std::wstring name) : CMapSym(std::move(name), kIdZoom) {
    m_anchor = kAnchorTopRight;
}

std::unique_ptr<CMapSym> CZoomSym::CreateInstance() const {
    return std::make_unique<CZoomSym>();
}

void CZoomSym::Draw(plat::DC& dc, const CMapProfile& profile) {
    if (m_scaleBarWidth < 0) {
        return;
    }
    Installed<MapSymDrawing>::Get().Draw(*this, dc, profile);
}

bool CZoomSym::ComputeScale(double metresAcross, int w, double unitFactor, int& barWidth,
                            double& distance) {
    barWidth = -1;
    distance = UnknownValue;
    if (w <= 0) {
        return false;
    }
    const double perPixel = metresAcross / w * unitFactor;
    if (!std::isfinite(perPixel) || perPixel <= 0.0) {
        return false;
    }
    const double target = (w / 5) * perPixel + 1e-8;
    double chosen = 0.0;
    for (const double step : kSteps) {
        if (step < target) {
            chosen = step;
        }
    }
    if (chosen == 0.0) {
        return false;
    }
    const double width = std::floor(chosen / perPixel + 0.5);
    // A bar wider than any window is no scale.
    if (!(width <= kMaxCoord)) {
        return false;
    }
    barWidth = static_cast<int>(width);
    distance = chosen;
    return true;
}

void CZoomSym::Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) {
    if (!ComputeScale(profile.screenDist, w, Units()->distance.factor, m_scaleBarWidth,
                      m_scaleDistance)) {
        return;
    }
    const int h1 = MeasureLayoutText(dc, profile, CMapProfile::kFontSymbols, L"1").cy;
    const int width = std::min(w, kMaxCoord) / 5;
    const bool placed = IsPlaced();
    if (!placed) {
        m_rect.left = std::min(w, kMaxCoord) - width - 5;
        m_rect.top = 5;
        m_anchor = kAnchorTopRight;
    }
    m_rect.right = m_rect.left + width;
    m_rect.bottom = m_rect.top + h1 + 4;
    if (!placed) {
        // The base step attaches the rectangle to its corner by these offsets.
        UpdateAnchorOffsets(m_rect.left, m_rect.top, w, h);
    }
    CMapSym::Layout(dc, profile, w, h);
}

bool CZoomSym::NeedsReset(std::uint32_t mask, const CMapProfile& profile, int profileIndex) const {
    return SymbolFontChanged(mask, profile, profileIndex, CMapProfile::kFontSymbols, true);
}

std::wstring CZoomSym::ScaleText() const {
    return StrPrintf(m_scaleDistance < 1.0 ? L"%.1f" : L"%.0f", m_scaleDistance);
}
