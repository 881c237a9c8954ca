#include "live/computer/PlaneUpdate.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Geometry.h"
#include "core/io/RecoverySchedule.h"
#include "live/computer/FlightStat.h"
#include "live/computer/FlightState.h"
#include "live/computer/HistBuf.h"
#include "live/computer/LogerFeed.h"
#include "live/computer/Thermals.h"
#include "live/computer/WindContainer.h"
#include "live/devices/ZelHardware.h"
#include "live/readers/ReaderThread.h"
#include "live/state/PlaneData.h"
#include "live/terrain/TerrainContainer.h"
#include "navdata/igc/Loger.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"

#include <cmath>
#include <optional>
#include <vector>

namespace {

// The polar's stall speed when there are no live settings (m/s).
constexpr double kDefaultStallSpeed = 20.0;
// 1 / (2 g): the height the kinetic energy of a speed buys, per (m/s)^2.
constexpr double kEnergyHeight = 0.0509683995922528;
// Below this derived ground speed (m/s) the fix is taken as standing: p's ground speed stays.
constexpr double kMinDerivedSpeed = 1.0;
// Above this distance from p (metres) the bearing from p is the track.
constexpr double kMinTrackDistance = 10.0;

bool Known(double value) {
    return !IsUnknown(value);
}

// What the chain reads of the live settings.
struct ChainSettings {
    double stallSpeed = kDefaultStallSpeed;
    double qnhCorrection = 0.0;
    double altOffset = 0.0;
    double altRes = 0.0;
};

ChainSettings ReadSettings() {
    ChainSettings out;
    if (const CSettings* settings = GetAppSettings()) {
        out.stallSpeed = settings->system.polar.vstall;
        out.qnhCorrection = settings->qnhCorrection;
        out.altOffset = settings->altOffset;
        out.altRes = settings->flightProps.altRes;
    }
    return out;
}

// Step 2: the values the data did not deliver. The bits describe this block alone, so any
// left from an earlier pass of the same state are cleared first.
void SetPresenceFlags(CPlaneData& s) {
    s.flags &= static_cast<std::uint16_t>(~(kPlaneNoValidFix | kPlaneNoGroundSpeed | kPlaneNoTrack |
                                            kPlaneNoAirspeed | kPlaneNoHeading |
                                            kPlaneNoBaroAltitude | kPlaneNoVario));
    if (!Known(s.baroAltitude)) {
        s.flags |= kPlaneNoBaroAltitude;
    }
    if (!Known(s.airspeed)) {
        s.flags |= kPlaneNoAirspeed;
    }
    if (!Known(s.groundSpeed)) {
        s.flags |= kPlaneNoGroundSpeed;
    }
    if (!Known(s.heading)) {
        s.flags |= kPlaneNoHeading;
    }
    if (!Known(s.track)) {
        s.flags |= kPlaneNoTrack;
    }
    if (s.varioCount == 0 || !Known(s.vario[0])) {
        s.flags |= kPlaneNoVario;
    }
}

// Step 3, a valid fix: the values the data left out, from p, the wind and the terrain.
void CompleteValidFix(CPlaneData& s, const std::optional<HistSample>& p, const ChainSettings& cs,
                      CWindContainer* wind) {
    // a. The altitude. p's sample holds its altitude with the corrections of step 11 added;
    // they come off again here, so that holding p's altitude does not add them twice.
    if (!Known(s.baroAltitude)) {
        s.baroAltitude = s.gpsAltitude;
        if (s.baroAltitude == 0.0 && p && p->altitude != UnknownFloat) {
            s.baroAltitude = static_cast<double>(p->altitude) - cs.qnhCorrection - cs.altOffset;
        }
    }
    // b. Distance and bearing from p, and the ground speed and track they give.
    if (p && Known(s.latitude) && Known(s.longitude)) {
        double distance = 0.0;
        double bearing = 0.0;
        if (DistanceBearing(distance, bearing, p->Position(), s.Position())) {
            s.distance = distance;
            if (s.stepTime > 0.0 && !Known(s.groundSpeed)) {
                s.groundSpeed = distance / s.stepTime;
                if (s.groundSpeed < kMinDerivedSpeed) {
                    s.groundSpeed = p->groundSpeed; // the float's unknown is the same number
                }
            }
            if (!Known(s.track)) {
                s.track = distance > kMinTrackDistance ? bearing : static_cast<double>(p->track);
            }
        }
    }
    // c. The wind of this altitude's layer, in place of any the instrument sent.
    if (wind) {
        wind->ApplyToPlane(s);
    }
    // d. The ground below.
    if (const auto* terrain = FindGlobal<CTerrainContainer>(L"TerrainContainer")) {
        s.terrainElevation = terrain->GetElevation(s.longitude, s.latitude);
    }
    // e. The wind triangle: the air vector is the ground vector less the wind's (the wind
    // direction is where it comes from). (x, y) is the air vector reversed, east and north.
    if (!Known(s.airspeed) && Known(s.groundSpeed) && Known(s.track) && Known(s.windSpeed) &&
        Known(s.windDirection)) {
        const double x =
            -(s.windSpeed * std::sin(s.windDirection)) - s.groundSpeed * std::sin(s.track);
        const double y =
            -(s.windSpeed * std::cos(s.windDirection)) - s.groundSpeed * std::cos(s.track);
        s.airspeed = std::sqrt(x * x + y * y);
        if (!Known(s.heading)) {
            // Where the nose points, clockwise from north like the track: the direction of the
            // air vector (-x, -y). Without wind it is the track.
            s.heading = std::atan2(-x, -y);
        }
    }
}

// Steps 4 to 7: energy altitude, the vario it gives, altitude change and glide altitude.
void DeriveAltitudes(CPlaneData& s, const std::optional<HistSample>& p, const ChainSettings& cs) {
    s.energyAltitude = UnknownValue;
    if (Known(s.baroAltitude)) {
        s.energyAltitude = s.baroAltitude;
        if (Known(s.airspeed)) {
            const double d = s.airspeed - cs.stallSpeed;
            if (d > 0.0) {
                s.energyAltitude += d * d * kEnergyHeight;
            }
        }
    }
    if (p && (s.varioCount == 0 || !Known(s.vario[0])) && s.stepTime > 0.0 &&
        p->energyAltitude != UnknownFloat && Known(s.energyAltitude)) {
        s.vario[0] = (s.energyAltitude - static_cast<double>(p->energyAltitude)) / s.stepTime;
        s.varioCount = 1;
    }
    if (s.varioCount > 0 && Known(s.stepTime) && Known(s.vario[0])) {
        s.altitudeChange = s.stepTime * s.vario[0];
    }
    s.glideAltitude = Known(s.energyAltitude)
                          ? cs.qnhCorrection + cs.altOffset + s.energyAltitude - cs.altRes
                          : UnknownValue;
}

// Step 12 at the takeoff edge: the log begins with the history before the takeoff.
void StartLogger(CLoger& loger, const CPlaneData& s, const CHistBuf* history) {
    LogerTakeoff takeoff;
    takeoff.aircraft = LogerFixOf(s);
    std::vector<LogerFix> samples;
    if (history) {
        samples = LogerReplaySamples(*history, s.time);
    }
    takeoff.history = samples;
    // The flown task's declaration, when there is a task to fly.
    if (auto* task = FindGlobal<CTask>(L"Task")) {
        CTaskLock lock;
        if (task->GetCount() >= 2) {
            takeoff.declaration =
                task->WriteIgcDeclaration(nullptr, CLoger::kZonePrefix, CLoger::kOptionsPrefix);
        }
    }
    // The instrument in use, when one is: its name and serial text go into the log's header.
    if (auto* hardware = FindGlobal<CZelHardware>(L"Hardware")) {
        const int selected = hardware->GetSelected();
        if (selected >= 0 && selected < CZelHardware::kDeviceCount) {
            takeoff.deviceName = hardware->GetDisplayName(selected);
            takeoff.deviceSerial = hardware->GetDeviceText(selected);
        }
    }
    (void)loger.Start(takeoff);
}

} // namespace

