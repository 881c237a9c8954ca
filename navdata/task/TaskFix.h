#pragma once

#include "core/types/GeoPoint.h"
#include "core/types/Unknown.h"
#include "navdata/task/ObsZone.h"

// The values of one aircraft state that the task navigation works from. The aircraft state
// itself belongs to the live data above the navigation data; whoever holds one fills this
// record from it (live/computer/LiveTargetEnvironment.h: TaskFixOf). Every double may be
// unknown.
struct TaskFix {
    double time = UnknownValue;          // OLE date, UTC
    double lat = UnknownValue;           // radians
    double lon = UnknownValue;           // radians
    double altitude = UnknownValue;      // the aircraft's altitude, metres
    double glideAltitude = UnknownValue; // the altitude final glides start from, metres
    bool flying = false;                 // the aircraft state's flying bit

    GeoPoint Position() const { return GeoPoint{lat, lon}; }
    // What the zones' passage tests read of it.
    ZoneFix Zone() const { return ZoneFix{time, Position()}; }
};
