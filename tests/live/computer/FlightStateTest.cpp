// The flight state as a whole: a new flight, the recovery after an unexpected end (whole or in
// part), and the deletion of the recovery files after an orderly stop.

#include "live/computer/FlightState.h"
#include "config/settings/SettingsRecovery.h"

#include "ComputerTestSupport.h"
#include "FlightReplay.h"
#include "StoreCompare.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/io/RecoverySchedule.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/airspace/AirspaceSamples.h"
#include "live/computer/FlightStat.h"
#include "live/computer/FltOpt.h"
#include "live/computer/HistBuf.h"
#include "live/computer/Thermals.h"
#include "live/computer/WindContainer.h"
#include "navdata/igc/Flight.h"
#include "navdata/task/Task.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Exercises recovery, reset and deletion of the flight state against real files in temporary
// folders. One fixture replays part of a recorded flight and leaves five recovery files behind;
// another supplies stores that already hold different data, so a restored, a reset and an
// untouched store can be told apart. The calls under test take no arguments and find the stores,
// the settings and the installed links through globals, so each test has to set these up first and
// keep them alive until its checks are done.
const std::vector<std::string> kStoreFiles = {"mzm_wind.rcv", "mzm_thermals.rcv", "mzm_task.rcv",
                                              "mzm_fltstat.rcv", "mzm_histbuf.rcv"};

// Counts the calls of the program's side.
class RecordingLinks : public FlightStateLinks {
public:
    void ClearFaiArea() override { ++clears; }
    int clears = 0;
};

// The flown state of a real flight, part way through: the stores after the first 400 fixes
// of the local flight (half an hour after the start), with their recovery files in the settings'
// folder.
class FlownState {
public:
    // The settings get the folder before the first fix is replayed, because the files are written
    // there during the replay.
    explicit FlownState(const fs::path& folder) : settings(folder) {
        settings->system.wind1 = true;
        settings->system.wind2 = true;
        settings->system.wind3 = true;
        CFlight flight;
        int error = 0;
        // EXPECT rather than ASSERT, since a fatal assertion returns from its function and cannot
        // be used in a constructor.
        EXPECT_TRUE(flight.Load(test::Fixture("fltopt_local_45km.igc"), 0, error)) << error;
        CPlaneData state(L"ReaderThreadState");
        // A fix every interval of the recovery files: each fix writes them, so the files hold
        // the state of the last one.
        test::FakeClock clock;
        for (int i = 0; i < 400 && i < flight.GetCount(); ++i) {
            test::StateFromFix(flight.GetAt(i), state);
            replay.Fix(state);
            // The clock moves on by a whole interval after each fix, so the next fix finds its
            // write due; without this step the files could lag behind the stores they are later
            // compared with.
            clock.Advance(CRecoverySchedule::kIntervalMs);
        }
        // The task as navigation leaves it: three points, the second leg flown.
        CTask& task = replay.task;
        for (int i = 0; i < 3; ++i) {
            task.AddPoint(false);
        }
        task.active = 2;
        task.achievedDist = 4321.0;
        // The task values are set after the last fix, so this call is what puts them into the
        // file; the recovery test expects exactly 3 points, active 2 and 4321.0 back.
        EXPECT_TRUE(task.SaveRecovery());
    }
    // Declared before the replay, so the settings exist before its stores are built and outlive
    // them on destruction.
    test::LiveSettings settings;
    test::FlightReplay replay;
};

// Fresh stores under their global names, each holding something a reset takes away.
class Stores : public test::FlightStores {
public:
    Stores() : FlightStores(10) {
        CPlaneData s;
        s.time = test::At(0);
        s.latitude = 0.8;
        s.longitude = 0.2;
        history.AddSample(s, false);
        wind.AddMeasurement(1.0, 7.0, 500.0, test::At(0));
        s.energyAltitude = 700.0;
        thermals.Update(s);
        // Two points, active 1 and 1234.0 differ both from the flown task (3, 2, 4321.0) and from
        // a cleared one (active 0, 0.0), so a task left untouched fails in either case.
        task.AddPoint(false);
        task.AddPoint(false);
        task.active = 1;
        task.achievedDist = 1234.0;
    }
};

// A reset has to forget the last wind and the speed of every layer; checking one alone would miss
// a container that was only partly cleared.
void ExpectWindReset(const CWindContainer& wind) {
    EXPECT_FALSE(wind.GetLastWind().IsKnown());
    for (int i = 0; i < CWindContainer::kLayerCount; ++i) {
        ASSERT_UNKNOWN(wind.GetLayer(i).speed) << i;
    }
}

// ---- RecoverFlightState ----------------------------------------------------------------------

