/*
 * Final glide arithmetic on a straight path with constant speed, sink and wind. HeadwindOf turns
 * the wind into the figure that GlideHeight and GlideRange subtract from the airspeed, and those
 * two are inverses of each other. Unknown inputs yield unknown results there, while an unknown
 * wind counts as calm.
 */
#include "navdata/target/GlideFigures.h"

#include "config/glide/GliderPolar.h"
#include "config/settings/Settings.h"
#include "core/base/Installed.h"
#include "core/geo/Geometry.h"
#include "core/types/Unknown.h"
#include "navdata/target/TargetEnvironment.h"

#include <cmath>

namespace {

// Guards against a quotient that overflows to infinity when the ground speed is tiny.
double KnownOrUnknown(double value) {
    return std::isfinite(value) ? value : UnknownValue;
}

} // namespace

GlidePolar GlidePolar::From(const WorkingPolar& polar) {
    return GlidePolar{polar.speedAtMc, polar.sinkAtMc, polar.speedAtZero, polar.sinkAtZero};
}

GlidePolar GlidePolar::Live() {
    const CSettings* settings = GetAppSettings();
    return settings != nullptr ? From(settings->workingPolar) : GlidePolar{};
}

double HeadwindOf(double bearing, double windDirection, double windSpeed) {
    if (!IsKnown(windSpeed) || !(windSpeed > 0.0) || !IsKnown(bearing) || !IsKnown(windDirection)) {
        return 0.0;
    }
    // Equal angles give the full speed as headwind; opposite ones make it negative, a tailwind.
    return std::cos(AngleDiff(bearing, windDirection)) * windSpeed;
}

double GlideHeight(double dist, double speed, double sink, double headwind) {
    if (!IsKnown(dist) || !IsKnown(speed) || !IsKnown(sink) || !IsKnown(headwind)) {
        return UnknownValue;
    }
    const double groundSpeed = speed - headwind;
    if (!(groundSpeed > 0.0)) {
        return UnknownValue;
    }
    // With sink 1, dist 10000, speed 30 and headwind 5 this is 10000 / 25 = 400 m.
    return KnownOrUnknown(sink * dist / groundSpeed);
}

double GlideRange(double h, double speed, double sink, double headwind) {
    if (!IsKnown(h) || !IsKnown(speed) || !IsKnown(sink) || !IsKnown(headwind) || !(sink > 0.0)) {
        return UnknownValue;
    }
    const double groundSpeed = speed - headwind;
    if (!(groundSpeed > 0.0)) {
        return UnknownValue;
    }
    // The same figures backwards: 400 / 1 x 25 = 10000 m.
    return KnownOrUnknown(h / sink * groundSpeed);
}

void GlideMcOf(const CSettings& settings, int kind, double& climb, double& speed) {
    TargetEnvironment& environment = Installed<TargetEnvironment>::Get();
    settings.workingPolar.GetGlideMc(kind, settings.flightProps.mc, environment.GetAverageClimb(4),
                                     environment.GetRecentSpeed(), climb, speed);
}
