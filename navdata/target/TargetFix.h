#pragma once

#include "core/types/Unknown.h"

// The values of one aircraft state that the target and waypoint figures are computed from.
// The aircraft state itself belongs to the live data above the navigation data; whoever holds
// one fills this record from it (live/computer/LiveTargetEnvironment.h: TargetFixOf).
// Every value may be unknown.
struct TargetFix {
    double lat = UnknownValue;           // radians
    double lon = UnknownValue;           // radians
    double track = UnknownValue;         // true track over ground, radians
    double altitude = UnknownValue;      // the aircraft's altitude, metres
    double windDirection = UnknownValue; // where the wind comes from, radians
    double windSpeed = UnknownValue;     // m/s
    double glideAltitude = UnknownValue; // the altitude final glides start from, metres
};
