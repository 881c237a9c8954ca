#pragma once

#include "core/geo/Geometry.h"
#include "core/types/GeoPoint.h"
#include "core/types/Unknown.h"
#include "navdata/task/ObsZone.h"
#include "navdata/task/TaskPoint.h"

// Where the points of a task, their zones and the zones' track entries lie, and how far apart
// two places are: what the task's model (Task.cpp) and its navigation (TaskNavigation.cpp)
// measure between.
namespace taskplaces {

inline GeoPoint PositionOf(const CTaskPoint& point) {
    return GeoPoint{point.lat, point.lon};
}

// Where the scored path passes the point's zone.
inline GeoPoint OptPositionOf(const CTaskPoint& point) {
    return GeoPoint{point.optLat, point.optLon};
}

inline GeoPoint CentreOf(const CObsZone& zone) {
    return GeoPoint{zone.lat, zone.lon};
}

inline GeoPoint PositionOf(const CZoneTrackPoint& entry) {
    return GeoPoint{entry.lat, entry.lon};
}

// The great-circle distance (metres); unknown when a coordinate is.
inline double DistanceBetween(const GeoPoint& from, const GeoPoint& to) {
    double d = UnknownValue;
    double b = UnknownValue;
    DistanceBearing(d, b, from, to);
    return d;
}

} // namespace taskplaces
