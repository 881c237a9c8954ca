// ctest-labels: acceptance
// The pilot's acceptance flight: a real 250 km triangle near Cologne flown through the whole
// program as its main starts it, the fixes coming from a GPS receiver on a serial port (a
// pseudo-terminal) over the demo home with the flown triangle declared as the task. The pilot
// expects the trail on the map, the flight figures on the statistics page, the zone sound and
// the next task point as the go-to target at each turn point, the airspace warning sound on
// the way into an airspace, and an IGC log that other programs accept and that follows the
// fixes. A second flight kills the real program in the air and starts it again: the log goes
// on in the same file and is signed once after the landing.
//
// The feed is paced by the program, never by the clock: each fix is written once the program
// has taken the one before it (in this process the target thread's state carries its time;
// the program binary shows it in the files it writes). Only a fix that the program has not
// taken after a few seconds is sent again, as a receiver never falls silent.

// Qt's keyword macro "slots" would hide the climb record's member of that name; this test
// uses no signals.
#undef slots

#include "app/MainFrame.h"
#include "app/ZelDrawThread.h"
#include "app/ZelTargetThread.h"
#include "app/ZelmarApp.h"
#include "app/map/MapStatisticsPage.h"
#include "app/map/MapWnd.h"
#include "config/settings/EventSound.h"
#include "config/settings/Settings.h"
#include "config/store/ZelXmlConfig.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "live/computer/FlightStat.h"
#include "live/computer/Thermals.h"
#include "live/readers/ReaderThread.h"
#include "live/readers/SerialReader.h"
#include "live/state/PlaneData.h"
#include "navdata/igc/Loger.h"
#include "navdata/igc/LogerResume.h"
#include "navdata/target/TargetData.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "platform/os/Screen.h"
#include "support/ChildProcess.h"
#include "support/DialogDriving.h"
#include "support/EnvVar.h"
#include "support/FlightFeed.h"
#include "support/IgcNmea.h"
#include "support/IgcReaders.h"
#include "support/ProgramRun.h"
#include "support/PtyPair.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kSecond = 1.0 / 86400.0;
// The flight is fed with every second fix (the turn points' own fixes always among them):
// fixes 8 s apart, as many receivers send them, which keeps the run short under the
// sanitizers.
constexpr int kEvery = 2;
// The flight's recorder stopped a minute after the landing; the receiver stays on: the glider
// stands on the field for two more minutes, one fix every 2 s, so that the landing is
// recognised (30 calm fixes) and the log signed.
constexpr int kGroundFixes = 60;
constexpr int kGroundStep = 2;
constexpr int kRunLimitMs = 280000;

std::wstring W(const fs::path& p) {
    const std::string s = p.string();
    return std::wstring(s.begin(), s.end());
}

std::string Narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

// ---- the flight ---------------------------------------------------------------------------

// A point of the demo waypoints: the file's own coordinate texts (DDMM.mmmN, DDDMM.mmmE) and
// elevation.
struct DemoPoint {
    std::string name;
    std::string lat;
    std::string lon;
    int elevation = 0;
};

// "Demo Field" and the turn points of demo.zmp.
std::map<std::string, DemoPoint> ReadDemoPoints(const fs::path& zmp) {
    std::map<std::string, DemoPoint> points;
    std::istringstream lines(test::ReadFileBytes(zmp));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        std::string field;
        while (std::getline(split, field, ',')) {
            fields.push_back(field);
        }
        if (fields.size() < 6 || fields[0].size() < 2 || fields[0].front() != '"') {
            continue;
        }
        DemoPoint p;
        p.name = fields[0].substr(1, fields[0].size() - 2);
        p.lat = fields[3];
        p.lon = fields[4];
        p.elevation = static_cast<int>(std::lround(std::atof(fields[5].c_str())));
        points[p.name] = p;
    }
    return points;
}

double Degrees(const std::string& text, int degreeDigits) {
    const double value =
        std::atof(text.substr(0, static_cast<std::size_t>(degreeDigits)).c_str()) +
        std::atof(text.substr(static_cast<std::size_t>(degreeDigits)).c_str()) / 60.0;
    const char hemisphere = text.back();
    return hemisphere == 'S' || hemisphere == 'W' ? -value : value;
}

// The fixes fed to the program: every kEvery-th B record of the flight with the fixes nearest
// to the turn points, then the glider standing on the field.
std::vector<test::IgcFix> FedFixes(const test::IgcTrack& flight,
                                   const std::vector<DemoPoint>& turns) {
    std::vector<bool> fed(flight.fixes.size(), false);
    for (std::size_t i = 0; i < fed.size(); i += kEvery) {
        fed[i] = true;
    }
    fed.back() = true;
    for (const DemoPoint& turn : turns) {
        test::IgcFix at;
        at.latitude = Degrees(turn.lat, 2);
        at.longitude = Degrees(turn.lon, 3);
        std::size_t nearest = 0;
        double best = 1e12;
        for (std::size_t i = 0; i < flight.fixes.size(); ++i) {
            double metres = 0.0;
            double bearing = 0.0;
            test::DistanceBearing(at, flight.fixes[i], metres, bearing);
            if (metres < best) {
                best = metres;
                nearest = i;
            }
        }
        fed[nearest] = true;
    }
    std::vector<test::IgcFix> fixes;
    for (std::size_t i = 0; i < fed.size(); ++i) {
        if (fed[i]) {
            fixes.push_back(flight.fixes[i]);
        }
    }
    const test::IgcFix last = fixes.back();
    for (int k = 1; k <= kGroundFixes; ++k) {
        test::IgcFix ground = last;
        ground.seconds = last.seconds + k * kGroundStep;
        char hhmmss[16];
        std::snprintf(hhmmss, sizeof hhmmss, "%02d%02d%02d", ground.seconds / 3600,
                      ground.seconds / 60 % 60, ground.seconds % 60);
        ground.hhmmss = hhmmss;
        fixes.push_back(ground);
    }
    return fixes;
}

// ---- the pilot's home ---------------------------------------------------------------------

