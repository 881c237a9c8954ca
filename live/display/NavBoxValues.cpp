#include "live/display/NavBoxValues.h"

#include "config/settings/Settings.h"
#include "config/symbols/NavBoxSym.h"
#include "core/base/Globals.h"
#include "core/base/ZelTime.h"
#include "core/geo/Geometry.h"
#include "core/geo/Units.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/computer/FltOpt.h"
#include "live/computer/HistBuf.h"
#include "live/computer/Thermals.h"
#include "live/state/PlaneData.h"
#include "live/state/PlaneTexts.h"
#include "navdata/target/TargetData.h"
#include "navdata/target/TeamPoint.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// The kinds of box.
enum NavBoxKind : int {
    kVario = 20,
    kVarA = 21,
    kVarT = 22,
    kAlt = 23,
    kGnd = 24,
    kAgl = 25,
    kFL = 26,
    kGS = 27,
    kTAS = 28,
    kTrk = 29,
    kCurLD = 30,
    kTime = 31,
    kOpt = 32,
    kTri = 33,
    kDis = 34,
    kArrival = 35,
    kBrg = 36,
    kTo = 37,
    kETA = 38,
    kETE = 39,
    kReqLD = 40,
    kWind = 41,
    kTaskDis = 42,
    kTaskArr = 43,
    kTaskETE = 44,
    kTaskETA = 45,
    kTaskDelta = 46,
    kTaskRemain = 47,
    kTaskLD = 48,
    kTaskSpeed = 49,
    kRecentSpeed = 50,
    kSTF = 51,
    kGPS = 52,
    kTarget = 53,
    kAsDis = 54,
    kReqMc = 55,
    kTaskReqSpeed = 56,
    kNetto = 57,
    kCrossWind = 58,
    kReqAlt = 59,
    kTeam = 60,
};

constexpr wchar_t kUnknownClock[] = L"--:--";
constexpr wchar_t kUnknownSeconds[] = L"--";
constexpr wchar_t kNoUnit[] = L"-";
constexpr wchar_t kFlightLevelUnit[] = L"100ft";
constexpr wchar_t kAirspaceTitle[] = L"As.Dis";
constexpr double kFeetPerMetreHundreds = 0.032808399;
constexpr double kSecondsPerDay = 86400.0;
// A duration longer than this is no figure of a flight (a speed near zero, a wild clock): it
// shows as unknown rather than as thousands of hours.
constexpr double kMaxDurationDays = 100.0;
// OLE dates beyond the calendar's years 1 .. 9999 (about +-3 million days) are no time.
constexpr double kMaxDateDays = 3.0e6;
// The optimiser's route of two legs: its three points are the triangle's corners.
constexpr int kTriangleLegsIndex = 1;

std::wstring UnitName(UnitQuantity quantity) {
    return Units()->Get(quantity).name;
}

std::wstring TrueNorthText() {
    return LoadStr(45274, L"true");
}

// The vario the data carry (or the flight computer derived); unknown when there is none.
double VarioOf(const CPlaneData& plane) {
    return plane.varioCount > 0 ? plane.vario[0] : UnknownValue;
}

void SetLines(CNavBoxSym& box, std::wstring value, std::wstring unit) {
    box.SetValueText(std::move(value));
    box.SetUnitText(std::move(unit));
}

void SetUnknownTime(CNavBoxSym& box) {
    SetLines(box, kUnknownClock, kUnknownSeconds);
}

// Whole seconds of a duration in days; false when it is unknown or no figure of a flight.
bool DurationSeconds(double days, std::int64_t& seconds) {
    if (!IsKnown(days) || std::fabs(days) > kMaxDurationDays) {
        return false;
    }
    seconds = std::llround(days * kSecondsPerDay);
    return true;
}

// A time of day: hours and minutes over the seconds.
void SetTimeOfDay(CNavBoxSym& box, double date) {
    if (!IsKnown(date) || std::fabs(date) > kMaxDateDays) {
        SetUnknownTime(box);
        return;
    }
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int milliseconds = 0;
    TimeToHms(date, hours, minutes, seconds, milliseconds);
    // Half a millisecond before midnight rounds to the next day's start.
    hours %= 24;
    SetLines(box, StrPrintf(L"%2d:%02d", hours, minutes), StrPrintf(L"%02d", seconds));
}

