// The navigation of the flown task: CTask's operations that follow the glider through the
// task fix by fix, score the path flown and compute the figures of the rest of the task.
// The task's model and editing are in Task.cpp.

#include "config/settings/Settings.h"
#include "core/base/Installed.h"
#include "core/base/ZelTime.h"
#include "core/geo/Geometry.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/types/Unknown.h"
#include "navdata/target/GlideFigures.h"
#include "navdata/target/TargetEnvironment.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/task/TaskNavigationEvents.h"
#include "navdata/task/TaskPlaces.h"

#include <algorithm>
#include <cmath>

namespace {

using taskplaces::DistanceBetween;
using taskplaces::OptPositionOf;
using taskplaces::PositionOf;

constexpr double kSecondsPerDay = 86400.0;
// After a start or a reached point no further start or turnpoint sound for this long.
constexpr double kSoundBlock = 180.0 / kSecondsPerDay;
// How long the map shows the notice of a start or a reached point.
constexpr double kNoticeTime = 300.0 / kSecondsPerDay;
// An assigned area's notice stays until the pilot goes on.
constexpr double kAreaNoticeTime = 1.0;
// With TaskFinish1000m the finish may lie at most this much below the start altitude.
constexpr double kFinishHeightLoss = 1000.0;

bool IsKnown(float value) {
    return value != UnknownFloat && std::isfinite(value);
}

// The time of day of a date shifted by the UTC offset (days), as the notice shows it:
// " 9:05:00"; placeholders for an unknown date.
std::wstring ClockText(double date, double utcOffset) {
    if (!IsKnown(date)) {
        return L"--:--:--";
    }
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int milliseconds = 0;
    TimeToHms(date + (IsKnown(utcOffset) ? utcOffset : 0.0), hours, minutes, seconds, milliseconds);
    return StrPrintf(L"%2d:%02d:%02d", hours, minutes, seconds);
}

double UtcOffset() {
    const CSettings* settings = GetAppSettings();
    return settings != nullptr ? settings->utcOffset : 0.0;
}

bool HasUnscored(const CObsZone& zone) {
    for (const CZoneTrackPoint& entry : zone.GetTrack()) {
        if (entry.score == UnknownFloat) {
            return true;
        }
    }
    return false;
}

} // namespace

void CTask::ResetNavigation() {
    CTaskLock lock;
    active = 0;
    pendingLeg = 0;
    achievedDist = 0.0;
    remainingDist = glideMargin = reachDist = ete = startAlt = noticeUntil = UnknownValue;
    ldText = NotAvailableText;
    noticeCaption.clear();
    noticeValue.clear();
    pd = TaskFix{};
    // A task restarted in the air (a new flight detected, the position source changed) does
    // not sound at once for a zone it happens to be in.
    soundBlockedUntil = UnknownValue;
    HistoryPoint newest;
    if (Installed<TargetEnvironment>::Get().GetNewestSample(newest) && IsKnown(newest.time)) {
        soundBlockedUntil = newest.time + kSoundBlock;
    }
    for (int i = 0; i < m_count; ++i) {
        CTaskPoint& point = m_points[static_cast<std::size_t>(i)];
        point.legAlt = UnknownValue;
        point.zone.enterTime = UnknownValue;
        point.zone.exitTime = UnknownValue;
        point.zone.ClearTrack();
        point.reachTime = UnknownValue;
        point.optLon = point.lon;
        point.optLat = point.lat;
    }
}

bool CTask::Navigate(const TaskFix& fix, bool save) {
    CTaskLock lock;
    if (!IsKnown(fix.time) || !IsKnown(fix.lat) || !IsKnown(fix.lon)) {
        return false;
    }
    remainingDist = glideMargin = reachDist = ete = UnknownValue;
    ldText = NotAvailableText;
    if (m_count < 2 || active < 0 || active >= m_count) {
        return false; // no task, or finished: the previous fix and the file stay as they are
    }
    if (!fix.flying) {
        active = 0;
    }
    ComputeFigures(fix);
    if (fix.flying) {
        FollowZones(fix);
    } else {
        noticeCaption = LoadStr(45197, L"Start");
        noticeValue = L"--:--:--";
    }
    pd = fix;
    if (save) {
        // A file that cannot be written now is written again after the next fix.
        (void)SaveRecovery();
    }
    return true;
}

