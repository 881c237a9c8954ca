#pragma once

#include "navdata/target/TargetEnvironment.h"
#include "navdata/target/TargetFix.h"
#include "navdata/task/TaskFix.h"

class CPlaneData;
struct HistSample;

// The flight computer's answers to the go-to target and the task navigation
// (navdata/target/TargetEnvironment.h): the wind by altitude of the global "WindContainer",
// the terrain of "TerrainContainer", the climbs of "Thermals", the recent speed and the samples
// of "HistBuf", and the statistics text of the flight statistics (CFlightStat). A store that
// does not exist answers unknown, as the fall-back does. The program installs one at start-up with
// Installed<TargetEnvironment>::Install. The stores it reads are safe from any thread.
class CLiveTargetEnvironment : public TargetEnvironment {
public:
    void GetWindBetween(double altitude1, double altitude2, double& direction,
                        double& speed) override;
    double GetElevation(double lon, double lat) override;
    GeoPoint CheckGlidePath(double lon1, double lat1, double alt1, double lon2, double lat2,
                            double alt2, double& clearance, double& elevation) override;
    double GetAverageClimb(int n) override;
    double GetRecentSpeed() override;
    bool GetNewestSample(HistoryPoint& out) override;
    bool FindSampleByTime(double time, HistoryPoint& out) override;
    // CFlightStat::ComputeValues and FormatStatistics of the two samples.
    std::wstring StatisticsText(const HistoryPoint* begin, const HistoryPoint* end,
                                double distance) override;
};

// The values of an aircraft state that the target and waypoint figures need: position, track,
// altitude, wind and glide altitude.
TargetFix TargetFixOf(const CPlaneData& plane);

// The values of an aircraft state that the task navigation needs: time, position, altitude,
// glide altitude and the flying bit.
TaskFix TaskFixOf(const CPlaneData& plane);

// A history sample as the navigation data reads it, and back (the values the navigation data
// does not read are left unknown or zero).
HistoryPoint HistoryPointOf(const HistSample& sample);
HistSample HistSampleOf(const HistoryPoint& point);
