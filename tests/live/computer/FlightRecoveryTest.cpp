// A flight that survives the end of the program: a replayed flight with a task in a child
// process, killed without warning part way through, and the next run that recovers the flight state
// from the recovery files; an orderly stop leaves no recovery file behind.

#include "ComputerTestSupport.h"
#include "FlightReplay.h"
#include "StoreCompare.h"
#include "core/io/RecoverySchedule.h"
#include "live/computer/FlightState.h"
#include "navdata/igc/Flight.h"
#include "navdata/task/Task.h"
#include "support/ChildProcess.h"
#include "support/EnvVar.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr char kRoleVariable[] = "ZEL_FLIGHT_RECOVERY_ROLE";
constexpr char kFolderVariable[] = "ZEL_FLIGHT_RECOVERY_FOLDER";
constexpr char kFlight[] = "fltopt_local_45km.igc";

// The flight replayed through the per-fix update with the recovery files in folder: fixes
// first .. last - 1 (all of them when last is negative). step is told each fix.
template <class Step> void Replay(test::FlightReplay& replay, int first, int last, Step step) {
    CFlight flight;
    int error = 0;
    if (!flight.Load(test::Fixture(kFlight), 0, error)) {
        return;
    }
    CPlaneData state(L"ReaderThreadState");
    const int end = last < 0 ? flight.GetCount() : std::min(last, flight.GetCount());
    for (int i = first; i < end; ++i) {
        test::StateFromFix(flight.GetAt(i), state);
        replay.Fix(state);
        step(i);
    }
}

// The flown task as the target thread's navigation leaves it after each fix: its file written.
bool FlyTask(CTask& task) {
    for (int i = 0; i < 3; ++i) {
        task.AddPoint(false);
    }
    task.active = 1;
    task.achievedDist = 2500.0;
    return task.SaveRecovery();
}

void WindOn(test::LiveSettings& settings) {
    settings->system.wind1 = true;
    settings->system.wind2 = true;
    settings->system.wind3 = true;
}

// The child: flies "fly:N" fixes, telling each on descriptor 3, then waits to be killed;
// "stop" flies into the started flight and stops in order, as the program's exit does (3:
// there was no recovery file to delete).
int RunRole(const std::string& role) {
    const char* folder = std::getenv(kFolderVariable);
    if (!folder) {
        return 98;
    }
    test::LiveSettings settings{fs::path(folder)};
    WindOn(settings);
    // A fix every interval of the recovery files: each fix writes them, so the files hold the
    // state of the last fix told.
    test::FakeClock clock;
    test::FlightReplay replay;
    if (!FlyTask(replay.task)) {
        return 4;
    }
    if (role == "stop") {
        Replay(replay, 0, 300, [](int) {});
        if (!replay.stat.HasStarted() || !fs::exists(settings.File("mzm_wind.rcv")) ||
            !fs::exists(settings.File("mzm_histbuf.rcv")) ||
            !fs::exists(settings.File("mzm_task.rcv"))) {
            return 3;
        }
        DeleteRecoveryFiles();
        return 0;
    }
    if (role.rfind("fly:", 0) != 0) {
        return 99;
    }
    const int fixes = std::atoi(role.c_str() + 4);
    bool told = true;
    Replay(replay, 0, fixes, [&](int) {
        told = told && ::write(3, "f", 1) == 1;
        clock.Advance(CRecoverySchedule::kIntervalMs);
    });
    if (!told) {
        return 2;
    }
    for (;;) {
        ::pause();
    }
}

const bool g_isChild = (test::RunRoleIfChild(kRoleVariable, RunRole), false);

