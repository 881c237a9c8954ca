#pragma once

#include "navdata/target/TargetEnvironment.h"
#include "navdata/target/TargetFix.h"

class CPlaneData;

// The flight computer's answers to the go-to target (navdata/target/TargetEnvironment.h): the
// wind by altitude of the global "WindContainer", the terrain of "TerrainContainer", the climbs
// of "Thermals" and the recent speed of "HistBuf". A store that does not exist answers
// unknown, as the fall-back does. The program installs one at start-up with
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
};

// The values of an aircraft state that the target and waypoint figures need: position, track,
// altitude, wind and glide altitude.
TargetFix TargetFixOf(const CPlaneData& plane);
