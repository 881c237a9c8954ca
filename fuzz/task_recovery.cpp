// The task recovery file "mzm_task.rcv" as a crash leaves it or a damaged disk gives it: once
// the input's bytes as the whole file, and once a good file of a task flown into its second
// assigned area with the input written over it (support/FuzzPatch.h), so that the points'
// records and their zone tracks are reached as well. A file that loads gives a task whose
// counts agree, that saves and loads again to the same record and that navigates on; one that
// does not leaves the task exactly as it was.
#include "core/geo/Geometry.h"
#include "core/io/BinArchive.h"
#include "navdata/task/Task.h"
#include "support/FuzzInput.h"
#include "support/FuzzPatch.h"
#include "support/FuzzSettings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kNoon = 45000.5;

GeoPoint Go(const GeoPoint& from, double km, double directionDeg) {
    return DestinationPoint(from, km * 1000.0, directionDeg * kRadiansPerDegree);
}

TaskFix FixAt(const GeoPoint& where, double seconds) {
    return TaskFix{.time = kNoon + seconds / 86400.0,
                   .lat = where.lat,
                   .lon = where.lon,
                   .altitude = 1500.0,
                   .glideAltitude = 1500.0,
                   .flying = true};
}

// A task of start, two assigned areas and finish around a base.
void MakeTask(CTask& task, const std::vector<GeoPoint>& places, int areaRadius) {
    task.Clear();
    for (std::size_t i = 0; i < places.size(); ++i) {
        CTaskPoint* point = task.AddPoint(false);
        point->lat = places[i].lat;
        point->lon = places[i].lon;
        point->elev = 300.0;
        point->name = L"P" + std::to_wstring(i);
        const bool area = i > 0 && i + 1 < places.size();
        point->zone.useDefaults = false;
        point->zone.style = CObsZone::kStyleFixed;
        point->zone.a1 = 3.14159265358979;
        point->zone.r1 = area ? areaRadius : 1000;
        point->zone.aat = area;
    }
    task.Recalculate();
    task.ResetNavigation();
}

// The record a task writes, as bytes: the whole state of a task, to compare. An archive
// without a path collects the items in memory and writes no file.
std::string RecordOf(const CTask& task) {
    CBinArchive archive;
    archive.Open({}, true);
    FUZZ_CHECK(task.WriteBinary(archive));
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    archive.GetBuffer(&data, &size);
    return std::string(reinterpret_cast<const char*>(data), std::min(size, archive.Position()));
}

const GeoPoint kBase{47.0 * kRadiansPerDegree, 8.0 * kRadiansPerDegree};

const std::string& GoodFile() {
    static const std::string file = [] {
        CTask task(L"Task");
        const GeoPoint area1 = Go(kBase, 30.0, 0.0);
        const GeoPoint area2 = Go(area1, 30.0, 90.0);
        MakeTask(task, {kBase, area1, area2, kBase}, 8000);
        task.name = L"Fuzz";
        // Out of the start, through the first area and into the second, one fix a kilometre.
        const std::vector<GeoPoint> path = {kBase, Go(area1, 5.0, 300.0), Go(area2, 4.0, 200.0)};
        double seconds = 0.0;
        for (std::size_t leg = 0; leg + 1 < path.size(); ++leg) {
            double d = 0.0;
            double bearing = 0.0;
            DistanceBearing(d, bearing, path[leg], path[leg + 1]);
            for (double along = 0.0; along < d; along += 1000.0, seconds += 30.0) {
                task.Navigate(FixAt(DestinationPoint(path[leg], along, bearing), seconds), false);
            }
        }
        FUZZ_CHECK(task.active >= 2);
        FUZZ_CHECK(task.SaveRecovery());
        return fuzz::ReadWholeFile((fuzz::TempFolder() / "mzm_task.rcv").string());
    }();
    return file;
}

void Check(const std::string& bytes) {
    // The task the failed loads must leave alone, with a state of its own.
    CTask task(L"Task");
    MakeTask(task, {kBase, Go(kBase, 10.0, 200.0), kBase}, 2000);
    task.Navigate(FixAt(kBase, 0.0), false);
    task.Navigate(FixAt(Go(kBase, 2.0, 200.0), 60.0), false);
    task.noticeCaption = L"kept";
    task.selectedArea = 1;
    const std::string before = RecordOf(task);
    const int capacity = task.GetCapacity();

    fuzz::WriteTempFile("mzm_task.rcv", bytes);
    if (!task.LoadRecovery()) {
        FUZZ_CHECK(RecordOf(task) == before);
        FUZZ_CHECK(task.GetCapacity() == capacity);
        FUZZ_CHECK(task.selectedArea == 1 && task.noticeCaption == L"kept");
        return;
    }
    const int count = task.GetCount();
    FUZZ_CHECK(count >= 0 && count <= task.GetCapacity());
    FUZZ_CHECK(task.GetCapacity() <= CTask::kMaxCapacity);
    FUZZ_CHECK(task.active >= 0 && task.active <= count);
    FUZZ_CHECK(task.pendingLeg >= 0 && task.pendingLeg <= count);
    FUZZ_CHECK(task.selectedArea >= -1 && task.selectedArea < count);
    for (double v : {task.remainingDist, task.achievedDist, task.glideMargin, task.reachDist,
                     task.ete, task.startAlt, task.noticeUntil, task.soundBlockedUntil,
                     task.taskDist, task.triangleDist, task.turnSum}) {
        FUZZ_CHECK(std::isfinite(v));
    }

    // What loaded saves and loads again to the same record.
    const std::string record = RecordOf(task);
    FUZZ_CHECK(task.SaveRecovery());
    CTask again(L"Task");
    FUZZ_CHECK(again.LoadRecovery());
    FUZZ_CHECK(RecordOf(again) == record);

    // And the task is navigated and read on with it.
    for (int k = 0; k < 4; ++k) {
        const TaskFix fix = FixAt(Go(kBase, 0.5 + 3.0 * k, 90.0 * k), 4000.0 + 30.0 * k);
        task.Navigate(fix, false);
        (void)task.GetRemainingTime(fix.time);
        (void)task.GetDeltaTime(fix.time);
        (void)task.GetRequiredSpeed(fix.time);
        (void)task.GetSpeed(fix.time, 1.0);
        (void)task.GetStatisticsText();
    }
    task.pendingLeg = count;
    task.ApplyNextLeg();
    task.Recalculate();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::LiveSettings();
    const std::string_view input = fuzz::Bytes(data, size);
    Check(std::string(input));
    Check(fuzz::Patched(GoodFile(), input));
    return 0;
}
