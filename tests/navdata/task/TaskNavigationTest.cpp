#include "core/geo/Geometry.h"
#include "navdata/NavTestSupport.h"
#include "navdata/task/NavigationTestSupport.h"
#include "navdata/task/Task.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace navigationtest;

// The live settings with a MacCready speed of 30 m/s at a sink of 1 m/s, no UTC offset, no
// automatic advance and the plain time en route; the flight computer with its history; the
// sounds and leg changes; the flown task.
class Navigation : public ::testing::Test {
protected:
    void SetUp() override {
        settings->workingPolar.speedAtMc = 30.0;
        settings->workingPolar.sinkAtMc = 1.0;
        settings->utcOffset = 0.0;
        settings->system.taskAutoAdvance = false;
        settings->system.taskFinish1000m = false;
        settings->flightProps.eteKind = 0;
        settings->flightProps.eteUseAlt = false;
    }

    // Navigates the fixes in order, each recorded in the history first as the per-fix chain
    // does; returns the state after each: the active point and the sounds so far.
    struct Step {
        int active;
        std::size_t sounds;
    };
    std::vector<Step> FlyAll(const std::vector<TaskFix>& fixes) {
        std::vector<Step> steps;
        for (const TaskFix& fix : fixes) {
            environment.Record(fix);
            task.Navigate(fix, true);
            steps.push_back(Step{task.active, events.sounds.size()});
        }
        return steps;
    }

    navtest::ScopedSettings settings;
    HistoryEnvironment environment;
    RecordedEvents events;
    CTask task{L"Task"};
};

// The index of the first fix from `from` on that satisfies the test; -1 when none does.
template <class Test> int FirstFix(const std::vector<TaskFix>& fixes, int from, Test test) {
    for (int k = std::max(from, 0); k < static_cast<int>(fixes.size()); ++k) {
        if (test(fixes[static_cast<std::size_t>(k)])) {
            return k;
        }
    }
    return -1;
}

double MetresTo(const TaskFix& fix, const GeoPoint& where) {
    return Metres(fix.Position(), where);
}

// ---- a declared task flown fix by fix ------------------------------------------------------

// Start (3 km cylinder), two turnpoints (550 m) and the finish (1 km) back at the start: the
// glider flies out of the start cylinder, through both turnpoints and home. The start, each
// turn and the finish happen at the fixes the zones' geometry gives, with their sounds and
// notices; the remaining distance follows the active point all the way.
TEST_F(Navigation, SyntheticFlightStartsTurnsAndFinishes) {
    const GeoPoint s = kBase;
    const GeoPoint a = Go(s, 20.0, 45.0);
    const GeoPoint b = Go(s, 20.0, 135.0);
    MakeCylinderTask(task, {s, a, b, s}, {3050, 550, 550, 1050});
    const std::vector<TaskFix> fixes = FlyPath({s, a, b, s});

    const int started =
        FirstFix(fixes, 0, [&](const TaskFix& f) { return MetresTo(f, s) > 3050.0; });
    const int turnedA =
        FirstFix(fixes, started, [&](const TaskFix& f) { return MetresTo(f, a) <= 550.0; });
    const int turnedB =
        FirstFix(fixes, turnedA, [&](const TaskFix& f) { return MetresTo(f, b) <= 550.0; });
    const int finished =
        FirstFix(fixes, turnedB, [&](const TaskFix& f) { return MetresTo(f, s) <= 1050.0; });
    ASSERT_GT(started, 1);
    ASSERT_LT(started, turnedA);
    ASSERT_LT(turnedA, turnedB);
    ASSERT_LT(turnedB, finished);

    const double taskDist = task.taskDist;
    std::vector<int> active;
    std::vector<std::size_t> soundsAt;
    for (int k = 0; k < static_cast<int>(fixes.size()); ++k) {
        const TaskFix& fix = fixes[static_cast<std::size_t>(k)];
        const std::size_t before = events.sounds.size();
        const int flownTo = task.active; // the figures are those of the point flown to so far
        environment.Record(fix);
        task.Navigate(fix, true);
        active.push_back(task.active);
        if (events.sounds.size() > before) {
            soundsAt.push_back(static_cast<std::size_t>(k));
        }
        // The rest of the task: all of it before point 1 is reached, else the way to the
        // active point and the legs after it.
        if (flownTo == 0) {
            EXPECT_NEAR(task.remainingDist, taskDist, 1e-6) << "fix " << k;
        } else if (k <= finished) {
            const CTaskPoint& target = *task.GetPoint(flownTo);
            EXPECT_NEAR(task.remainingDist,
                        taskDist - target.cumDist + MetresTo(fix, PositionOf(target)), 1e-6)
                << "fix " << k;
        }
        if (k == started) {
            EXPECT_EQ(task.noticeCaption, L"Start");
            EXPECT_EQ(task.pendingLeg, 1);
            EXPECT_EQ(task.GetPoint(0)->zone.exitTime, fixes[static_cast<std::size_t>(k - 1)].time);
            EXPECT_FALSE(task.IsStarted()); // point 1 not reached yet
        }
        if (k == turnedA) {
            EXPECT_EQ(task.noticeCaption, L"P1");
            EXPECT_DOUBLE_EQ(task.noticeUntil, fix.time + 300.0 / kSecondsPerDay);
            EXPECT_TRUE(task.IsStarted());
        }
        if (k == finished - 1) {
            // One fix before the finish: the path scored through the zone centres, less the
            // way still to the finish.
            EXPECT_NEAR(task.achievedDist, taskDist - MetresTo(fix, s), taskDist * 0.005);
            const double flown = SecondsOf(fix.time) - SecondsOf(task.GetPoint(0)->reachTime);
            EXPECT_NEAR(task.GetSpeed(fix.time, 1.0), task.achievedDist / flown, 1e-9);
        }
    }
    for (int k = 0; k < static_cast<int>(fixes.size()); ++k) {
        const int expected = k < turnedA ? 0 : k < turnedB ? 2 : k < finished ? 3 : 4;
        ASSERT_EQ(active[static_cast<std::size_t>(k)], expected) << "fix " << k;
    }
    // Into the start zone (the first two fixes inside), out of it, each turnpoint and the
    // finish.
    EXPECT_EQ(events.sounds, (std::vector<int>{4, 3, 3, 3, 3}));
    EXPECT_EQ(soundsAt, (std::vector<std::size_t>{1, static_cast<std::size_t>(started),
                                                  static_cast<std::size_t>(turnedA),
                                                  static_cast<std::size_t>(turnedB),
                                                  static_cast<std::size_t>(finished)}));
    EXPECT_TRUE(events.legs.empty());

    // Finished: the finish reached at its first fix inside, the start when the glider last
    // left its zone; the figures no longer computed and the previous fix kept.
    EXPECT_EQ(task.GetPoint(3)->reachTime, fixes[static_cast<std::size_t>(finished)].time);
    EXPECT_EQ(task.GetPoint(0)->reachTime, task.GetPoint(0)->zone.exitTime);
    EXPECT_EQ(task.pd.time, fixes[static_cast<std::size_t>(finished)].time);
    EXPECT_UNKNOWN(task.remainingDist);
    EXPECT_EQ(task.ldText, L"N/A");
}

