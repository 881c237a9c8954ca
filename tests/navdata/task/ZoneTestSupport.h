#pragma once

#include "core/geo/Geometry.h"
#include "core/geo/Units.h"
#include "navdata/task/ObsZone.h"

#include <cmath>
#include <numbers>

// Positions and zones the observation-zone tests share: a centre in the Alps, positions at a
// distance and direction from it, and zones of every kind placed there.
namespace zonetest {

inline constexpr double kPi = std::numbers::pi;

inline double Deg(double degrees) {
    return degrees * kRadiansPerDegree;
}

inline const GeoPoint kCentre{Deg(47.5), Deg(8.5)};

// The position at distance metres from the centre in the direction (degrees, from north).
inline GeoPoint At(double metres, double directionDeg) {
    return DestinationPoint(kCentre, metres, Deg(directionDeg));
}

// The position so many metres east and north of the centre (by distance and direction).
inline GeoPoint EN(double east, double north) {
    return At(std::hypot(east, north), std::atan2(east, north) * kDegreesPerRadian);
}

// Due north (+) or south (-) of the centre on its meridian: the bearing back to the centre is
// exactly south or north, so the edges of zones aligned with the meridian are met exactly.
inline GeoPoint OnMeridian(double metres) {
    return GeoPoint{kCentre.lat + metres * EarthRadiusInv, kCentre.lon};
}

// A sector zone at the centre; radii in metres, angles in degrees.
inline void Place(CObsZone& zone, int r1, double a1Deg, double a12Deg, int r2 = 0,
                  double a2Deg = 0.0) {
    zone.Reset();
    zone.lat = kCentre.lat;
    zone.lon = kCentre.lon;
    zone.r1 = r1;
    zone.a1 = Deg(a1Deg);
    zone.a12 = Deg(a12Deg);
    zone.r2 = r2;
    zone.a2 = Deg(a2Deg);
}

inline ZoneFix Fix(const GeoPoint& where, double time) {
    return ZoneFix{time, where};
}

} // namespace zonetest
