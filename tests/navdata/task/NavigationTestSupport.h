#pragma once

#include "core/base/Installed.h"
#include "core/geo/Geometry.h"
#include "navdata/NavTestSupport.h"
#include "navdata/target/HistoryPoint.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskNavigationEvents.h"
#include "navdata/task/TaskTestSupport.h"

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

// What the task navigation tests share: times of a flight day, flights flown fix by fix along
// a path, cylinders, a flight computer with a history the test fills, and the sounds and leg
// changes the navigation asked for.
namespace navigationtest {

using namespace tasktest;

inline constexpr double kSecondsPerDay = 86400.0;
// 12:00:00 UTC on a flight day.
inline constexpr double kNoon = 45000.5;

// The date so many seconds after noon.
inline double At(double seconds) {
    return kNoon + seconds / kSecondsPerDay;
}

// Seconds from noon to a date.
inline double SecondsOf(double date) {
    return (date - kNoon) * kSecondsPerDay;
}

// A flying fix at a place and time (seconds after noon) with a glide altitude.
inline TaskFix Fly(const GeoPoint& where, double seconds, double glideAltitude = 1000.0) {
    return TaskFix{.time = At(seconds),
                   .lat = where.lat,
                   .lon = where.lon,
                   .altitude = glideAltitude,
                   .glideAltitude = glideAltitude,
                   .flying = true};
}

// The fixes of a flight along the path (straight legs between its places), one every step
// seconds at speed m/s, from the first place at `from` seconds after noon to the last.
inline std::vector<TaskFix> FlyPath(const std::vector<GeoPoint>& path, double from = 0.0,
                                    double speed = 30.0, double step = 10.0) {
    std::vector<TaskFix> fixes;
    double seconds = from;
    double carried = 0.0; // metres already flown into the current leg
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const double length = Metres(path[i], path[i + 1]);
        const double bearing = Bearing(path[i], path[i + 1]);
        double along = carried;
        for (; along < length; along += speed * step) {
            fixes.push_back(Fly(DestinationPoint(path[i], along, bearing), seconds));
            seconds += step;
        }
        carried = along - length;
    }
    fixes.push_back(Fly(path.back(), seconds));
    return fixes;
}

// A cylinder of that radius (metres) at the point's position, of its own (not the defaults).
inline void Cylinder(CTaskPoint& point, int radius, bool area = false) {
    point.zone.Reset();
    point.zone.useDefaults = false;
    point.zone.style = CObsZone::kStyleFixed;
    point.zone.a1 = kPi;
    point.zone.r1 = radius;
    point.zone.aat = area;
    point.zone.lat = point.lat;
    point.zone.lon = point.lon;
}

// The task of the places with a cylinder of the radius (metres) at each, elevations 0.
inline void MakeCylinderTask(CTask& task, const std::vector<GeoPoint>& places,
                             const std::vector<int>& radii, const std::vector<bool>& areas = {}) {
    task.Clear();
    for (std::size_t i = 0; i < places.size(); ++i) {
        CTaskPoint& point = Append(task, places[i], L"P" + std::to_wstring(i));
        point.elev = 0.0;
        Cylinder(point, radii[i], i < areas.size() && areas[i]);
    }
    task.Recalculate();
    task.ResetNavigation();
}

// The assigned-area task of two 10 km areas, 40 km north of the start and 40 km east of that,
// with the finish back at the start (cylinders of 1 km).
struct TwoAreaTask {
    GeoPoint start;
    GeoPoint area1;
    GeoPoint area2;
};

inline TwoAreaTask MakeTwoAreaTask(CTask& task) {
    TwoAreaTask places;
    places.start = kBase;
    places.area1 = Go(places.start, 40.0, 0.0);
    places.area2 = Go(places.area1, 40.0, 90.0);
    MakeCylinderTask(task, {places.start, places.area1, places.area2, places.start},
                     {1000, 10000, 10000, 1000}, {false, true, true, false});
    task.options.isAat = true;
    return places;
}

// The flight through the two areas: into the first, deep to its north-west and back out east,
// through the second past its east side, and home.
inline std::vector<GeoPoint> TwoAreaPath(const TwoAreaTask& t) {
    return {t.start,
            Go(t.area1, 12.0, 180.0),
            Go(t.area1, 8.0, 330.0),
            Go(t.area1, 3.0, 60.0),
            Go(t.area2, 7.0, 250.0),
            Go(t.area2, 9.0, 100.0),
            Go(t.area2, 14.0, 170.0),
            t.start};
}

// The flight computer with a flight history that the test fills (oldest first); it finds
// samples as the flight history's bisection does and remembers the statistics it was asked
// for.
class HistoryEnvironment : public navtest::FakeEnvironment {
public:
    struct StatisticsCall {
        bool withSamples = false;
        HistoryPoint begin;
        HistoryPoint end;
        double distance = UnknownValue;
    };

    bool GetNewestSample(HistoryPoint& out) override {
        if (samples.empty()) {
            return false;
        }
        out = samples.back();
        return true;
    }
    bool FindSampleByTime(double time, HistoryPoint& out) override {
        if (samples.empty() || IsUnknown(time)) {
            return false;
        }
        std::size_t lo = 0;
        std::size_t hi = samples.size() - 1;
        std::size_t mid = hi / 2;
        while (mid > lo) {
            if (samples[mid].time > time) {
                hi = mid;
            } else {
                lo = mid;
            }
            mid = (lo + hi) / 2;
        }
        out = samples[mid];
        return true;
    }
    std::wstring StatisticsText(const HistoryPoint* begin, const HistoryPoint* end,
                                double distance) override {
        std::lock_guard guard(m_lock);
        StatisticsCall call;
        call.withSamples = begin != nullptr && end != nullptr;
        if (call.withSamples) {
            call.begin = *begin;
            call.end = *end;
        }
        call.distance = distance;
        statistics.push_back(call);
        return L"statistics";
    }

    // A sample for each fix.
    void Record(const TaskFix& fix) {
        HistoryPoint sample;
        sample.time = fix.time;
        sample.lat = fix.lat;
        sample.lon = fix.lon;
        samples.push_back(sample);
    }

    std::vector<HistoryPoint> samples;
    std::vector<StatisticsCall> statistics;

private:
    std::mutex m_lock;
};

// The sounds and leg changes the navigation asked for, installed for the life of the object.
class RecordedEvents : public TaskNavigationEvents {
public:
    RecordedEvents() : m_install(*this) {}

    void PlaySound(int type) override {
        std::lock_guard guard(m_lock);
        sounds.push_back(type);
    }
    void LegChanged(int index) override {
        std::lock_guard guard(m_lock);
        legs.push_back(index);
    }

    std::vector<int> Sounds() {
        std::lock_guard guard(m_lock);
        return sounds;
    }
    std::vector<int> Legs() {
        std::lock_guard guard(m_lock);
        return legs;
    }

    std::vector<int> sounds;
    std::vector<int> legs;

private:
    std::mutex m_lock;
    ScopedInstall<TaskNavigationEvents> m_install;
};

} // namespace navigationtest
