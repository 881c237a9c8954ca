#include "navdata/igc/Loger.h"

#include "core/codec/Md5.h"
#include "navdata/igc/IgcSecurity.h"
#include "navdata/igc/LogerResume.h"
#include "navdata/igc/LogerTestSupport.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test::At;
using test::kSecond;
using test::kT0;
using test::LogerSandbox;
using test::MakeFix;
using test::ReadLines;
using test::TakeoffAt;

// ---- names --------------------------------------------------------------------------------

TEST(Loger, FileNamesCountTheFlightsOfADay) {
    LogerSandbox s;
    CLoger loger;
    const double morning = DateFromYmd(2005, 3, 5) + 0.4;
    EXPECT_EQ(loger.MakeFileName(morning), L"535XZMM1.igc");
    EXPECT_EQ(loger.MakeFileName(morning + 0.1), L"535XZMM2.igc");
    EXPECT_EQ(loger.MakeFileName(morning + 1.0), L"536XZMM1.igc");
    EXPECT_EQ(s->loger.lastFlight, static_cast<int>(DateFromYmd(2005, 3, 6)));
    EXPECT_EQ(s->loger.flightCount, 1);

    s->loger.lastFlight = 0;
    s->hasLoggerId = true;
    s->loggerId = 1;
    EXPECT_EQ(loger.MakeFileName(morning), L"535X0011.igc");
    s->loggerId = 46655;
    EXPECT_EQ(loger.MakeFileName(morning), L"535XZZZ2.igc");

    // The tenth log of a day is "A", the 35th "Z", every one after "_".
    s->loger.flightCount = 9;
    EXPECT_EQ(loger.MakeFileName(morning).substr(7), L"A.igc");
    s->loger.flightCount = 34;
    EXPECT_EQ(loger.MakeFileName(morning).substr(7), L"Z.igc");
    EXPECT_EQ(loger.MakeFileName(morning).substr(7), L"_.igc");
    EXPECT_EQ(loger.MakeFileName(morning).substr(7), L"_.igc");

    s->hasLoggerId = false;
    EXPECT_EQ(loger.MakeFileName(DateFromYmd(2019, 12, 31) + 0.5), L"9CVXZMM1.igc");

    for (const wchar_t* name : {L"535XZMM1.igc", L"535X0011.igc", L"9CVXZZZ_.igc"}) {
        EXPECT_TRUE(CLoger::IsLogFileName(name)) << name;
    }
    for (const wchar_t* name : {L"535XZMM1.IGC", L"535YZMM1.igc", L"535XZMM1.igcx", L"a35XZMM1.igc",
                                L"../XZMM1.igc", L"535XZMM.igc", L""}) {
        EXPECT_FALSE(CLoger::IsLogFileName(name)) << name;
    }
}

// ---- the file -----------------------------------------------------------------------------

TEST(Loger, LogHoldsHeaderDeclarationRecordsAndSeal) {
    LogerSandbox s;
    s->qnhCorrection = 20.0;
    CLoger loger;
    LogerTakeoff t = TakeoffAt(kT0);
    t.declaration = L"C050305090703050305000001\r\n"
                    L"C4730000N00830000ETakeoff\r\n"
                    L"C4740000N00840000ETurn\r\n"
                    L"C4730000N00830000ELanding\r\n"
                    L"LZMMOZ=-1,Style=2,R1=3.000km\r\n"
                    L"LZMMTSK,TaskTime=0";
    t.deviceName = L"LX1600";
    t.deviceSerial = L"4711";
    ASSERT_TRUE(loger.Start(t));
    EXPECT_TRUE(loger.IsOpen());
    const fs::path path = s.OpenLog();
    EXPECT_EQ(path, s.Flights() / "535XZMM1.igc");
    EXPECT_EQ(loger.GetPath(), s->openLogPath);
    EXPECT_TRUE(fs::exists(s.Record()));

    loger.LogFix(t.aircraft);
    loger.LogFix(MakeFix(kT0 + 4 * kSecond, -33.5, -70.25, 1500.4, 1480.9));
    loger.Stop();
    EXPECT_FALSE(loger.IsOpen());
    EXPECT_TRUE(s->openLogPath.empty());
    EXPECT_TRUE(loger.GetPath().empty());
    EXPECT_FALSE(fs::exists(s.Record()));

    const std::vector<std::string> expected = {
        "AZMM000FLIGHT:1",
        "HFDTE050305",
        "HFFXA100",
        "HFPLTPILOT:Jane Doe",
        "HFGTYGLIDERTYPE:ASW 20",
        "HFGIDGLIDERID:D-1234",
        "HFDTM100GPSDATUM:WGS-1984",
        "HFRFWFIRMWAREVERSION:2.3",
        "HFFTYFRTYPE:Zelmar Roroze",
        "HFGPS:LX1600,4711",
        "HFCIDCOMPETITIONID:ZM",
        "HFCCLCOMPETITIONCLASS:Club",
        "C050305090703050305000001",
        "C4730000N00830000ETakeoff",
        "C4740000N00840000ETurn",
        "C4730000N00830000ELanding",
        "LZMMOZ=-1,Style=2,R1=3.000km",
        "LZMMTSK,TaskTime=0",
        "B1000004730000N00830000EA0048000520", // standard pressure: 500 m less 20 m
        "B1000043330000S07015000WA0148001480",
    };
    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), expected.size() + 2);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i], expected[i]) << i;
    }
    // The security record: "G00" and nine groups, "G" and seven.
    EXPECT_EQ(lines[expected.size()].size(), 75u);
    EXPECT_EQ(lines[expected.size()].substr(0, 3), "G00");
    EXPECT_EQ(lines[expected.size() + 1].size(), 57u);
    EXPECT_EQ(lines[expected.size() + 1][0], 'G');
    EXPECT_EQ(test::CheckSeal(path), IgcSealCheck::Valid);

    // Our own reader takes the log back.
    CFlight flight;
    int error = 0;
    ASSERT_TRUE(flight.Load(path, 0, error));
    ASSERT_EQ(flight.GetCount(), 2);
    EXPECT_EQ(flight.GetDeclaration().plt, L"Jane Doe");
    EXPECT_NEAR(flight.GetAt(1).lat, -33.5 * test::kDegToRad, 1e-9);
    EXPECT_NEAR(flight.GetAt(1).lon, -70.25 * test::kDegToRad, 1e-9);
}