// The demo home of scripts/run in the documents folder, its profile changed for this flight:
// the receiver on the serial port `port`, and the flown triangle declared as the task (start
// and finish at the field).
void MakeHome(const fs::path& documents, const std::string& port, std::vector<DemoPoint>& turns) {
    const std::string command =
        "python3 '" ZEL_DEMO_SCRIPT "' '" + documents.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto points = ReadDemoPoints(documents / "demo.zmp");
    ASSERT_EQ(points.count("Demo Field"), 1U);
    turns.clear();
    for (const char* name : {"Turn 1", "Turn 2", "Turn 3"}) {
        ASSERT_EQ(points.count(name), 1U) << name;
        turns.push_back(points.at(name));
    }
    const auto text = [](const DemoPoint& p) {
        return W("Name=" + p.name + ",Lat=" + p.lat + ",Lon=" + p.lon +
                 ",Elev=" + std::to_string(p.elevation));
    };
    const DemoPoint& field = points.at("Demo Field");

    CZelXmlConfig profile(L"AcceptanceProfile");
    const fs::path file = documents / "Default.xml";
    ASSERT_NE(profile.Open(W(file)), 0);
    ASSERT_TRUE(profile.WriteInt(L"System", L"Reader", 0));
    ASSERT_TRUE(profile.WriteString(L"SerialReader", L"ComParams", W(port + ":9600,N,8,1")));
    const std::vector<DemoPoint> task = {field, turns[0], turns[1], turns[2], field};
    ASSERT_TRUE(profile.WriteString(L"Task", L"TakeoffPoint", text(field)));
    ASSERT_TRUE(profile.WriteString(L"Task", L"LandingPoint", text(field)));
    ASSERT_TRUE(profile.WriteInt(L"Task", L"NumPoints", static_cast<int>(task.size())));
    for (std::size_t i = 0; i < task.size(); ++i) {
        ASSERT_TRUE(profile.WriteString(L"Task", W("Point" + std::to_string(i)), text(task[i])));
    }
    // Start and finish are 3 km cylinders round the field: the glider climbs away north-east
    // of it and comes home from the north-east, where the default sectors (on the far side of
    // the field from the first and the last leg) would see it start only on the way home and
    // never finish.
    ASSERT_TRUE(profile.WriteString(L"Task", L"Point0Oz", L"ObsZone=0,Style=2,R1=3000,A1=180"));
    ASSERT_TRUE(profile.WriteString(L"Task", L"Point4Oz", L"ObsZone=4,Style=3,R1=3000,A1=180"));
    ASSERT_NE(profile.Save(W(file)), 0);
}

// The logs the logger made in the flights folder.
std::vector<fs::path> IgcLogs(const fs::path& folder) {
    std::vector<fs::path> logs;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (CLoger::IsLogFileName(W(entry.path().filename()))) {
            logs.push_back(entry.path());
        }
    }
    return logs;
}

fs::path FindFile(const fs::path& root, const std::string& name) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().filename() == name) {
            return it->path();
        }
    }
    return {};
}

// ---- what the program asked of the platform -----------------------------------------------

// The sound player as the program's event sounds reach it: every file asked for is noted with
// the fix being fed at the time, and handed on to the program's own player, which stays
// installed behind it.
class RecordingSoundPlayer : public EventSoundLinks {
public:
    struct Played {
        std::wstring file;
        bool loop = false;
        int fix = -1;
    };

    explicit RecordingSoundPlayer(const std::atomic<int>& currentFix)
        : m_currentFix(currentFix), m_player(Installed<EventSoundLinks>::Install(this)) {}
    ~RecordingSoundPlayer() override { Installed<EventSoundLinks>::Install(m_player); }
    RecordingSoundPlayer(const RecordingSoundPlayer&) = delete;
    RecordingSoundPlayer& operator=(const RecordingSoundPlayer&) = delete;

    void PlaySoundFile(const std::wstring& path, bool loop) override {
        {
            const std::lock_guard lock(m_mx);
            m_played.push_back(Played{path, loop, m_currentFix.load()});
        }
        if (m_player != nullptr) {
            m_player->PlaySoundFile(path, loop);
        }
    }
    void StopSound() override {
        if (m_player != nullptr) {
            m_player->StopSound();
        }
    }
    int InstrumentAlarm(int type) override {
        return m_player != nullptr ? m_player->InstrumentAlarm(type) : 0;
    }

    std::vector<Played> PlayedFiles() const {
        const std::lock_guard lock(m_mx);
        return m_played;
    }

private:
    const std::atomic<int>& m_currentFix;
    EventSoundLinks* m_player;
    mutable std::mutex m_mx;
    std::vector<Played> m_played;
};

// ---- the flight fed through the port ------------------------------------------------------

// What the program showed after it took a fix.
struct Step {
    int active = -1;              // the task's active point
    std::wstring target;          // the target thread's go-to target
    const void* source = nullptr; // the task point it was taken from
    std::wstring logPath;         // the open IGC log
};

