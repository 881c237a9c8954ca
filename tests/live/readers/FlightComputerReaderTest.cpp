// ctest-labels: threads
// The reader thread with the flight computer's services: every published fix has passed the
// per-fix update, a replay that starts again begins a new flight, and a receiver that falls
// silent leaves nothing in the flight's stores.

#include "core/codec/Calendar.h"
#include "live/computer/ComputerTestSupport.h"
#include "live/computer/FlightStat.h"
#include "live/computer/FltOpt.h"
#include "live/computer/HistBuf.h"
#include "live/computer/PlaneUpdate.h"
#include "live/computer/Thermals.h"
#include "live/computer/WindContainer.h"
#include "live/readers/ReaderTestSupport.h"
#include "live/readers/ReaderThread.h"
#include "navdata/igc/Loger.h"
#include "navdata/igc/LogerTestSupport.h"
#include "platform/os/SerialPort.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using readertest::WaitUntil;

TEST(FlightComputerReader, PublishedFixesPassTheUpdateAndARestartedReplayBeginsANewFlight) {
    test::TempDir dir;
    readertest::ScopedEnv dataHome{"XDG_DATA_HOME", dir.path().string()};
    readertest::ScopedTestTicks ticks{100000};
    test::LiveSettings live;
    CHistBuf history;
    history.Allocate(100);
    CWindContainer wind;
    CThermals thermals;
    CFlightStat stat;
    CFltOpt opt;
    ScopedGlobal globals[5]{ScopedGlobal(history), ScopedGlobal(wind), ScopedGlobal(thermals),
                            ScopedGlobal(stat), ScopedGlobal(opt)};

    ReaderSettings settings;
    settings.reader = CReaderThread::kModeFile;
    settings.fileName = test::Fixture("reader_replay.igc").wstring();
    ReaderServices services;
    services.settings = [settings] { return settings; };
    UseFlightComputer(services);
    auto thread = std::make_unique<CReaderThread>(L"ReaderThread", 0, 3, std::move(services));
    thread->Resume();

    // The replay's first fix, 13:00:00 (the file's flight begins then; a second apart).
    HistSample first;
    CPlaneData published;
    ASSERT_TRUE(WaitUntil([&] {
        thread->GetPlaneData(published);
        return history.GetSample(0, first) && published.time == first.time;
    }));
    // Derived by the update before it was published: the energy altitude and the flags of
    // what the file does not hold.
    EXPECT_FALSE(IsUnknown(published.energyAltitude));
    EXPECT_TRUE(published.flags & kPlaneNoVario);
    EXPECT_TRUE(published.flags & kPlaneNoHeading);

    // Time runs on (20 times as fast) until the replay has started again: the history then
    // begins afresh with the first fix.
    std::int32_t most = 0;
    bool restarted = false;
    ASSERT_TRUE(WaitUntil([&] {
        ticks.Advance(10);
        const std::int32_t count = history.GetCount();
        HistSample s;
        restarted = most > 3 && count < most && history.GetSample(0, s) && s.time == first.time;
        most = std::max(most, count);
        return restarted;
    }));
    EXPECT_GE(most, 8); // every fix of the file, and those interpolated between them
    thread.reset();
}

// The computer's wall clock standing at one time for the life of the object.
class ScopedWallClock {
public:
    explicit ScopedWallClock(double oleUtc) {
        const auto ms =
            std::llround((oleUtc + static_cast<double>(codec::kOleEpochDay)) * 86400000.0);
        plat::SetWallClockSource([ms] { return static_cast<std::int64_t>(ms); });
    }
    ~ScopedWallClock() { plat::SetWallClockSource({}); }
    ScopedWallClock(const ScopedWallClock&) = delete;
    ScopedWallClock& operator=(const ScopedWallClock&) = delete;
};

