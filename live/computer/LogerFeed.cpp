#include "live/computer/LogerFeed.h"

#include "core/base/Globals.h"
#include "live/computer/HistBuf.h"
#include "live/state/PlaneData.h"
#include "navdata/task/Task.h"

LogerFix LogerFixOf(const CPlaneData& state) {
    LogerFix fix;
    fix.flags = state.flags;
    fix.time = state.time;
    fix.latitude = state.latitude;
    fix.longitude = state.longitude;
    fix.altitude = state.baroAltitude;
    fix.gpsAltitude = state.gpsAltitude;
    return fix;
}

LogerFix LogerFixOf(const HistSample& sample) {
    LogerFix fix;
    fix.flags = sample.flags;
    fix.time = sample.time;
    // The floats' unknown value is the same number as the doubles'.
    fix.latitude = sample.latitude;
    fix.longitude = sample.longitude;
    fix.altitude = sample.altitude;
    return fix;
}

std::vector<LogerFix> LogerReplaySamples(const CHistBuf& history, double time) {
    const double from = IsUnknown(time) ? UnknownValue : time - CLoger::kReplaySeconds / 86400.0;
    HistTrackBuffer buffer;
    std::vector<LogerFix> fixes;
    if (!history.CopyTimeRange(from, UnknownValue, buffer)) {
        return fixes;
    }
    fixes.reserve(buffer.samples.size());
    for (const HistSample& sample : buffer.samples) {
        fixes.push_back(LogerFixOf(sample));
    }
    return fixes;
}

std::wstring LogerDeclaration(double localTime) {
    const CTask* task = FindGlobal<CTask>(L"Task");
    if (task == nullptr) {
        return {};
    }
    return task->WriteIgcDeclaration(nullptr, CLoger::kZonePrefix, CLoger::kOptionsPrefix,
                                     localTime);
}