// ---- the start -------------------------------------------------------------------------------

struct StartNoticeRow {
    int hours, minutes, seconds; // UTC of the last fix inside the start zone
    double offsetHours;
    const wchar_t* text;
};

// Leaving a 3000 m start cylinder: the notice "Start" with the time of the last fix inside
// in local time (hours padded with a blank below 10), shown for 5 minutes; the next leg
// pending; the zone sound once.
TEST_F(Navigation, StartNoticeTable) {
    const StartNoticeRow rows[] = {
        {12, 0, 5, 2.0, L"14:00:05"},
        {7, 0, 5, 2.0, L" 9:00:05"},
        {23, 30, 0, 2.0, L" 1:30:00"},
        {0, 15, 59, -1.0, L"23:15:59"},
    };
    for (const StartNoticeRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.hours << ":" << row.minutes);
        events.sounds.clear();
        settings->utcOffset = row.offsetHours / 24.0;
        MakeCylinderTask(task, {kBase, Go(kBase, 20.0, 90.0)}, {3000, 500});
        const double inside = (row.hours * 60.0 + row.minutes) * 60.0 + row.seconds - 12 * 3600.0;
        // The first fix has none before it; the second enters the zone, the third leaves it.
        task.Navigate(Fly(Go(kBase, 2.5, 90.0), inside - 10.0, 1190.0), false);
        task.Navigate(Fly(Go(kBase, 2.9, 90.0), inside, 1200.0), false);
        task.Navigate(Fly(Go(kBase, 3.2, 90.0), inside + 10.0, 1234.0), false);
        EXPECT_EQ(task.noticeCaption, L"Start");
        EXPECT_EQ(task.noticeValue, row.text);
        EXPECT_DOUBLE_EQ(task.noticeUntil, At(inside) + 300.0 / kSecondsPerDay);
        EXPECT_EQ(task.pendingLeg, 1);
        EXPECT_EQ(task.active, 0);
        EXPECT_EQ(task.startAlt, 1234.0);
        // The zone sound once, after the sound of entering the start zone.
        EXPECT_EQ(events.sounds, (std::vector<int>{4, 3}));
    }
}

// Starts within 180 s of each other: only the first sounds, every one sets the start
// altitude and the notice; going back into the start zone sounds once the block is over.
TEST_F(Navigation, StartsWithin180Seconds) {
    MakeCylinderTask(task, {kBase, Go(kBase, 20.0, 90.0)}, {3000, 500});
    const GeoPoint in = Go(kBase, 2.0, 90.0);
    const GeoPoint out = Go(kBase, 4.0, 90.0);
    struct Row {
        GeoPoint where;
        double seconds;
        double altitude;
        std::vector<int> sounds; // so far
        double startAlt;
        const wchar_t* notice;
    };
    const Row rows[] = {
        {in, 0.0, 900.0, {}, UnknownValue, L""},                 // no fix before it
        {in, 5.0, 905.0, {4}, UnknownValue, L""},                // into the start zone
        {out, 10.0, 910.0, {4, 3}, 910.0, L"12:00:05"},          // the start
        {in, 60.0, 960.0, {4, 3}, 910.0, L"12:00:05"},           // back in, sounds blocked
        {out, 120.0, 1020.0, {4, 3}, 1020.0, L"12:01:00"},       // a new start, silent
        {out, 130.0, 1030.0, {4, 3}, 1020.0, L"12:01:00"},       // still out: nothing
        {in, 400.0, 1300.0, {4, 3, 4}, 1020.0, L"12:01:00"},     // back in after the block
        {out, 410.0, 1310.0, {4, 3, 4, 3}, 1310.0, L"12:06:40"}, // a start that sounds again
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seconds);
        task.Navigate(Fly(row.where, row.seconds, row.altitude), true);
        EXPECT_EQ(events.sounds, row.sounds);
        EXPECT_EQ(task.startAlt, row.startAlt);
        EXPECT_EQ(task.noticeValue, row.notice);
    }
}

