#pragma once

#include "core/geo/Geometry.h"

#include <cstdint>

// The one transform between geographic positions and screen pixels of the moving map: a flat
// (equirectangular) projection about a reference latitude, scaled to so many metres across the
// screen width and turned by the map rotation (north-up, track-up and course-up differ only in
// that angle). The forward transform is precomputed as a 2 x 2 matrix plus pixel offsets and the
// inverse is refreshed at every change, so projecting thousands of points per frame costs no
// trigonometry.
//
// A plain record: it is copied word for word, and a default-constructed projection is all zeros
// and maps everything to (0, 0) until Setup or CopyFrom gives it a meaning.
class CMapProjection {
public:
    // Places (lon0, lat0) at (centreX, centreY) with the screen width spanning metresAcross at
    // the reference latitude lat0, turned by rotation (radians; the course that points up).
    // False, leaving the projection as it was, when the width or the metres are not positive
    // and finite or the reference position is not finite: such a scale has no inverse.
    bool Setup(double lat0, double lon0, double metresAcross, int width, int centreX, int centreY,
               double rotation);

    // Centres and scales so that the geographic rectangle (two latitudes, then two longitudes,
    // each pair in either order) fits the screen rectangle; factor > 1 zooms in, < 1 leaves a
    // margin. Returns the metres across the screen width it chose, or 0 when the fit has no
    // scale (an empty rectangle or a non-positive factor), leaving the projection as it was.
    double SetupToFit(const ScreenRect& screen, double lat1, double lat2, double lon1, double lon2,
                      double factor, double rotation);

    // Recomputes the inverse coefficients from the matrix and the offsets.
    void UpdateInverse();

    void CopyFrom(const CMapProjection& other) { *this = other; }

    // Shifts every projected point by whole pixels.
    void Offset(int dx, int dy);

    // Turns the projection into one of a local grid: (u, v) then stands for
    // lon = lonOrigin + xScale * u, lat = latOrigin + yScale * v, so that a terrain tile's cells
    // are projected straight from their integer indexes. The origin is rounded to whole pixels.
    void Rebase(double xScale, double yScale, double lonOrigin, double latOrigin);

    // Nearest pixel of a position (rounded half up). Results beyond the 32-bit range saturate
    // (a far point at a fine scale, or an unknown coordinate, stays far off the screen).
    void ToScreen(double lon, double lat, int& x, int& y) const;

    // The position of a pixel: the exact inverse of the unrounded forward transform.
    void ToLatLon(int x, int y, double& lon, double& lat) const;

    double GetMetresPerPixel() const { return metresPerPixel; }

    // Fields in their stored order.
    double metresPerPixel = 0.0;
    // Forward matrix: x = a lon + b lat + xOffset, y = c lon + d lat + yOffset (before rounding).
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
    // Inverse: lat = latPerX x + latPerY y + latConst, lon = lonPerX x + lonPerY y + lonConst.
    double latPerX = 0.0;
    double latPerY = 0.0;
    double lonPerX = 0.0;
    double lonPerY = 0.0;
    double latConst = 0.0;
    double lonConst = 0.0;
};

// Fixed-point twin of CMapProjection for integer-only inner loops: the matrix holds 1024 times
// the pixel-per-radian coefficients as 32-bit integers, so a projected value is the integer sum
// shifted right by 10. The coefficients fit 32 bits for scales up to about 2.1 million pixels
// per radian (about 3 m per pixel or coarser); finer scales saturate.
class CMapProjectionInt {
public:
    // As CMapProjection::Setup, with truncated coefficients and offsets.
    bool Setup(double lat0, double lon0, double metresAcross, int width, int centreX, int centreY,
               double rotation);
    // As CMapProjection::SetupToFit, ending in the fixed-point Setup.
    double SetupToFit(const ScreenRect& screen, double lat1, double lat2, double lon1, double lon2,
                      double factor, double rotation);
    // Takes the scale and offsets of a floating-point projection.
    void FromProjection(const CMapProjection& projection);
    // As CMapProjection::Rebase, in fixed point.
    void Rebase(double xScale, double yScale, double lonOrigin, double latOrigin);

    // Pixel of a position in radians (or of grid coordinates after Rebase): the integer part
    // of the 1024-scaled sum, shifted right by 10, plus the offset.
    void ToScreen(double lon, double lat, int& x, int& y) const;
    // Pixel of integer grid coordinates after Rebase, all in integer arithmetic.
    void GridToScreen(std::int32_t u, std::int32_t v, int& x, int& y) const;

    double GetMetresPerPixel() const { return metresPerPixel; }

    double metresPerPixel = 0.0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    std::int32_t d = 0;
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
};

// Bounds of the positions of the four corners of a screen rectangle under a projection: the
// part of the earth the screen shows.
void GeoBoundsOfScreenRect(const ScreenRect& screen, const CMapProjection& projection,
                           GeoRect& bounds);
