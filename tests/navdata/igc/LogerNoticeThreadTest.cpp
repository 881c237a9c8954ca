// ctest-labels: threads
#include "navdata/igc/Loger.h"

#include "navdata/igc/LogerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// The logger runs on the reader thread; the user interface asks it, from its own thread,
// whether a log is open, which, and what the pilot has to be told.

namespace {

TEST(LogerNoticeThreads, NoticesAreReadWholeWhileTheLoggerWorks) {
    test::LogerSandbox s;
    const std::filesystem::path blocker = s.Flights().parent_path() / "blocker";
    test::WriteFileBytes(blocker, "x");
    const std::wstring good = s->system.folderFlights;
    const std::wstring bad = test::Wide(blocker / "Flights") + L"/";
    CLoger loger;
    constexpr int kRounds = 200;

    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    std::atomic<int> torn{0};
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            std::uint32_t lastSerial = 0;
            while (!done.load()) {
                const LogerNotice n = loger.GetNotice();
                if (n.serial < lastSerial || (n.serial > 0 && n.id != CLoger::kNoticeCreate) ||
                    (n.serial > 0 && n.text.find(L"Cannot create flight log") != 0)) {
                    ++torn;
                }
                lastSerial = n.serial;
                const std::wstring path = loger.GetPath();
                if (!path.empty() && path.find(L".igc") != path.size() - 4) {
                    ++torn;
                }
                (void)loger.IsOpen();
            }
        });
    }
    // The reader thread: takeoffs that fail and that succeed, fixes, landings.
    for (int i = 0; i < kRounds; ++i) {
        s->system.folderFlights = i % 2 == 0 ? bad : good;
        LogerTakeoff takeoff;
        // A flight a day, so that the day's names never run out.
        takeoff.aircraft = test::MakeFix(test::At(2005, 3, 5, 10, 0, 0) + i, 47, 8, 0, 0);
        if (loger.Start(takeoff)) {
            loger.LogFix(takeoff.aircraft);
            loger.Stop();
        }
    }
    done = true;
    for (std::thread& t : readers) {
        t.join();
    }
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(loger.GetNotice().serial, static_cast<std::uint32_t>(kRounds / 2));
    EXPECT_FALSE(loger.IsOpen());
}

} // namespace
