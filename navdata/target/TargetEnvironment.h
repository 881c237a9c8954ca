#pragma once

#include "core/types/GeoPoint.h"

// What the go-to target asks of the flight computer above the navigation data: the wind by
// altitude, the terrain and the climbs and speed of the flight so far. An upward interface
// (core/base/Installed.h): each body here is the fall-back, which answers "unknown"; the
// program installs the live one (live/computer/LiveTargetEnvironment.h), which reads the
// global stores "WindContainer", "TerrainContainer", "Thermals" and "HistBuf".
//
// Called on the target thread and the user-interface thread: an implementation must be safe
// from any thread (the live stores are).
class TargetEnvironment {
public:
    virtual ~TargetEnvironment() = default;

    // The mean wind between two altitudes (metres, either order): where it comes from
    // (radians) and its speed (m/s). Fall-back: both unknown.
    virtual void GetWindBetween(double altitude1, double altitude2, double& direction,
                                double& speed);
    // The terrain elevation at a position (radians), metres. Fall-back: unknown.
    virtual double GetElevation(double lon, double lat);
    // The point where the straight glide from (lon1, lat1, alt1) to (lon2, lat2, alt2) lies
    // deepest below the terrain, with the glide altitude minus the terrain there (clearance,
    // 0 or negative) and the terrain elevation there. Unknown (both coordinates) when the glide
    // clears the terrain or cannot be checked; clearance and elevation are then left alone.
    // Fall-back: unknown.
    virtual GeoPoint CheckGlidePath(double lon1, double lat1, double alt1, double lon2, double lat2,
                                    double alt2, double& clearance, double& elevation);
    // The average climb (m/s) of the newest n climbs. Fall-back: unknown.
    virtual double GetAverageClimb(int n);
    // The speed made good over the last minutes of the flight (m/s). Fall-back: unknown.
    virtual double GetRecentSpeed();
};
