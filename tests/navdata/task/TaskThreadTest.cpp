// ctest-labels: threads
#include "core/base/Globals.h"
#include "core/base/ZelCS.h"
#include "navdata/NavTestSupport.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/task/TaskTestSupport.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tasktest;

// The generation a point's name was made in ("G12-3": generation 12), -1 for another name.
int GenerationOf(const std::wstring& name) {
    if (name.size() < 2 || name[0] != L'G') {
        return -1;
    }
    const std::size_t dash = name.find(L'-');
    return dash == std::wstring::npos ? -1 : std::stoi(name.substr(1, dash - 1));
}

// Whether "Task" is one whole task under its lock: every point of one generation, the legs
// adding up to the distances.
bool IsWhole(const CTask& task) {
    const int count = task.GetCount();
    if (count == 0) {
        return true;
    }
    const int generation = GenerationOf(task.GetPoint(0)->name);
    for (int i = 0; i < count; ++i) {
        const CTaskPoint& point = *task.GetPoint(i);
        if (GenerationOf(point.name) != generation) {
            return false;
        }
        if (i > 0 && !IsUnknown(point.cumDist) &&
            std::fabs(task.GetPoint(i - 1)->cumDist + point.legDist - point.cumDist) > 1e-6) {
            return false;
        }
    }
    return true;
}

// The edited task of one generation: four to seven points around the base.
void MakeGeneration(CTask& task, int generation) {
    task.Clear();
    const int count = 4 + generation % 4;
    for (int i = 0; i < count; ++i) {
        Append(task, Go(kBase, 20.0 + 5.0 * i, 50.0 * i + generation),
               L"G" + std::to_wstring(generation) + L"-" + std::to_wstring(i));
    }
    task.GetPoint(1)->zone.useDefaults = false;
    task.GetPoint(1)->zone.aat = true;
    task.GetPoint(1)->zone.a1 = kPi;
    task.GetPoint(1)->zone.r1 = 10000;
    task.Recalculate();
}

// The target thread navigates "Task" for every fix under "TaskCS" and the draw thread draws
// it, while the user-interface thread edits "EditTask", accepts it into "Task", takes "Task"
// back and edits "Task" itself. Every worker sees one whole task, and nothing races (the test
// runs under ThreadSanitizer).
TEST(TaskThreads, EditedWhileNavigatedAndDrawn) {
    navtest::ScopedSettings settings;
    CZelCS taskCs(CTaskLock::kLockName);
    ScopedGlobal lockGlobal(taskCs);
    CTask task(L"Task");
    CTask editTask(L"EditTask");
    ScopedGlobal taskGlobal(task);
    ScopedGlobal editGlobal(editTask);

    std::atomic<bool> done{false};
    std::atomic<long> torn{0};
    std::atomic<long> steps{0};

    // The target thread: one navigation step per fix, each under the lock.
    std::thread target([&] {
        ZoneFix previous{45000.0, kBase};
        for (long k = 1; !done.load(); ++k) {
            const ZoneFix fix{45000.0 + k / 86400.0, Go(kBase, 20.0 + (k % 40), k % 360)};
            CTaskLock lock;
            if (!IsWhole(task)) {
                ++torn;
            }
            const int count = task.GetCount();
            if (count >= 2) {
                if (task.active >= count) {
                    task.ResetNavigation();
                }
                CTaskPoint& point = *task.GetPoint(task.active);
                if (point.zone.CheckPassage(fix, previous) == ZoneEntered) {
                    ++task.active;
                }
                task.remainingDist = task.GetPoint(count - 1)->cumDist;
                task.ldText = std::to_wstring(k % 50);
            }
            previous = fix;
            ++steps;
        }
    });

    // The draw thread: the outlines of the zones, the pick searches.
    std::thread draw([&] {
        while (!done.load()) {
            {
                CTaskLock lock;
                if (!IsWhole(task)) {
                    ++torn;
                }
                for (int i = 0; i < task.GetCount(); ++i) {
                    GeoRect box;
                    task.GetPoint(i)->zone.GetBounds(box);
                }
            }
            task.FindPointNear(kBase.lon, kBase.lat, 30000.0);
            task.FindLegNear(kBase.lon, kBase.lat, 1000.0);
        }
    });

    // The edits start once the target thread runs, so that they meet its steps however the
    // machine schedules the threads.
    EXPECT_TRUE(test::Eventually([&] { return steps.load() > 0; }));
    for (int generation = 0; generation < 120; ++generation) {
        MakeGeneration(editTask, generation);
        task.CopyFrom(editTask); // the pilot accepts the edited task
        editTask.CopyFrom(task); // and opens the task dialog again
        switch (generation % 3) {
        case 0: {
            // An edit of several steps on the flown task holds the lock around them.
            CTaskLock lock;
            CTaskPoint* added = task.InsertPoint(1);
            ASSERT_NE(added, nullptr);
            added->name = L"G" + std::to_wstring(generation) + L"-x";
            const GeoPoint where = Go(kBase, 3.0, 10.0 * generation);
            added->lat = where.lat;
            added->lon = where.lon;
            task.Recalculate();
            break;
        }
        case 1:
            task.Reverse();
            break;
        default:
            task.RemovePoint(task.GetCount() - 1);
            task.Recalculate();
            break;
        }
    }
    done = true;
    target.join();
    draw.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(steps.load(), 0);
    EXPECT_TRUE(IsWhole(task));
}

} // namespace