double CTask::GlideLeg(CTaskPoint& point, double dist, double bearing, const GlidePolar& polar,
                       double alt) {
    // The first estimate, in still air, chooses the height band whose wind the leg meets.
    if (IsUnknown(point.legAlt)) {
        point.legAlt = GlideHeight(dist, polar.speedMc, polar.sinkMc, 0.0);
    }
    double windDirection = UnknownValue;
    double windSpeed = UnknownValue;
    if (IsKnown(alt) && IsKnown(point.legAlt)) {
        Installed<TargetEnvironment>::Get().GetWindBetween(alt, alt + point.legAlt, windDirection,
                                                           windSpeed);
    }
    point.legHeadwind = HeadwindOf(bearing, windDirection, windSpeed);
    point.legAlt = GlideHeight(dist, polar.speedMc, polar.sinkMc, point.legHeadwind);
    return point.legAlt;
}

void CTask::ComputeFigures(const TaskFix& fix) {
    const int i = active;
    CTaskPoint& target = m_points[static_cast<std::size_t>(i)];
    const CTaskPoint& last = m_points[static_cast<std::size_t>(m_count - 1)];
    // Before the start the glider is at the start as far as the rest of the task goes; no
    // direction, so no wind component on the way there.
    double distA = 0.0;
    double bearA = UnknownValue;
    if (i > 0 && !DistanceBearing(distA, bearA, fix.Position(), PositionOf(target))) {
        return;
    }
    if (!IsKnown(last.cumDist) || !IsKnown(target.cumDist)) {
        return; // points without a position: no figures
    }
    remainingDist = last.cumDist - target.cumDist + distA;

    const CSettings* settings = GetAppSettings();
    const GlidePolar polar =
        settings != nullptr ? GlidePolar::From(settings->workingPolar) : GlidePolar{};
    const double g = fix.glideAltitude;
    double height = g;
    if (IsKnown(g) && IsKnown(last.elev)) {
        double finishAlt = last.elev;
        if (settings != nullptr && settings->system.taskFinish1000m && IsKnown(startAlt)) {
            finishAlt = std::max(finishAlt, startAlt - kFinishHeightLoss);
        }
        double h = height = g - finishAlt;
        ldText = FormatGlideRatioOf(remainingDist, h);
        double alt = finishAlt;
        // A leg that cannot be flown against its wind leaves the glide margin and the reach
        // unknown; the other legs still get their winds for the time en route.
        bool flyable = true;
        double reach = 0.0;
        bool reachKnown = true;
        const auto addReach = [&](double d) {
            if (IsKnown(d)) {
                reach += d;
            } else {
                reachKnown = false;
            }
        };
        for (int k = m_count - 1; k > i; --k) {
            CTaskPoint& point = m_points[static_cast<std::size_t>(k)];
            const double legAlt = GlideLeg(point, point.legDist, point.legBearing, polar, alt);
            if (!IsKnown(legAlt)) {
                flyable = false;
                continue;
            }
            alt += legAlt;
            if (h >= legAlt) {
                addReach(point.legDist);
            } else if (h > 0.0) {
                addReach(GlideRange(h, polar.speedMc, polar.sinkMc, point.legHeadwind));
            }
            h -= legAlt;
        }
        const double legAlt = GlideLeg(target, distA, bearA, polar, alt);
        if (!IsKnown(legAlt)) {
            flyable = false;
        } else {
            alt += legAlt;
            if (h >= legAlt) {
                addReach(GlideRange(legAlt, polar.speedMc, polar.sinkMc, target.legHeadwind));
            } else if (h > 0.0) {
                addReach(GlideRange(h, polar.speedMc, polar.sinkMc, target.legHeadwind));
            }
        }
        if (flyable) {
            glideMargin = g - alt;
            reachDist = reachKnown ? reach : UnknownValue;
        }
    }
    const int kind = settings != nullptr && pd.flying ? settings->flightProps.eteKind : 0;
    ComputeTaskEte(distA, height, kind);
}

void CTask::PlayZoneSound(double fixTime) {
    if (fixTime > soundBlockedUntil) {
        Installed<TaskNavigationEvents>::Get().PlaySound(TaskNavigationEvents::kSoundZone);
        soundBlockedUntil = fixTime + kSoundBlock;
    }
}

