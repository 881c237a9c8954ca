#pragma once

// A flight fed fix by fix through the flight computer as the program feeds it: the reader
// thread's per-fix chain (derived values, flight state, wind, statistics, thermals, history)
// and the target thread's step of the flight optimisation, with the stores registered under
// their global names. The tests of the statistics and the optimisation and the replay tool
// (bench/replay-flight) share it.

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/base/ZelTime.h"
#include "core/geo/Geometry.h"
#include "live/computer/FlightStat.h"
#include "live/computer/FltOpt.h"
#include "live/computer/HistBuf.h"
#include "live/computer/Thermals.h"
#include "live/computer/WindContainer.h"
#include "live/readers/FileReader.h"
#include "live/state/PlaneData.h"
#include "navdata/igc/Fixes.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace test {

// The aircraft state of one IGC fix, as the file reader delivers it.
inline void StateFromFix(const CFixRecord& fix, CPlaneData& state) {
    state.Reset();
    CFileReader::FillState(fix, state);
}

// The time of day of an OLE date as hh:mm:ss; "--:--:--" for a date not known.
inline std::string Hms(double date) {
    if (IsUnknown(date) || !(date >= 0.0)) {
        return "--:--:--";
    }
    int h = 0;
    int m = 0;
    int s = 0;
    int ms = 0;
    TimeToHms(date, h, m, s, ms);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
    return text;
}

class FlightReplay {
public:
    // The history's capacity: the settings' HistSize by default.
    explicit FlightReplay(std::int32_t historyCapacity = GetHistSize())
        : m_globals{ScopedGlobal(history), ScopedGlobal(wind), ScopedGlobal(thermals),
                    ScopedGlobal(stat), ScopedGlobal(opt)} {
        history.Allocate(historyCapacity);
        ResetFlightState();
    }

    // A new flight, in the program's order (the stores this replay has).
    void ResetFlightState() {
        wind.Reset();
        thermals.Reset();
        opt.Reset();
        stat.Reset();
        history.Clear(0);
    }

    // One fix: the reader thread's chain on the working state, then the target thread's
    // optimisation step on the published copy. save: the stores write their recovery files.
    void Fix(CPlaneData& state, bool save = false) {
        UpdatePlane(state, save);
        ++fixes;
        if (stat.HasStarted() && state.fixStatus > kFixBad) {
            const auto start = std::chrono::steady_clock::now();
            opt.Update(save);
            optNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
            ++optCalls;
        }
        if (!std::isnan(firstStart) || !stat.HasStarted()) {
            return;
        }
        firstStart = stat.GetStartTime();
    }

    // The reader thread's per-fix chain, without terrain, logger and QNH correction.
    void UpdatePlane(CPlaneData& s, bool save) {
        const std::optional<HistSample> p = history.GetLast();
        s.stepTime = UnknownValue;
        s.altitudeChange = UnknownValue;
        s.distance = UnknownValue;
        if (p) {
            s.stepTime = (s.time - p->time) * 86400.0;
        }
        s.flags = 0;
        if (IsUnknown(s.baroAltitude)) {
            s.flags |= kPlaneNoBaroAltitude;
        }
        if (IsUnknown(s.airspeed)) {
            s.flags |= kPlaneNoAirspeed;
        }
        if (IsUnknown(s.groundSpeed)) {
            s.flags |= kPlaneNoGroundSpeed;
        }
        if (IsUnknown(s.heading)) {
            s.flags |= kPlaneNoHeading;
        }
        if (IsUnknown(s.track)) {
            s.flags |= kPlaneNoTrack;
        }
        if (s.varioCount == 0 || IsUnknown(s.vario[0])) {
            s.flags |= kPlaneNoVario;
        }
        const auto known = [](double v) { return !IsUnknown(v); };
        if (s.fixStatus > kFixBad) {
            if (!known(s.baroAltitude)) {
                s.baroAltitude = s.gpsAltitude;
                if (s.baroAltitude == 0.0 && p && p->altitude != UnknownFloat) {
                    s.baroAltitude = p->altitude;
                }
            }
            if (p && known(s.latitude) && known(s.longitude)) {
                double d = 0.0;
                double bearing = 0.0;
                if (DistanceBearing(d, bearing, p->Position(), s.Position())) {
                    s.distance = d;
                    if (s.stepTime > 0.0 && !known(s.groundSpeed)) {
                        s.groundSpeed = d / s.stepTime;
                        if (s.groundSpeed < 1.0) {
                            s.groundSpeed = p->groundSpeed;
                        }
                    }
                    if (!known(s.track)) {
                        s.track = d > 10.0 ? bearing : static_cast<double>(p->track);
                    }
                }
            }
            wind.ApplyToPlane(s);
            if (!known(s.airspeed) && known(s.groundSpeed) && known(s.track) &&
                known(s.windSpeed) && known(s.windDirection)) {
                const double x =
                    -(s.windSpeed * std::sin(s.windDirection)) - s.groundSpeed * std::sin(s.track);
                const double y =
                    -(s.windSpeed * std::cos(s.windDirection)) - s.groundSpeed * std::cos(s.track);
                s.airspeed = std::sqrt(x * x + y * y);
                if (!known(s.heading)) {
                    s.heading = std::atan2(y, x);
                }
            }
        }
        s.energyAltitude = UnknownValue;
        if (known(s.baroAltitude)) {
            s.energyAltitude = s.baroAltitude;
            const CSettings* settings = FindGlobal<CSettings>(L"Settings");
            const double vstall = settings ? settings->system.polar.vstall : 20.0;
            const double d = known(s.airspeed) ? s.airspeed - vstall : 0.0;
            if (d > 0.0) {
                s.energyAltitude += d * d * 0.0509683995922528;
            }
        }
        if (p && (s.varioCount == 0 || !known(s.vario[0])) && s.stepTime > 0.0 &&
            p->energyAltitude != UnknownFloat && known(s.energyAltitude)) {
            s.vario[0] = (s.energyAltitude - p->energyAltitude) / s.stepTime;
            s.varioCount = 1;
        }
        if (s.varioCount > 0 && known(s.stepTime) && known(s.vario[0])) {
            s.altitudeChange = s.stepTime * s.vario[0];
        }
        if (s.fixStatus <= kFixBad) {
            if (p) {
                s.flags = p->flags;
            }
            s.flags |= kPlaneNoValidFix;
            wind.ApplyToPlane(s);
        } else {
            const FlightStateSample previous =
                p ? FlightStateSample{p->flags, p->track, p->vario} : FlightStateSample{};
            s.UpdateFlightState(p ? &previous : nullptr, s.stepTime);
        }
        wind.Update(s, save);
        stat.Update(s, save);
        if (p) {
            const bool wasFlying = (p->flags & kPlaneFlying) != 0;
            const bool flying = (s.flags & kPlaneFlying) != 0;
            if (!wasFlying && flying) {
                ResetFlightState();
                ++takeOffs;
            }
        }
        if (stat.HasStarted()) {
            s.flags |= kPlaneFlightStarted;
            const std::optional<HistSample> q = history.GetLast();
            thermals.OnFix(s, q ? std::optional<std::uint16_t>(q->flags) : std::nullopt, save);
        }
        history.AddSample(s, save);
    }

    CHistBuf history;
    CWindContainer wind;
    CThermals thermals;
    CFlightStat stat;
    CFltOpt opt;
    int fixes = 0;
    int takeOffs = 0;
    int optCalls = 0;
    std::int64_t optNanoseconds = 0;
    double firstStart = std::nan(""); // the start time as first seen

private:
    ScopedGlobal m_globals[5];
};

} // namespace test
