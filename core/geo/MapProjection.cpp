#include "core/geo/MapProjection.h"

#include "core/base/ZelTime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kInt32Min = static_cast<double>(std::numeric_limits<std::int32_t>::min());
constexpr double kInt32Max = static_cast<double>(std::numeric_limits<std::int32_t>::max());

// Truncates toward zero into 32 bits, saturating instead of overflowing: far points at a fine
// scale (or unknown coordinates) must land far off the screen, not wrap onto it. NaN has no
// place and goes to the far negative corner.
std::int32_t ToInt32(double v) {
    if (!(v >= kInt32Min)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (v > kInt32Max) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(v);
}

// The same into 64 bits, for the 1024-scaled sums of the fixed-point projection.
std::int64_t ToInt64(double v) {
    constexpr double lo = -9223372036854775808.0;
    constexpr double hi = 9223372036854775808.0;
    if (!(v >= lo)) {
        return std::numeric_limits<std::int64_t>::min();
    }
    if (v >= hi) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(v);
}

std::int32_t Saturate(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (v > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(v);
}

// Pixels per radian east-west (at lat0) and north-south (negative: screen y grows downwards).
struct Scale {
    double metresPerPixel;
    double kx;
    double ky;
};

bool MakeScale(double lat0, double lon0, double metresAcross, int width, double rotation,
               Scale& scale) {
    if (width <= 0 || !(metresAcross > 0.0) || !std::isfinite(metresAcross) ||
        !std::isfinite(lat0) || !std::isfinite(lon0) || !std::isfinite(rotation)) {
        return false;
    }
    scale.metresPerPixel = metresAcross / width;
    const double pixelsPerRadian = EarthRadius / scale.metresPerPixel;
    scale.kx = pixelsPerRadian * std::cos(lat0);
    scale.ky = -pixelsPerRadian;
    return true;
}

// Metres across the screen width that make the geographic rectangle fit the screen rectangle,
// with the reference position and the screen rectangle's centre. 0 when there is no scale.
struct Fit {
    double metresAcross = 0.0;
    double lat0 = 0.0;
    double lon0 = 0.0;
    int width = 0;
    int centreX = 0;
    int centreY = 0;
};

Fit ComputeFit(const ScreenRect& screen, double lat1, double lat2, double lon1, double lon2,
               double factor) {
    Fit fit;
    const std::int64_t left = screen.left;
    const std::int64_t right = screen.right;
    std::int64_t top = screen.top;
    std::int64_t bottom = screen.bottom;
    if (top == bottom) {
        // A rectangle without height is treated as two pixels high.
        top -= 1;
        bottom += 1;
    }
    const double width = static_cast<double>(right - left);
    const double height = static_cast<double>(bottom - top);
    fit.lat0 = (lat1 + lat2) / 2.0;
    fit.lon0 = (lon1 + lon2) / 2.0;
    const double verticalNeed = std::fabs(lat1 - lat2) * width / height;
    const double horizontalNeed = std::fabs(lon1 - lon2) * std::cos(fit.lat0);
    fit.metresAcross = EarthRadius * std::max(verticalNeed, horizontalNeed) / factor;
    if (!(fit.metresAcross > 0.0) || !std::isfinite(fit.metresAcross)) {
        fit.metresAcross = 0.0;
    }
    fit.width = Saturate(right - left);
    fit.centreX = Saturate((left + right) / 2);
    fit.centreY = Saturate((top + bottom) / 2);
    return fit;
}

} // namespace

bool CMapProjection::Setup(double lat0, double lon0, double metresAcross, int width, int centreX,
                           int centreY, double rotation) {
    Scale scale{};
    if (!MakeScale(lat0, lon0, metresAcross, width, rotation, scale)) {
        return false;
    }
    metresPerPixel = scale.metresPerPixel;
    const double cosR = std::cos(rotation);
    const double sinR = std::sin(rotation);
    a = scale.kx * cosR;
    b = scale.ky * sinR;
    c = -scale.kx * sinR;
    d = scale.ky * cosR;
    xOffset =
        Saturate(static_cast<std::int64_t>(centreX) - ToInt32(RoundHalfUp(a * lon0 + b * lat0)));
    yOffset =
        Saturate(static_cast<std::int64_t>(centreY) - ToInt32(RoundHalfUp(c * lon0 + d * lat0)));
    UpdateInverse();
    return true;
}

double CMapProjection::SetupToFit(const ScreenRect& screen, double lat1, double lat2, double lon1,
                                  double lon2, double factor, double rotation) {
    const Fit fit = ComputeFit(screen, lat1, lat2, lon1, lon2, factor);
    if (fit.metresAcross == 0.0 || !Setup(fit.lat0, fit.lon0, fit.metresAcross, fit.width,
                                          fit.centreX, fit.centreY, rotation)) {
        return 0.0;
    }
    return fit.metresAcross;
}

void CMapProjection::UpdateInverse() {
    const double s = 1.0 / (b * c - a * d);
    const double t = 1.0 / (a * d - b * c);
    latPerX = s * c;
    latPerY = -s * a;
    latConst = s * (yOffset * a - xOffset * c);
    lonPerX = t * d;
    lonPerY = -t * b;
    lonConst = t * (yOffset * b - xOffset * d);
}

void CMapProjection::Offset(int dx, int dy) {
    xOffset = Saturate(static_cast<std::int64_t>(xOffset) + dx);
    yOffset = Saturate(static_cast<std::int64_t>(yOffset) + dy);
    UpdateInverse();
}

void CMapProjection::Rebase(double xScale, double yScale, double lonOrigin, double latOrigin) {
    xOffset = Saturate(static_cast<std::int64_t>(xOffset) +
                       ToInt32(RoundHalfUp(a * lonOrigin + b * latOrigin)));
    yOffset = Saturate(static_cast<std::int64_t>(yOffset) +
                       ToInt32(RoundHalfUp(c * lonOrigin + d * latOrigin)));
    a *= xScale;
    b *= yScale;
    c *= xScale;
    d *= yScale;
    UpdateInverse();
}

void CMapProjection::ToScreen(double lon, double lat, int& x, int& y) const {
    // The rounded value is a whole number, so adding the offset in double is exact.
    x = ToInt32(RoundHalfUp(a * lon + b * lat) + xOffset);
    y = ToInt32(RoundHalfUp(c * lon + d * lat) + yOffset);
}

void CMapProjection::ToLatLon(int x, int y, double& lon, double& lat) const {
    lat = latPerY * y + latPerX * x + latConst;
    lon = lonPerY * y + lonPerX * x + lonConst;
}

bool CMapProjectionInt::Setup(double lat0, double lon0, double metresAcross, int width, int centreX,
                              int centreY, double rotation) {
    Scale scale{};
    if (!MakeScale(lat0, lon0, metresAcross, width, rotation, scale)) {
        return false;
    }
    metresPerPixel = scale.metresPerPixel;
    const double cosR = std::cos(rotation);
    const double sinR = std::sin(rotation);
    a = ToInt32(cosR * scale.kx * 1024.0);
    b = ToInt32(sinR * scale.ky * 1024.0);
    c = ToInt32(sinR * scale.kx * -1024.0);
    d = ToInt32(cosR * scale.ky * 1024.0);
    // C++20 defines >> on negative values as the arithmetic shift (floor division by 1024).
    xOffset =
        Saturate(static_cast<std::int64_t>(centreX) -
                 (ToInt64(static_cast<double>(b) * lat0 + static_cast<double>(a) * lon0) >> 10));
    yOffset =
        Saturate(static_cast<std::int64_t>(centreY) -
                 (ToInt64(static_cast<double>(c) * lon0 + static_cast<double>(d) * lat0) >> 10));
    return true;
}

double CMapProjectionInt::SetupToFit(const ScreenRect& screen, double lat1, double lat2,
                                     double lon1, double lon2, double factor, double rotation) {
    const Fit fit = ComputeFit(screen, lat1, lat2, lon1, lon2, factor);
    if (fit.metresAcross == 0.0 || !Setup(fit.lat0, fit.lon0, fit.metresAcross, fit.width,
                                          fit.centreX, fit.centreY, rotation)) {
        return 0.0;
    }
    return fit.metresAcross;
}

void CMapProjectionInt::FromProjection(const CMapProjection& projection) {
    metresPerPixel = projection.metresPerPixel;
    xOffset = projection.xOffset;
    yOffset = projection.yOffset;
    a = ToInt32(projection.a * 1024.0);
    b = ToInt32(projection.b * 1024.0);
    c = ToInt32(projection.c * 1024.0);
    d = ToInt32(projection.d * 1024.0);
}

void CMapProjectionInt::Rebase(double xScale, double yScale, double lonOrigin, double latOrigin) {
    const double sumX = static_cast<double>(a) * lonOrigin + static_cast<double>(b) * latOrigin;
    const double sumY = static_cast<double>(c) * lonOrigin + static_cast<double>(d) * latOrigin;
    xOffset = Saturate(static_cast<std::int64_t>(xOffset) + (ToInt64(RoundHalfUp(sumX)) >> 10));
    yOffset = Saturate(static_cast<std::int64_t>(yOffset) + (ToInt64(RoundHalfUp(sumY)) >> 10));
    a = ToInt32(a * xScale);
    b = ToInt32(b * yScale);
    c = ToInt32(c * xScale);
    d = ToInt32(d * yScale);
}

void CMapProjectionInt::ToScreen(double lon, double lat, int& x, int& y) const {
    const double sumX = static_cast<double>(a) * lon + static_cast<double>(b) * lat;
    const double sumY = static_cast<double>(c) * lon + static_cast<double>(d) * lat;
    x = Saturate((ToInt64(sumX) >> 10) + xOffset);
    y = Saturate((ToInt64(sumY) >> 10) + yOffset);
}

void CMapProjectionInt::GridToScreen(std::int32_t u, std::int32_t v, int& x, int& y) const {
    // 32 x 32-bit products summed in 64 bits cannot overflow.
    const std::int64_t sumX = static_cast<std::int64_t>(a) * u + static_cast<std::int64_t>(b) * v;
    const std::int64_t sumY = static_cast<std::int64_t>(c) * u + static_cast<std::int64_t>(d) * v;
    x = Saturate((sumX >> 10) + xOffset);
    y = Saturate((sumY >> 10) + yOffset);
}

void GeoBoundsOfScreenRect(const ScreenRect& screen, const CMapProjection& projection,
                           GeoRect& bounds) {
    const ScreenPoint corners[4] = {{screen.left, screen.top},
                                    {screen.right, screen.top},
                                    {screen.right, screen.bottom},
                                    {screen.left, screen.bottom}};
    for (int i = 0; i < 4; ++i) {
        double lon = 0.0;
        double lat = 0.0;
        projection.ToLatLon(corners[i].x, corners[i].y, lon, lat);
        if (i == 0) {
            MakeGeoRect(bounds, lon, lat, lon, lat);
            continue;
        }
        bounds.north = std::max(bounds.north, lat);
        bounds.south = std::min(bounds.south, lat);
        bounds.west = std::min(bounds.west, lon);
        bounds.east = std::max(bounds.east, lon);
    }
}