void CTask::FollowZones(const TaskFix& fix) {
    const CSettings* settings = GetAppSettings();
    const bool autoAdvance = settings != nullptr && settings->system.taskAutoAdvance;
    const double utcOffset = UtcOffset();
    const ZoneFix now = fix.Zone();
    const ZoneFix before = pd.Zone();

    int i = active;
    bool previousChecked = false;
    if (i == 0) {
        CObsZone& start = m_points[0].zone;
        const int t = start.CheckPassage(now, before);
        if ((t & (ZoneLeft | LineCrossed)) != 0) {
            // A start, or a new start that replaces the last one until point 1 is reached.
            startAlt = fix.altitude;
            PlayZoneSound(fix.time);
            noticeUntil = IsKnown(start.exitTime) ? start.exitTime + kNoticeTime : UnknownValue;
            noticeCaption = LoadStr(45197, L"Start");
            noticeValue = ClockText(start.exitTime, utcOffset);
            pendingLeg = 1;
        } else if ((t & (ZoneEntered | LineCrossedBack)) != 0 && fix.time > soundBlockedUntil) {
            Installed<TaskNavigationEvents>::Get().PlaySound(TaskNavigationEvents::kSoundEnterOz);
        }
        if (!IsKnown(start.exitTime)) {
            return;
        }
        // Point 1 is watched from the start on, while the start may still be flown again.
        i = 1;
        previousChecked = true; // the start zone saw this fix above
    }

    CTaskPoint& previous = m_points[static_cast<std::size_t>(i - 1)];
    const bool previousOpen = IsKnown(previous.zone.enterTime) && !IsKnown(previous.zone.exitTime);
    if (previousOpen || previous.zone.aat) {
        // The glider may still be in the area behind it: its track goes on being kept.
        if (!previousChecked) {
            previous.zone.CheckPassage(now, before);
        }
        ScoreTrack(i - 1);
    }

    CTaskPoint& point = m_points[static_cast<std::size_t>(i)];
    const int t = point.zone.CheckPassage(now, before);
    ScoreTrack(i);
    if ((t & (ZoneEntered | LineCrossed)) != 0) {
        PlayZoneSound(fix.time);
        pendingLeg = i + 1;
        if (point.zone.aat) {
            // In an assigned area the pilot decides when to leave it.
            active = autoAdvance ? i + 1 : i;
            noticeUntil = point.zone.enterTime + kAreaNoticeTime;
            noticeCaption = LoadStr(45335, L"Goto");
            noticeValue = LoadStr(45336, L"Next");
        } else if (autoAdvance) {
            ApplyNextLeg();
        } else {
            active = i + 1;
            noticeUntil = point.zone.enterTime + kNoticeTime;
            noticeCaption = point.name;
            noticeValue = ClockText(point.zone.enterTime, utcOffset);
        }
    } else if ((t & ZoneLeft) != 0) {
        active = i + 1;
        noticeUntil = point.zone.exitTime + kNoticeTime;
    }
    UpdateAchieved(fix);
}

void CTask::ApplyNextLeg() {
    CTaskLock lock;
    noticeUntil = UnknownValue;
    active = pendingLeg;
    if (active >= 0 && active < m_count) {
        Installed<TaskNavigationEvents>::Get().LegChanged(active);
    }
}

void CTask::ScoreTrack(int index) {
    CTaskLock lock;
    if (index < 0 || index >= m_count) {
        return;
    }
    if (index > 0 && !HasUnscored(m_points[static_cast<std::size_t>(index)].zone)) {
        return;
    }
    // The zones below that hold unscored entries are scored first, the lowest first, so that
    // every zone is scored against a fully scored one before it.
    int from = index;
    while (from > 0 && HasUnscored(m_points[static_cast<std::size_t>(from - 1)].zone)) {
        --from;
    }
    for (int k = from; k <= index; ++k) {
        CObsZone& zone = m_points[static_cast<std::size_t>(k)].zone;
        if (k == 0) {
            for (CZoneTrackPoint& entry : zone.GetTrack()) {
                entry.score = 0.0F;
            }
            continue;
        }
        const CObsZone& before = m_points[static_cast<std::size_t>(k - 1)].zone;
        const double c = CosMeanLat(zone.lat, before.lat);
        for (CZoneTrackPoint& q : zone.GetTrack()) {
            if (q.score != UnknownFloat) {
                continue;
            }
            float best = 0.0F;
            double bestTime = UnknownValue;
            for (const CZoneTrackPoint& r : before.GetTrack()) {
                if (!(r.time < q.time) || !IsKnown(r.score)) {
                    continue;
                }
                const float v =
                    r.score + static_cast<float>(AngularDistance(PositionOf(q), PositionOf(r), c));
                if (v > best) {
                    best = v;
                    bestTime = r.time;
                }
            }
            q.score = best;
            q.prevTime = bestTime;
        }
    }
}