TEST(Loger, RecordsFollowTheInterval) {
    LogerSandbox s;
    CLoger loger;
    ASSERT_TRUE(loger.Start(TakeoffAt(kT0)));
    // Fixes every second: a record about every 4 s.
    for (int i = 0; i <= 20; ++i) {
        loger.LogFix(MakeFix(kT0 + i * kSecond, 47.5, 8.5, 500, 520));
    }
    // A fix 3.75 s after the last record is not written, one 3.85 s after it is.
    const double last = kT0 + 20 * kSecond;
    EXPECT_FALSE(loger.WriteFix(0, last + 3.75 * kSecond, 0.1, 0.8, 500, 520));
    EXPECT_TRUE(loger.WriteFix(0, last + 3.85 * kSecond, 0.1, 0.8, 500, 520));
    loger.Stop();
    std::vector<std::string> times;
    for (const std::string& b :
         test::LinesStartingWith(ReadLines(s.Flights() / "535XZMM1.igc"), 'B')) {
        times.push_back(b.substr(1, 6));
    }
    EXPECT_EQ(times, (std::vector<std::string>{"100000", "100004", "100008", "100012", "100016",
                                               "100020", "100023"}));

    // An interval of 1 s takes every fix, an unusable one falls back to 4 s.
    s->loger.interval = 1.0 * kSecond;
    ASSERT_TRUE(loger.Start(TakeoffAt(kT0)));
    int written = 0;
    for (int i = 0; i < 5; ++i) {
        written += loger.WriteFix(0, kT0 + i * kSecond, 0.1, 0.8, 0, 0) ? 1 : 0;
    }
    EXPECT_EQ(written, 5);
    s->loger.interval = -1.0;
    EXPECT_FALSE(loger.WriteFix(0, kT0 + 6 * kSecond, 0.1, 0.8, 0, 0));
    EXPECT_TRUE(loger.WriteFix(0, kT0 + 8 * kSecond, 0.1, 0.8, 0, 0));
    loger.Stop();
}

// An invalid position repeats the last valid one marked "V"; unknown altitudes repeat the
// last known ones; the aircraft's no-valid-fix flag marks "V"; altitudes keep their five
// places.
TEST(Loger, InvalidValuesRepeatTheLastGoodOnes) {
    LogerSandbox s;
    s->loger.interval = 1.0 * kSecond;
    CLoger loger;
    ASSERT_TRUE(loger.Start(TakeoffAt(kT0)));
    struct Case {
        double lat, lon, press, gps;
        std::uint16_t flags;
        const char* record;
    };
    const double u = UnknownValue;
    const Case cases[] = {
        {47.5, 8.5, 500.9, 520.2, 0, "4730000N00830000EA0050000520"},
        {u, 9.0, u, u, 0, "4730000N00900000EV0050000520"},
        {47.0, u, 600, u, 0, "4700000N00900000EV0060000520"},
        {95.0, 181.0, -5.7, 700, 0, "4700000N00900000EV-000500700"},
        {46.0, 7.0, 123456, -20000, CLoger::kFlagNoValidFix, "4600000N00700000EV99999-9999"},
        {std::nan(""), 7.5, std::nan(""), 1e300, 0, "4600000N00730000EV99999-9999"},
        {-0.0001 / 60, -0.0001 / 60, 0, 0, 0, "0000000S00000000WA0000000000"},
        {12.99999999, 0.0000001, 0, 0, 0, "1300000N00000000EA0000000000"},
        {-90, 180, 0, 0, 0, "9000000S18000000EA0000000000"},
    };
    int second = 0;
    for (const Case& c : cases) {
        EXPECT_TRUE(loger.WriteFix(c.flags, kT0 + second * kSecond, c.lon * test::kDegToRad,
                                   c.lat * test::kDegToRad, c.press, c.gps));
        ++second;
    }
    loger.Stop();
    const auto records = test::LinesStartingWith(ReadLines(s.Flights() / "535XZMM1.igc"), 'B');
    ASSERT_EQ(records.size(), std::size(cases));
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].substr(7), cases[i].record) << i;
    }
}

