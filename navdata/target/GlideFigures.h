#pragma once

#include "core/types/Unknown.h"

class CSettings;
struct WorkingPolar;

// The four figures of the working polar that a final glide is computed with: the speed to fly
// at the current MacCready value and the polar's sink there, and the same pair at MacCready 0
// (best glide). Speeds in m/s, sinks positive downwards. Unknown when there is no polar.
struct GlidePolar {
    double speedMc = UnknownValue;
    double sinkMc = UnknownValue;
    double speed0 = UnknownValue;
    double sink0 = UnknownValue;

    static GlidePolar From(const WorkingPolar& polar);
    // The working polar of the live settings; unknown figures without settings.
    static GlidePolar Live();
};

// The wind component along the bearing, positive against the aircraft: cos(bearing - wind
// direction) x wind speed. 0.0, not unknown, when the wind speed is unknown or not above 0, or
// the bearing or the wind direction is unknown.
double HeadwindOf(double bearing, double windDirection, double windSpeed);

// The height lost gliding dist metres at airspeed speed with that sink against the headwind:
// sink x dist / (speed - headwind). Unknown when any input is unknown or the speed over ground
// (speed - headwind) is not above 0: against a headwind as fast as the glider the goal is never
// reached, whatever the height.
double GlideHeight(double dist, double speed, double sink, double headwind);

// The distance a glide from height h reaches at airspeed speed with that sink against the
// headwind: h / sink x (speed - headwind). Unknown when any input is unknown, the sink is not
// above 0 or the speed over ground is not above 0.
double GlideRange(double h, double speed, double sink, double headwind);

// The MacCready value (climb, m/s) and the speed (m/s) that a time en route of that kind is
// estimated with (WorkingPolar::GetGlideMc: 0 the MacCready value and its speed, 1 the average
// climb and its speed, 3 the MacCready value and the recent speed, others the average climb
// and the recent speed), from the settings' working polar and MacCready value and the flight
// computer's average of the newest 4 climbs and its recent speed (TargetEnvironment).
void GlideMcOf(const CSettings& settings, int kind, double& climb, double& speed);