void UpdatePlane(CPlaneData& s, int mode) {
    const ChainSettings cs = ReadSettings();
    // The stores write their recovery files on a schedule rather than with every fix: each
    // write syncs a file, and fixes may come many times a second.
    const bool save = FlightRecoverySchedule().Due();
    // The reader's substitute for a silent source shows the glider where it was last seen; it
    // is no fix of the flight, and no store that keeps the flight learns of it.
    const bool substitute = s.fixStatus == kFixNoData;
    auto* history = FindGlobal<CHistBuf>(L"HistBuf");
    auto* wind = FindGlobal<CWindContainer>(L"WindContainer");
    auto* stat = FindGlobal<CFlightStat>(L"FlightStat");
    auto* loger = FindGlobal<CLoger>(L"Loger");
    std::optional<HistSample> p;
    if (history != nullptr) {
        p = history->GetLast();
    }

    // 1. Step values.
    s.stepTime = UnknownValue;
    s.altitudeChange = UnknownValue;
    s.distance = UnknownValue;
    if (p) {
        s.stepTime = (s.time - p->time) * 86400.0;
    }
    // 2. Data presence.
    SetPresenceFlags(s);
    // 3. A valid fix completed.
    if (s.fixStatus > kFixBad) {
        CompleteValidFix(s, p, cs, wind);
    }
    // 4. - 7.
    DeriveAltitudes(s, p, cs);
    // 8. Flight state.
    if (s.fixStatus <= kFixBad) {
        if (p) {
            s.flags = p->flags;
        }
        s.flags |= kPlaneNoValidFix;
        if (wind) {
            wind->ApplyToPlane(s);
        }
    } else {
        const FlightStateSample previous =
            p ? FlightStateSample{p->flags, p->track, p->vario} : FlightStateSample{};
        s.UpdateFlightState(p ? &previous : nullptr, s.stepTime);
    }
    // 9. Wind estimation; 10. statistics.
    if (wind && !substitute) {
        wind->Update(s, save);
    }
    if (stat && !substitute) {
        stat->Update(s, save);
    }
    // 11. QNH.
    if (Known(s.baroAltitude)) {
        s.baroAltitude += cs.qnhCorrection + cs.altOffset;
    }
    // 12. Takeoff and landing.
    if (p && !substitute) {
        const bool wasFlying = (p->flags & kPlaneFlying) != 0;
        const bool flying = (s.flags & kPlaneFlying) != 0;
        if (!wasFlying && flying) {
            if (mode == CReaderThread::kModeSerial && loger) {
                StartLogger(*loger, s, history);
            }
            ResetFlightState();
        } else if (wasFlying && !flying && loger) {
            loger->Stop();
        }
    }
    // 13. The started flight and its thermals.
    if (stat && stat->HasStarted()) {
        s.flags |= kPlaneFlightStarted;
        if (auto* thermals = substitute ? nullptr : FindGlobal<CThermals>(L"Thermals")) {
            thermals->OnFix(s, p ? std::optional<std::uint16_t>(p->flags) : std::nullopt, save);
        }
    }
    // 14. History; 15. logger.
    if (history && !substitute) {
        // Every sample is held for the file; the history writes those held on its own
        // schedule.
        history->AddSample(s, /*save=*/true);
    }
    if (loger && !substitute) {
        loger->LogFix(LogerFixOf(s));
    }
}

void StopLogger() {
    if (auto* loger = FindGlobal<CLoger>(L"Loger")) {
        loger->Stop();
    }
}

void UseFlightComputer(ReaderServices& services) {
    services.updatePlane = UpdatePlane;
    services.resetFlightState = ResetFlightState;
    services.stopLogger = StopLogger;
}