// The time of day of the aircraft's time plus a duration (days; 0 for the time itself), in
// the UTC offset in use.
void SetClockAfter(CNavBoxSym& box, const CPlaneData& plane, const CSettings* settings,
                   double duration) {
    if (!IsKnown(plane.time) || !IsKnown(duration) || std::fabs(duration) > kMaxDurationDays) {
        SetUnknownTime(box);
        return;
    }
    const double offset = settings != nullptr ? settings->utcOffset : 0.0;
    SetTimeOfDay(box, plane.time + offset + duration);
}

// A duration: hours and minutes over the seconds in a three-line box or from an hour on,
// otherwise minutes and seconds on the value line alone. A negative one is no time en route.
void SetDuration(CNavBoxSym& box, double days) {
    std::int64_t total = 0;
    if (!DurationSeconds(days, total) || total < 0) {
        SetUnknownTime(box);
        return;
    }
    const auto hours = static_cast<int>(total / 3600);
    const auto minutes = static_cast<int>(total / 60 % 60);
    const auto seconds = static_cast<int>(total % 60);
    if (box.GetNumLines() == 3 || hours != 0) {
        SetLines(box, StrPrintf(L"%2d:%02d", hours, minutes), StrPrintf(L"%02d", seconds));
    } else {
        SetLines(box, StrPrintf(L"%2d'%02d\"", minutes, seconds), std::wstring());
    }
}

// A signed duration: hours and minutes (a minus sign before a negative one) over the seconds.
void SetSignedDuration(CNavBoxSym& box, double days) {
    std::int64_t total = 0;
    if (!DurationSeconds(days, total)) {
        SetUnknownTime(box);
        return;
    }
    const bool negative = total < 0;
    const std::int64_t magnitude = negative ? -total : total;
    const auto hours = static_cast<int>(magnitude / 3600);
    const auto minutes = static_cast<int>(magnitude / 60 % 60);
    const auto seconds = static_cast<int>(magnitude % 60);
    SetLines(box, (negative ? L"-" : L"") + StrPrintf(L"%d:%02d", hours, minutes),
             StrPrintf(L"%02d", seconds));
}

// A vertical speed with its unit.
void SetVario(CNavBoxSym& box, double value) {
    SetLines(box, FormatVarioSigned(value, false), UnitName(UnitQuantity::Vario));
}

// An altitude with its unit; with notAvailable an unknown one shows "N/A".
void SetAltitude(CNavBoxSym& box, double value, bool notAvailable = false) {
    if (notAvailable && !IsKnown(value)) {
        SetLines(box, NotAvailableText, UnitName(UnitQuantity::Altitude));
        return;
    }
    SetLines(box, FormatAltitude(L"%.0f", value, false), UnitName(UnitQuantity::Altitude));
}

void SetDistance(CNavBoxSym& box, double value) {
    SetLines(box, FormatDistance(value, false), UnitName(UnitQuantity::Distance));
}

void SetSpeed(CNavBoxSym& box, double value) {
    SetLines(box, FormatSpeedShort(value, false), UnitName(UnitQuantity::Speed));
}

void SetXcSpeed(CNavBoxSym& box, double value) {
    SetLines(box, FormatXcSpeedShort(value, false), UnitName(UnitQuantity::XcSpeed));
}

// The steering course: "«" before a turn to the left, "»" after one to the right.
void SetSteering(CNavBoxSym& box, double course) {
    if (!IsKnown(course)) {
        SetLines(box, NotAvailableText, TrueNorthText());
        return;
    }
    std::wstring text = course < 0.0 ? L"\u00AB" : L"";
    text += FormatBearing(std::fabs(course), true, false);
    if (course >= 0.0) {
        text += L"\u00BB";
    }
    SetLines(box, std::move(text), TrueNorthText());
}

// The flown task's figures read in one look under its lock.
struct TaskFigures {
    double remainingDist = UnknownValue;
    double arrival = UnknownValue;
    double ete = UnknownValue;
};

TaskFigures ReadTask(const CTask* task) {
    TaskFigures figures;
    if (task != nullptr) {
        CTaskLock lock;
        figures.remainingDist = task->remainingDist;
        figures.arrival = task->glideMargin;
        figures.ete = task->ete;
    }
    return figures;
}