// Writes the fixes to the port one at a time, each once the program has handled the one
// before it (the target thread navigated it), on a thread of its own while the program's
// message loop runs.
class Feeder {
public:
    // current gets the index of the fix being fed.
    Feeder(test::PtyPair& pty, const test::IgcTrack& flight, std::vector<test::IgcFix> fixes,
           int first, int end, std::atomic<int>& current)
        : m_pty(pty), m_flight(flight), m_fixes(std::move(fixes)), m_first(first), m_end(end),
          m_current(current) {}
    ~Feeder() { Join(); }
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    // The fix at `pause` waits until Resume (a picture is taken meanwhile); -1 none.
    void Start(CZelmarApp& app, int pause = -1) {
        m_reader = app.GetReaderThread();
        m_target = app.GetTargetThread();
        m_task = FindGlobal<CTask>(L"Task");
        if (m_task != nullptr) {
            CTaskLock lock;
            for (int i = 0; i < m_task->GetCount(); ++i) {
                m_points.push_back(m_task->GetPoint(i));
            }
        }
        m_loger = FindGlobal<CLoger>(L"Loger");
        m_pause = pause;
        m_steps.assign(m_fixes.size(), Step{});
        m_thread = std::thread([this] { Run(); });
    }
    void Join() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    bool Done() const { return m_done.load(); }
    const std::string& Failure() const { return m_failure; } // after Done
    int Paused() const { return m_paused.load(); }
    void Resume() { m_paused = -1; }
    const std::vector<Step>& Steps() const { return m_steps; } // after Done
    // The flown task's point as the program started (null outside).
    const void* TaskPoint(int index) const {
        return index >= 0 && index < static_cast<int>(m_points.size())
                   ? m_points[static_cast<std::size_t>(index)]
                   : nullptr;
    }
    double TimeOf(int fix) const {
        return test::OleTime(m_flight, m_fixes[static_cast<std::size_t>(fix)]);
    }

private:
    bool Taken(int fix) { return test::TakenBy(*m_target, m_seenEvents, TimeOf(fix)); }
    std::string Block(int fix) const {
        const auto i = static_cast<std::size_t>(fix);
        return test::NmeaBlock(m_flight, m_fixes[i], i > 0 ? &m_fixes[i - 1] : nullptr);
    }
    // Waits until `done` holds, at most `limit`, sending the fix again every `every`; false
    // when it did not come or the feed was stopped.
    template <class F>
    bool WaitSending(int fix, F done, Clock::duration limit, Clock::duration every) {
        const Clock::time_point end = Clock::now() + limit;
        while (!m_stop) {
            if (test::WaitFor([&] { return m_stop || done(); }, every)) {
                return !m_stop;
            }
            if (Clock::now() > end) {
                return false;
            }
            m_pty.Send(Block(fix));
        }
        return false;
    }
    void Run() {
        if (m_reader == nullptr || m_target == nullptr) {
            Finish("the program has no reader or target thread");
            return;
        }
        // The first fix again and again until the target thread has it: the port opens and the
        // map window lets the threads go in their own time. The same fix twice on the ground
        // changes nothing.
        m_current = m_first;
        m_pty.Send(Block(m_first));
        if (!WaitSending(
                m_first, [&] { return Taken(m_first); }, test::kStartLimit,
                std::chrono::seconds(1))) {
            Finish("the program never took the first fix " + m_fixes[m_first].hhmmss);
            return;
        }
        Note(m_first);
        for (int fix = m_first + 1; fix < m_end && !m_stop; ++fix) {
            m_current = fix;
            if (!m_pty.Send(Block(fix))) {
                Finish("cannot write to the port");
                return;
            }
            if (!WaitSending(
                    fix, [&] { return Taken(fix); }, test::kFixLimit, test::kKeepAlive)) {
                Finish("the program did not take the fix " +
                       m_fixes[static_cast<std::size_t>(fix)].hhmmss);
                return;
            }
            Note(fix);
            if (fix == m_pause) {
                m_paused = fix;
                if (!WaitSending(
                        fix, [&] { return m_paused.load() < 0; }, test::kFixLimit,
                        test::kKeepAlive)) {
                    Finish("the picture of the trail was not taken");
                    return;
                }
            }
        }
        Finish({});
    }
    void Note(int fix) {
        Step& step = m_steps[static_cast<std::size_t>(fix)];
        if (m_task != nullptr) {
            CTaskLock lock;
            step.active = m_task->active;
        }
        CTargetData target(L"AcceptanceTarget");
        m_target->GetTargetData(target);
        step.target = target.name;
        step.source = target.source;
        if (m_loger != nullptr) {
            step.logPath = m_loger->GetPath();
        }
    }
    void Finish(const std::string& failure) {
        m_failure = failure;
        m_done = true;
    }

    test::PtyPair& m_pty;
    const test::IgcTrack& m_flight;
    std::vector<test::IgcFix> m_fixes;
    int m_first;
    int m_end;
    CReaderThread* m_reader = nullptr;
    CZelTargetThread* m_target = nullptr;
    CTask* m_task = nullptr;
    CLoger* m_loger = nullptr;
    int m_pause = -1;
    std::uint64_t m_seenEvents = 0;
    std::vector<const void*> m_points;
    std::vector<Step> m_steps;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_paused{-1};
    std::atomic<int>& m_current;
    std::string m_failure;
};

// ---- the log ------------------------------------------------------------------------------

// Where the log's B records do not follow the fed fixes, one text each: every record is a fed
// fix (its time, its position to the last digit, its altitudes; the takeoff's replay of the
// first minutes gives every record the GPS altitude of the takeoff fix), the records are a
// logging interval apart, and no fed fix that the interval makes due is left out.
std::vector<std::string> LogDepartures(const test::IgcTrack& log,
                                       const std::vector<test::IgcFix>& fed, int intervalSeconds) {
    std::vector<std::string> problems;
    if (log.fixes.empty()) {
        return {"no B records"};
    }
    std::map<int, const test::IgcFix*> bySecond;
    for (const test::IgcFix& f : fed) {
        bySecond.emplace(f.seconds, &f);
    }
    const int replayEnd = log.fixes.front().seconds + 300;
    for (std::size_t i = 0; i < log.fixes.size(); ++i) {
        const test::IgcFix& b = log.fixes[i];
        const auto problem = [&](const std::string& what) {
            problems.push_back("B" + b.hhmmss + ": " + what);
        };
        if (i > 0) {
            const test::IgcFix& a = log.fixes[i - 1];
            if (b.seconds - a.seconds < intervalSeconds) {
                problem("closer than the interval to " + a.hhmmss);
            }
            for (auto f = bySecond.lower_bound(a.seconds + intervalSeconds);
                 f != bySecond.end() && f->first < b.seconds; ++f) {
                problem("fed fix " + f->second->hhmmss + " left out");
            }
        }
        const auto it = bySecond.find(b.seconds);
        if (it == bySecond.end()) {
            problem("no fed fix at this time");
            continue;
        }
        const test::IgcFix& f = *it->second;
        if (b.validity != 'A') {
            problem("not valid");
        }
        if (std::labs(test::Thousandths(b.lat, 2) - test::Thousandths(f.lat, 2)) > 1 ||
            std::labs(test::Thousandths(b.lon, 3) - test::Thousandths(f.lon, 3)) > 1 ||
            b.lat.back() != f.lat.back() || b.lon.back() != f.lon.back()) {
            problem("position " + b.lat + b.lon + " for " + f.lat + f.lon);
        }
        // Without a barometer the pressure altitude is the receiver's.
        if (std::abs(b.pressureAltitude - f.gpsAltitude) > 1 ||
            (b.seconds > replayEnd && b.gpsAltitude != f.gpsAltitude)) {
            problem("altitudes " + std::to_string(b.pressureAltitude) + " " +
                    std::to_string(b.gpsAltitude) + " for " + std::to_string(f.gpsAltitude));
        }
    }
    return problems;
}

void ExpectLogFollowsFixes(const test::IgcTrack& log, const std::vector<test::IgcFix>& fed,
                           int intervalSeconds) {
    const std::vector<std::string> problems = LogDepartures(log, fed, intervalSeconds);
    std::string shown;
    for (std::size_t i = 0; i < problems.size() && i < 10; ++i) {
        shown += "\n  " + problems[i];
    }
    EXPECT_TRUE(problems.empty()) << problems.size() << " B records off the fed fixes:" << shown;
}