// A start line across the course: crossed in the course's direction it starts the task;
// crossed back (once the sounds are no longer blocked) it sounds as a return into the zone.
TEST_F(Navigation, StartLine) {
    MakeCylinderTask(task, {kBase, Go(kBase, 20.0, 90.0)}, {1000, 500});
    CObsZone& line = task.GetPoint(0)->zone;
    line.line = true;
    line.a1 = kPi / 2.0;
    line.a12 = Deg(90.0); // the course lies east; the zone side is west
    line.ClearOutline();
    task.Navigate(Fly(Go(kBase, 0.5, 270.0), 0.0), false);
    task.Navigate(Fly(Go(kBase, 0.5, 90.0), 10.0), false);
    EXPECT_EQ(task.pendingLeg, 1);
    EXPECT_EQ(task.noticeValue, L"12:00:10"); // a line's exit is the fix after the crossing
    EXPECT_EQ(events.sounds, (std::vector<int>{3}));
    task.Navigate(Fly(Go(kBase, 0.5, 270.0), 200.0), false);
    EXPECT_EQ(events.sounds, (std::vector<int>{3, 4}));
    // Crossing 1500 m north of the centre, beyond the line's half-length, is no start.
    MakeCylinderTask(task, {kBase, Go(kBase, 20.0, 90.0)}, {1000, 500});
    CObsZone& again = task.GetPoint(0)->zone;
    again.line = true;
    again.a12 = Deg(90.0);
    const GeoPoint north = Go(kBase, 1.5, 0.0);
    task.Navigate(Fly(Go(north, 0.5, 270.0), 300.0), false);
    task.Navigate(Fly(Go(north, 0.5, 90.0), 310.0), false);
    EXPECT_EQ(task.pendingLeg, 0);
}

// After a reset the sounds stay blocked until 180 s after the newest history sample.
TEST_F(Navigation, ResetBlocksSoundsAfterTheNewestSample) {
    environment.samples.push_back(HistoryPoint{.time = At(0.0)});
    MakeCylinderTask(task, {kBase, Go(kBase, 20.0, 90.0)}, {3000, 500});
    EXPECT_DOUBLE_EQ(task.soundBlockedUntil, At(180.0));
    task.Navigate(Fly(Go(kBase, 1.0, 90.0), 80.0), false);
    task.Navigate(Fly(Go(kBase, 2.0, 90.0), 90.0), false);
    task.Navigate(Fly(Go(kBase, 4.0, 90.0), 100.0), false);
    EXPECT_EQ(task.pendingLeg, 1);
    EXPECT_TRUE(events.sounds.empty());
    task.ResetNavigation();
    task.Navigate(Fly(Go(kBase, 1.0, 90.0), 170.0), false);
    task.Navigate(Fly(Go(kBase, 2.0, 90.0), 175.0), false); // entering, still blocked
    task.Navigate(Fly(Go(kBase, 4.0, 90.0), 200.0), false);
    EXPECT_EQ(events.sounds, (std::vector<int>{3}));
    // Without a history nothing is blocked.
    environment.samples.clear();
    task.ResetNavigation();
    EXPECT_UNKNOWN(task.soundBlockedUntil);
    EXPECT_UNKNOWN(task.pd.time);
}

// ---- points reached ----------------------------------------------------------------------------

// Entering an assigned area with automatic advance off keeps it active with the notice
// "Goto" / "Next" for a day; leaving it makes the next point active. With automatic advance
// the next point is active at once. Neither posts a leg change.
TEST_F(Navigation, AssignedAreaAdvance) {
    for (const bool autoAdvance : {false, true}) {
        SCOPED_TRACE(autoAdvance);
        settings->system.taskAutoAdvance = autoAdvance;
        events.sounds.clear();
        const GeoPoint s = kBase;
        const GeoPoint area = Go(s, 20.0, 90.0);
        const GeoPoint f = Go(s, 40.0, 90.0);
        MakeCylinderTask(task, {s, area, f}, {1050, 5050, 1050}, {false, true, false});
        const std::vector<TaskFix> fixes = FlyPath({s, area, f});
        const int entered =
            FirstFix(fixes, 0, [&](const TaskFix& fx) { return MetresTo(fx, area) <= 5050.0; });
        const int left = FirstFix(fixes, entered,
                                  [&](const TaskFix& fx) { return MetresTo(fx, area) > 5050.0; });
        for (int k = 0; k <= left; ++k) {
            task.Navigate(fixes[static_cast<std::size_t>(k)], false);
            if (k == entered) {
                EXPECT_EQ(task.active, autoAdvance ? 2 : 1);
                EXPECT_EQ(task.pendingLeg, 2);
                EXPECT_EQ(task.noticeCaption, L"Goto");
                EXPECT_EQ(task.noticeValue, L"Next");
                EXPECT_DOUBLE_EQ(task.noticeUntil, fixes[static_cast<std::size_t>(k)].time + 1.0);
                EXPECT_EQ(events.sounds.back(), 3);
            }
            if (k > entered && k < left) {
                EXPECT_EQ(task.active, autoAdvance ? 2 : 1) << "fix " << k;
            }
        }
        EXPECT_EQ(task.active, 2);
        if (!autoAdvance) {
            EXPECT_DOUBLE_EQ(task.noticeUntil, fixes[static_cast<std::size_t>(left - 1)].time +
                                                   300.0 / kSecondsPerDay);
        }
        EXPECT_TRUE(events.legs.empty());
    }
}