// The largest triangle through the optimiser's two-leg routes seen so far, kept in metres by
// the box; without an optimiser result the box starts again from 0.
void SetTriangle(CNavBoxSym& box, const NavBoxSources& sources) {
    double kept = box.GetKeptValue();
    if (!IsKnown(kept) || kept < 0.0) {
        kept = 0.0;
    }
    const FltOptResult result =
        sources.optimiser != nullptr ? sources.optimiser->Snapshot() : FltOptResult{};
    if (result.PlainLength(kTriangleLegsIndex) > 0.0) {
        const auto& route = result.routes[kTriangleLegsIndex];
        double perimeter = UnknownValue;
        const bool fai = IsFaiTriangle(
            route[0].position, route[1].position, route[2].position, perimeter,
            (sources.settings != nullptr ? sources.settings->taskOptions.Fai() : FaiRules{}));
        if (IsKnown(perimeter) && perimeter > kept) {
            kept = perimeter;
            box.SetName(fai ? LoadStr(45275, L"TriFAI") : LoadStr(45276, L"Tri"));
        }
    } else {
        kept = 0.0;
    }
    box.SetKeptValue(kept);
    SetDistance(box, kept);
}

// The speed over the last StatTime seconds: the task's while it is flown, else the distance
// flown in the history over that time.
void SetRecentSpeed(CNavBoxSym& box, const CPlaneData& plane, const NavBoxSources& sources) {
    const int statTime = sources.settings != nullptr ? sources.settings->system.statTime : 0;
    if (sources.settings != nullptr) {
        box.SetName(StrPrintf(L"%d'.Sp", statTime / 60));
    }
    double speed = UnknownValue;
    const double window = statTime / kSecondsPerDay;
    if (statTime > 0 && sources.task != nullptr && sources.task->IsStarted()) {
        speed = sources.task->GetSpeed(plane.time, window);
    } else if (statTime > 0 && sources.history != nullptr) {
        const CHistBuf& history = *sources.history;
        const std::int32_t last = history.GetCount() - 1;
        HistSample newest;
        HistSample first;
        if (last > 0 && history.GetSample(last, newest) && IsKnown(newest.time)) {
            const std::int32_t from = history.FindByTime(newest.time - window);
            if (from >= 0 && from < last && history.GetSample(from, first) && IsKnown(first.time)) {
                const double seconds = (newest.time - first.time) * kSecondsPerDay;
                const double distance = history.GetDistanceFlown(from, last);
                if (IsKnown(distance) && seconds > 0.0) {
                    speed = distance / seconds;
                }
            }
        }
    }
    SetXcSpeed(box, speed);
}

// The MacCready value that flies the height above the target over its distance; while even
// best glide does not reach it, the arrival altitude (below the target).
void SetRequiredMc(CNavBoxSym& box, const CTargetData& target, const CSettings* settings) {
    if (!IsKnown(target.arrAltMc0)) {
        SetAltitude(box, UnknownValue);
        return;
    }
    if (target.arrAltMc0 < 0.0) {
        SetAltitude(box, target.arrAlt);
        return;
    }
    const double height = target.arrAlt + target.reqAlt;
    if (settings == nullptr || !IsKnown(target.arrAlt) || !IsKnown(target.reqAlt) ||
        !IsKnown(target.dist) || !IsKnown(height)) {
        SetVario(box, UnknownValue);
        return;
    }
    if (height <= 0.0) {
        // No height above the target, so no glide ratio to fly (at 0 the ratio is infinite).
        SetLines(box, std::wstring(), std::wstring());
        return;
    }
    const WorkingPolar& polar = settings->workingPolar;
    const double tailWind = IsKnown(target.headwind) ? -target.headwind : 0.0;
    const double speed = polar.SolvePolarSpeed(target.dist / height, tailWind);
    SetVario(box, IsKnown(speed) ? polar.PolarSquareTerm(speed) : UnknownValue);
}

