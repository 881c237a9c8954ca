/*
 * Sizes an oversized map bitmap, sets the view it is rendered with and decides whether that render
 * still serves a moved aircraft. Resize allocates and calls SetZoom, which fixes the margin;
 * SetCenter then uses the margin to place the centre, so it has to run after them. IsStillValid
 * compares a newer state with the values SetCenter stored.
 */
#include "app/DrawObj.h"

#include "app/map/MapViewLink.h"
#include "live/state/PlaneData.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// a - b wrapped to -pi .. pi.
double AngleDifference(double a, double b) {
    // Needed near north: 6.2 against 0.1 differs by 6.1, which wraps to about -0.18.
    double d = std::remainder(a - b, 2.0 * kPi);
    if (!std::isfinite(d)) {
        // Half a turn exceeds the tolerance, so an unusable angle forces a new render.
        d = kPi;
    }
    return d;
}

} // namespace

CDrawObj::CDrawObj(std::wstring name) : CZelBase(std::move(name)) {}

bool CDrawObj::Resize(double newZoom, int newWidth, int newHeight, double overshoot) {
    valid = false;
    m_surface.Free();
    width = std::max(newWidth, 0);
    height = std::max(newHeight, 0);
    // Both directions grow by half the width, not each by its own half: 800 x 480 allocates 1200 x
    // 880, leaving 200 pixels on every side.
    allocWidth = width + width / 2;
    allocHeight = height + width / 2;
    if (width <= 0 || height <= 0 ||
        !m_surface.Create(allocWidth, allocHeight, plat::Surface::DisplayFormat())) {
        return false;
    }
    SetZoom(newZoom, false, overshoot);
    return true;
}

void CDrawObj::SetZoom(double newZoom, bool pan, double overshoot) {
    // The zoom is a divisor below, so a non-finite or small value becomes at least 1.
    zoom = std::isfinite(newZoom) ? std::max(newZoom, 1.0) : 1.0;
    if (pan) {
        margin = (allocHeight - height) / 2;
    } else {
        const double m = std::floor(width / zoom * overshoot + 0.5);
        // The clamp comes before the cast because a double beyond the range of int has no defined
        // conversion.
        margin = std::isfinite(m) ? static_cast<int>(std::clamp(m, 0.0, 1.0e6)) : 0;
    }
    if (width + 2 * margin > allocWidth) {
        margin = (allocWidth - width) / 2;
    }
    if (height + 2 * margin > allocHeight) {
        margin = (allocHeight - height) / 2;
    }
    margin = std::max(margin, 0);
    extentX = width + 2 * margin;
    extentY = height + 2 * margin;
}

double CDrawObj::GetRotation(int mode, const CPlaneData& state, double current,
                             CMapViewLink* view) {
    switch (mode) {
    case 2:
        return kPi;
    case 3:
        return kPi / 2.0;
    case 4:
        return 3.0 * kPi / 2.0;
    case 5:
        return state.fixStatus > 2 && !IsUnknown(state.track) && std::isfinite(state.track)
                   ? state.track
                   : current;
    case 6: {
        if (view == nullptr) {
            return current;
        }
        const double bearing = view->GetViewBearing();
        return IsUnknown(bearing) || !std::isfinite(bearing) ? 0.0 : bearing;
    }
    default:
        return 0.0;
    }
}

void CDrawObj::SetCenter(const CPlaneData& state, int mode, ScreenPoint screenPoint,
                         CMapViewLink* view) {
    centreLat = state.latitude;
    centreLon = state.longitude;
    orientationMode = mode;
    centreX = screenPoint.x + margin;
    centreY = screenPoint.y + margin;
    // Passes 0 as the current rotation, so mode 5 without a usable track renders at 0.
    // IsStillValid passes the stored rotation instead, so losing the track does not by itself
    // discard a render.
    rotation = GetRotation(mode, state, 0.0, view);
    // An unknown position leaves the projection as it was (Setup refuses it).
    if (m_projection.Setup(centreLat, centreLon, zoom, width, centreX, centreY, rotation)) {
        m_projection.ToLatLon(centreX, centreY, centreLon, centreLat);
    }
}

bool CDrawObj::IsStillValid(const CPlaneData& state, CMapViewLink* view) const {
    int x = 0;
    int y = 0;
    m_projection.ToScreen(state.longitude, state.latitude, x, y);
    // A margin of 40 allows offsets up to 19 pixels. A margin below 2 gives 0 here, and then no
    // render counts as still valid.
    const long long half = margin / 2;
    if (std::llabs(static_cast<long long>(x) - centreX) >= half ||
        std::llabs(static_cast<long long>(y) - centreY) >= half) {
        return false;
    }
    const double wanted = GetRotation(orientationMode, state, rotation, view);
    return std::fabs(AngleDifference(rotation, wanted)) < kRotationTolerance;
}

// Copies member by member, so a new view field has to be added here too.
void CDrawObj::CopyFrom(const CDrawObj& other) {
    valid = other.valid;
    width = other.width;
    height = other.height;
    allocWidth = other.allocWidth;
    allocHeight = other.allocHeight;
    extentX = other.extentX;
    extentY = other.extentY;
    centreLat = other.centreLat;
    centreLon = other.centreLon;
    rotation = other.rotation;
    orientationMode = other.orientationMode;
    centreX = other.centreX;
    centreY = other.centreY;
    zoom = other.zoom;
    trailEndTime = other.trailEndTime;
    margin = other.margin;
    m_projection.CopyFrom(other.m_projection);
}