// With automatic advance a reached turnpoint applies the next leg: the leg change is posted
// and the notice cleared; reaching the finish posts nothing.
TEST_F(Navigation, AutomaticAdvanceAppliesTheNextLeg) {
    settings->system.taskAutoAdvance = true;
    const GeoPoint s = kBase;
    const GeoPoint a = Go(s, 15.0, 0.0);
    const GeoPoint f = Go(s, 30.0, 0.0);
    MakeCylinderTask(task, {s, a, f}, {1000, 500, 1000});
    const std::vector<TaskFix> fixes = FlyPath({s, a, f});
    FlyAll(fixes);
    EXPECT_EQ(events.legs, (std::vector<int>{2}));
    EXPECT_EQ(task.active, 3);
    EXPECT_UNKNOWN(task.noticeUntil);
}

// ApplyNextLeg makes the pending leg active and posts it when it is a task point.
TEST_F(Navigation, ApplyNextLeg) {
    MakeCylinderTask(task, {kBase, Go(kBase, 10.0, 0.0), Go(kBase, 20.0, 0.0)}, {500, 500, 500});
    task.noticeUntil = At(0.0);
    task.pendingLeg = 2;
    task.ApplyNextLeg();
    EXPECT_EQ(task.active, 2);
    EXPECT_UNKNOWN(task.noticeUntil);
    task.pendingLeg = 3;
    task.ApplyNextLeg();
    EXPECT_EQ(task.active, 3);
    EXPECT_EQ(events.legs, (std::vector<int>{2}));
}

// A fix without time or position changes nothing; a task of fewer than two points only loses
// its figures; a fix on the ground puts the task back before the start.
TEST_F(Navigation, FixesThatChangeLittle) {
    MakeCylinderTask(task, {kBase, Go(kBase, 20.0, 90.0), Go(kBase, 40.0, 90.0)}, {500, 500, 500});
    task.active = 2;
    task.remainingDist = 5.0;
    TaskFix noTime = Fly(kBase, 0.0);
    noTime.time = UnknownValue;
    TaskFix noPosition = Fly(kBase, 0.0);
    noPosition.lon = UnknownValue;
    task.Navigate(noTime, false);
    task.Navigate(noPosition, false);
    EXPECT_EQ(task.remainingDist, 5.0);
    EXPECT_UNKNOWN(task.pd.time);

    TaskFix ground = Fly(Go(kBase, 30.0, 90.0), 10.0);
    ground.flying = false;
    task.Navigate(ground, false);
    EXPECT_EQ(task.active, 0);
    EXPECT_EQ(task.noticeCaption, L"Start");
    EXPECT_EQ(task.noticeValue, L"--:--:--");
    EXPECT_EQ(task.pd.time, ground.time);
    EXPECT_NEAR(task.remainingDist, task.taskDist, 1e-6);

    CTask single(L"Single");
    MakeCylinderTask(single, {kBase}, {500});
    single.remainingDist = 5.0;
    single.Navigate(Fly(kBase, 0.0), false);
    EXPECT_UNKNOWN(single.remainingDist);
    EXPECT_UNKNOWN(single.pd.time);
}

// ---- the figures of the rest of the task ---------------------------------------------------

struct GlideRow {
    const char* label;
    int legs;             // 1: start and finish 100 km east; 2: a turnpoint half-way
    double aboveFinish;   // glide altitude above the finish elevation (unknown: none)
    double windFromDeg;   // where the wind comes from
    double windSpeed;     // m/s
    double finishElev;    // metres
    double startAlt;      // metres, with TaskFinish1000m when known
    double remaining;     // metres
    double margin, reach; // metres (unknown: none)
    const wchar_t* ld;    // the required glide ratio
    double finishAlt;     // where the final glide aims
};