TEST(RecoverFlightState, EachStoreFromItsOwnFileAndTheOthersStartFresh) {
    test::TempDir flownFolder;
    const FlownState flown(flownFolder.path());
    const test::FlightReplay& f = flown.replay;
    // These preconditions make sure the flown stores hold real data; otherwise comparing a
    // restored store with them could pass with both sides empty.
    ASSERT_TRUE(f.stat.HasStarted());
    ASSERT_GT(f.thermals.GetCount(), 0);
    ASSERT_TRUE(f.wind.GetLastWind().IsKnown());
    ASSERT_GT(f.history.GetCount(), 100);
    for (const std::string& name : kStoreFiles) {
        ASSERT_TRUE(fs::exists(flownFolder / name)) << name;
    }

    // Every file, then each one alone, then none.
    std::vector<std::vector<std::string>> present = {kStoreFiles};
    // One round with all five files, five with a single file and one with none make seven; the
    // single rounds show that no store depends on another's file.
    for (const std::string& name : kStoreFiles) {
        present.push_back({name});
    }
    present.push_back({});
    for (const std::vector<std::string>& files : present) {
        const auto has = [&](const std::string& name) {
            return std::find(files.begin(), files.end(), name) != files.end();
        };
        SCOPED_TRACE(files.size() == 1 ? files.front() : std::to_string(files.size()) + " files");
        // Each round needs its own folder: copy_file throws when the target exists, and a file
        // left from the round before would restore a store expected to start fresh.
        test::LiveSettings settings;
        for (const std::string& name : files) {
            fs::copy_file(flownFolder / name, settings.File(name));
        }
        Stores s;
        {
            // Time stands still: the update takes every sample, however busy the machine.
            test::FakeClock clock;
            (void)s.opt.Update(f.history, false);
        }
        ASSERT_GT(s.opt.Snapshot().totals[0], 0);
        RecordingLinks links;
        // Declared after the links, so the installation ends before the object it refers to is
        // destroyed.
        ScopedInstall<FlightStateLinks> use(links);

        RecoverFlightState();

        if (has("mzm_wind.rcv")) {
            test::ExpectSameWind(s.wind, f.wind);
        } else {
            ExpectWindReset(s.wind);
        }
        if (has("mzm_thermals.rcv")) {
            test::ExpectSameThermals(s.thermals, f.thermals);
        } else {
            EXPECT_EQ(s.thermals.GetCount(), 0);
        }
        if (has("mzm_fltstat.rcv")) {
            test::ExpectSameStatistics(s.stat, f.stat);
        } else {
            EXPECT_FALSE(s.stat.HasStarted());
            EXPECT_EQ(s.stat.GetState().startTime, -1.0);
        }
        if (has("mzm_histbuf.rcv")) {
            // Capacity is checked along with the samples: a restored history takes that of the
            // saved one, a fresh one takes GetHistSize().
            EXPECT_EQ(s.history.GetCapacity(), f.history.GetCapacity());
            test::ExpectSameHistory(s.history, f.history, 0);
        } else {
            EXPECT_EQ(s.history.GetCapacity(), GetHistSize());
            EXPECT_EQ(s.history.GetCount(), 0);
        }
        if (has("mzm_task.rcv")) {
            EXPECT_EQ(s.task.GetCount(), 3);
            EXPECT_EQ(s.task.active, 2);
            EXPECT_EQ(s.task.achievedDist, 4321.0);
        } else {
            // The task stays, its flown state cleared.
            EXPECT_EQ(s.task.GetCount(), 2);
            EXPECT_EQ(s.task.active, 0);
            EXPECT_EQ(s.task.achievedDist, 0.0);
        }
        // The optimisation starts afresh; the FAI area stays.
        EXPECT_EQ(s.opt.Snapshot().totals[0], 0);
        // Recovery must not ask for the FAI area to be cleared, whichever files are present;
        // ResetFlightState does so once.
        EXPECT_EQ(links.clears, 0);
    }
}

// A damaged file counts as missing: that store starts fresh, the others are restored.
TEST(RecoverFlightState, ADamagedFileResetsOnlyItsStore) {
    test::TempDir flownFolder;
    const FlownState flown(flownFolder.path());
    test::LiveSettings settings;
    for (const std::string& name : kStoreFiles) {
        fs::copy_file(flownFolder / name, settings.File(name));
    }
    // Overwritten after the copying, because copy_file would throw if the damaged file were
    // already there.
    test::WriteFileBytes(settings.File("mzm_thermals.rcv"), "2.3 but not an archive");
    Stores s;
    RecoverFlightState();
    EXPECT_EQ(s.thermals.GetCount(), 0);
    test::ExpectSameWind(s.wind, flown.replay.wind);
    EXPECT_EQ(s.stat.GetStartTime(), flown.replay.stat.GetStartTime());
    test::ExpectSameHistory(s.history, flown.replay.history, 0);
}

// ---- ResetFlightState ------------------------------------------------------------------------