// Other programs read the log: igc-parser in its strict mode and gpsbabel, each with all of
// its B records; its security record comes once, at its end.
void ExpectReadableSignedLog(const fs::path& file, const test::IgcTrack& log) {
    SCOPED_TRACE(file.string());
    std::size_t firstG = log.lines.size();
    int g00 = 0;
    for (std::size_t i = 0; i < log.lines.size(); ++i) {
        if (!log.lines[i].empty() && log.lines[i][0] == 'G') {
            firstG = std::min(firstG, i);
            g00 += log.lines[i].rfind("G00", 0) == 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(g00, 1) << "security records";
    ASSERT_LT(firstG, log.lines.size()) << "no security record";
    for (std::size_t i = firstG; i < log.lines.size(); ++i) {
        EXPECT_TRUE(!log.lines[i].empty() && log.lines[i][0] == 'G')
            << "after the G records: " << log.lines[i];
    }

    if (test::HasIgcParser()) {
        std::string json;
        EXPECT_TRUE(test::IgcStrictAccepts(file, static_cast<long>(log.fixes.size()), &json));
        EXPECT_EQ(json.find("\"security\":null"), std::string::npos) << json;
    } else {
        ADD_FAILURE() << "igc-parser is missing (scripts/setup installs it)";
    }
    if (test::HasGpsbabel()) {
        EXPECT_TRUE(test::GpsbabelReads(file, static_cast<long>(log.fixes.size())));
    } else {
        ADD_FAILURE() << "gpsbabel is missing";
    }
}

// ---- the program --------------------------------------------------------------------------

class AcceptanceFlight : public test::ProgramHomeTest {
protected:
    AcceptanceFlight() {
        plat::Screen::SetSize(kWidth, kHeight);
        m_flight = test::ReadIgcTrack(test::Fixture("fltopt_triangle_250km.igc"));
    }
    ~AcceptanceFlight() override { plat::Screen::SetSize(240, 320); }

    static constexpr int kWidth = 240;
    static constexpr int kHeight = 320;

    void SetUp() override {
        ASSERT_TRUE(m_pty.Ok());
        ASSERT_EQ(m_flight.fixes.size(), 4047U);
        ASSERT_EQ(m_flight.year, 2017);
        MakeHome(Documents(), m_pty.Slave(), m_turns);
        ASSERT_FALSE(HasFatalFailure());
        m_fixes = FedFixes(m_flight, m_turns);
    }

    // Starts the program in this process as its main does, with the sound player recorded;
    // `started` runs right after the start-up (the threads exist), `whileRunning` once the
    // frame is ready inside the message loop, and is to end the program.
    template <class Started, class While> bool RunProgram(Started&& started, While&& whileRunning) {
        std::optional<RecordingSoundPlayer> sounds;
        test::ProgramRunCodes codes;
        const bool ok = test::RunProgramAsMain(
            std::forward<While>(whileRunning), codes,
            {.beforeStart = [&] { sounds.emplace(m_soundFix); },
             .deadlineMs = kRunLimitMs,
             .afterStart = std::forward<Started>(started),
             .afterLoop =
                 [this] {
                     if (m_feeder) {
                         m_feeder->Join();
                     }
                 },
             // The recorder goes before the program's services: it puts back their player.
             .afterExit =
                 [&] {
                     m_played = sounds->PlayedFiles();
                     sounds.reset();
                 }});
        m_loopCode = codes.loop;
        m_exitCode = codes.exit;
        return ok;
    }

    // Inside the message loop: the menu's exit, its question answered "Yes".
    void ExitThroughTheQuestion(CMainFrame& frame) {
        test::ExitThroughTheQuestion(
            frame, [this](QWidget* question) { m_exitTitle = test::TitleOf(question); });
    }

    // The settings' sound files, read once the settings exist.
    void NoteSettings() {
        const CSettings* settings = FindGlobal<CSettings>(L"Settings");
        ASSERT_NE(settings, nullptr);
        m_soundZone = settings->system.soundZone;
        m_soundWarning = settings->system.soundAsWarning;
        m_flightsFolder = settings->system.folderFlights;
        m_interval = static_cast<int>(std::lround(settings->loger.interval / kSecond));
    }

    // Fixes 0 to end - 1 fed; once the program has taken them all, `meanwhile` runs in the
    // message loop, a setting is changed and the signal raised: the system's end as the program
    // meets it. The program must have ended soundly and saved the changed setting.
    void FeedThenEnd(int end, int signo, const std::function<void()>& meanwhile = {}) {
        m_feeder = std::make_unique<Feeder>(m_pty, m_flight, m_fixes, 0, end, m_soundFix);
        const bool started = RunProgram(
            [&](CZelmarApp& app) {
                NoteSettings();
                m_feeder->Start(app);
            },
            [&](CZelmarApp&, CMainFrame& frame) {
                test::When([this] { return m_feeder->Done(); },
                           [&, signo] {
                               if (meanwhile) {
                                   meanwhile();
                               }
                               FindGlobal<CSettings>(L"Settings")->flightProps.mc = 2.5;
                               ::raise(signo);
                           },
                           frame.Widget(), 5);
            });
        ASSERT_TRUE(started) << m_exitCode;
        EXPECT_EQ(m_loopCode, 0);
        EXPECT_EQ(m_exitCode, 0);
        ASSERT_TRUE(m_feeder->Done());
        ASSERT_EQ(m_feeder->Failure(), "");
        EXPECT_EQ(ProfileMc(Documents() / "Default.xml"), 2.5) << "the settings were not saved";
    }

    // Fed fix indices at which each file was asked for.
    std::vector<int> PlayedAt(const std::wstring& file) const {
        std::vector<int> at;
        for (const auto& p : m_played) {
            if (!file.empty() && p.file == file) {
                at.push_back(p.fix);
            }
        }
        return at;
    }

    // The texts of the message boxes shown, one a line.
    std::string BoxTexts() const {
        std::string texts;
        for (const auto& box : m_boxes.ShownBoxes()) {
            texts += Narrow(box.text) + "\n";
        }
        return texts;
    }

    test::EnvVar m_platform{"QT_QPA_PLATFORM", std::string("offscreen")};
    test::PtyPair m_pty;
    test::IgcTrack m_flight;
    std::vector<DemoPoint> m_turns;
    std::vector<test::IgcFix> m_fixes;
    std::unique_ptr<Feeder> m_feeder;
    std::atomic<int> m_soundFix{-1};
    std::vector<RecordingSoundPlayer::Played> m_played;
    std::wstring m_soundZone;
    std::wstring m_soundWarning;
    std::wstring m_flightsFolder;
    int m_interval = 0;
    int m_loopCode = -100;
    int m_exitCode = -100;
    QString m_exitTitle;
};

// The fed fix index that lies nearest to a demo point.
int NearestFix(const std::vector<test::IgcFix>& fixes, const DemoPoint& p) {
    test::IgcFix at;
    at.latitude = Degrees(p.lat, 2);
    at.longitude = Degrees(p.lon, 3);
    int nearest = 0;
    double best = 1e12;
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        double metres = 0.0;
        double bearing = 0.0;
        test::DistanceBearing(at, fixes[i], metres, bearing);
        if (metres < best) {
            best = metres;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

// Trail pixels along the last minutes of the flight: of the fed fixes the map shows, the
// share that has a pixel of the trail's colour near it, and the trail's pixels in all.
struct TrailSeen {
    int shown = 0;
    int near = 0;
    int pixels = 0;
};

TrailSeen LookForTrail(const QImage& face, const CMapProjection& projection, QRgb colour,
                       const std::vector<test::IgcFix>& fixes) {
    TrailSeen seen;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            seen.pixels += (face.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
        }
    }
    constexpr int kReach = 8; // the trail is simplified to 7 pixels
    for (const test::IgcFix& f : fixes) {
        int px = 0;
        int py = 0;
        projection.ToScreen(f.longitude * kDeg, f.latitude * kDeg, px, py);
        if (px < kReach || py < kReach || px >= face.width() - kReach ||
            py >= face.height() - kReach) {
            continue;
        }
        ++seen.shown;
        bool found = false;
        for (int y = py - kReach; y <= py + kReach && !found; ++y) {
            for (int x = px - kReach; x <= px + kReach && !found; ++x) {
                found = (face.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
            }
        }
        seen.near += found ? 1 : 0;
    }
    return seen;
}

TEST_F(AcceptanceFlight, TheTriangleFromTheSerialPortIsShownNavigatedWarnedAndLogged) {
    // The trail is looked at a minute after the second turn point.
    const int turn1 = NearestFix(m_fixes, m_turns[0]);
    const int turn2 = NearestFix(m_fixes, m_turns[1]);
    const int turn3 = NearestFix(m_fixes, m_turns[2]);
    const int trailFix = turn2 + 8;
    m_feeder = std::make_unique<Feeder>(m_pty, m_flight, m_fixes, 0,
                                        static_cast<int>(m_fixes.size()), m_soundFix);
    TrailSeen trail;
    FlightStatValues figures;
    CMapStatisticsPage::Content page;
    std::wstring taskStatistics;
    bool recovered = true;
    std::string modals;
    const bool started = RunProgram(
        [&](CZelmarApp& app) {
            recovered = app.IsRecovered();
            NoteSettings();
            m_feeder->Start(app, trailFix);
        },
        [&](CZelmarApp& app, CMainFrame& frame) {
            auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
            ASSERT_NE(map, nullptr);
            CZelDrawThread* draw = app.GetDrawThread();
            ASSERT_NE(draw, nullptr);
            auto watch = std::make_shared<test::ModalWatch>();
            // The trail, with the feed held at its fix until the map shows that fix.
            test::When(
                [this, map, draw, trailFix] {
                    if (m_feeder->Done()) {
                        return true;
                    }
                    if (m_feeder->Paused() != trailFix) {
                        return false;
                    }
                    CPlaneData drawn;
                    draw->GetPlaneData(drawn);
                    const double time = m_feeder->TimeOf(trailFix);
                    return test::SameTime(map->ViewData().time, time) &&
                           test::SameTime(drawn.time, time) && !draw->HasNewData() &&
                           !draw->IsWorking();
                },
                [&, map] {
                    if (m_feeder->Paused() == trailFix) {
                        map->Update(1, nullptr);
                        const QImage face = test::Picture(map->Widget());
                        EXPECT_TRUE(test::WriteSnapshot(test::Picture(frame.Widget()),
                                                        "AcceptanceFlightTrail"));
                        CSettings* settings = FindGlobal<CSettings>(L"Settings");
                        CMapProfile* profile = nullptr;
                        settings->GetMapProfileOrFirst(profile);
                        const Color c = profile->fltColor.GetValue().pen.color;
                        const QRgb colour = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
                        // The last four minutes before the fix.
                        std::vector<test::IgcFix> recent;
                        for (int i = trailFix; i >= 0; --i) {
                            if (m_fixes[static_cast<std::size_t>(i)].seconds <
                                m_fixes[static_cast<std::size_t>(trailFix)].seconds - 240) {
                                break;
                            }
                            recent.push_back(m_fixes[static_cast<std::size_t>(i)]);
                        }
                        trail = LookForTrail(face, map->Projection(), colour, recent);
                        m_feeder->Resume();
                    }
                },
                frame.Widget(), 5);
            // After the landing: the statistics page, the frame, then the exit.
            test::When(
                [this] { return m_feeder->Done(); },
                [&, map, watch] {
                    const CSettings* settings = FindGlobal<CSettings>(L"Settings");
                    const auto* stat = FindGlobal<CFlightStat>(L"FlightStat");
                    ASSERT_NE(stat, nullptr);
                    figures = stat->GetFlightValues();
                    CTask* task = FindGlobal<CTask>(L"Task");
                    ASSERT_NE(task, nullptr);
                    page = CMapStatisticsPage::Gather(*settings, FindGlobal<CThermals>(L"Thermals"),
                                                      stat, task);
                    {
                        CTaskLock lock;
                        taskStatistics = task->GetStatisticsText();
                    }
                    plat::Surface surface;
                    surface.Create(kWidth, kHeight / 2, plat::Surface::Format::Rgb32);
                    {
                        plat::DC dc(surface);
                        dc.FillRect(ScreenRect{0, 0, kWidth, kHeight / 2}, 0xFFFFFF);
                        map->FillStatisticsBox(dc, ScreenRect{0, 0, kWidth, kHeight / 2});
                    }
                    EXPECT_TRUE(test::WriteSnapshot(surface.Image(), "AcceptanceFlightStatistics"));
                    map->Update(1, nullptr);
                    EXPECT_TRUE(test::WriteSnapshot(test::Picture(frame.Widget()),
                                                    "AcceptanceFlightLanded"));
                    watch->Stop();
                    modals = watch->Shown();
                    ExitThroughTheQuestion(frame);
                },
                frame.Widget(), 5);
        });
    ASSERT_TRUE(started) << m_exitCode;
    EXPECT_EQ(m_loopCode, 0);
    EXPECT_EQ(m_exitCode, 0);
    EXPECT_EQ(m_exitTitle, QStringLiteral("Exit"));
    EXPECT_FALSE(recovered);
    ASSERT_TRUE(m_feeder->Done());
    ASSERT_EQ(m_feeder->Failure(), "");
    // Nothing but the flight: no question about the receiver, no load error.
    EXPECT_EQ(BoxTexts(), "");
    RecordProperty("modal_windows", modals);

    // The trail on the map.
    EXPECT_GE(trail.shown, 10);
    EXPECT_GE(trail.near * 10, trail.shown * 7) << trail.near << " of " << trail.shown;
    EXPECT_GE(trail.pixels, 50);

    // The statistics page has the flight's figures: its time, climbs and circling. (Its
    // distance and speeds come from the flight optimisation, which runs from a soaring begin
    // time the pilot sets; this flight sets none.)
    EXPECT_GT(figures.duration * 24.0, 4.0);
    EXPECT_GT(figures.averageVario, 0.3);
    EXPECT_GT(figures.circlingTime, 600.0);
    EXPECT_NE(page.statistics.find(L"Dis.flown"), std::wstring::npos);
    EXPECT_EQ(page.statistics.find(L"---"), std::wstring::npos) << Narrow(page.statistics);
    RecordProperty("flight_statistics", Narrow(page.statistics));
    // The flown task's statistics: the triangle's distance.
    const std::size_t flown = taskStatistics.find(L"Dis.flown: ");
    ASSERT_NE(flown, std::wstring::npos) << Narrow(taskStatistics);
    const double taskKm = std::wcstod(taskStatistics.c_str() + flown + 11, nullptr);
    EXPECT_GT(taskKm, 200.0) << Narrow(taskStatistics);
    EXPECT_LT(taskKm, 300.0) << Narrow(taskStatistics);

    // The task: each turn point reached in turn, the finish at the end.
    const std::vector<Step>& steps = m_feeder->Steps();
    auto firstActive = [&](int active) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (steps[i].active >= active) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    // What the task and the target did, for the messages.
    std::string timeline;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i == 0 || steps[i].active != steps[i - 1].active ||
            steps[i].target != steps[i - 1].target) {
            timeline += " " + m_fixes[i].hhmmss + ":" + std::to_string(steps[i].active) + "/" +
                        Narrow(steps[i].target);
        }
    }
    for (const auto& p : m_played) {
        timeline += " sound@" + std::to_string(p.fix) + ":" + Narrow(p.file);
    }
    SCOPED_TRACE("the task's active point/the target and the sounds:" + timeline);
    const int reached1 = firstActive(2);
    const int reached2 = firstActive(3);
    const int reached3 = firstActive(4);
    const int finished = firstActive(5);
    EXPECT_GE(reached1, 0);
    EXPECT_NEAR(reached1, turn1, 40); // within 3 km of the turn point
    EXPECT_NEAR(reached2, turn2, 40);
    EXPECT_NEAR(reached3, turn3, 40);
    EXPECT_GT(finished, reached3);
    // The go-to target follows: from each turn point on, until the next one is reached, it
    // becomes the next point of the task (taken from the task, not a waypoint of that name);
    // the fixes it took to follow, or -1 when it did not.
    const int end = static_cast<int>(steps.size());
    const auto targetBetween = [&](int from, int to, int point, const std::wstring& name) {
        for (int i = from; from >= 0 && i < to; ++i) {
            const Step& step = steps[static_cast<std::size_t>(i)];
            if (step.source != nullptr && step.source == m_feeder->TaskPoint(point) &&
                step.target == name) {
                return i - from;
            }
        }
        return -1;
    };
    const int followed2 = targetBetween(reached1, reached2 < 0 ? end : reached2, 2, L"Turn 2");
    const int followed3 = targetBetween(reached2, reached3 < 0 ? end : reached3, 3, L"Turn 3");
    const int followed4 = targetBetween(reached3, end, 4, L"Demo Field");
    EXPECT_GE(followed2, 0) << "after turn point 1";
    EXPECT_GE(followed3, 0) << "after turn point 2";
    EXPECT_GE(followed4, 0) << "after turn point 3";
    RecordProperty("target_delays", std::to_string(followed2) + " " + std::to_string(followed3) +
                                        " " + std::to_string(followed4));
    // And the zone sound at each of them.
    const std::vector<int> zone = PlayedAt(m_soundZone);
    for (const int reached : {reached1, reached2, reached3, finished}) {
        bool heard = false;
        for (const int at : zone) {
            heard = heard || (reached >= 0 && at >= reached - 1 && at <= reached + 1);
        }
        EXPECT_TRUE(heard) << "zone sound at fix " << reached << " (" << zone.size()
                           << " zone sounds)";
    }
    // The airspace warning sound on the way back into the demo TMA (a circle of 28 km round
    // 50.866 N 7.143 E, from 2500 ft), which the glider enters at about 830 m after the third
    // turn point: within the warning's look-ahead of two minutes (15 fixes) before it.
    int entry = -1;
    test::IgcFix centre;
    centre.latitude = 50.866;
    centre.longitude = 7.143;
    for (int i = std::max(turn3, 0); i < end && entry < 0; ++i) {
        double metres = 0.0;
        double bearing = 0.0;
        test::DistanceBearing(centre, m_fixes[static_cast<std::size_t>(i)], metres, bearing);
        entry = metres < 28000.0 ? i : -1;
    }
    ASSERT_GT(entry, 0);
    const std::vector<int> warned = PlayedAt(m_soundWarning);
    bool warnedOnTheWayIn = false;
    for (const int at : warned) {
        warnedOnTheWayIn = warnedOnTheWayIn || (at >= entry - 20 && at <= entry + 1);
    }
    EXPECT_TRUE(warnedOnTheWayIn) << "airspace warning sounds: " << warned.size()
                                  << ", the airspace entered at fix " << entry;

    // The log: one, in the flights folder, signed at the landing, readable by others and
    // following the fed fixes over the whole flight.
    const std::vector<fs::path> logs = IgcLogs(fs::path(Narrow(m_flightsFolder)));
    ASSERT_EQ(logs.size(), 1U) << Narrow(m_flightsFolder);
    bool pathSeen = false;
    for (const Step& s : steps) {
        pathSeen = pathSeen || s.logPath == W(logs.front());
    }
    EXPECT_TRUE(pathSeen) << "the logger's open log";
    const test::IgcTrack log = test::ReadIgcTrack(logs.front());
    EXPECT_EQ(log.day, 15);
    EXPECT_EQ(log.month, 7);
    // The declared task heads it: its turn points as C records.
    for (const DemoPoint& turn : m_turns) {
        std::string c = "C" + turn.lat + turn.lon + turn.name;
        c.erase(std::remove(c.begin(), c.end(), '.'), c.end());
        EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), c), log.lines.end()) << c;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectReadableSignedLog(logs.front(), log));
    ASSERT_FALSE(log.fixes.empty());
    EXPECT_EQ(log.fixes.front().hhmmss, m_fixes.front().hhmmss);
    EXPECT_GT(log.fixes.back().seconds, m_fixes[m_fixes.size() - kGroundFixes - 1].seconds)
        << "the log ends before the landing";
    ExpectLogFollowsFixes(log, m_fixes, m_interval);
}