// A history of ten minutes before takeoff is replayed from five minutes before it, thinned to
// the interval, with the aircraft's GPS altitude in every record.
TEST(Loger, TakeoffReplaysTheLastFiveMinutes) {
    LogerSandbox s;
    s->qnhCorrection = 50.0;
    std::vector<LogerFix> history;
    for (int i = 600; i >= 1; --i) {
        history.push_back(MakeFix(kT0 - i * kSecond, 47.5, 8.5, 1600 - i, 9999, 0));
    }
    LogerTakeoff t = TakeoffAt(kT0);
    t.aircraft.gpsAltitude = 777;
    t.history = history;
    CLoger loger;
    ASSERT_TRUE(loger.Start(t));
    loger.LogFix(t.aircraft);
    loger.Stop();
    const auto records = test::LinesStartingWith(ReadLines(s.Flights() / "535XZMM1.igc"), 'B');
    ASSERT_EQ(records.size(), 76u); // 9:55:00, 9:55:04, ... 9:59:56, then the takeoff fix
    EXPECT_EQ(records.front(), "B0955004730000N00830000EA0125000777"); // 1300 m less 50 m
    EXPECT_EQ(records[1].substr(0, 7), "B095504");
    EXPECT_EQ(records[74], "B0959564730000N00830000EA0154600777");
    EXPECT_EQ(records.back(), "B1000004730000N00830000EA0045000777");
    for (const std::string& r : records) {
        EXPECT_EQ(r.substr(30), "00777");
    }
    // The log is dated by its first record.
    EXPECT_EQ(ReadLines(s.Flights() / "535XZMM1.igc")[1], "HFDTE050305");
}

TEST(Loger, ReplayOfAnOldOrEmptyHistory) {
    LogerSandbox s;
    CLoger loger;
    // Every sample older than five minutes: only the newest is replayed.
    std::vector<LogerFix> old = {MakeFix(kT0 - 900 * kSecond, 47, 8, 100, 0),
                                 MakeFix(kT0 - 800 * kSecond, 47, 8, 200, 0)};
    LogerTakeoff t = TakeoffAt(kT0);
    t.history = old;
    ASSERT_TRUE(loger.Start(t));
    loger.Stop();
    auto records = test::LinesStartingWith(ReadLines(s.Flights() / "535XZMM1.igc"), 'B');
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].substr(0, 7), "B094640");

    // No aircraft time: five minutes back from the newest sample.
    std::vector<LogerFix> recent;
    for (int i = 0; i < 600; i += 10) {
        recent.push_back(MakeFix(kT0 + i * kSecond, 47, 8, 100, 0));
    }
    t.history = recent;
    t.aircraft.time = UnknownValue;
    ASSERT_TRUE(loger.Start(t));
    const fs::path fromNewest = s.OpenLog();
    loger.Stop();
    records = test::LinesStartingWith(ReadLines(fromNewest), 'B');
    ASSERT_EQ(records.size(), 31u);
    EXPECT_EQ(records[0].substr(0, 7), "B100450");

    // No history and no time: a log of the current date, with no record yet. The clock is
    // a fake one a minute before midnight, so the date is known, and the day cannot change
    // between the log's start and the check.
    test::FakeClock clock;
    clock.SetUtc(DateFromYmd(2024, 2, 29) + TimeFromHms(23, 59, 0, 0));
    LogerTakeoff none;
    ASSERT_TRUE(loger.Start(none));
    const fs::path second = s.OpenLog();
    loger.Stop();
    EXPECT_TRUE(test::LinesStartingWith(ReadLines(second), 'B').empty());
    EXPECT_EQ(ReadLines(second)[1], "HFDTE290224");
    EXPECT_EQ(test::CheckSeal(second), IgcSealCheck::Valid);
}