TEST(ResetFlightState, ClearsEveryStoreAndLeavesTheRecoveryFiles) {
    test::TempDir flownFolder;
    FlownState flown(flownFolder.path());
    test::FlightReplay& f = flown.replay;
    CTask& task = f.task;
    RecordingLinks links;
    ScopedInstall<FlightStateLinks> use(links);
    // Read before the reset, which empties the history but must keep its capacity.
    const std::int32_t capacity = f.history.GetCapacity();
    ASSERT_GT(f.opt.Snapshot().totals[0], 0);

    ResetFlightState();

    ExpectWindReset(f.wind);
    EXPECT_EQ(f.thermals.GetCount(), 0);
    EXPECT_EQ(f.opt.Snapshot().totals[0], 0);
    EXPECT_EQ(links.clears, 1);
    EXPECT_EQ(task.active, 0);
    EXPECT_EQ(f.stat.GetStartTime(), -1.0);
    EXPECT_EQ(f.history.GetCount(), 0);
    EXPECT_EQ(f.history.GetCapacity(), capacity);
    // Reset works on the stores in memory only; all five files must still be there, listed here in
    // alphabetical order.
    EXPECT_EQ(test::RecoveryNames(flownFolder.path()),
              (std::vector<std::string>{"mzm_fltstat.rcv", "mzm_histbuf.rcv", "mzm_task.rcv",
                                        "mzm_thermals.rcv", "mzm_wind.rcv"}));
}

TEST(ResetFlightState, AirspaceDeactivatedForAlwaysStaysDeactivated) {
    using namespace test::zmb;
    test::TempDir dir;
    CAirspaceContainer airspace;
    ScopedGlobal registered(airspace);
    OpenOk(airspace, WriteSamples(dir));
    ASSERT_GE(airspace.GetCount(), 3);
    const double now = 45123.6;
    airspace.SetDeactivation(airspace.GetRecord(0), kDeactivatedToday, now);
    airspace.SetDeactivation(airspace.GetRecord(1), kDeactivatedAlways, now);
    // Three kinds of deactivation in one container: the one for today and the one for 3600 seconds
    // must both return to 0, while the permanent one survives.
    airspace.SetDeactivation(airspace.GetRecord(2), 3600, now); // for an hour

    ResetFlightState();

    EXPECT_EQ(airspace.GetDeactivation(airspace.GetRecord(0)), 0);
    EXPECT_EQ(airspace.GetDeactivation(airspace.GetRecord(1)), kDeactivatedAlways);
    EXPECT_EQ(airspace.GetDeactivation(airspace.GetRecord(2)), 0);
}

TEST(ResetFlightState, WithoutAnyStoreNothingHappens) {
    RecordingLinks links;
    ScopedInstall<FlightStateLinks> use(links);
    ResetFlightState();
    RecoverFlightState();
    DeleteRecoveryFiles();
    // The single call comes from ResetFlightState, which notifies the links even with no store
    // registered; recovery and deletion add none.
    EXPECT_EQ(links.clears, 1);
}

// ---- DeleteRecoveryFiles ---------------------------------------------------------------------

TEST(DeleteRecoveryFiles, DeletesEveryStoresFile) {
    test::TempDir flownFolder;
    FlownState flown(flownFolder.path());
    test::WriteFileBytes(flownFolder / "mzm_fltopt.rcv", "left by an older run");
    test::WriteFileBytes(flownFolder / "other.txt", "not ours");
    ASSERT_TRUE(SaveSettingsRecovery(&*flown.settings));
    // Seven is the five store files, the leftover mzm_fltopt.rcv and the file of the settings;
    // other.txt is not counted as a recovery file and must survive the deletion.
    ASSERT_EQ(test::RecoveryNames(flownFolder.path()).size(), 7u);
    DeleteRecoveryFiles();
    EXPECT_TRUE(test::RecoveryNames(flownFolder.path()).empty());
    EXPECT_TRUE(fs::exists(flownFolder / "other.txt"));
}

TEST(DeleteRecoveryFiles, WithoutLiveSettingsTheStoresStillDeleteWhatTheyWrote) {
    test::TempDir flownFolder;
    FlownState flown(flownFolder.path());
    // Only five here, as no settings recovery was saved in this test.
    ASSERT_EQ(test::RecoveryNames(flownFolder.path()).size(), 5u);
    // The live settings go; the stores stay.
    UnregisterGlobal(*flown.settings);
    ASSERT_EQ(GetAppSettings(), nullptr);
    DeleteRecoveryFiles();
    EXPECT_EQ(test::RecoveryNames(flownFolder.path()), std::vector<std::string>{});
    // Registered again so that the settings are back in their usual state when the fixture is
    // destroyed.
    RegisterGlobal(*flown.settings);
}

} // namespace
