#pragma once

#include "core/types/GeoPoint.h"
#include "navdata/target/HistoryPoint.h"

#include <string>

// What the go-to target and the task navigation ask of the flight computer above the
// navigation data: the wind by altitude, the terrain, the climbs and speed of the flight so
// far, and the samples of the flight history with the statistics between two of them. An
// upward interface (core/base/Installed.h): each body here is the fall-back, which answers
// "unknown"; the program installs the live one (live/computer/LiveTargetEnvironment.h), which
// reads the global stores "WindContainer", "TerrainContainer", "Thermals" and "HistBuf".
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

    // The newest sample of the flight history; false when the history is empty. Fall-back:
    // false.
    virtual bool GetNewestSample(HistoryPoint& out);
    // The sample the flight history finds for a time (its bisection: the last sample not
    // later than the time, the first when every sample is later); false for an unknown time
    // or an empty history. Fall-back: false.
    virtual bool FindSampleByTime(double time, HistoryPoint& out);
    // The six lines of the statistics page for the stretch between two history samples over
    // a distance (metres): climb, speed, cross-country speed, distance, circling and
    // duration, each unknown ("---") where it cannot be computed, every figure but the
    // distance unknown without both samples. Fall-back: an empty text.
    virtual std::wstring StatisticsText(const HistoryPoint* begin, const HistoryPoint* end,
                                        double distance);
};
