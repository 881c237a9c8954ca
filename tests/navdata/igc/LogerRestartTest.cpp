#include "navdata/igc/Loger.h"

#include "core/codec/Md5.h"
#include "navdata/igc/IgcSecurity.h"
#include "navdata/igc/LogerResume.h"
#include "navdata/igc/LogerTestSupport.h"
#include "support/ChildProcess.h"
#include "support/EnvVar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

// A log open when the program ends (in order, by a crash or killed) is continued by the next
// run, and only when the file is still what was written.

namespace {

namespace fs = std::filesystem;
using test::kSecond;
using test::kT0;
using test::LogerSandbox;
using test::MakeFix;
using test::ReadLines;
using test::TakeoffAt;

constexpr const char* kRoleVariable = "ZEL_LOGER_TEST_ROLE";
constexpr const char* kRootVariable = "ZEL_LOGER_TEST_ROOT";
// The fixes of the flight before its takeoff: the first minute.
constexpr std::size_t kTakeoffFix = 60;

// The child of the kill test: flies the fixture flight with the logger and reports each fix on
// descriptor 3; when the flight is over it waits to be killed.
int RunRole(const std::string& role) {
    if (role != "fly") {
        return 99;
    }
    const char* root = std::getenv(kRootVariable);
    if (!root) {
        return 98;
    }
    LogerSandbox sandbox(root);
    sandbox->loger.interval = 1.0 * kSecond;
    const std::vector<LogerFix> fixes = test::FixtureFixes("igc_flight.igc");
    LogerTakeoff takeoff;
    takeoff.aircraft = fixes[kTakeoffFix];
    takeoff.history = std::span(fixes).first(kTakeoffFix);
    CLoger loger;
    if (!loger.Start(takeoff)) {
        return 1;
    }
    for (std::size_t i = kTakeoffFix; i < fixes.size(); ++i) {
        loger.LogFix(fixes[i]);
        if (::write(3, "f", 1) != 1) {
            return 2;
        }
    }
    for (;;) {
        ::pause();
    }
}

const bool g_isChild = (test::RunRoleIfChild(kRoleVariable, RunRole), false);

// The time of a fix as its B record holds it.
std::string RecordTime(const LogerFix& fix) {
    const int seconds = static_cast<int>(std::lround((fix.time - std::floor(fix.time)) * 86400.0));
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d", seconds / 3600 % 24, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

std::string LastRecordTime(const fs::path& log) {
    const auto records = test::LinesStartingWith(ReadLines(log), 'B');
    return records.empty() ? std::string() : records.back().substr(1, 6);
}

// ---- in one process -----------------------------------------------------------------------

TEST(LogerRestart, NextRunContinuesTheOpenLog) {
    LogerSandbox s;
    const fs::path path = test::LogThenEndInFlight(s, 5); // the log stays open, unsigned
    EXPECT_EQ(test::CheckSeal(path), IgcSealCheck::NoSeal);
    EXPECT_TRUE(fs::exists(s.Record()));
    s->openLogPath.clear(); // a new run's settings know nothing of it

    CLoger second;
    EXPECT_TRUE(second.IsOpen());
    EXPECT_EQ(s.OpenLog(), path);
    EXPECT_EQ(second.GetNotice().serial, 0u);
    // An invalid position right after the restart repeats the last one of the first run.
    second.LogFix(MakeFix(kT0 + 20 * kSecond, UnknownValue, UnknownValue, UnknownValue, 520));
    for (int i = 6; i < 10; ++i) {
        second.LogFix(MakeFix(kT0 + 4 * i * kSecond, 47.5, 8.5 + 0.01 * i, 500, 520));
    }
    second.Stop();
    EXPECT_FALSE(fs::exists(s.Record()));

    const std::vector<std::string> lines = ReadLines(path);
    EXPECT_EQ(test::LinesStartingWith(lines, 'A').size(), 1u);
    EXPECT_EQ(test::LinesStartingWith(lines, 'H').size(), 10u);
    const auto records = test::LinesStartingWith(lines, 'B');
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(records[5], "B1000204730000N00832400EV0050000520");
    EXPECT_EQ(test::CheckSeal(path), IgcSealCheck::Valid); // one record over both runs
    EXPECT_EQ(s.Logs().size(), 1u);
}

// What a crash leaves after the last flushed state (a record written but not yet vouched for,
// half a line, a security record being written) is cut off; the log goes on from there.
TEST(LogerRestart, AnUnflushedTailIsCutOff) {
    for (const std::string& tail :
         {std::string("B1000"), std::string("B100044730000N00830000EA0050000520\r\n"),
          std::string("G00ABCDEF\r\n")}) {
        SCOPED_TRACE(tail);
        LogerSandbox s;
        const fs::path path = test::LogThenEndInFlight(s, 1);
        const std::string flushed = test::ReadFileBytes(path);
        test::WriteFileBytes(path, flushed + tail);
        CLoger second;
        ASSERT_TRUE(second.IsOpen());
        EXPECT_EQ(test::ReadFileBytes(path), flushed);
        second.LogFix(MakeFix(kT0 + 4 * kSecond, 47.5, 8.5, 500, 520));
        second.Stop();
        EXPECT_EQ(test::LinesStartingWith(ReadLines(path), 'B').size(), 2u);
        EXPECT_EQ(test::CheckSeal(path), IgcSealCheck::Valid);
    }
}

// A log is continued only when it is a regular file of the flights folder with one of the
// logger's names, holding what its record vouches for. Otherwise the pilot is told, the file
// is left as it is, and the next fix in flight begins a new log.
TEST(LogerRestart, OnlyTheUnchangedLogOfTheFlightsFolderIsContinued) {
    struct Case {
        const char* what;
        std::function<void(LogerSandbox&, const fs::path& log)> spoil;
        const wchar_t* reason;
    };
    const auto rewrite = [](const fs::path& log, const std::function<void(std::string&)>& edit) {
        std::string bytes = test::ReadFileBytes(log);
        edit(bytes);
        test::WriteFileBytes(log, bytes);
    };
    // A record for another file, right in size and digest.
    const auto recordFor = [](LogerSandbox& s, const fs::path& other, const fs::path& log) {
        fs::create_directories(other.parent_path());
        fs::copy_file(log, other, fs::copy_options::overwrite_existing);
        LogerResume record;
        ASSERT_TRUE(record.Load(s.Record()));
        record.path = test::Wide(other);
        ASSERT_TRUE(record.Save(s.Record()));
    };
    const Case cases[] = {
        {"one byte changed",
         [&](LogerSandbox&, const fs::path& log) {
             rewrite(log, [](std::string& b) { b[b.find("\r\nB") + 12] ^= 1; });
         },
         L"no longer as it was written"},
        {"shortened",
         [&](LogerSandbox&, const fs::path& log) {
             rewrite(log, [](std::string& b) { b.resize(b.size() - 2); });
         },
         L"no longer as it was written"},
        {"much added",
         [&](LogerSandbox&, const fs::path& log) {
             rewrite(log, [](std::string& b) { b += std::string(2000, 'L') + "\r\n"; });
         },
         L"no longer as it was written"},
        {"gone", [](LogerSandbox&, const fs::path& log) { fs::remove(log); },
         L"No such file or directory"},
        {"a symbolic link in its place",
         [](LogerSandbox&, const fs::path& log) {
             const fs::path copy = log.parent_path().parent_path() / "copy.igc";
             fs::rename(log, copy);
             fs::create_symlink(copy, log);
         },
         L"Too many levels of symbolic links"},
        {"a folder in its place",
         [](LogerSandbox&, const fs::path& log) {
             fs::remove(log);
             fs::create_directory(log);
         },
         L"Is a directory"},
        {"a file outside the flights folder",
         [&](LogerSandbox& s, const fs::path& log) {
             recordFor(s, s.Flights().parent_path() / "Other" / log.filename(), log);
         },
         L"not a log of the flights folder"},
        {"a file of another name",
         [&](LogerSandbox& s, const fs::path& log) {
             recordFor(s, s.Flights() / "notes.igc", log);
         },
         L"not a log of the flights folder"},
        {"a name reaching out of the folder",
         [&](LogerSandbox& s, const fs::path& log) {
             recordFor(s, s.Flights() / ".." / "Flights2" / log.filename(), log);
         },
         L"not a log of the flights folder"},
        {"a damaged record",
         [](LogerSandbox& s, const fs::path&) { test::WriteFileBytes(s.Record(), "2.3 garbage"); },
         L"record of the open log is damaged"},
        {"a header never finished",
         [](LogerSandbox& s, const fs::path&) {
             LogerResume record;
             ASSERT_TRUE(record.Load(s.Record()));
             record.size = 0;
             record.digest = codec::Md5::Of("");
             ASSERT_TRUE(record.Save(s.Record()));
         },
         L"header was never finished"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogerSandbox s;
        const fs::path log = test::LogThenEndInFlight(s, 1);
        s->openLogPath.clear();
        c.spoil(s, log);
        const bool wasFile = fs::is_regular_file(fs::symlink_status(log));
        const std::string before = wasFile ? test::ReadFileBytes(log) : std::string();

        CLoger second;
        EXPECT_FALSE(second.IsOpen());
        EXPECT_TRUE(s->openLogPath.empty());
        const LogerNotice notice = second.GetNotice();
        EXPECT_EQ(notice.id, CLoger::kNoticeResume);
        EXPECT_NE(notice.text.find(c.reason), std::wstring::npos)
            << std::string(notice.text.begin(), notice.text.end());
        EXPECT_FALSE(fs::exists(s.Record()));
        if (wasFile) {
            EXPECT_EQ(test::ReadFileBytes(log), before); // left as it was
        }

        // On the ground nothing begins; the first fix in flight begins a new log.
        second.LogFix(MakeFix(kT0 + 60 * kSecond, 47.5, 8.5, 500, 520, 0));
        EXPECT_FALSE(second.IsOpen());
        second.LogFix(MakeFix(kT0 + 61 * kSecond, 47.5, 8.5, 500, 520));
        ASSERT_TRUE(second.IsOpen());
        EXPECT_NE(s.OpenLog(), log);
        second.LogFix(MakeFix(kT0 + 61 * kSecond, 47.5, 8.5, 500, 520));
        const fs::path fresh = s.OpenLog();
        second.Stop();
        EXPECT_EQ(test::LinesStartingWith(ReadLines(fresh), 'B').size(), 1u);
        EXPECT_EQ(test::CheckSeal(fresh), IgcSealCheck::Valid);
    }
}

TEST(LogerRestart, NoRecordNoSettingsNoFolder) {
    {
        CLoger none; // no settings at all
        EXPECT_FALSE(none.IsOpen());
    }
    LogerSandbox s;
    {
        CLoger idle; // no record: idle, nothing told
        EXPECT_FALSE(idle.IsOpen());
        EXPECT_EQ(idle.GetNotice().serial, 0u);
        idle.LogFix(MakeFix(kT0, 47.5, 8.5, 500, 520));
        EXPECT_FALSE(idle.IsOpen()); // and no log begins by itself
    }
    // Without a recovery folder a log is written and signed, but cannot be continued.
    s->system.recoverFolder.clear();
    CLoger loger;
    ASSERT_TRUE(loger.Start(TakeoffAt(kT0)));
    loger.LogFix(MakeFix(kT0, 47.5, 8.5, 500, 520));
    loger.Stop();
    EXPECT_FALSE(fs::exists(s.Record()));
    EXPECT_EQ(test::CheckSeal(s.Flights() / "535XZMM1.igc"), IgcSealCheck::Valid);
}

// ---- killed in flight ---------------------------------------------------------------------

// A logging process killed in the middle of the flight, and a second run that continues: one
// log, one header, one security record over the records of both runs.
TEST(LogerRestart, KilledInFlightAndContinued) {
    const std::vector<LogerFix> fixes = test::FixtureFixes("igc_flight.igc");
    ASSERT_GT(fixes.size(), kTakeoffFix + 100);
    for (int fixesBeforeKill : {1, 37, 100}) {
        SCOPED_TRACE(fixesBeforeKill);
        test::TempDir root;
        test::EnvVar rootVariable(kRootVariable, root.path().string());
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = test::SpawnRole(kRoleVariable, "fly", pipeFds[1]);
        ::close(pipeFds[1]);
        ASSERT_GT(child, 0);
        int seen = 0;
        char c = 0;
        while (seen < fixesBeforeKill && ::read(pipeFds[0], &c, 1) == 1) {
            ++seen;
        }
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        EXPECT_EQ(test::WaitChild(child), 128 + SIGKILL);
        ::close(pipeFds[0]);
        ASSERT_EQ(seen, fixesBeforeKill);

        LogerSandbox s(root.path());
        s->loger.interval = 1.0 * kSecond;
        CLoger loger;
        ASSERT_TRUE(loger.IsOpen())
            << std::string(loger.GetNotice().text.begin(), loger.GetNotice().text.end());
        const fs::path log = s.OpenLog();
        // The second run goes on with the fixes after the last record the log kept: one
        // record a fix, from the first fix of the history.
        ASSERT_FALSE(LastRecordTime(log).empty());
        const std::size_t next = test::LinesStartingWith(ReadLines(log), 'B').size();
        ASSERT_GT(next, kTakeoffFix);
        EXPECT_EQ(LastRecordTime(log), RecordTime(fixes[next - 1]));
        for (std::size_t i = next; i < fixes.size(); ++i) {
            loger.LogFix(fixes[i]);
        }
        loger.Stop();

        const std::vector<std::string> lines = ReadLines(log);
        EXPECT_EQ(test::LinesStartingWith(lines, 'A').size(), 1u);
        const auto records = test::LinesStartingWith(lines, 'B');
        // Every second of the flight from five minutes before takeoff (the fixture begins
        // later) to its end, once: the replayed minute, the first run, the second run.
        ASSERT_EQ(records.size(), fixes.size());
        for (std::size_t i = 1; i < records.size(); ++i) {
            EXPECT_LT(records[i - 1].substr(1, 6), records[i].substr(1, 6)) << i;
        }
        EXPECT_EQ(test::CheckSeal(log), IgcSealCheck::Valid);
        EXPECT_EQ(s.Logs().size(), 1u);
        EXPECT_FALSE(fs::exists(s.Record()));
    }
}

} // namespace
