#include "navdata/target/TargetEnvironment.h"

#include "core/base/Fallbacks.h"
#include "core/types/Unknown.h"

void TargetEnvironment::GetWindBetween(double, double, double& direction, double& speed) {
    ZEL_FALLBACK_REACHED();
    direction = UnknownValue;
    speed = UnknownValue;
}

double TargetEnvironment::GetElevation(double, double) {
    ZEL_FALLBACK_REACHED();
    return UnknownValue;
}

GeoPoint TargetEnvironment::CheckGlidePath(double, double, double, double, double, double, double&,
                                           double&) {
    ZEL_FALLBACK_REACHED();
    return GeoPoint{UnknownValue, UnknownValue};
}

double TargetEnvironment::GetAverageClimb(int) {
    ZEL_FALLBACK_REACHED();
    return UnknownValue;
}

double TargetEnvironment::GetRecentSpeed() {
    ZEL_FALLBACK_REACHED();
    return UnknownValue;
}

bool TargetEnvironment::GetNewestSample(HistoryPoint&) {
    ZEL_FALLBACK_REACHED();
    return false;
}

bool TargetEnvironment::FindSampleByTime(double, HistoryPoint&) {
    ZEL_FALLBACK_REACHED();
    return false;
}

std::wstring TargetEnvironment::StatisticsText(const HistoryPoint*, const HistoryPoint*, double) {
    ZEL_FALLBACK_REACHED();
    return {};
}
