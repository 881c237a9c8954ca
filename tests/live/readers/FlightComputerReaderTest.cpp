// ctest-labels: threads
// The reader thread with the flight computer's services: every published fix has passed the
// per-fix update, and a replay that starts again begins a new flight.

#include "live/computer/ComputerTestSupport.h"
#include "live/computer/FlightStat.h"
#include "live/computer/FltOpt.h"
#include "live/computer/HistBuf.h"
#include "live/computer/PlaneUpdate.h"
#include "live/computer/Thermals.h"
#include "live/computer/WindContainer.h"
#include "live/readers/ReaderTestSupport.h"
#include "live/readers/ReaderThread.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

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

} // namespace