// A receiver falls silent in flight and comes back. The reader's substitute records stood at
// the simulator's start (a place never flown), went into the history and the signed log as
// "V" records, and, carrying the computer's clock 37 minutes ahead of the receiver's, stopped
// the log for the rest of the flight. Now they show the glider where the last fix left it and
// reach neither store; the log takes every fix after the return.
TEST(FlightComputerReader, ASilentReceiverLeavesTheGliderWhereItWasAndOnlyItsFixesAreKept) {
    constexpr double kDeg = std::numbers::pi / 180.0;
    test::TempDir dir;
    readertest::ScopedEnv dataHome{"XDG_DATA_HOME", dir.path().string()};
    readertest::ScopedTestTicks ticks{100000};
    ScopedWallClock wall(DateFromYmd(2023, 7, 15) + TimeFromHms(12, 37, 0, 0));
    readertest::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM4", pty.Slave()));
    test::LiveSettings live;
    live->system.folderFlights = (dir.path() / "Flights").wstring() + L"/";
    live->loger.enable = true;
    live->loger.interval = 1.0 / 86400.0;
    CHistBuf history;
    history.Allocate(200);
    CFlightStat stat;
    CLoger loger;
    ScopedGlobal globals[3]{ScopedGlobal(history), ScopedGlobal(stat), ScopedGlobal(loger)};

    ReaderSettings settings;
    settings.reader = CReaderThread::kModeSerial;
    settings.comParams = L"COM4:9600,N,8,1";
    settings.simLat = 47.5 * kDeg;
    settings.simLon = 11.5 * kDeg;
    settings.simAlt = 1500.0;
    ReaderServices services;
    services.settings = [settings] { return settings; };
    UseFlightComputer(services);
    auto thread = std::make_unique<CReaderThread>(L"ReaderThread", 0, 3, std::move(services));
    thread->Resume();

    std::set<double> fed;
    const auto feed = [&](int i) {
        const readertest::GpsBlock block = readertest::MakeGpsBlock(i, 1000, true);
        CPlaneData published;
        const bool taken = pty.Send(block.text) && WaitUntil([&] {
                               thread->GetPlaneData(published);
                               return std::abs(published.time - block.time) < 1e-9;
                           });
        fed.insert(published.time);
        return taken;
    };
    // A quarter of a minute at 100 km/h: the glider is flying and its log open.
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(feed(i)) << i;
    }
    ASSERT_TRUE(loger.IsOpen());
    const std::filesystem::path log = std::filesystem::path(loger.GetPath());
    const readertest::GpsBlock last = readertest::MakeGpsBlock(14, 1000, true);

    // Silent: a substitute every second, standing where the glider was last seen.
    for (const std::uint32_t now : {105000U, 106000U, 107000U}) {
        const std::uint64_t passes = thread->GetPassCount();
        ticks.Set(now);
        ASSERT_TRUE(WaitUntil([&] { return thread->GetPassCount() >= passes + 2; }));
        CPlaneData substitute;
        thread->GetPlaneData(substitute);
        EXPECT_EQ(substitute.fixStatus, kFixNoData);
        EXPECT_DOUBLE_EQ(substitute.latitude, last.latitude);
        EXPECT_DOUBLE_EQ(substitute.longitude, last.longitude);
        EXPECT_NEAR(substitute.baroAltitude, last.gpsAltitude, 1e-9);
    }

    // Back 45 s later, with the receiver's time.
    for (int i = 60; i < 65; ++i) {
        ASSERT_TRUE(feed(i)) << i;
    }
    thread.reset();

    // The history holds fixes of the receiver only.
    ASSERT_GT(history.GetCount(), 0);
    for (std::int32_t i = 0; i < history.GetCount(); ++i) {
        HistSample sample;
        ASSERT_TRUE(history.GetSample(i, sample));
        EXPECT_EQ(fed.count(sample.time), 1U) << "sample " << i << " at " << sample.time;
    }
    HistSample newest;
    ASSERT_TRUE(history.GetSample(history.GetCount() - 1, newest));
    EXPECT_NEAR(newest.time, readertest::MakeGpsBlock(64, 1000, true).time, 1e-9);

    // So does the log: a record of every fix since the takeoff's replay, those after the
    // return among them, and none at the simulator's start or marked "V".
    std::vector<std::string> times;
    for (const std::string& b : test::LinesStartingWith(test::ReadLines(log), 'B')) {
        times.push_back(b.substr(1, 6));
        EXPECT_EQ(b.find("4730000N01130000E"), std::string::npos) << b;
        EXPECT_EQ(b[24], 'A') << b;
    }
    std::vector<std::string> expected;
    for (int i = 0; i < 15; ++i) {
        expected.push_back("1200" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    }
    for (int i = 0; i < 5; ++i) {
        expected.push_back("12010" + std::to_string(i));
    }
    EXPECT_EQ(times, expected);
    plat::SerialPort::ResetPortTable();
}

} // namespace