void CTask::UpdateAchieved(const TaskFix& fix) {
    CTaskLock lock;
    if (m_count < 2 || active < 0) {
        return;
    }
    if (active >= m_count) {
        CTaskPoint& last = m_points[static_cast<std::size_t>(m_count - 1)];
        const auto track = last.zone.GetTrack();
        if (!track.empty()) {
            last.reachTime = track.front().time;
        }
        return;
    }
    achievedDist = 0.0;
    if (active < 1) {
        return;
    }
    CTaskPoint& target = m_points[static_cast<std::size_t>(active)];
    const GeoPoint targetPosition = PositionOf(target);
    const double c = std::cos(fix.lat);
    ScoreTrack(active - 1);
    double best = 0.0;
    double t = 0.0;
    for (const CZoneTrackPoint& p :
         m_points[static_cast<std::size_t>(active - 1)].zone.GetTrack()) {
        if (!IsKnown(p.score)) {
            continue;
        }
        const double v = p.score + AngularDistance(PositionOf(p), targetPosition, c);
        if (v > best) {
            best = v;
            t = p.time;
        }
    }
    const double achieved =
        (best - AngularDistance(fix.Position(), targetPosition, c)) * EarthRadius;

    // The best path back from the active point: where it passes each zone and when.
    for (int k = active - 1; k >= 0; --k) {
        CTaskPoint& point = m_points[static_cast<std::size_t>(k)];
        const CZoneTrackPoint* entry = nullptr;
        for (const CZoneTrackPoint& candidate : point.zone.GetTrack()) {
            if (candidate.time <= t && (entry == nullptr || candidate.time > entry->time)) {
                entry = &candidate;
            }
        }
        if (entry != nullptr) {
            point.optLon = entry->lon;
            point.optLat = entry->lat;
            point.reachTime = t;
            t = entry->prevTime;
        }
        // The leg ending here, from the scored position of the point before as it stands:
        // made anew on every step, so that the sums below never add onto last step's sums.
        point.optDist =
            k == 0 ? 0.0
                   : DistanceBetween(OptPositionOf(m_points[static_cast<std::size_t>(k - 1)]),
                                     OptPositionOf(point));
    }
    target.optDist = DistanceBetween(targetPosition,
                                     OptPositionOf(m_points[static_cast<std::size_t>(active - 1)]));
    for (int k = 1; k <= active; ++k) {
        CTaskPoint& point = m_points[static_cast<std::size_t>(k)];
        const double before = m_points[static_cast<std::size_t>(k - 1)].optDist;
        point.optDist =
            IsKnown(point.optDist) && IsKnown(before) ? point.optDist + before : UnknownValue;
    }
    if (achieved > 0.0) {
        achievedDist = achieved;
    }
}

void CTask::ComputeTaskEte(double distA, double height, int eteKind) {
    CTaskLock lock;
    ete = UnknownValue;
    const CSettings* settings = GetAppSettings();
    if (settings == nullptr || active < 0 || active >= m_count || !IsKnown(distA)) {
        return;
    }
    const bool useAlt = settings->flightProps.eteUseAlt;
    double climb = UnknownValue;
    double speed = UnknownValue;
    GlideMcOf(*settings, eteKind, climb, speed);
    if (!IsKnown(speed) || !(speed > 0.0)) {
        return; // no speed to fly the task at: no time
    }
    // The distance flown through the air: a headwind lengthens each leg, a tail wind
    // shortens it. A leg the glider cannot fly against the wind makes the time unknown.
    double air = 0.0;
    for (int k = m_count - 1; k > active; --k) {
        const CTaskPoint& point = m_points[static_cast<std::size_t>(k)];
        const double ground = speed - point.legHeadwind;
        if (!(ground > 0.0) || !IsKnown(point.legDist)) {
            return;
        }
        air += speed / ground * point.legDist;
    }
    const double ground = speed - m_points[static_cast<std::size_t>(active)].legHeadwind;
    if (!(ground > 0.0)) {
        return;
    }
    air += distA / ground * speed;
    if (useAlt && IsKnown(glideMargin) && glideMargin > 0.0 && IsKnown(height) && height > 0.0) {
        // The finish is reachable in final glide: at the speed that flies that glide ratio.
        speed = settings->workingPolar.SolvePolarSpeed(air / height, 0.0);
        climb = UnknownValue;
        if (!IsKnown(speed) || !(speed > 0.0)) {
            return;
        }
    }
    ete = air / speed / kSecondsPerDay;
    if (!std::isfinite(ete)) {
        ete = UnknownValue;
        return;
    }
    if (useAlt && IsKnown(glideMargin) && glideMargin < 0.0) {
        // The height missing for the final glide, climbed at the MacCready value.
        if (IsKnown(climb) && climb > 0.0) {
            ete += -glideMargin / climb / kSecondsPerDay;
        } else {
            ete = UnknownValue;
        }
    }
}