// Texts from the settings, the device and the task cannot end a line of a signed log.
TEST(Loger, ControlCharactersCannotInjectLines) {
    LogerSandbox s;
    s->loger.pilot.SetAt(0, L"Jane\r\nB1000004730000N00830000EA0000000000");
    s->system.polar.name = L"ASW\x01"
                           L"20\x7F";
    s->loger.regNum.SetAt(0, L"D-\x85"
                             L"1234\x2028\x4E2D");
    s->loger.cid.SetAt(0, L"\nG00");
    s->loger.ccl.SetAt(0, L"Club\r");
    LogerTakeoff t = TakeoffAt(kT0);
    t.deviceName = L"Dev\ritem";
    t.deviceSerial = L"\x1B[2J";
    t.declaration = L"C4730000N00830000E\tPoint\x0B\r\n\r\nLZMMTSK,X=1\x0C";
    CLoger loger;
    ASSERT_TRUE(loger.Start(t));
    loger.Stop();
    const fs::path path = s.Flights() / "535XZMM1.igc";
    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 14u + 2u);
    EXPECT_EQ(lines[3], "HFPLTPILOT:Jane  B1000004730000N00830000EA0000000000");
    EXPECT_EQ(lines[4], "HFGTYGLIDERTYPE:ASW 20 ");
    EXPECT_EQ(lines[5], "HFGIDGLIDERID:D- 1234 ?"); // a character the code page lacks is "?"
    EXPECT_EQ(lines[9], "HFGPS:Dev item, [2J");
    EXPECT_EQ(lines[10], "HFCIDCOMPETITIONID: G00");
    EXPECT_EQ(lines[11], "HFCCLCOMPETITIONCLASS:Club ");
    EXPECT_EQ(lines[12], "C4730000N00830000E Point ");
    EXPECT_EQ(lines[13], "LZMMTSK,X=1 ");
    for (const std::string& line : lines) {
        for (char c : line) {
            EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
        }
    }
    EXPECT_TRUE(test::LinesStartingWith(lines, 'B').empty());
    EXPECT_EQ(test::CheckSeal(path), IgcSealCheck::Valid);

    using namespace std::string_view_literals;
    EXPECT_EQ(CLoger::FieldText(L"a\x00"
                                L"b\x1F\x7F\x80\x9F\xA0\x2029z"sv),
              std::wstring(L"a b    \xA0 z"));
}

// ---- files that are there already, failures ----------------------------------------------

TEST(Loger, NewLogNeverReplacesAFile) {
    LogerSandbox s;
    fs::create_directories(s.Flights());
    test::WriteFileBytes(s.Flights() / "535XZMM1.igc", "precious");
    const fs::path elsewhere = s.Flights().parent_path() / "elsewhere.igc";
    fs::create_symlink(elsewhere, s.Flights() / "535XZMM2.igc");
    CLoger loger;
    ASSERT_TRUE(loger.Start(TakeoffAt(kT0)));
    EXPECT_EQ(s.OpenLog(), s.Flights() / "535XZMM3.igc");
    EXPECT_EQ(s->loger.flightCount, 3);
    loger.Stop();
    EXPECT_EQ(test::ReadFileBytes(s.Flights() / "535XZMM1.igc"), "precious");
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_EQ(ReadLines(s.Flights() / "535XZMM3.igc")[0], "AZMM000FLIGHT:3");

    // Every name left taken: the pilot is told, nothing is replaced.
    s->loger.flightCount = 34;
    test::WriteFileBytes(s.Flights() / "535XZMMZ.igc", "z");
    test::WriteFileBytes(s.Flights() / "535XZMM_.igc", "_");
    EXPECT_FALSE(loger.Start(TakeoffAt(kT0)));
    EXPECT_FALSE(loger.IsOpen());
    const LogerNotice notice = loger.GetNotice();
    EXPECT_EQ(notice.id, CLoger::kNoticeCreate);
    EXPECT_NE(notice.text.find(L"535XZMM_.igc"), std::wstring::npos);
    EXPECT_NE(notice.text.find(L"File exists"), std::wstring::npos);
    EXPECT_EQ(test::ReadFileBytes(s.Flights() / "535XZMM_.igc"), "_");
}

TEST(Loger, LogThatCannotBeCreatedTellsThePilot) {
    LogerSandbox s;
    CLoger loger;
    EXPECT_EQ(loger.GetNotice().serial, 0u);
    const fs::path blocker = s.Flights().parent_path() / "blocker";
    test::WriteFileBytes(blocker, "x");
    s->system.folderFlights = test::Wide(blocker / "Flights") + L"/";
    EXPECT_FALSE(loger.Start(TakeoffAt(kT0)));
    EXPECT_FALSE(loger.IsOpen());
    LogerNotice notice = loger.GetNotice();
    EXPECT_EQ(notice.id, CLoger::kNoticeCreate);
    EXPECT_EQ(notice.serial, 1u);
    EXPECT_EQ(notice.text, L"Cannot create flight log " + s->system.folderFlights +
                               L"535XZMM1.igc: Not a directory");
    loger.LogFix(MakeFix(kT0, 47, 8, 0, 0)); // nothing open, nothing happens
    EXPECT_EQ(loger.GetNotice().serial, 1u);

    s->system.folderFlights.clear();
    EXPECT_FALSE(loger.Start(TakeoffAt(kT0)));
    notice = loger.GetNotice();
    EXPECT_EQ(notice.serial, 2u);
    EXPECT_NE(notice.text.find(L"no flights folder"), std::wstring::npos);
}