// The glider 20 km before the active point (the finish, or the turnpoint half-way) on its
// course, MacCready speed 30 m/s at a sink of 1 m/s.
TEST_F(Navigation, RemainingDistanceAndGlideMarginTable) {
    const double u = UnknownValue;
    const GlideRow rows[] = {
        {"still air", 1, 300.0, 0.0, u, 0.0, u, 20000.0, -366.667, 9000.0, L"67", 0.0},
        {"headwind", 1, 300.0, 90.0, 10.0, 0.0, u, 20000.0, -700.0, 6000.0, L"67", 0.0},
        {"tailwind", 1, 300.0, 270.0, 10.0, 0.0, u, 20000.0, -200.0, 12000.0, L"67", 0.0},
        {"reachable", 1, 1000.0, 0.0, u, 0.0, u, 20000.0, 333.333, 20000.0, L"20", 0.0},
        {"headwind faster than the glider", 1, 300.0, 90.0, 40.0, 0.0, u, 20000.0, u, u, L"67",
         0.0},
        {"no glide altitude", 1, u, 0.0, u, 0.0, u, 20000.0, u, u, L"N/A", 0.0},
        {"two legs, high", 2, 3000.0, 0.0, u, 0.0, u, 70000.0, 666.667, 70000.0, L"23", 0.0},
        {"two legs, low", 2, 1000.0, 0.0, u, 0.0, u, 70000.0, -1333.333, 30000.0, L"70", 0.0},
        {"finish 1000 m below a high start", 1, 600.0, 0.0, u, 200.0, 1500.0, 20000.0, -366.667,
         9000.0, L"67", 500.0},
        {"finish above a low start less 1000 m", 1, 600.0, 0.0, u, 200.0, 1100.0, 20000.0, -66.667,
         18000.0, L"33", 200.0},
    };
    for (const GlideRow& row : rows) {
        SCOPED_TRACE(row.label);
        settings->system.taskFinish1000m = !IsUnknown(row.startAlt);
        environment.windDirection = IsUnknown(row.windSpeed) ? UnknownValue : Deg(row.windFromDeg);
        environment.windSpeed = row.windSpeed;
        const GeoPoint s = kBase;
        const GeoPoint f = Go(s, 100.0, 90.0);
        const GeoPoint a = Go(s, 50.0, 90.0);
        if (row.legs == 1) {
            MakeCylinderTask(task, {s, f}, {500, 500});
        } else {
            MakeCylinderTask(task, {s, a, f}, {500, 500, 500});
        }
        task.GetPoint(task.GetCount() - 1)->elev = row.finishElev;
        task.active = 1;
        task.startAlt = row.startAlt;
        const GeoPoint target = PositionOf(*task.GetPoint(1));
        const GeoPoint where = DestinationPoint(target, 20000.0, Bearing(target, s));
        const double glide =
            IsUnknown(row.aboveFinish) ? UnknownValue : row.finishElev + row.aboveFinish;
        task.Navigate(Fly(where, 0.0, glide), false);
        EXPECT_NEAR(task.remainingDist, row.remaining, 0.01);
        EXPECT_EQ(task.ldText, row.ld);
        EXPECT_EQ(task.GetRequiredGlideText(), row.ld);
        if (IsUnknown(row.margin)) {
            EXPECT_UNKNOWN(task.glideMargin);
            EXPECT_UNKNOWN(task.reachDist);
        } else {
            EXPECT_NEAR(task.glideMargin, row.margin, 0.05);
            EXPECT_NEAR(task.reachDist, row.reach, 1.0);
            // The margin is the glide altitude less the aim and every leg's height.
            double legs = 0.0;
            for (int k = 1; k < task.GetCount(); ++k) {
                legs += task.GetPoint(k)->legAlt;
            }
            EXPECT_NEAR(glide - row.finishAlt - legs, task.glideMargin, 1e-6);
        }
    }
}

// The leg heights take the wind of their own height band: the wind asked for lies between
// the altitude the leg ends at and that plus its height, the finish's leg lowest.
TEST_F(Navigation, LegWindsByHeightBand) {
    environment.windDirection = Deg(90.0);
    environment.windSpeed = 0.0; // known, but calm: no headwind
    MakeCylinderTask(task, {kBase, Go(kBase, 50.0, 90.0), Go(kBase, 100.0, 90.0)}, {500, 500, 500});
    task.active = 1;
    const GeoPoint where = Go(kBase, 30.0, 90.0);
    environment.windAltitudes.clear();
    task.Navigate(Fly(where, 0.0, 4000.0), false);
    // The last band asked for is the active leg's: from the finish plus the last leg's height.
    ASSERT_EQ(environment.windAltitudes.size(), 2U);
    const double lastLeg = task.GetPoint(2)->legAlt;
    EXPECT_NEAR(environment.windAltitudes[0], lastLeg, 1e-6);
    EXPECT_NEAR(environment.windAltitudes[1], lastLeg + task.GetPoint(1)->legAlt, 1e-6);
    EXPECT_NEAR(lastLeg, 50000.0 / 30.0, 0.01);
}

struct EteRow {
    const char* label;
    int kind;
    bool useAlt;
    double aboveFinish;
    double windSpeed; // m/s from the finish (a headwind)
    double recentSpeed;
    double mc;
    double seconds; // the time en route; unknown: none
};