bool CTask::IsStarted() const {
    CTaskLock lock;
    return m_count > 0 && IsKnown(m_points[0].reachTime) && active > 0;
}

double CTask::GetRemainingTime(double fixTime) const {
    CTaskLock lock;
    const double taskTime = options.taskTime / kSecondsPerDay;
    if (m_count < 1 || active == 0 || !IsKnown(fixTime)) {
        return taskTime;
    }
    const double started = m_points[0].zone.exitTime;
    if (!IsKnown(started)) {
        return taskTime;
    }
    return std::max(0.0, taskTime - (fixTime - started));
}

double CTask::GetDeltaTime(double fixTime) const {
    CTaskLock lock;
    return IsKnown(ete) ? ete - GetRemainingTime(fixTime) : UnknownValue;
}

std::wstring CTask::GetRequiredGlideText() const {
    CTaskLock lock;
    return ldText;
}

double CTask::GetRequiredSpeed(double fixTime) const {
    CTaskLock lock;
    const double remaining = GetRemainingTime(fixTime);
    if (!IsKnown(remainingDist) || !(remaining > 0.0)) {
        return UnknownValue;
    }
    return remainingDist / (remaining * kSecondsPerDay);
}

double CTask::GetDistanceAtSample(const HistoryPoint* sample) const {
    CTaskLock lock;
    if (sample == nullptr || m_count < 1) {
        return 0.0;
    }
    int n = 0;
    while (n < m_count) {
        const double reached = m_points[static_cast<std::size_t>(n)].reachTime;
        if (!IsKnown(reached) || reached > sample->time) {
            break;
        }
        ++n;
    }
    if (n == 0) {
        return 0.0;
    }
    if (n == m_count) {
        return achievedDist;
    }
    const CTaskPoint& next = m_points[static_cast<std::size_t>(n)];
    const double behind = m_points[static_cast<std::size_t>(n - 1)].optDist;
    const double d = DistanceBetween(sample->Position(), OptPositionOf(next));
    const double along = IsKnown(next.optDist) && IsKnown(d) ? next.optDist - d : UnknownValue;
    if (IsKnown(along) && IsKnown(behind)) {
        return std::max(along, behind);
    }
    return IsKnown(behind) ? behind : 0.0;
}

double CTask::GetSpeed(double fixTime, double window) const {
    CTaskLock lock;
    if (!IsStarted() || !IsKnown(fixTime) || !IsKnown(window)) {
        return UnknownValue;
    }
    const double start = m_points[0].reachTime;
    const double finish = m_points[static_cast<std::size_t>(m_count - 1)].reachTime;
    const double t = IsKnown(finish) && finish < fixTime ? finish : fixTime;
    const double from = t - window;
    if (from < start) {
        const double elapsed = t - start;
        return elapsed > 0.0 ? achievedDist / (elapsed * kSecondsPerDay) : UnknownValue;
    }
    HistoryPoint sample;
    if (!Installed<TargetEnvironment>::Get().FindSampleByTime(from, sample) ||
        !IsKnown(sample.time)) {
        return UnknownValue;
    }
    const double elapsed = t - sample.time;
    if (!(elapsed > 0.0)) {
        return UnknownValue;
    }
    return (achievedDist - GetDistanceAtSample(&sample)) / (elapsed * kSecondsPerDay);
}

std::wstring CTask::GetStatisticsText() const {
    CTaskLock lock;
    TargetEnvironment& environment = Installed<TargetEnvironment>::Get();
    HistoryPoint start;
    HistoryPoint finish;
    bool both = false;
    if (IsStarted()) {
        const double finishTime = m_points[static_cast<std::size_t>(m_count - 1)].reachTime;
        const bool haveFinish = IsKnown(finishTime)
                                    ? environment.FindSampleByTime(finishTime, finish)
                                    : environment.GetNewestSample(finish);
        both = haveFinish && environment.FindSampleByTime(m_points[0].reachTime, start);
    }
    return environment.StatisticsText(both ? &start : nullptr, both ? &finish : nullptr,
                                      achievedDist);
}