// The nearest airspace of the warning scan: its name as the title, the vertical distance
// while the aircraft is inside it horizontally, else the horizontal one.
void SetAirspaceDistance(CNavBoxSym& box, const CPlaneData& plane, const NavBoxSources& sources) {
    const CAirspaceContainer::Nearest nearest = sources.airspace != nullptr
                                                    ? sources.airspace->GetNearest()
                                                    : CAirspaceContainer::Nearest{};
    if (!IsKnown(nearest.distance)) {
        box.SetName(kAirspaceTitle);
        SetLines(box, NotAvailableText, kNoUnit);
        return;
    }
    AirspaceInfo info;
    const bool answered = sources.airspace->QueryRecord(nearest.record, &info, nullptr, &plane);
    // A record that no longer answers (another file) must not leave an old name over this
    // distance.
    const std::wstring name = answered ? info.Name() : std::wstring();
    box.SetName(name.empty() ? std::wstring(kAirspaceTitle) : name);
    if (nearest.distance <= 0.0) {
        SetLines(box,
                 CAirspaceContainer::FormatVerticalDistance(
                     answered ? info.verticalDistance : UnknownValue, false),
                 UnitName(UnitQuantity::Altitude));
    } else {
        SetDistance(box, nearest.distance);
    }
}

// Wind component: ground speed less airspeed, then the head wind along the track (negative).
void SetCrossWind(CNavBoxSym& box, const CPlaneData& plane) {
    std::wstring text;
    if (IsKnown(plane.groundSpeed)) {
        text = IsKnown(plane.airspeed)
                   ? FormatSpeed(L"%.0f/", plane.groundSpeed - plane.airspeed, false)
                   : std::wstring(L"--/");
        if (IsKnown(plane.track) && IsKnown(plane.windDirection) && IsKnown(plane.windSpeed)) {
            const double along =
                plane.windSpeed * std::cos(AngleDiff(plane.windDirection, plane.track));
            text += FormatSpeed(L"%.0f", -along, false);
        } else {
            text += L"--";
        }
    }
    SetLines(box, std::move(text), UnitName(UnitQuantity::Speed));
}

} // namespace

NavBoxSources NavBoxSources::Live(int positionSource) {
    NavBoxSources sources;
    sources.settings = FindGlobal<CSettings>(L"Settings");
    sources.task = FindGlobal<CTask>(L"Task");
    sources.history = FindGlobal<CHistBuf>(L"HistBuf");
    sources.optimiser = FindGlobal<CFltOpt>(L"FltOpt");
    sources.thermals = FindGlobal<CThermals>(L"Thermals");
    sources.airspace = FindGlobal<CAirspaceContainer>(L"AirspaceContainer");
    sources.positionSource = positionSource;
    return sources;
}

CNavBoxValues& CNavBoxValues::ForProgram() {
    static CNavBoxValues values;
    return values;
}