// The time en route to a finish 20 km ahead, on the second fix (the first has no flying fix
// before it and estimates with kind 0), against the speed the kind gives.
TEST_F(Navigation, TimeEnRouteTable) {
    const double u = UnknownValue;
    const double glideSpeed = 20000.0 / 1000.0; // the ratio the reachable glide flies
    const EteRow rows[] = {
        {"MacCready speed", 0, false, 300.0, u, u, 0.0, 20000.0 / 30.0},
        {"headwind", 0, false, 300.0, 10.0, u, 0.0, 20000.0 / 20.0},
        {"headwind stronger than the speed to fly", 0, false, 300.0, 40.0, u, 0.0, u},
        {"recent speed", 3, false, 300.0, u, 25.0, 0.0, 20000.0 / 25.0},
        {"recent speed 0", 3, false, 300.0, u, 0.0, 0.0, u},
        {"recent speed below 0", 3, false, 300.0, u, -5.0, 0.0, u},
        {"recent speed 0 with the missing height climbed", 3, true, 300.0, u, 0.0, 2.0, u},
        {"recent speed unknown", 3, false, 300.0, u, u, 0.0, u},
        {"climb for the missing height", 0, true, 300.0, u, u, 2.0,
         20000.0 / 30.0 + (2000.0 / 3.0 - 300.0) / 2.0},
        {"no climb for the missing height", 0, true, 300.0, u, u, 0.0, u},
        {"final glide", 0, true, 1000.0, u, u, 2.0, -glideSpeed}, // computed below
    };
    for (const EteRow& row : rows) {
        SCOPED_TRACE(row.label);
        settings->flightProps.eteKind = row.kind;
        settings->flightProps.eteUseAlt = row.useAlt;
        settings->flightProps.mc = row.mc;
        environment.recentSpeed = row.recentSpeed;
        environment.windDirection = IsUnknown(row.windSpeed) ? UnknownValue : Deg(90.0);
        environment.windSpeed = row.windSpeed;
        const GeoPoint f = Go(kBase, 100.0, 90.0);
        MakeCylinderTask(task, {kBase, f}, {500, 500});
        task.active = 1;
        const GeoPoint where = DestinationPoint(f, 20000.0, Bearing(f, kBase));
        TaskFix before = Fly(where, 0.0, row.aboveFinish);
        task.Navigate(before, false); // flying: the second fix estimates with the kind
        task.Navigate(Fly(where, 1.0, row.aboveFinish), false);
        double expected = row.seconds;
        if (!IsUnknown(expected) && expected < 0.0) {
            expected = 20000.0 / settings->workingPolar.SolvePolarSpeed(glideSpeed, 0.0);
        }
        if (IsUnknown(expected)) {
            EXPECT_UNKNOWN(task.ete);
            EXPECT_UNKNOWN(task.GetDeltaTime(At(1.0)));
        } else {
            // The course is due east within the great circle's turn over 20 km.
            EXPECT_NEAR(task.ete * kSecondsPerDay, expected, 0.1);
        }
    }
}

// The kind of the time en route applies only once the previous fix was flying.
TEST_F(Navigation, TimeEnRouteOnTheFirstFixUsesTheMacCreadySpeed) {
    settings->flightProps.eteKind = 3;
    environment.recentSpeed = 25.0;
    const GeoPoint f = Go(kBase, 100.0, 90.0);
    MakeCylinderTask(task, {kBase, f}, {500, 500});
    task.active = 1;
    task.Navigate(Fly(DestinationPoint(f, 20000.0, Bearing(f, kBase)), 0.0, 300.0), false);
    EXPECT_NEAR(task.ete * kSecondsPerDay, 20000.0 / 30.0, 1e-3);
}

// ---- task time ---------------------------------------------------------------------------------

// A task time of 3 h: 60 s left 2 h 59 min after the start, none 3 h 10 min after; all of it
// before the start; the required speed and the difference to the time en route.
TEST_F(Navigation, RemainingTimeTable) {
    MakeCylinderTask(task, {kBase, Go(kBase, 20.0, 90.0)}, {500, 500});
    task.options.taskTime = 3 * 3600;
    task.GetPoint(0)->zone.exitTime = At(0.0);
    task.active = 1;
    task.remainingDist = 36000.0;
    struct Row {
        int active;
        double seconds; // the fix's time after the start (unknown: none)
        double remaining;
    };
    const double u = UnknownValue;
    const Row rows[] = {
        {1, 2 * 3600.0 + 59 * 60.0, 60.0},
        {1, 3 * 3600.0 + 600.0, 0.0},
        {1, 3600.0, 7200.0},
        {0, 3600.0, 10800.0},
        {1, u, 10800.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seconds);
        task.active = row.active;
        const double fixTime = IsUnknown(row.seconds) ? UnknownValue : At(row.seconds);
        EXPECT_NEAR(task.GetRemainingTime(fixTime) * kSecondsPerDay, row.remaining, 1e-4);
        if (row.remaining > 0.0) {
            EXPECT_NEAR(task.GetRequiredSpeed(fixTime), 36000.0 / row.remaining,
                        1e-6 * 36000.0 / row.remaining);
        } else {
            EXPECT_UNKNOWN(task.GetRequiredSpeed(fixTime));
        }
    }
    task.active = 1;
    task.ete = 5400.0 / kSecondsPerDay;
    EXPECT_NEAR(task.GetDeltaTime(At(3600.0)) * kSecondsPerDay, 5400.0 - 7200.0, 1e-4);
    task.remainingDist = UnknownValue;
    EXPECT_UNKNOWN(task.GetRequiredSpeed(At(3600.0)));
}

// ---- task speed --------------------------------------------------------------------------------

