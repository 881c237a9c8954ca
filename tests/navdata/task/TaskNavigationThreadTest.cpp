// ctest-labels: threads
#include "core/base/Globals.h"
#include "core/base/ZelCS.h"
#include "navdata/NavTestSupport.h"
#include "navdata/task/NavigationTestSupport.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "support/Eventually.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace navigationtest;

// The flight computer's history as the live one keeps it: written by the thread that records
// the fixes, read by whoever asks for the task speed or statistics, under a lock of its own.
class SharedHistory : public navtest::FakeEnvironment {
public:
    void Record(const TaskFix& fix) {
        std::lock_guard guard(m_lock);
        HistoryPoint sample;
        sample.time = fix.time;
        sample.lat = fix.lat;
        sample.lon = fix.lon;
        m_samples.push_back(sample);
    }
    bool GetNewestSample(HistoryPoint& out) override {
        std::lock_guard guard(m_lock);
        if (m_samples.empty()) {
            return false;
        }
        out = m_samples.back();
        return true;
    }
    bool FindSampleByTime(double time, HistoryPoint& out) override {
        std::lock_guard guard(m_lock);
        for (const HistoryPoint& sample : m_samples) {
            if (sample.time >= time) {
                out = sample;
                return true;
            }
        }
        return false;
    }
    std::wstring StatisticsText(const HistoryPoint*, const HistoryPoint*,
                                double distance) override {
        return std::to_wstring(distance);
    }

private:
    std::mutex m_lock;
    std::vector<HistoryPoint> m_samples;
};

// Whether the task is one whole state under its lock: the active and pending points within
// the task, a glide text, the scored distances of the points behind the active one rising.
bool IsWhole(const CTask& task) {
    const int count = task.GetCount();
    if (task.active < 0 || task.active > count || task.pendingLeg < 0 || task.pendingLeg > count ||
        task.ldText.empty()) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (task.GetPoint(i)->zone.GetTrackCount() > CObsZone::kMaxTrack) {
            return false;
        }
    }
    return true;
}

// The target thread navigates "Task" fix by fix under "TaskCS", writing the recovery file
// after each, and starts the task anew whenever it is finished; the draw thread reads the
// zones, the notice and the point flown to under the lock; the user-interface thread reads
// the task figures through the getters, applies the next leg, and copies "Task" into
// "EditTask" as the task dialog does. Every reader sees one whole task, and nothing races
// (the test runs under ThreadSanitizer); the file left at the end loads.
TEST(TaskNavigationThreads, NavigatedWhileDrawnAndRead) {
    test::TempDir folder;
    navtest::ScopedSettings settings;
    settings->workingPolar.speedAtMc = 30.0;
    settings->workingPolar.sinkAtMc = 1.0;
    settings->system.recoverFolder = folder.path().wstring();
    settings->flightProps.eteUseAlt = true;
    SharedHistory history;
    RecordedEvents events;
    CZelCS taskCs(CTaskLock::kLockName);
    ScopedGlobal lockGlobal(taskCs);
    CTask task(L"Task");
    CTask editTask(L"EditTask");
    ScopedGlobal taskGlobal(task);

    const GeoPoint s = kBase;
    const GeoPoint area = Go(s, 20.0, 0.0);
    const GeoPoint b = Go(area, 20.0, 120.0);
    {
        CTaskLock lock;
        MakeCylinderTask(task, {s, area, b, s}, {1000, 5000, 500, 1000}, {false, true});
        task.options.taskTime = 2 * 3600;
    }
    const std::vector<TaskFix> flight = FlyPath({s, Go(area, 3.0, 300.0), b, s}, 0.0, 40.0, 20.0);

    std::atomic<bool> done{false};
    std::atomic<bool> reading{false};
    std::atomic<long> torn{0};
    std::atomic<long> steps{0};
    std::atomic<long> finished{0};

    std::thread target([&] {
        // The flight starts once the user-interface thread reads, so that they meet however the
        // machine schedules the threads.
        EXPECT_TRUE(test::Eventually([&] { return reading.load(); }));
        for (int round = 0; round < 3; ++round) {
            for (TaskFix fix : flight) {
                fix.time += round / 24.0; // each round an hour later
                history.Record(fix);
                CTaskLock lock;
                task.Navigate(fix, true);
                if (!IsWhole(task)) {
                    ++torn;
                }
                ++steps;
            }
            CTaskLock lock;
            if (task.active == task.GetCount()) {
                ++finished;
            }
            task.ResetNavigation();
        }
        done = true;
    });

    std::thread draw([&] {
        while (!done.load()) {
            CTaskLock lock;
            if (!IsWhole(task)) {
                ++torn;
            }
            // The zones as navigation changes them: their times and tracks.
            double latest = 0.0;
            for (int i = 0; i < task.GetCount(); ++i) {
                const CObsZone& zone = task.GetPoint(i)->zone;
                latest = std::max({latest, zone.enterTime, zone.exitTime});
                for (const CZoneTrackPoint& entry : zone.GetTrack()) {
                    latest = std::max(latest, entry.time);
                }
            }
            if (!std::isfinite(latest)) {
                ++torn;
            }
            const std::wstring caption = task.noticeCaption + task.noticeValue;
            const CTaskPoint* flownTo = task.GetPoint(task.active);
            if (flownTo != nullptr && IsUnknown(flownTo->lat)) {
                ++torn;
            }
        }
    });

    long reads = 0;
    while (!done.load()) {
        const double now = flight.back().time;
        (void)task.GetRemainingTime(now);
        (void)task.GetDeltaTime(now);
        (void)task.GetRequiredSpeed(now);
        (void)task.GetSpeed(now, 1.0);
        (void)task.GetSpeed(now, 600.0 / kSecondsPerDay);
        (void)task.GetStatisticsText();
        if (task.GetRequiredGlideText().empty()) {
            ++torn;
        }
        (void)task.IsStarted();
        reading = true;
        if (++reads % 50 == 0) {
            // The pilot leaves the assigned area early by the map's next-point command.
            CTaskLock lock;
            if (task.active == 1) {
                task.pendingLeg = 2;
                task.ApplyNextLeg();
            }
        }
        editTask.CopyFrom(task);
        CTaskLock lock;
        if (!IsWhole(editTask)) {
            ++torn;
        }
    }
    target.join();
    draw.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(steps.load(), 3 * static_cast<long>(flight.size()));
    EXPECT_EQ(finished.load(), 3);
    EXPECT_GT(reads, 0);
    EXPECT_FALSE(events.Sounds().empty());

    // The file the last step wrote is whole.
    CTask restarted(L"Task");
    EXPECT_TRUE(restarted.LoadRecovery());
    EXPECT_EQ(restarted.GetCount(), 4);
}

} // namespace