// ---- the real program, killed in the air --------------------------------------------------

// Starts the program binary with the test's environment; its standard error goes to errFile.
pid_t SpawnProgram(const fs::path& errFile) {
    const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 2);
    std::string program = ZEL_BIN_DIR "/mZelmar";
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    return rc == 0 ? pid : -1;
}

// The program running as a child of the test: killed and reaped when the test leaves
// before it ended.
class ChildGuard {
public:
    explicit ChildGuard(pid_t pid) : m_pid(pid) {}
    ~ChildGuard() {
        if (m_pid > 0) {
            Kill();
        }
    }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    // False once it has ended (it is reaped then).
    bool Running() {
        int status = 0;
        if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
        }
        return m_pid > 0;
    }
    // SIGKILL, then its exit status (128 + SIGKILL when the kill ended it); -1 when it had
    // ended already.
    int Kill() {
        if (m_pid <= 0) {
            return -1;
        }
        ::kill(m_pid, SIGKILL);
        const int status = test::WaitChild(m_pid);
        m_pid = -1;
        return status;
    }

private:
    pid_t m_pid;
};

// The last bytes of a file, at most n; empty when it cannot be read.
std::string FileTail(const fs::path& file, std::streamoff n) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    if (!in || size <= 0) {
        return {};
    }
    const std::streamoff from = std::max<std::streamoff>(0, size - n);
    std::string tail(static_cast<std::size_t>(size - from), '\0');
    in.seekg(from);
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    return in ? tail : std::string();
}

