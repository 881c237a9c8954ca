#include "live/computer/LogerFeed.h"

#include "ComputerTestSupport.h"
#include "core/base/Globals.h"
#include "core/base/ZelTime.h"
#include "live/computer/HistBuf.h"
#include "navdata/igc/IgcSecurity.h"
#include "navdata/task/Task.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// The aircraft state and the flight history as the IGC logger takes them.

namespace {

using test::At;

test::Fix State(double seconds, double altitude) {
    test::Fix s;
    s.time = At(seconds);
    s.latitude = 47.5 * test::kDeg;
    s.longitude = 8.5 * test::kDeg;
    s.baroAltitude = altitude;
    s.gpsAltitude = altitude + 30;
    s.flags = kPlaneFlying | kPlaneNoVario;
    s.fixStatus = kFix3D;
    return s;
}

// The bytes of the one log in the folder; empty when there is not exactly one.
std::string OnlyLog(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> logs;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        logs.push_back(entry.path());
    }
    return logs.size() == 1 ? test::ReadFileBytes(logs[0]) : std::string();
}

TEST(LogerFeed, StateAndSamplesBecomeFixes) {
    const test::Fix s = State(10, 1200);
    const LogerFix f = LogerFixOf(s);
    EXPECT_EQ(f.flags, kPlaneFlying | kPlaneNoVario);
    EXPECT_EQ(f.time, s.time);
    EXPECT_EQ(f.latitude, s.latitude);
    EXPECT_EQ(f.longitude, s.longitude);
    EXPECT_EQ(f.altitude, 1200);
    EXPECT_EQ(f.gpsAltitude, 1230);
    // The logger's own names for the state's flag bits are the state's.
    EXPECT_EQ(CLoger::kFlagFlying, kPlaneFlying);
    EXPECT_EQ(CLoger::kFlagNoValidFix, kPlaneNoValidFix);

    HistSample sample;
    sample.flags = kPlaneNoValidFix;
    sample.time = At(5);
    sample.latitude = 0.5F;
    sample.longitude = 0.25F;
    const LogerFix h = LogerFixOf(sample);
    EXPECT_EQ(h.flags, kPlaneNoValidFix);
    EXPECT_EQ(h.latitude, 0.5);
    EXPECT_EQ(h.longitude, 0.25);
    EXPECT_UNKNOWN(h.altitude); // the float's unknown value stays unknown
    EXPECT_UNKNOWN(h.gpsAltitude);
}

TEST(LogerFeed, ReplaySamplesReachFiveMinutesBack) {
    test::LiveSettings settings;
    CHistBuf history;
    EXPECT_TRUE(LogerReplaySamples(history, At(0)).empty());
    history.Allocate(2000);
    for (int t = 0; t < 600; t += 2) {
        history.AddSample(State(t, 1000 + t), false);
    }
    // From the last sample not later than 300 s before, to the newest.
    std::vector<LogerFix> samples = LogerReplaySamples(history, At(601));
    ASSERT_FALSE(samples.empty());
    EXPECT_NEAR(samples.front().time, At(300), 1e-9);
    EXPECT_NEAR(samples.back().time, At(598), 1e-9);
    EXPECT_EQ(samples.size(), 150u);
    EXPECT_EQ(samples.back().altitude, 1598);
    // An unknown time hands the whole history.
    EXPECT_EQ(LogerReplaySamples(history, UnknownValue).size(), 300u);
}

// The takeoff through the feed: the log replays the history the feed hands over.
TEST(LogerFeed, TakeoffFromTheAircraftStateAndTheHistory) {
    test::LiveSettings settings;
    test::TempDir flights;
    settings->system.folderFlights = flights.path().wstring() + L"/";
    settings->loger.enable = true;
    settings->loger.interval = 4.0 / 86400.0;
    CHistBuf history;
    history.Allocate(2000);
    for (int t = 0; t < 600; ++t) {
        history.AddSample(State(t, 1000), false);
    }
    const test::Fix now = State(600, 1000);
    LogerTakeoff takeoff;
    takeoff.aircraft = LogerFixOf(now);
    const std::vector<LogerFix> samples = LogerReplaySamples(history, now.time);
    takeoff.history = samples;
    CLoger loger;
    ASSERT_TRUE(loger.Start(takeoff));
    loger.LogFix(LogerFixOf(now));
    loger.Stop();
    const std::string bytes = OnlyLog(flights.path());
    ASSERT_FALSE(bytes.empty());
    std::size_t records = 0;
    for (std::size_t at = bytes.find("\r\nB"); at != std::string::npos;
         at = bytes.find("\r\nB", at + 1)) {
        ++records;
    }
    EXPECT_EQ(records, 76u); // 300 s back every 4 s, and the takeoff fix
    EXPECT_EQ(VerifyIgcSeal(bytes, IgcSecurityKey::BuiltIn()).check, IgcSealCheck::Valid);
}

// The takeoff declares the flown task "Task" in the log, with the log's prefixes.
TEST(LogerFeed, TakeoffDeclaresTheFlownTask) {
    test::LiveSettings settings;
    test::TempDir flights;
    settings->system.folderFlights = flights.path().wstring() + L"/";
    settings->loger.enable = true;
    EXPECT_EQ(LogerDeclaration(), L""); // no task

    CTask task(L"Task");
    ScopedGlobal global(task);
    EXPECT_EQ(LogerDeclaration(), L""); // no points
    for (const double east : {8.5, 9.0, 8.5}) {
        CTaskPoint* point = task.AddPoint(false);
        point->lat = 47.5 * test::kDeg;
        point->lon = east * test::kDeg;
        point->name = east == 9.0 ? L"Turn\r\nB1200000000000000000000A0000000000" : L"Home";
    }
    task.Recalculate();
    const double written = At(0);
    const std::wstring declaration = LogerDeclaration(written);
    EXPECT_EQ(declaration, task.WriteIgcDeclaration(nullptr, CLoger::kZonePrefix,
                                                    CLoger::kOptionsPrefix, written));

    LogerTakeoff takeoff;
    takeoff.aircraft = LogerFixOf(State(600, 1000));
    takeoff.declaration = LogerDeclaration();
    CLoger loger;
    ASSERT_TRUE(loger.Start(takeoff));
    loger.Stop();
    const std::string bytes = OnlyLog(flights.path());
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(bytes.find("\r\nC4730000N00830000EHome\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\r\nC4730000N00900000ETurn  B1200000000000000000000A0000000000\r\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("\r\nLZMMOZ=-1,Style="), std::string::npos);
    EXPECT_NE(bytes.find("\r\nLZMMOZ=1,Style="), std::string::npos);
    EXPECT_NE(bytes.find("\r\nLZMMTSK,TaskTime=0s\r\n"), std::string::npos);
    // The name's line break made no B record of its own.
    EXPECT_EQ(bytes.find("\nB12"), std::string::npos);
    EXPECT_EQ(VerifyIgcSeal(bytes, IgcSecurityKey::BuiltIn()).check, IgcSealCheck::Valid);
}

} // namespace
