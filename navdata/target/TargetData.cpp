#include "navdata/target/TargetData.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/geo/Geometry.h"
#include "core/geo/Units.h"
#include "core/text/Format.h"
#include "navdata/target/TargetEnvironment.h"
#include "navdata/target/TargetHistory.h"

namespace {

// Arrival heights this far below the target or lower make no terrain check: the goal is out of
// reach anyway.
constexpr double kTerrainCheckFloor = -100.0;

constexpr double kSecondsPerDay = 86400.0;

} // namespace

CTargetData::CTargetData() : CTargetData(L"td") {}

CTargetData::CTargetData(std::wstring name) : CZelBase(std::move(name)) {
    Reset();
}

void CTargetData::Reset() {
    Place() = TargetPlace{};
    Figures() = TargetFigures{};
}

void CTargetData::CopyFrom(const CTargetData& other) {
    Place() = other.Place();
    Figures() = other.Figures();
}

void CTargetData::SetFrom(const CTargetPoint& point, bool addToHistory) {
    Reset();
    point.FillTargetData(*this);
    if (IsUnknown(elev)) {
        elev = Installed<TargetEnvironment>::Get().GetElevation(lon, lat);
    }
    if (addToHistory) {
        if (CTargetHistory* history = FindGlobal<CTargetHistory>(L"TargetContainer")) {
            history->Add(*this);
        }
    }
}

void CTargetData::Compute(const TargetFix& fix, bool windByAltitude, bool full) {
    Compute(fix, GlidePolar::Live(), windByAltitude, full);
}

void CTargetData::Compute(const TargetFix& fix, const GlidePolar& polar, bool windByAltitude,
                          bool full) {
    DistanceBearing(dist, bearing, GeoPoint{fix.lat, fix.lon}, GeoPoint{lat, lon});
    arrAlt = arrAltMc0 = reqAlt = rangeMc = rangeMc0 = relBearing = UnknownValue;
    ldText = NotAvailableText;
    headwind = 0.0;
    if (!IsUnknown(bearing) && !IsUnknown(fix.track)) {
        relBearing = AngleDiff(fix.track, bearing);
    }
    if (IsUnknown(dist)) {
        return;
    }

    double windDirection = fix.windDirection;
    double windSpeed = fix.windSpeed;
    if (windByAltitude) {
        Installed<TargetEnvironment>::Get().GetWindBetween(fix.altitude, elev, windDirection,
                                                           windSpeed);
    }
    headwind = HeadwindOf(bearing, windDirection, windSpeed);
    reqAlt = GlideHeight(dist, polar.speedMc, polar.sinkMc, headwind);
    if (IsUnknown(fix.glideAltitude) || IsUnknown(elev)) {
        return;
    }

    const double h = fix.glideAltitude - elev;
    arrAlt = IsUnknown(reqAlt) ? UnknownValue : h - reqAlt;
    const double reqAltMc0 = GlideHeight(dist, polar.speed0, polar.sink0, headwind);
    arrAltMc0 = IsUnknown(reqAltMc0) ? UnknownValue : h - reqAltMc0;
    ldText = FormatGlideRatioOf(dist, h);
    if (!full) {
        return;
    }
    rangeMc = GlideRange(h, polar.speedMc, polar.sinkMc, headwind);
    rangeMc0 = GlideRange(h, polar.speed0, polar.sink0, headwind);
    if (!IsUnknown(arrAltMc0) && arrAltMc0 > kTerrainCheckFloor) {
        const double arrival = IsUnknown(arrAlt) ? UnknownValue : arrAlt + elev;
        const GeoPoint obstacle = Installed<TargetEnvironment>::Get().CheckGlidePath(
            fix.lon, fix.lat, fix.glideAltitude, lon, lat, arrival, obstacleDepth, obstacleElev);
        obstacleLon = obstacle.lon;
        obstacleLat = obstacle.lat;
    } else {
        obstacleLon = obstacleLat = UnknownValue;
    }
}

double CTargetData::ComputeEte(const TargetFix& fix) {
    ete = UnknownValue;
    const CSettings* settings = GetAppSettings();
    if (settings == nullptr) {
        return ete;
    }
    const WorkingPolar& polar = settings->workingPolar;
    const bool useAlt = settings->flightProps.eteUseAlt;

    double climb = UnknownValue;
    double speed = UnknownValue;
    GlideMcOf(*settings, settings->flightProps.eteKind, climb, speed);

    const double h =
        IsUnknown(fix.glideAltitude) || IsUnknown(elev) ? UnknownValue : fix.glideAltitude - elev;
    if (!IsUnknown(arrAlt) && arrAlt > 0.0 && useAlt && !IsUnknown(dist) && !IsUnknown(h) &&
        h > 0.0) {
        // Reachable in final glide: the speed that flies the required glide ratio over ground,
        // whose tail wind is the negative headwind.
        speed = polar.SolvePolarSpeed(dist / h, -headwind);
        climb = UnknownValue;
    }

    const double groundSpeed = speed - headwind;
    if (IsUnknown(dist) || IsUnknown(speed) || !(groundSpeed > 0.0)) {
        return ete;
    }
    ete = dist / groundSpeed / kSecondsPerDay;
    if (!IsUnknown(climb) && climb > 0.0 && !IsUnknown(arrAlt) && arrAlt < 0.0 && useAlt) {
        ete += (-arrAlt / climb) / kSecondsPerDay;
    }
    return ete;
}
