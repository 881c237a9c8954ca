#pragma once

#include "core/geo/Geometry.h"
#include "core/geo/Units.h"
#include "navdata/task/Task.h"
#include "navdata/task/ZoneTestSupport.h"

#include <initializer_list>
#include <string>

// Positions and tasks the task tests share: places at a distance and direction from a base in
// the Alps, and tasks made of such places.
namespace tasktest {

using zonetest::Deg;
using zonetest::kPi;

inline const GeoPoint kBase{Deg(47.0), Deg(8.0)};
// On the equator, where places along it are exactly so far apart.
inline const GeoPoint kEquator{0.0, 0.0};

// The place km kilometres from `from` in the direction (degrees from north).
inline GeoPoint Go(const GeoPoint& from, double km, double directionDeg) {
    return DestinationPoint(from, km * 1000.0, Deg(directionDeg));
}

// East along the equator: the place km kilometres east of its origin.
inline GeoPoint East(double km) {
    return GeoPoint{0.0, km * 1000.0 * EarthRadiusInv};
}

inline double Metres(const GeoPoint& a, const GeoPoint& b) {
    double d = 0.0;
    double bearing = 0.0;
    DistanceBearing(d, bearing, a, b);
    return d;
}

inline double Bearing(const GeoPoint& a, const GeoPoint& b) {
    double d = 0.0;
    double bearing = 0.0;
    DistanceBearing(d, bearing, a, b);
    return bearing;
}

// A point appended at a place, named, not recalculated.
inline CTaskPoint& Append(CTask& task, const GeoPoint& where, const std::wstring& name = L"") {
    CTaskPoint* point = task.AddPoint(false);
    point->lat = where.lat;
    point->lon = where.lon;
    point->name = name;
    return *point;
}

// The task made of the places in order (named P0, P1, ...), recalculated.
inline void MakeTask(CTask& task, std::initializer_list<GeoPoint> places) {
    task.Clear();
    int i = 0;
    for (const GeoPoint& where : places) {
        Append(task, where, L"P" + std::to_wstring(i++));
    }
    task.Recalculate();
}

inline GeoPoint PositionOf(const CTaskPoint& point) {
    return GeoPoint{point.lat, point.lon};
}

} // namespace tasktest