TEST(Loger, DisabledLoggingWritesNothing) {
    LogerSandbox s;
    s->loger.enable = false;
    CLoger loger;
    EXPECT_FALSE(loger.Start(TakeoffAt(kT0)));
    loger.LogFix(MakeFix(kT0, 47, 8, 0, 0));
    loger.Stop();
    EXPECT_FALSE(fs::exists(s.Flights()));
    EXPECT_FALSE(fs::exists(s.Record()));
    EXPECT_EQ(loger.GetNotice().serial, 0u);
}

TEST(Loger, WithoutSettingsNothingIsLogged) {
    CLoger loger;
    EXPECT_FALSE(loger.IsOpen());
    EXPECT_FALSE(loger.Start(TakeoffAt(kT0)));
    EXPECT_FALSE(loger.WriteLine(L"X"));
    EXPECT_FALSE(loger.WriteFix(0, kT0, 0, 0, 0, 0));
    EXPECT_FALSE(loger.WriteSignature());
    loger.Stop();
}

// A takeoff while a log is open signs and closes that one first.
TEST(Loger, TakeoffWhileOpenSignsTheOpenLog) {
    LogerSandbox s;
    CLoger loger;
    ASSERT_TRUE(loger.Start(TakeoffAt(kT0)));
    loger.LogFix(MakeFix(kT0, 47, 8, 100, 100));
    ASSERT_TRUE(loger.Start(TakeoffAt(kT0 + 600 * kSecond)));
    EXPECT_EQ(test::CheckSeal(s.Flights() / "535XZMM1.igc"), IgcSealCheck::Valid);
    EXPECT_EQ(s.OpenLog(), s.Flights() / "535XZMM2.igc");
    EXPECT_EQ(test::CheckSeal(s.Flights() / "535XZMM2.igc"), IgcSealCheck::NoSeal);
    loger.Stop();
    EXPECT_EQ(test::CheckSeal(s.Flights() / "535XZMM2.igc"), IgcSealCheck::Valid);
    loger.Stop(); // nothing open: nothing happens
    EXPECT_EQ(s.Logs().size(), 2u);
}

// Writes that fail (here a file size limit) are told once, cut back to the last whole line,
// and the log goes on and signs soundly when writing works again.
TEST(Loger, FailedWritesAreToldAndLeaveTheLogSound) {
    LogerSandbox s;
    s->loger.interval = 1.0 * kSecond;
    CLoger loger;
    ASSERT_TRUE(loger.Start(TakeoffAt(kT0)));
    loger.LogFix(MakeFix(kT0, 47, 8, 100, 100));
    const fs::path path = s.OpenLog();
    const auto size = static_cast<rlim_t>(fs::file_size(path));

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = size + 50; // one record more, then half of one
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    for (int i = 1; i <= 4; ++i) {
        loger.LogFix(MakeFix(kT0 + i * kSecond, 47, 8, 100 + i, 100));
    }
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, previous);

    const LogerNotice notice = loger.GetNotice();
    EXPECT_EQ(notice.id, CLoger::kNoticeWrite);
    EXPECT_EQ(notice.serial, 1u); // told once for the three failed records
    EXPECT_EQ(notice.text, L"Cannot write flight log " + s->openLogPath + L": File too large");
    EXPECT_EQ(fs::file_size(path), size + 37); // the whole record that fitted, no piece of one

    loger.LogFix(MakeFix(kT0 + 5 * kSecond, 47, 8, 105, 100));
    loger.Stop();
    const auto records = test::LinesStartingWith(ReadLines(path), 'B');
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].substr(0, 7), "B100001");
    EXPECT_EQ(records[2].substr(0, 7), "B100005");
    EXPECT_EQ(test::CheckSeal(path), IgcSealCheck::Valid);

    // A log whose header cannot be written is no log: it goes, and the pilot is told.
    small.rlim_cur = 10;
    std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool started = loger.Start(TakeoffAt(kT0 + 60 * kSecond));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(started);
    EXPECT_FALSE(loger.IsOpen());
    EXPECT_TRUE(loger.GetPath().empty());
    EXPECT_EQ(loger.GetNotice().id, CLoger::kNoticeWrite);
    EXPECT_GT(loger.GetNotice().serial, 1u);
    EXPECT_EQ(s.Logs(), std::vector<fs::path>{path});
    EXPECT_FALSE(fs::exists(s.Record()));
}

// The times of a log's B records, "hhmmss" each.
std::vector<std::string> RecordTimes(const fs::path& log) {
    std::vector<std::string> times;
    for (const std::string& b : test::LinesStartingWith(ReadLines(log), 'B')) {
        times.push_back(b.substr(1, 6));
    }
    return times;
}

