#include "navdata/target/TargetEnvironment.h"

#include "core/types/Unknown.h"

void TargetEnvironment::GetWindBetween(double, double, double& direction, double& speed) {
    direction = UnknownValue;
    speed = UnknownValue;
}

double TargetEnvironment::GetElevation(double, double) {
    return UnknownValue;
}

GeoPoint TargetEnvironment::CheckGlidePath(double, double, double, double, double, double, double&,
                                           double&) {
    return GeoPoint{UnknownValue, UnknownValue};
}

double TargetEnvironment::GetAverageClimb(int) {
    return UnknownValue;
}

double TargetEnvironment::GetRecentSpeed() {
    return UnknownValue;
}

bool TargetEnvironment::GetNewestSample(HistoryPoint&) {
    return false;
}

bool TargetEnvironment::FindSampleByTime(double, HistoryPoint&) {
    return false;
}

std::wstring TargetEnvironment::StatisticsText(const HistoryPoint*, const HistoryPoint*, double) {
    return {};
}