// Whether the other end of the pseudo-terminal is open (the program opened its port).
bool PortOpened(const test::PtyPair& pty) {
    pollfd p{pty.Master(), POLLOUT, 0};
    return ::poll(&p, 1, 0) >= 0 && (p.revents & POLLHUP) == 0;
}

TEST_F(AcceptanceFlight, AProgramKilledInTheAirGoesOnWithTheSameLogAfterItsRestart) {
    ASSERT_TRUE(fs::exists(ZEL_BIN_DIR "/mZelmar"));
    // The first half up to a fix mid-way between the second and the third turn point, one that
    // is due for a B record (4 s or more after the fix before it).
    int split = (NearestFix(m_fixes, m_turns[1]) + NearestFix(m_fixes, m_turns[2])) / 2;
    while (m_fixes[static_cast<std::size_t>(split)].seconds -
               m_fixes[static_cast<std::size_t>(split) - 1].seconds <
           4) {
        ++split;
    }
    const test::IgcFix& last = m_fixes[static_cast<std::size_t>(split)];

    // The real program flies the first half. The test cannot look inside it, so its files
    // pace the feed. The first fix goes out until the task navigation runs (it keeps the task
    // in its recovery file after every fix): the map window lets the target thread go only
    // when the start-up is over, and fixes before that are never navigated, the climb out of
    // the start cylinder among them. Then the pilot's NMEA log (its folder made, the reader
    // keeps there everything it receives) paces the rest: the next fix goes out once the
    // program has this one. A burst of hundreds of fixes would be navigated only in part, as
    // the target thread takes the newest fix it finds.
    const fs::path nmeaLog = CSerialReader::LogPath();
    fs::create_directories(nmeaLog.parent_path());
    const fs::path errors = m_sandbox.Dir() / "mZelmar.stderr";
    const pid_t child = SpawnProgram(errors);
    ASSERT_GT(child, 0);
    ChildGuard guard(child);
    const bool opened =
        test::WaitFor([&] { return PortOpened(m_pty) || !guard.Running(); }, test::kStartLimit) &&
        guard.Running();
    ASSERT_TRUE(opened) << "the program did not open its port: " << test::ReadFileBytes(errors);
    for (int i = 0; i <= split; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const std::string block =
            test::NmeaBlock(m_flight, m_fixes[k], k > 0 ? &m_fixes[k - 1] : nullptr);
        ASSERT_TRUE(m_pty.Send(block));
        const std::string rmc = "$GPRMC," + m_fixes[k].hhmmss + ".00,";
        const bool first = i == 0;
        Clock::time_point sent = Clock::now();
        const bool taken = test::WaitFor(
            [&] {
                if (!guard.Running()) {
                    return true;
                }
                if (Clock::now() - sent > (first ? std::chrono::seconds(1) : test::kKeepAlive)) {
                    m_pty.Send(block);
                    sent = Clock::now();
                }
                return first ? !FindFile(m_sandbox.Dir().path(), "mzm_task.rcv").empty()
                             : FileTail(nmeaLog, 512).find(rmc) != std::string::npos;
            },
            first ? test::kStartLimit : test::kFixLimit, std::chrono::milliseconds(2));
        ASSERT_TRUE(taken && guard.Running())
            << "the program did not take the fix " << m_fixes[k].hhmmss << "; "
            << test::ReadFileBytes(errors);
    }
    // Logged and safe: the B record of the last fed fix is in the log, and the log's
    // continuation record covers it; the flight's recovery files, written every few seconds,
    // were written again since the program took it.
    const fs::file_time_type takenAt = fs::file_time_type::clock::now();
    fs::path logFile;
    const std::string wanted = "\r\nB" + last.hhmmss;
    const std::string lastBlock =
        test::NmeaBlock(m_flight, last, &m_fixes[static_cast<std::size_t>(split) - 1]);
    Clock::time_point sent = Clock::now();
    const bool logged = test::WaitFor(
        [&] {
            if (!guard.Running()) {
                return true;
            }
            if (Clock::now() - sent > test::kKeepAlive) {
                m_pty.Send(lastBlock);
                sent = Clock::now();
            }
            const std::vector<fs::path> logs = IgcLogs(Documents() / "Flights");
            if (logs.size() != 1) {
                return false;
            }
            const std::string bytes = test::ReadFileBytes(logs.front());
            const fs::path resumeFile = FindFile(m_sandbox.Dir().path(), "mzm_loger.rcv");
            LogerResume resume;
            if (bytes.find(wanted) == std::string::npos || resumeFile.empty() ||
                !resume.Load(resumeFile)) {
                return false;
            }
            logFile = logs.front();
            const fs::path taskFile = FindFile(m_sandbox.Dir().path(), "mzm_task.rcv");
            std::error_code ec;
            const bool taskSaved =
                !taskFile.empty() && fs::last_write_time(taskFile, ec) > takenAt && !ec;
            return resume.size == static_cast<std::int64_t>(bytes.size()) && taskSaved;
        },
        std::chrono::seconds(240), std::chrono::milliseconds(10));
    const bool stillRunning = guard.Running();
    const int status = guard.Kill();
    ASSERT_TRUE(logged && stillRunning)
        << "no B record at " << last.hhmmss << "; " << test::ReadFileBytes(errors);
    EXPECT_EQ(status, 128 + SIGKILL);
    const std::string before = test::ReadFileBytes(logFile);
    EXPECT_EQ(before.find("\r\nG"), std::string::npos) << "signed before the landing";

    // Started again on the same home: it recovers the flight and flies the second half.
    m_feeder = std::make_unique<Feeder>(m_pty, m_flight, m_fixes, split + 1,
                                        static_cast<int>(m_fixes.size()), m_soundFix);
    bool recovered = false;
    const bool started = RunProgram(
        [&](CZelmarApp& app) {
            recovered = app.IsRecovered();
            NoteSettings();
            m_feeder->Start(app);
        },
        [&](CZelmarApp&, CMainFrame& frame) {
            auto watch = std::make_shared<test::ModalWatch>();
            test::When([this] { return m_feeder->Done(); },
                       [&, watch] {
                           EXPECT_TRUE(test::WriteSnapshot(test::Picture(frame.Widget()),
                                                           "AcceptanceRestartLanded"));
                           watch->Stop();
                           ExitThroughTheQuestion(frame);
                       },
                       frame.Widget(), 5);
        });
    ASSERT_TRUE(started) << m_exitCode;
    EXPECT_EQ(m_loopCode, 0);
    EXPECT_EQ(m_exitCode, 0);
    EXPECT_TRUE(recovered);
    ASSERT_TRUE(m_feeder->Done());
    ASSERT_EQ(m_feeder->Failure(), "");
    // The flight goes on where it was: the task towards the third turn point.
    EXPECT_EQ(m_feeder->Steps()[static_cast<std::size_t>(split) + 1].active, 3);

    // One log: the first run's bytes, then the second half, signed once at the landing.
    const std::vector<fs::path> logs = IgcLogs(fs::path(Narrow(m_flightsFolder)));
    ASSERT_EQ(logs.size(), 1U);
    EXPECT_EQ(logs.front(), logFile);
    const std::string after = test::ReadFileBytes(logFile);
    EXPECT_EQ(after.compare(0, before.size(), before), 0) << "the first half was changed";
    const test::IgcTrack log = test::ReadIgcTrack(logFile);
    ASSERT_NO_FATAL_FAILURE(ExpectReadableSignedLog(logFile, log));
    EXPECT_EQ(log.fixes.front().hhmmss, m_fixes.front().hhmmss);
    EXPECT_GT(log.fixes.back().seconds, m_fixes[m_fixes.size() - kGroundFixes - 1].seconds)
        << "the log ends before the landing";
    ExpectLogFollowsFixes(log, m_fixes, m_interval);
}