// The receiver's clock that jumped ahead and came back (a wrong time once, a day that wrapped
// without its date) stalled the log until the clock reached the wrong time again: a fix
// within the interval of the last record either way is left out, a step back beyond it is
// logged.
TEST(Loger, AClockThatWentBackIsFollowedAndOnlyFixesWithinTheIntervalAreLeftOut) {
    LogerSandbox s;
    CLoger loger;
    ASSERT_TRUE(loger.Start(TakeoffAt(kT0)));
    for (const double seconds : {0.0, 4.0, 3600.0, 8.0, 8.0, 10.0, 12.0, 16.0}) {
        loger.LogFix(MakeFix(kT0 + seconds * kSecond, 47.5, 8.5, 500, 520));
    }
    // Just before midnight, then the same day's early morning: the date did not move on.
    loger.LogFix(MakeFix(At(2005, 3, 5, 23, 59, 58), 47.5, 8.5, 500, 520));
    loger.LogFix(MakeFix(At(2005, 3, 5, 0, 0, 2), 47.5, 8.5, 500, 520));
    const fs::path log = s.OpenLog();
    loger.Stop();
    EXPECT_EQ(RecordTimes(log), (std::vector<std::string>{"100000", "100004", "110000", "100008",
                                                          "100012", "100016", "235958", "000002"}));
    EXPECT_EQ(test::CheckSeal(log), IgcSealCheck::Valid);
}

// The file size limit of the process for a scope, with SIGXFSZ ignored so that a write past
// it fails as a write: a disk that is full until the object goes.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes) : m_previous(std::signal(SIGXFSZ, SIG_IGN)) {
        m_ok = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        rlimit small = m_old;
        small.rlim_cur = bytes;
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FullDisk() {
        (void)setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_previous);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool Ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_previous)(int);
    bool m_ok = false;
};

// A takeoff on a full disk lost the whole flight: the log could not be begun and was never
// tried again. Now the pilot is told once, and the first fix once there is room begins the
// log, under the day's next name (the failed tries used none).
TEST(Loger, ATakeoffOnAFullDiskIsToldOnceAndTheFlightIsLoggedOnceThereIsRoom) {
    LogerSandbox s;
    s->loger.interval = 1.0 * kSecond;
    const std::int32_t lastFlight = s->loger.lastFlight;
    const std::int32_t flightCount = s->loger.flightCount;
    CLoger loger;
    {
        FullDisk full(0);
        ASSERT_TRUE(full.Ok());
        EXPECT_FALSE(loger.Start(TakeoffAt(kT0)));
        for (int i = 1; i <= 5; ++i) {
            loger.LogFix(MakeFix(kT0 + i * kSecond, 47.5, 8.5, 500, 520));
        }
        EXPECT_FALSE(loger.IsOpen());
    }
    LogerNotice notice = loger.GetNotice();
    EXPECT_EQ(notice.id, CLoger::kNoticeWrite);
    EXPECT_EQ(notice.serial, 1u); // once for the takeoff and the five tries
    EXPECT_TRUE(s.Logs().empty());
    EXPECT_EQ(s->loger.lastFlight, lastFlight);
    EXPECT_EQ(s->loger.flightCount, flightCount);

    // On the ground nothing begins; in flight the next fix does.
    loger.LogFix(MakeFix(kT0 + 6 * kSecond, 47.5, 8.5, 500, 520, 0));
    EXPECT_FALSE(loger.IsOpen());
    for (int i = 7; i <= 9; ++i) {
        loger.LogFix(MakeFix(kT0 + i * kSecond, 47.5, 8.5, 500, 520));
    }
    ASSERT_TRUE(loger.IsOpen());
    const fs::path log = s.OpenLog();
    EXPECT_EQ(log, s.Flights() / "535XZMM1.igc");
    loger.Stop();
    EXPECT_EQ(ReadLines(log)[0], "AZMM000FLIGHT:1");
    EXPECT_EQ(RecordTimes(log), (std::vector<std::string>{"100007", "100008", "100009"}));
    EXPECT_EQ(test::CheckSeal(log), IgcSealCheck::Valid);
    EXPECT_EQ(loger.GetNotice().serial, 1u);
    EXPECT_EQ(s.Logs(), std::vector<fs::path>{log});
}