// Right after the start the window reaches back before it: the scored distance over the time
// since the start. A window inside the task takes the history sample at its beginning and the
// scored distance there: flying straight at 30 m/s towards the next point, 30 m/s. After the
// finish the time stops at the finish.
TEST_F(Navigation, TaskSpeed) {
    const GeoPoint s = kBase;
    const GeoPoint a = Go(s, 20.0, 0.0);
    const GeoPoint b = Go(a, 30.0, 90.0);
    MakeCylinderTask(task, {s, a, b}, {1050, 550, 550});
    const std::vector<TaskFix> fixes = FlyPath({s, a, b});
    const int turned =
        FirstFix(fixes, 0, [&](const TaskFix& f) { return MetresTo(f, a) <= 550.0; });
    EXPECT_UNKNOWN(task.GetSpeed(fixes[0].time, 1.0)); // not started
    const int k = turned + 60;                         // ten minutes on the second leg
    for (int i = 0; i <= k; ++i) {
        environment.Record(fixes[static_cast<std::size_t>(i)]);
        task.Navigate(fixes[static_cast<std::size_t>(i)], false);
    }
    const double now = fixes[static_cast<std::size_t>(k)].time;
    const double start = task.GetPoint(0)->reachTime;
    EXPECT_NEAR(task.GetSpeed(now, 1.0), task.achievedDist / ((now - start) * kSecondsPerDay),
                1e-9);
    EXPECT_NEAR(task.GetSpeed(now, 300.0 / kSecondsPerDay), 30.0, 0.1);
    // The distance at a sample: none before the start, the scored distance beyond.
    const HistoryPoint& earlier = environment.samples[static_cast<std::size_t>(k - 30)];
    EXPECT_NEAR(task.GetDistanceAtSample(&earlier), task.achievedDist - 300.0 * 30.0, 30.0);
    HistoryPoint beforeStart = environment.samples[0];
    beforeStart.time = start - 1.0 / kSecondsPerDay;
    EXPECT_EQ(task.GetDistanceAtSample(&beforeStart), 0.0);
    EXPECT_EQ(task.GetDistanceAtSample(nullptr), 0.0);

    for (std::size_t i = static_cast<std::size_t>(k) + 1; i < fixes.size(); ++i) {
        environment.Record(fixes[i]);
        task.Navigate(fixes[i], false);
    }
    ASSERT_EQ(task.active, 3);
    const double finish = task.GetPoint(2)->reachTime;
    const double later = finish + 3600.0 / kSecondsPerDay;
    EXPECT_NEAR(task.GetSpeed(later, 1.0), task.achievedDist / ((finish - start) * kSecondsPerDay),
                1e-9);
    HistoryPoint afterFinish = environment.samples.back();
    afterFinish.time = later;
    EXPECT_EQ(task.GetDistanceAtSample(&afterFinish), task.achievedDist);
}

// ---- assigned areas ----------------------------------------------------------------------------

// The path flown through two assigned areas scores the longest path from the start through
// one fix kept in each area (in the order flown) to the point flown to, less the way still
// left to it: a search over every pair of kept fixes finds the same distance and the same
// fixes; the scored positions and times are those of the best fixes.
TEST_F(Navigation, AssignedAreasScoreTheLongestPath) {
    const TwoAreaTask places = MakeTwoAreaTask(task);
    const GeoPoint s = places.start;
    const std::vector<GeoPoint> path = TwoAreaPath(places);
    const std::vector<TaskFix> fixes = FlyPath(path, 0.0, 50.0, 20.0);
    // Fly to the fix before the finish.
    const int home = FirstFix(fixes, static_cast<int>(fixes.size()) / 2,
                              [&](const TaskFix& f) { return MetresTo(f, s) <= 1000.0; });
    ASSERT_GT(home, 0);
    for (int k = 0; k < home; ++k) {
        task.Navigate(fixes[static_cast<std::size_t>(k)], false);
    }
    ASSERT_EQ(task.active, 3);
    const TaskFix& now = fixes[static_cast<std::size_t>(home - 1)];
    const CObsZone& z0 = task.GetPoint(0)->zone;
    const CObsZone& z1 = task.GetPoint(1)->zone;
    const CObsZone& z2 = task.GetPoint(2)->zone;
    ASSERT_EQ(z0.GetTrackCount(), 1);
    ASSERT_GT(z1.GetTrackCount(), 10);
    ASSERT_GT(z2.GetTrackCount(), 10);
    ASSERT_LT(z1.GetTrackCount(), CObsZone::kMaxTrack); // nothing thinned away
    ASSERT_LT(z2.GetTrackCount(), CObsZone::kMaxTrack);

    // Every pair in the order flown, measured as the scoring measures: flat, with the cosine
    // of the zones' mean latitude between zones and the fix's towards the finish.
    const auto pos = [](const CZoneTrackPoint& e) { return GeoPoint{e.lat, e.lon}; };
    const CZoneTrackPoint& start = z0.GetTrack()[0];
    const double c1 = CosMeanLat(z1.lat, z0.lat);
    const double c2 = CosMeanLat(z2.lat, z1.lat);
    const double c = std::cos(now.lat);
    const GeoPoint finish = PositionOf(*task.GetPoint(3));
    double best = 0.0;
    const CZoneTrackPoint* best1 = nullptr;
    const CZoneTrackPoint* best2 = nullptr;
    for (const CZoneTrackPoint& p1 : z1.GetTrack()) {
        for (const CZoneTrackPoint& p2 : z2.GetTrack()) {
            if (!(start.time < p1.time && p1.time < p2.time)) {
                continue;
            }
            const double v = AngularDistance(pos(p1), pos(start), c1) +
                             AngularDistance(pos(p2), pos(p1), c2) +
                             AngularDistance(pos(p2), finish, c);
            if (v > best) {
                best = v;
                best1 = &p1;
                best2 = &p2;
            }
        }
    }
    ASSERT_NE(best1, nullptr);
    const double expected = (best - AngularDistance(now.Position(), finish, c)) * EarthRadius;
    EXPECT_NEAR(task.achievedDist, expected, 2.0);
    // Flat or round, it is the same path within a few hundred metres in 200 km.
    const double round = Metres(pos(start), pos(*best1)) + Metres(pos(*best1), pos(*best2)) +
                         Metres(pos(*best2), finish) - Metres(now.Position(), finish);
    EXPECT_NEAR(task.achievedDist, round, round * 0.003);
    // Far beyond the centres' path: the areas were used.
    EXPECT_GT(task.achievedDist, task.taskDist - Metres(now.Position(), finish) + 10000.0);

    const CTaskPoint& p1 = *task.GetPoint(1);
    const CTaskPoint& p2 = *task.GetPoint(2);
    EXPECT_EQ(p1.optLat, best1->lat);
    EXPECT_EQ(p1.optLon, best1->lon);
    EXPECT_EQ(p2.optLat, best2->lat);
    EXPECT_EQ(p1.reachTime, best1->time);
    EXPECT_EQ(p2.reachTime, best2->time);
    EXPECT_EQ(task.GetPoint(0)->reachTime, start.time);
    // The scored distances add up along the path; the active point's closes it.
    EXPECT_EQ(task.GetPoint(0)->optDist, 0.0);
    EXPECT_NEAR(p1.optDist, Metres(pos(start), pos(*best1)), 1e-6);
    EXPECT_NEAR(p2.optDist, p1.optDist + Metres(pos(*best1), pos(*best2)), 1e-6);
    EXPECT_NEAR(task.GetPoint(3)->optDist, p2.optDist + Metres(pos(*best2), finish), 1e-6);

    // A second step at the same place changes nothing: nothing adds onto itself.
    const double optDist3 = task.GetPoint(3)->optDist;
    TaskFix again = now;
    again.time += 1.0 / kSecondsPerDay;
    task.Navigate(again, false);
    EXPECT_NEAR(task.GetPoint(3)->optDist, optDist3, 1e-6);
    EXPECT_NEAR(task.achievedDist, expected, 2.0);
}