// ---- the system ends the program in the air -------------------------------------------------

// A shutdown (SIGTERM) or the end of the desktop session (SIGHUP) in the air ends the program
// as the frame's close does: the settings saved, and the log closed in order, whole records
// only and covered by its continuation record, so that the next run goes on with it and signs
// it at the landing.
class AcceptanceFlightEnded : public AcceptanceFlight, public testing::WithParamInterface<int> {};

TEST_P(AcceptanceFlightEnded, InTheAirSavesTheSettingsAndClosesTheLogInOrder) {
    const int signo = GetParam();
    // The feed ends a few minutes after the takeoff: the first fix at more than 15 m/s.
    int takeoff = 1;
    while (takeoff + 1 < static_cast<int>(m_fixes.size())) {
        const test::IgcFix& a = m_fixes[static_cast<std::size_t>(takeoff) - 1];
        const test::IgcFix& b = m_fixes[static_cast<std::size_t>(takeoff)];
        double metres = 0.0;
        double bearing = 0.0;
        test::DistanceBearing(a, b, metres, bearing);
        if (b.seconds > a.seconds && metres / (b.seconds - a.seconds) > 15.0) {
            break;
        }
        ++takeoff;
    }
    const int end = takeoff + 20;
    ASSERT_LT(end, static_cast<int>(m_fixes.size()));
    std::wstring openLog;
    ASSERT_NO_FATAL_FAILURE(FeedThenEnd(end, signo, [&] {
        if (auto* loger = FindGlobal<CLoger>(L"Loger")) {
            openLog = loger->GetPath();
        }
    }));
    EXPECT_FALSE(openLog.empty()) << "no log was open in the air";

    const std::vector<fs::path> logs = IgcLogs(fs::path(Narrow(m_flightsFolder)));
    ASSERT_EQ(logs.size(), 1U);
    const std::string bytes = test::ReadFileBytes(logs.front());
    ASSERT_GE(bytes.size(), 2U);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "a record cut short";
    EXPECT_EQ(bytes.find("\r\nG"), std::string::npos) << "signed in the air";
    const fs::path resumeFile = FindFile(m_sandbox.Dir().path(), "mzm_loger.rcv");
    LogerResume resume;
    ASSERT_TRUE(!resumeFile.empty() && resume.Load(resumeFile)) << "nothing to go on with";
    EXPECT_EQ(resume.size, static_cast<std::int64_t>(bytes.size()));
}

// After the landing the log is signed; the system's end then finds it whole and keeps the
// settings.
TEST_F(AcceptanceFlight, AShutdownAfterTheLandingKeepsTheSignedLogAndSavesTheSettings) {
    ASSERT_NO_FATAL_FAILURE(FeedThenEnd(static_cast<int>(m_fixes.size()), SIGTERM));
    const std::vector<fs::path> logs = IgcLogs(fs::path(Narrow(m_flightsFolder)));
    ASSERT_EQ(logs.size(), 1U);
    const test::IgcTrack log = test::ReadIgcTrack(logs.front());
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back().substr(0, 1), "G") << "the log does not end with its G record";
    ASSERT_NO_FATAL_FAILURE(ExpectReadableSignedLog(logs.front(), log));
}

INSTANTIATE_TEST_SUITE_P(Signals, AcceptanceFlightEnded, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "Term" : "Hup");
                         });

} // namespace