TEST(FlightRecovery, AKilledFlightIsRecoveredByTheNextRun) {
    // Well into the flight: started, after several climbs, the glider in the air.
    constexpr int kFixesBeforeKill = 400;
    test::TempDir folder;
    {
        test::EnvVar variable(kFolderVariable, folder.path().string());
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child =
            test::SpawnRole(kRoleVariable, "fly:" + std::to_string(kFixesBeforeKill), pipeFds[1]);
        ::close(pipeFds[1]);
        ASSERT_GT(child, 0);
        int seen = 0;
        char c = 0;
        while (seen < kFixesBeforeKill && ::read(pipeFds[0], &c, 1) == 1) {
            ++seen;
        }
        ::close(pipeFds[0]);
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        EXPECT_EQ(test::WaitChild(child), 128 + SIGKILL);
        ASSERT_EQ(seen, kFixesBeforeKill);
    }

    // What the flight had when it was killed, flown again here.
    test::TempDir referenceFolder;
    test::LiveSettings referenceSettings(referenceFolder.path());
    WindOn(referenceSettings);
    referenceSettings->system.recoverFolder.clear(); // it keeps no files
    test::FlightReplay flown;
    Replay(flown, 0, kFixesBeforeKill, [](int) {});
    ASSERT_TRUE(flown.stat.HasStarted());
    ASSERT_GT(flown.thermals.GetCount(), 2);
    ASSERT_TRUE(flown.wind.GetLastWind().IsKnown());
    HistSample last;
    ASSERT_TRUE(flown.history.GetSample(flown.history.GetCount() - 1, last));
    ASSERT_TRUE(last.flags & kPlaneFlying);

    // The next run: fresh stores, the files of the killed one.
    test::LiveSettings settings(folder.path());
    WindOn(settings);
    test::FlightReplay next;
    RecoverFlightState();

    test::ExpectSameWind(next.wind, flown.wind);
    test::ExpectSameThermals(next.thermals, flown.thermals);
    const int climbs = flown.thermals.GetCount();
    test::ExpectSameStatistics(next.stat, flown.stat);
    EXPECT_EQ(next.task.GetCount(), 3);
    EXPECT_EQ(next.task.active, 1);
    EXPECT_EQ(next.task.achievedDist, 2500.0);
    const double startTime = flown.stat.GetStartTime();
    test::ExpectSameHistory(next.history, flown.history, 0);

    // The flight goes on from the recovered state (keeping no more files, to be quick): no
    // second takeoff, the same start, and the optimisation rebuilt from the recovered history.
    const std::wstring recoverFolder = settings->system.recoverFolder;
    settings->system.recoverFolder.clear();
    Replay(next, kFixesBeforeKill, -1, [](int) {});
    settings->system.recoverFolder = recoverFolder;
    EXPECT_EQ(next.takeOffs, 0);
    EXPECT_EQ(next.stat.GetStartTime(), startTime);
    EXPECT_GT(next.thermals.GetCount(), climbs);
    EXPECT_GT(next.opt.GetDistance(5), flown.opt.GetDistance(5));

    // An orderly stop deletes every recovery file.
    ASSERT_FALSE(test::RecoveryNames(folder.path()).empty());
    DeleteRecoveryFiles();
    EXPECT_TRUE(test::RecoveryNames(folder.path()).empty());
}

// Fixes 50 times a second: the files that follow the flight are written once per interval, not
// with every fix (each write syncs the disk), and a restart after the interval finds the state
// of the fix that wrote them.
TEST(FlightRecovery, FixesWithinTheIntervalAreWrittenOnceAndTheNextRunFindsThem) {
    constexpr std::uint32_t kFixMs = 20;
    const std::uint32_t interval = CRecoverySchedule::kIntervalMs;
    ASSERT_GT(interval / kFixMs, 10U);
    test::FakeClock clock;
    test::TempDir folder;
    test::LiveSettings settings(folder.path());
    WindOn(settings);
    CFlight flight;
    int error = 0;
    ASSERT_TRUE(flight.Load(test::Fixture(kFlight), 0, error));
    CPlaneData state(L"ReaderThreadState");
    test::FlightReplay flown;
    int next = 0;
    const auto fly = [&](int fixes) {
        for (int i = 0; i < fixes && next < flight.GetCount(); ++i, ++next) {
            test::StateFromFix(flight.GetAt(next), state);
            flown.Fix(state);
            clock.Advance(kFixMs);
        }
    };
    // Into the started flight, with a known wind.
    fly(400);
    ASSERT_TRUE(flown.stat.HasStarted());
    ASSERT_TRUE(flown.wind.GetLastWind().IsKnown());
    const std::vector<std::string> files = {"mzm_wind.rcv", "mzm_fltstat.rcv", "mzm_histbuf.rcv"};
    for (const std::string& name : files) {
        ASSERT_TRUE(fs::exists(settings.File(name))) << name;
    }

    // Right after a write, a whole interval of fixes less one writes nothing: the files taken
    // away stay away.
    clock.Advance(interval);
    fly(1);
    for (const std::string& name : files) {
        ASSERT_TRUE(fs::remove(settings.File(name))) << name;
    }
    fly(static_cast<int>(interval / kFixMs) - 2);
    for (const std::string& name : files) {
        EXPECT_FALSE(fs::exists(settings.File(name))) << name;
    }

    // The first fix after the interval writes them again, with the state it left.
    clock.Advance(2 * kFixMs);
    fly(1);
    for (const std::string& name : files) {
        EXPECT_TRUE(fs::exists(settings.File(name))) << name;
    }

    // The next run after a crash here: fresh stores, the files of this one.
    test::FlightReplay restarted;
    RecoverFlightState();
    test::ExpectSameWind(restarted.wind, flown.wind);
    test::ExpectSameStatistics(restarted.stat, flown.stat);
    test::ExpectSameHistory(restarted.history, flown.history, 0);
}

TEST(FlightRecovery, AnOrderlyStopLeavesNoRecoveryFile) {
    test::TempDir folder;
    test::EnvVar variable(kFolderVariable, folder.path().string());
    const pid_t child = test::SpawnRole(kRoleVariable, "stop");
    ASSERT_GT(child, 0);
    EXPECT_EQ(test::WaitChild(child), 0);
    EXPECT_TRUE(test::RecoveryNames(folder.path()).empty());
    EXPECT_TRUE(fs::is_directory(folder.path()));
}

} // namespace