void CNavBoxValues::Format(CNavBoxSym& box, const CPlaneData& plane, const CTargetData& target,
                           const NavBoxSources& sources) {
    const CSettings* settings = sources.settings;
    const CTask* task = sources.task;
    const double vario = VarioOf(plane);
    switch (box.GetId()) {
    case kVario:
        SetVario(box, vario);
        break;
    case kVarA:
        SetVario(box,
                 sources.history != nullptr ? sources.history->GetAverageVario() : UnknownValue);
        break;
    case kVarT: {
        const double climb =
            sources.thermals != nullptr ? sources.thermals->GetLastClimb() : UnknownValue;
        if (IsKnown(climb)) {
            SetVario(box, climb);
        } else {
            SetLines(box, NotAvailableText, UnitName(UnitQuantity::Vario));
        }
        break;
    }
    case kNetto:
        SetVario(box, settings != nullptr && IsKnown(plane.airspeed) && IsKnown(vario)
                          ? settings->workingPolar.PolarSink(plane.airspeed, vario)
                          : UnknownValue);
        break;
    case kAlt:
        SetAltitude(box, plane.baroAltitude);
        break;
    case kGnd:
        SetAltitude(box, plane.terrainElevation, true);
        break;
    case kAgl:
        SetAltitude(box, plane.GetHeight(), true);
        break;
    case kFL: {
        const double standard =
            plane.GetStdAltitude(settings != nullptr ? settings->qnhCorrection : 0.0);
        SetLines(box,
                 IsKnown(standard) ? StrPrintf(L"%.1f", standard * kFeetPerMetreHundreds)
                                   : std::wstring(NotAvailableText),
                 kFlightLevelUnit);
        break;
    }
    case kGS:
        SetSpeed(box, plane.groundSpeed);
        break;
    case kTAS:
        SetSpeed(box, plane.airspeed);
        break;
    case kSTF: {
        double speed = UnknownValue;
        if (settings != nullptr && IsKnown(vario)) {
            speed = settings->workingPolar.SpeedToFly(vario, settings->flightProps.mc);
            if (IsKnown(speed) && IsKnown(m_speedToFly)) {
                speed =
                    (kSpeedToFlyKeptWeight * m_speedToFly + speed) / (kSpeedToFlyKeptWeight + 1.0);
            }
            if (IsKnown(speed)) {
                m_speedToFly = speed;
            }
        }
        SetSpeed(box, speed);
        break;
    }
    case kTrk:
        SetLines(box, FormatBearing(plane.track, true, false), TrueNorthText());
        break;
    case kCurLD:
        SetLines(box,
                 FormatGlideRatio(sources.history != nullptr ? sources.history->GetCurrentLD()
                                                             : UnknownValue),
                 kNoUnit);
        break;
    case kTime:
        SetClockAfter(box, plane, settings, 0.0);
        break;
    case kGPS:
        SetLines(box, FormatGpsStatusShort(plane, sources.positionSource), kNoUnit);
        break;
    case kOpt: {
        const int legs = settings != nullptr
                             ? std::clamp(settings->system.optLegs, 0, FltOptResult::kRoutes - 1)
                             : 0;
        SetDistance(box, sources.optimiser != nullptr ? sources.optimiser->GetDistance(legs)
                                                      : UnknownValue);
        break;
    }
    case kTri:
        SetTriangle(box, sources);
        break;
    case kDis:
        SetDistance(box, target.dist);
        break;
    case kArrival:
        SetAltitude(box, target.arrAlt);
        break;
    case kReqAlt:
        SetAltitude(box, target.reqAlt);
        break;
    case kBrg:
        SetLines(box, FormatBearing(target.bearing, true, false), TrueNorthText());
        break;
    case kTo:
        SetSteering(box, target.relBearing);
        break;
    case kETA:
        SetClockAfter(box, plane, settings, target.ete);
        break;
    case kETE:
        SetDuration(box, target.ete);
        break;
    case kReqLD:
        SetLines(box, target.ldText.empty() ? std::wstring(NotAvailableText) : target.ldText,
                 kNoUnit);
        break;
    case kTarget:
        SetLines(box, target.name, target.code);
        break;
    case kTaskDis:
        SetDistance(box, ReadTask(task).remainingDist);
        break;
    case kTaskArr:
        SetAltitude(box, ReadTask(task).arrival);
        break;
    case kTaskETA:
        SetClockAfter(box, plane, settings, ReadTask(task).ete);
        break;
    case kTaskETE:
        SetDuration(box, ReadTask(task).ete);
        break;
    case kTaskRemain:
        SetDuration(box, task != nullptr ? task->GetRemainingTime(plane.time) : UnknownValue);
        break;
    case kTaskDelta:
        SetSignedDuration(box, task != nullptr ? task->GetDeltaTime(plane.time) : UnknownValue);
        break;
    case kTaskLD:
        SetLines(box,
                 task != nullptr ? task->GetRequiredGlideText() : std::wstring(NotAvailableText),
                 kNoUnit);
        break;
    case kTaskSpeed:
        SetXcSpeed(box, task != nullptr ? task->GetSpeed(plane.time, 1.0) : UnknownValue);
        break;
    case kTaskReqSpeed:
        SetXcSpeed(box, task != nullptr ? task->GetRequiredSpeed(plane.time) : UnknownValue);
        break;
    case kRecentSpeed:
        SetRecentSpeed(box, plane, sources);
        break;
    case kReqMc:
        SetRequiredMc(box, target, settings);
        break;
    case kWind:
        SetLines(box,
                 FormatBearing(plane.windDirection, true, true) + L"/" +
                     FormatSpeed(L"%02.0f", plane.windSpeed, false),
                 UnitName(UnitQuantity::Speed));
        break;
    case kAsDis:
        SetAirspaceDistance(box, plane, sources);
        break;
    case kCrossWind:
        SetCrossWind(box, plane);
        break;
    case kTeam: {
        TeamSettings team;
        if (settings != nullptr) {
            team = TeamSettings{settings->team.origLon, settings->team.origLat, settings->team.pwd};
        }
        SetLines(box, CTeamPoint::Encode(plane.longitude, plane.latitude, team), kNoUnit);
        break;
    }
    default:
        break;
    }
}