// The immutable attribute of a file for a scope: every write to it and every cut of it fails
// (EPERM) until it goes, as on a card that was pulled and put back. Needs the right to set it
// (CAP_LINUX_IMMUTABLE) and a file system that has it.
class ImmutableFile {
public:
    explicit ImmutableFile(const fs::path& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        long flags = 0;
        if (m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_set = ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~ImmutableFile() { Clear(); }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool Set() const { return m_set; }
    void Clear() {
        long flags = 0;
        if (m_set && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~static_cast<long>(FS_IMMUTABLE_FL);
            m_set = ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) != 0;
        }
        if (m_fd >= 0 && !m_set) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd;
    bool m_set = false;
};

// A write that failed and could not even be cut back gave the log up for the rest of the
// flight. Now the log is closed, the pilot told once, and the first fix once the file can be
// written again continues it where the last good record ended, when its bytes are still
// those written (a torn line after them is cut off); otherwise a new log takes the flight.
TEST(Loger, ALogThatCouldNotBeCutBackGoesOnOnceItCanBeWritten) {
    struct Case {
        const char* meanwhile;
        std::function<void(const fs::path&)> spoil;
        bool sameFile;
    };
    const std::vector<Case> cases = {
        {"nothing", [](const fs::path&) {}, true},
        {"a torn line after the last record",
         [](const fs::path& log) {
             std::ofstream(log, std::ios::binary | std::ios::app) << "B10000247300";
         },
         true},
        {"a byte changed",
         [](const fs::path& log) {
             std::string bytes = test::ReadFileBytes(log);
             bytes[1] = 'X';
             test::WriteFileBytes(log, bytes);
         },
         false},
        {"removed", [](const fs::path& log) { fs::remove(log); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        LogerSandbox s;
        s->loger.interval = 1.0 * kSecond;
        CLoger loger;
        ASSERT_TRUE(loger.Start(TakeoffAt(kT0)));
        loger.LogFix(MakeFix(kT0, 47.5, 8.5, 500, 520));
        const fs::path log = s.OpenLog();
        {
            ImmutableFile locked(log);
            if (!locked.Set()) {
                GTEST_SKIP() << "the immutable attribute cannot be set here";
            }
            loger.LogFix(MakeFix(kT0 + 1 * kSecond, 47.5, 8.5, 500, 520));
            EXPECT_FALSE(loger.IsOpen());
            loger.LogFix(MakeFix(kT0 + 2 * kSecond, 47.5, 8.5, 500, 520));
            EXPECT_FALSE(loger.IsOpen());
        }
        const LogerNotice notice = loger.GetNotice();
        EXPECT_EQ(notice.serial, 1u);
        EXPECT_EQ(notice.text,
                  L"Cannot write flight log " + test::Wide(log) + L": Operation not permitted");
        c.spoil(log);
        const std::string spoiled = fs::exists(log) ? test::ReadFileBytes(log) : std::string();

        loger.LogFix(MakeFix(kT0 + 3 * kSecond, 47.5, 8.5, 500, 520));
        ASSERT_TRUE(loger.IsOpen());
        loger.LogFix(MakeFix(kT0 + 4 * kSecond, 47.5, 8.5, 500, 520));
        const fs::path now = s.OpenLog();
        loger.Stop();
        EXPECT_EQ(loger.GetNotice().serial, 1u);
        EXPECT_EQ(test::CheckSeal(now), IgcSealCheck::Valid);
        if (c.sameFile) {
            EXPECT_EQ(now, log);
            EXPECT_EQ(RecordTimes(log), (std::vector<std::string>{"100000", "100003", "100004"}));
            EXPECT_EQ(s.Logs(), std::vector<fs::path>{log});
        } else {
            EXPECT_EQ(now, s.Flights() / "535XZMM2.igc");
            EXPECT_EQ(RecordTimes(now), (std::vector<std::string>{"100003", "100004"}));
            if (!spoiled.empty()) {
                EXPECT_EQ(test::ReadFileBytes(log), spoiled); // left as it was found
            }
        }
    }
}

// ---- the security record ------------------------------------------------------------------

class LogerSeal : public ::testing::Test {
protected:
    void SetUp() override {
        CLoger loger;
        ASSERT_TRUE(loger.Start(TakeoffAt(kT0)));
        for (int i = 0; i < 12; ++i) {
            loger.LogFix(MakeFix(kT0 + 4 * i * kSecond, 47 + 0.01 * i, 8, 100 + i, 110 + i));
        }
        loger.Stop();
        m_bytes = test::ReadFileBytes(m_sandbox.Flights() / "535XZMM1.igc");
    }

    static IgcSealCheck Check(const std::string& bytes,
                              const IgcSecurityKey& key = IgcSecurityKey::BuiltIn()) {
        return VerifyIgcSeal(bytes, key).check;
    }

    LogerSandbox m_sandbox;
    std::string m_bytes;
};

TEST_F(LogerSeal, SealCoversEveryLineBeforeIt) {
    const IgcSealResult result = VerifyIgcSeal(m_bytes, IgcSecurityKey::BuiltIn());
    EXPECT_EQ(result.check, IgcSealCheck::Valid);
    const std::size_t g = m_bytes.find("\r\nG00") + 2;
    EXPECT_EQ(result.signedBytes, g);
    EXPECT_EQ(result.digest, codec::Md5::Of(std::string_view(m_bytes).substr(0, g)));
    // LF-only line ends after the seal read the same.
    std::string lf = m_bytes.substr(0, g);
    for (const std::string& line :
         SealLines(SealDigest(result.digest, IgcSecurityKey::BuiltIn()))) {
        lf += line + "\n";
    }
    EXPECT_EQ(Check(lf), IgcSealCheck::Valid);
    lf.pop_back(); // and the last line without one
    EXPECT_EQ(Check(lf), IgcSealCheck::Valid);
}

TEST_F(LogerSeal, ChangesAreFound) {
    const std::size_t b = m_bytes.find("\r\nB") + 2;
    const std::size_t g = m_bytes.find("\r\nG00") + 2;
    struct Case {
        const char* what;
        std::string bytes;
        IgcSealCheck check;
    };
    auto with = [&](std::size_t at, char c) {
        std::string s = m_bytes;
        s[at] = c;
        return s;
    };
    std::string lowered = m_bytes;
    lowered[g + 5] =
        static_cast<char>(std::tolower(static_cast<unsigned char>(lowered[g + 5])) | 0x20);
    if (lowered == m_bytes || !std::isalpha(static_cast<unsigned char>(m_bytes[g + 5]))) {
        lowered[g + 5] = 'x';
    }
    const Case cases[] = {
        {"one digit of a B record", with(b + 10, m_bytes[b + 10] == '1' ? '2' : '1'),
         IgcSealCheck::Mismatch},
        {"the validity of a B record", with(b + 24, 'V'), IgcSealCheck::Mismatch},
        {"a line taken out", m_bytes.substr(0, b) + m_bytes.substr(m_bytes.find("\r\n", b) + 2),
         IgcSealCheck::Mismatch},
        {"a line added before the seal", m_bytes.substr(0, g) + "LXXXmore\r\n" + m_bytes.substr(g),
         IgcSealCheck::Mismatch},
        {"a line after the seal", m_bytes + "B1000004730000N00830000EA0000000000\r\n",
         IgcSealCheck::TextAfter},
        {"no seal", m_bytes.substr(0, g), IgcSealCheck::NoSeal},
        {"a seal cut short", m_bytes.substr(0, m_bytes.size() - 10), IgcSealCheck::BadSeal},
        {"a seal digit not hex", lowered, IgcSealCheck::BadSeal},
        {"a seal digit changed", with(g + 20, m_bytes[g + 20] == '0' ? '1' : '0'),
         IgcSealCheck::Mismatch},
        {"a seal group too many", m_bytes + "G00000000\r\n", IgcSealCheck::BadSeal},
        {"the first seal line without 00", with(g + 1, 'X'), IgcSealCheck::BadSeal},
        {"a CR inside the signed lines", with(b - 1, '\r'), IgcSealCheck::Mismatch},
        {"empty", "", IgcSealCheck::NoSeal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Check(c.bytes), c.check);
    }
    EXPECT_EQ(Check(m_bytes), IgcSealCheck::Valid);
}

TEST_F(LogerSeal, OnlyTheRightSecretsVerify) {
    IgcSecurityKey key = IgcSecurityKey::BuiltIn();
    key.key[15] ^= 1;
    EXPECT_EQ(Check(m_bytes, key), IgcSealCheck::Mismatch);
    key = IgcSecurityKey::BuiltIn();
    key.addends[2] ^= 1;
    EXPECT_EQ(Check(m_bytes, key), IgcSealCheck::Mismatch);
    key = IgcSecurityKey::BuiltIn();
    key.mixSteps += 1;
    EXPECT_EQ(Check(m_bytes, key), IgcSealCheck::Mismatch);
    key.mixSteps = 0;
    EXPECT_EQ(Check(m_bytes, key), IgcSealCheck::UnusableKey);
}

// Secrets configured in the settings sign the log; unusable ones give way to the built-in.
TEST(Loger, ConfiguredSecretsSignTheLog) {
    LogerSandbox s;
    s->loger.secKey.fill(0x5A);
    s->loger.secAdd = {1, 2, 3};
    s->loger.secMix = 100;
    const IgcSecurityKey configured = CLoger::SecurityKey(&*s);
    EXPECT_EQ(configured.mixSteps, 100);
    CLoger loger;
    ASSERT_TRUE(loger.Start(TakeoffAt(kT0)));
    loger.Stop();
    const std::string bytes = test::ReadFileBytes(s.Flights() / "535XZMM1.igc");
    EXPECT_EQ(VerifyIgcSeal(bytes, configured).check, IgcSealCheck::Valid);
    EXPECT_EQ(VerifyIgcSeal(bytes, IgcSecurityKey::BuiltIn()).check, IgcSealCheck::Mismatch);

    s->loger.secMix = -3;
    const IgcSecurityKey fallback = CLoger::SecurityKey(&*s);
    EXPECT_EQ(fallback.key, IgcSecurityKey::BuiltIn().key);
    EXPECT_EQ(fallback.mixSteps, IgcSecurityKey::kBuiltInMixSteps);
    EXPECT_EQ(CLoger::SecurityKey(nullptr).addends, IgcSecurityKey::BuiltIn().addends);
}

TEST(IgcSecurity, SealLinesBreakAfterSeventyCharacters) {
    IgcSeal seal{};
    for (std::size_t i = 0; i < seal.size(); ++i) {
        seal[i] = static_cast<std::uint32_t>(0x01234567u * (i + 1));
    }
    const std::vector<std::string> lines = SealLines(seal);
    std::string groups[2];
    for (std::size_t i = 0; i < seal.size(); ++i) {
        char group[9];
        std::snprintf(group, sizeof group, "%8.8X", static_cast<unsigned>(seal[i]));
        groups[i < 9 ? 0 : 1] += group;
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "G00" + groups[0]);
    EXPECT_EQ(lines[1], "G" + groups[1]);
    EXPECT_EQ(lines[0].size(), 75u);
    EXPECT_EQ(lines[1].size(), 57u);
}

} // namespace
