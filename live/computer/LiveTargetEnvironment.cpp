#include "live/computer/LiveTargetEnvironment.h"

#include "core/base/Globals.h"
#include "core/types/Unknown.h"
#include "live/computer/FlightStat.h"
#include "live/computer/HistBuf.h"
#include "live/computer/Thermals.h"
#include "live/computer/WindContainer.h"
#include "live/state/PlaneData.h"
#include "live/terrain/TerrainContainer.h"

#include <cmath>
#include <optional>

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

bool CLiveTargetEnvironment::GetNewestSample(HistoryPoint& out) {
    return AskStore<CHistBuf>(
        L"HistBuf",
        [&](const CHistBuf& history) {
            const std::optional<HistSample> newest = history.GetLast();
            if (newest) {
                out = HistoryPointOf(*newest);
            }
            return newest.has_value();
        },
        false);
}

bool CLiveTargetEnvironment::FindSampleByTime(double time, HistoryPoint& out) {
    if (IsUnknown(time) || !std::isfinite(time)) {
        return false;
    }
    return AskStore<CHistBuf>(
        L"HistBuf",
        [&](const CHistBuf& history) {
            HistSample sample;
            if (!history.GetSample(history.FindByTime(time), sample)) {
                return false;
            }
            out = HistoryPointOf(sample);
            return true;
        },
        false);
}

std::wstring CLiveTargetEnvironment::StatisticsText(const HistoryPoint* begin,
                                                    const HistoryPoint* end, double distance) {
    FlightStatValues values;
    if (begin != nullptr && end != nullptr) {
        values = CFlightStat::ComputeValues(HistSampleOf(*begin), HistSampleOf(*end), distance);
    } else if (!IsUnknown(distance) && std::isfinite(distance)) {
        values.distance = distance;
    }
    return CFlightStat::FormatStatistics(values);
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

TaskFix TaskFixOf(const CPlaneData& plane) {
    return TaskFix{.time = plane.time,
                   .lat = plane.latitude,
                   .lon = plane.longitude,
                   .altitude = plane.baroAltitude,
                   .glideAltitude = plane.glideAltitude,
                   .flying = (plane.flags & kPlaneFlying) != 0};
}

namespace {

float Stored(double value) {
    return IsUnknown(value) || !std::isfinite(value) ? UnknownFloat : static_cast<float>(value);
}

} // namespace

HistoryPoint HistoryPointOf(const HistSample& sample) {
    return HistoryPoint{.time = sample.time,
                        .lat = SampleValue(sample.latitude),
                        .lon = SampleValue(sample.longitude),
                        .energyAltitude = SampleValue(sample.energyAltitude),
                        .circlingTime = SampleValue(sample.circlingTime),
                        .circlingGain = SampleValue(sample.circlingGain)};
}

HistSample HistSampleOf(const HistoryPoint& point) {
    HistSample sample;
    sample.time = point.time;
    sample.latitude = Stored(point.lat);
    sample.longitude = Stored(point.lon);
    sample.energyAltitude = Stored(point.energyAltitude);
    sample.circlingTime = Stored(point.circlingTime);
    sample.circlingGain = Stored(point.circlingGain);
    return sample;
}
