#include "live/computer/LiveTargetEnvironment.h"

#include "core/base/Globals.h"
#include "core/types/Unknown.h"
#include "live/computer/HistBuf.h"
#include "live/computer/Thermals.h"
#include "live/computer/WindContainer.h"
#include "live/state/PlaneData.h"
#include "live/terrain/TerrainContainer.h"

namespace {

// The answer of the global store of that name, or the fall-back's when there is none.
template <class Store, class Ask, class Answer>
Answer AskStore(const wchar_t* name, Ask&& ask, Answer fallback) {
    const Store* store = FindGlobal<Store>(name);
    return store != nullptr ? ask(*store) : fallback;
}

} // namespace

void CLiveTargetEnvironment::GetWindBetween(double altitude1, double altitude2, double& direction,
                                            double& speed) {
    direction = speed = UnknownValue;
    AskStore<CWindContainer>(
        L"WindContainer",
        [&](const CWindContainer& wind) {
            wind.GetWindBetween(altitude1, altitude2, direction, speed);
            return true;
        },
        false);
}

double CLiveTargetEnvironment::GetElevation(double lon, double lat) {
    return AskStore<CTerrainContainer>(
        L"TerrainContainer",
        [&](const CTerrainContainer& terrain) { return terrain.GetElevation(lon, lat); },
        UnknownValue);
}

GeoPoint CLiveTargetEnvironment::CheckGlidePath(double lon1, double lat1, double alt1, double lon2,
                                                double lat2, double alt2, double& clearance,
                                                double& elevation) {
    return AskStore<CTerrainContainer>(
        L"TerrainContainer",
        [&](const CTerrainContainer& terrain) {
            return terrain.CheckGlidePath(lon1, lat1, alt1, lon2, lat2, alt2, clearance, elevation);
        },
        GeoPoint{UnknownValue, UnknownValue});
}

double CLiveTargetEnvironment::GetAverageClimb(int n) {
    return AskStore<CThermals>(
        L"Thermals", [n](const CThermals& thermals) { return thermals.GetAverageClimb(n); },
        UnknownValue);
}

double CLiveTargetEnvironment::GetRecentSpeed() {
    return AskStore<CHistBuf>(
        L"HistBuf", [](const CHistBuf& history) { return history.GetRecentSpeed(); }, UnknownValue);
}

TargetFix TargetFixOf(const CPlaneData& plane) {
    return TargetFix{.lat = plane.latitude,
                     .lon = plane.longitude,
                     .track = plane.track,
                     .altitude = plane.baroAltitude,
                     .windDirection = plane.windDirection,
                     .windSpeed = plane.windSpeed,
                     .glideAltitude = plane.glideAltitude};
}