// Every kept fix of an area is scored once; the scores are the best path's length up to the
// fix, and the fix before the start zone's entry has no predecessor.
TEST_F(Navigation, ScoreTrack) {
    const GeoPoint s = kBase;
    const GeoPoint area = Go(s, 30.0, 0.0);
    MakeCylinderTask(task, {s, area, Go(s, 60.0, 0.0)}, {1000, 10000, 1000}, {false, true, false});
    CObsZone& start = task.GetPoint(0)->zone;
    CObsZone& zone = task.GetPoint(1)->zone;
    start.AddTrackPoint(ZoneFix{At(100.0), s});
    zone.AddTrackPoint(ZoneFix{At(50.0), Go(area, 5.0, 0.0)});  // before the start
    zone.AddTrackPoint(ZoneFix{At(200.0), Go(area, 5.0, 0.0)}); // after it
    task.ScoreTrack(1);
    const auto track = zone.GetTrack();
    EXPECT_EQ(start.GetTrack()[0].score, 0.0F);
    EXPECT_EQ(track[0].score, 0.0F);
    EXPECT_UNKNOWN(track[0].prevTime);
    EXPECT_NEAR(track[1].score * EarthRadius, 35000.0, 50.0);
    EXPECT_EQ(track[1].prevTime, At(100.0));
    // Scored entries keep their scores; a new one is scored on the next call.
    track[1].score = 1.0F;
    zone.AddTrackPoint(ZoneFix{At(300.0), Go(area, 9.0, 0.0)});
    task.ScoreTrack(1);
    EXPECT_EQ(zone.GetTrack()[1].score, 1.0F);
    EXPECT_NEAR(zone.GetTrack()[2].score * EarthRadius, 39000.0, 50.0);
    task.ScoreTrack(-1);
    task.ScoreTrack(7);
}

// ---- statistics --------------------------------------------------------------------------------

// The statistics of the flown task run from the history sample at the start to the newest,
// or to the one at the finish once it was reached, over the scored distance; before the start
// without samples.
TEST_F(Navigation, StatisticsText) {
    const GeoPoint s = kBase;
    const GeoPoint a = Go(s, 15.0, 0.0);
    MakeCylinderTask(task, {s, a, s}, {1050, 550, 1050});
    EXPECT_EQ(task.GetStatisticsText(), L"statistics");
    ASSERT_EQ(environment.statistics.size(), 1U);
    EXPECT_FALSE(environment.statistics.back().withSamples);

    const std::vector<TaskFix> fixes = FlyPath({s, a, s});
    const int turned =
        FirstFix(fixes, 0, [&](const TaskFix& f) { return MetresTo(f, a) <= 550.0; });
    for (int k = 0; k <= turned + 5; ++k) {
        environment.Record(fixes[static_cast<std::size_t>(k)]);
        task.Navigate(fixes[static_cast<std::size_t>(k)], false);
    }
    task.GetStatisticsText();
    HistoryEnvironment::StatisticsCall call = environment.statistics.back();
    ASSERT_TRUE(call.withSamples);
    EXPECT_EQ(call.begin.time, task.GetPoint(0)->reachTime);
    EXPECT_EQ(call.end.time, environment.samples.back().time);
    EXPECT_EQ(call.distance, task.achievedDist);

    for (std::size_t k = static_cast<std::size_t>(turned) + 6; k < fixes.size(); ++k) {
        environment.Record(fixes[k]);
        task.Navigate(fixes[k], false);
    }
    ASSERT_EQ(task.active, 3);
    environment.Record(Fly(s, SecondsOf(fixes.back().time) + 600.0));
    task.GetStatisticsText();
    call = environment.statistics.back();
    EXPECT_EQ(call.end.time, task.GetPoint(2)->reachTime);
}

} // namespace
