#pragma once

#include "core/types/GeoPoint.h"
#include "core/types/Unknown.h"

// The values of one sample of the flight history that the navigation data reads. The history
// belongs to the flight computer above the navigation data; TargetEnvironment hands its
// samples down in this form. Every double may be unknown.
struct HistoryPoint {
    double time = UnknownValue;           // OLE date, UTC
    double lat = UnknownValue;            // radians
    double lon = UnknownValue;            // radians
    double energyAltitude = UnknownValue; // metres
    double circlingTime = UnknownValue;   // seconds spent circling from the first sample on
    double circlingGain = UnknownValue;   // metres of altitude changed while circling, likewise

    GeoPoint Position() const { return GeoPoint{lat, lon}; }
};
