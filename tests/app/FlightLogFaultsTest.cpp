// ctest-labels: acceptance
// The flight log as the pilot meets it through the whole program, started as its main starts it
// on the demo home, the fixes of a real flight coming from a GPS receiver on a serial port (a
// pseudo-terminal): a disk that is full at the takeoff, and a receiver that falls silent in the
// air and comes back. The feed is paced by the program: each fix is written once the target
// thread has taken the one before it.

#undef slots

#include "app/MainFrame.h"
#include "app/ZelTargetThread.h"
#include "app/ZelmarApp.h"
#include "app/map/MapWnd.h"
#include "config/settings/Settings.h"
#include "config/store/ZelXmlConfig.h"
#include "core/base/Globals.h"
#include "live/readers/ReaderThread.h"
#include "live/state/PlaneData.h"
#include "navdata/igc/Loger.h"
#include "support/DialogDriving.h"
#include "support/EnvVar.h"
#include "support/FlightFeed.h"
#include "support/IgcNmea.h"
#include "support/ProgramRun.h"
#include "support/PtyPair.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr int kRunLimitMs = 240000;

std::wstring W(const fs::path& p) {
    const std::string s = p.string();
    return std::wstring(s.begin(), s.end());
}

std::string Narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

// Feeds a range of the flight's fixes to the port on a thread of its own, each once the target
// thread has taken the one before.
class Feeder {
public:
    Feeder(test::PtyPair& pty, const test::IgcTrack& flight) : m_pty(pty), m_flight(flight) {}
    ~Feeder() { Join(); }
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    // Fixes first to end - 1 of the flight.
    void Start(CZelmarApp& app, int first, int end) {
        Join();
        m_target = app.GetTargetThread();
        m_stop = false;
        m_done = false;
        m_failure.clear();
        m_thread = std::thread([this, first, end] { Run(first, end); });
    }
    void Join() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    bool Done() const { return m_done.load(); }
    const std::string& Failure() const { return m_failure; } // after Done

private:
    bool Taken(int fix) {
        return test::TakenBy(
            *m_target, m_seenEvents,
            test::OleTime(m_flight, m_flight.fixes[static_cast<std::size_t>(fix)]));
    }
    std::string Block(int fix) const {
        const auto i = static_cast<std::size_t>(fix);
        return test::NmeaBlock(m_flight, m_flight.fixes[i],
                               i > 0 ? &m_flight.fixes[i - 1] : nullptr);
    }
    void Run(int first, int end) {
        for (int fix = first; fix < end && !m_stop; ++fix) {
            const Clock::time_point limit =
                Clock::now() + (fix == first ? test::kStartLimit : test::kFixLimit);
            bool taken = false;
            while (!m_stop && !taken && Clock::now() < limit) {
                if (!m_pty.Send(Block(fix))) {
                    break;
                }
                taken =
                    test::WaitFor([&] { return m_stop.load() || Taken(fix); }, test::kKeepAlive) &&
                    !m_stop;
            }
            if (!taken) {
                m_failure = "the program did not take the fix " +
                            m_flight.fixes[static_cast<std::size_t>(fix)].hhmmss;
                break;
            }
        }
        m_done = true;
    }

    test::PtyPair& m_pty;
    const test::IgcTrack& m_flight;
    CZelTargetThread* m_target = nullptr;
    std::uint64_t m_seenEvents = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::string m_failure;
};

// The file size limit of this process (and so of the program in it), with SIGXFSZ ignored so
// that a write past it fails as a write: a full disk, until Lift.
class FullDisk {
public:
    FullDisk() : m_previous(std::signal(SIGXFSZ, SIG_IGN)) {
        rlimit none{};
        m_ok = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        none = m_old;
        none.rlim_cur = 0;
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~FullDisk() { Lift(); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool Ok() const { return m_ok; }
    void Lift() {
        if (m_ok) {
            (void)setrlimit(RLIMIT_FSIZE, &m_old);
            std::signal(SIGXFSZ, m_previous);
            m_ok = false;
        }
    }

private:
    rlimit m_old{};
    void (*m_previous)(int);
    bool m_ok = false;
};

class FlightLogFaults : public test::ProgramHomeTest {
protected:
    FlightLogFaults() : m_flight(test::ReadIgcTrack(test::Fixture("fltopt_triangle_250km.igc"))) {}

    void SetUp() override {
        ASSERT_TRUE(m_pty.Ok());
        ASSERT_GT(m_flight.fixes.size(), 200U);
        const fs::path documents = Documents();
        const std::string command =
            "python3 '" ZEL_DEMO_SCRIPT "' '" + documents.string() + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        CZelXmlConfig profile(L"FaultsProfile");
        const fs::path file = documents / "Default.xml";
        ASSERT_NE(profile.Open(W(file)), 0);
        ASSERT_TRUE(profile.WriteInt(L"System", L"Reader", 0));
        ASSERT_TRUE(
            profile.WriteString(L"SerialReader", L"ComParams", W(m_pty.Slave() + ":9600,N,8,1")));
        ASSERT_NE(profile.Save(W(file)), 0);
    }

    // The program as its main starts it; `started` runs once its threads exist, `whileRunning`
    // inside the message loop and is to end the program.
    template <class Started, class While> void RunProgram(Started&& started, While&& whileRunning) {
        test::ProgramRunCodes codes;
        const bool ok = test::RunProgramAsMain(std::forward<While>(whileRunning), codes,
                                               {.deadlineMs = kRunLimitMs,
                                                .afterStart = std::forward<Started>(started),
                                                .afterLoop = [this] { m_feeder.Join(); }});
        ASSERT_TRUE(ok) << codes.exit;
        EXPECT_EQ(codes.loop, 0);
        EXPECT_EQ(codes.exit, 0);
    }

    // Fixes a to b - 1 fed; then `next` runs in the loop.
    void Feed(CZelmarApp& app, CMainFrame& frame, int a, int b, std::function<void()> next) {
        m_feeder.Start(app, a, b);
        test::When([this] { return m_feeder.Done(); },
                   [this, next = std::move(next), &frame] {
                       if (!m_feeder.Failure().empty()) {
                           ADD_FAILURE() << m_feeder.Failure();
                           test::ExitThroughTheQuestion(frame);
                           return;
                       }
                       next();
                   },
                   frame.Widget(), 5);
    }

    // The message boxes that spoke of the flight log.
    std::vector<std::string> LogBoxes() const {
        std::vector<std::string> texts;
        for (const auto& box : m_boxes.ShownBoxes()) {
            if (box.text.find(L"flight log") != std::wstring::npos) {
                texts.push_back(Narrow(box.text));
            }
        }
        return texts;
    }

    // Where the B records of a log depart from the fed fixes: a position that no fed fix had.
    std::vector<std::string> UnflownRecords(const test::IgcTrack& log, int fedEnd) const {
        std::vector<std::string> problems;
        for (const test::IgcFix& b : log.fixes) {
            bool flown = false;
            for (int i = 0; i < fedEnd && !flown; ++i) {
                const test::IgcFix& f = m_flight.fixes[static_cast<std::size_t>(i)];
                flown = std::labs(test::Thousandths(b.lat, 2) - test::Thousandths(f.lat, 2)) <= 1 &&
                        std::labs(test::Thousandths(b.lon, 3) - test::Thousandths(f.lon, 3)) <= 1;
            }
            if (!flown || b.validity != 'A') {
                problems.push_back("B" + b.hhmmss + b.lat + b.lon + b.validity);
            }
        }
        return problems;
    }

    bool Logged(const test::IgcTrack& log, int fix) const {
        const std::string& time = m_flight.fixes[static_cast<std::size_t>(fix)].hhmmss;
        for (const test::IgcFix& b : log.fixes) {
            if (b.hhmmss == time) {
                return true;
            }
        }
        return false;
    }

    test::EnvVar m_platform{"QT_QPA_PLATFORM", std::string("offscreen")};
    test::PtyPair m_pty;
    test::IgcTrack m_flight;
    Feeder m_feeder{m_pty, m_flight};
};

// The receiver falls silent in the air for longer than the reader waits, and comes back a
// minute and a half of flight later. Its substitute records once moved the map to the
// simulator's start, went into the signed log as "V" records at that place, and with the
// computer's clock in them stopped the log for the rest of the flight.
TEST_F(FlightLogFaults, AReceiverSilentInTheAirLeavesTheMapAndTheLogWithTheFlight) {
    constexpr int kAirborne = 60; // the glider flies from about the 25th fix
    constexpr int kBack = 84;     // the fixes between were never received
    constexpr int kEnd = 100;
    std::wstring logPath;
    double simLat = 0.0;
    double simLon = 0.0;
    CPlaneData shown;
    RunProgram(
        [&](CZelmarApp&) {
            const auto* settings = FindGlobal<CSettings>(L"Settings");
            ASSERT_NE(settings, nullptr);
            simLat = settings->simReader.lat;
            simLon = settings->simReader.lon;
        },
        [&](CZelmarApp& app, CMainFrame& frame) {
            auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
            ASSERT_NE(map, nullptr);
            CReaderThread* reader = app.GetReaderThread();
            Feed(app, frame, 0, kAirborne, [&, map, reader] {
                // Silent: the map shows the reader's substitute once it has come.
                test::When(
                    [map, reader] {
                        return reader->IsNoData() && map->ViewData().fixStatus == kFixNoData;
                    },
                    [&, map] {
                        shown.CopyFrom(map->ViewData());
                        Feed(app, frame, kBack, kEnd, [&] {
                            if (const auto* loger = FindGlobal<CLoger>(L"Loger")) {
                                logPath = loger->GetPath();
                            }
                            test::ExitThroughTheQuestion(frame);
                        });
                    },
                    frame.Widget(), 5);
            });
        });

    // The map stayed where the glider was last seen.
    const test::IgcFix& lastSeen = m_flight.fixes[kAirborne - 1];
    EXPECT_NEAR(shown.latitude / kDeg, lastSeen.latitude, 1e-4);
    EXPECT_NEAR(shown.longitude / kDeg, lastSeen.longitude, 1e-4);
    ASSERT_GT(std::fabs(simLat / kDeg - lastSeen.latitude) +
                  std::fabs(simLon / kDeg - lastSeen.longitude),
              0.05)
        << "the simulator starts where the glider flies";

    // The log holds the flight only, and the fixes after the return.
    ASSERT_FALSE(logPath.empty()) << "no log open at the end";
    const test::IgcTrack log = test::ReadIgcTrack(fs::path(Narrow(logPath)));
    ASSERT_FALSE(log.fixes.empty());
    const std::vector<std::string> unflown = UnflownRecords(log, kEnd);
    EXPECT_TRUE(unflown.empty()) << unflown.size() << " records not flown, first "
                                 << (unflown.empty() ? "" : unflown[0]);
    EXPECT_TRUE(Logged(log, kAirborne - 1));
    EXPECT_TRUE(Logged(log, kBack));
    EXPECT_TRUE(Logged(log, kEnd - 1));
}

// The disk is full when the glider takes off and for the first minutes of the flight. The log
// could not be begun and was never tried again, and nobody read what the logger had to say.
// Now the pilot sees it once, and once there is room the rest of the flight is logged.
TEST_F(FlightLogFaults, AFullDiskAtTheTakeoffIsToldOnceAndTheFlightIsLoggedOnceThereIsRoom) {
    constexpr int kGround = 12; // standing before the launch
    constexpr int kFull = 60;   // the takeoff comes at about the 25th fix
    constexpr int kEnd = 90;
    std::optional<FullDisk> full;
    std::wstring logPath;
    std::size_t boxesWhileFull = 0;
    RunProgram(
        [](CZelmarApp&) {},
        [&](CZelmarApp& app, CMainFrame& frame) {
            Feed(app, frame, 0, kGround, [&] {
                full.emplace();
                ASSERT_TRUE(full->Ok());
                Feed(app, frame, kGround, kFull, [&] {
                    // The frame's timer shows what the logger said (a bounded wait: a
                    // program that says nothing fails below).
                    const Clock::time_point until = Clock::now() + std::chrono::seconds(20);
                    test::When(
                        [this, until] { return !LogBoxes().empty() || Clock::now() > until; },
                        [&] {
                            boxesWhileFull = LogBoxes().size();
                            full.reset();
                            Feed(app, frame, kFull, kEnd, [&] {
                                if (const auto* loger = FindGlobal<CLoger>(L"Loger")) {
                                    logPath = loger->GetPath();
                                }
                                test::ExitThroughTheQuestion(frame);
                            });
                        },
                        frame.Widget(), 5);
                });
            });
        });
    full.reset();

    EXPECT_EQ(boxesWhileFull, 1U);
    const std::vector<std::string> boxes = LogBoxes();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].rfind("Cannot write flight log ", 0), 0U) << boxes[0];

    ASSERT_FALSE(logPath.empty()) << "no log open after the disk had room";
    const test::IgcTrack log = test::ReadIgcTrack(fs::path(Narrow(logPath)));
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0].rfind("AZMM", 0), 0U);
    EXPECT_TRUE(Logged(log, kFull));
    EXPECT_TRUE(Logged(log, kEnd - 1));
    const std::vector<std::string> unflown = UnflownRecords(log, kEnd);
    EXPECT_TRUE(unflown.empty()) << unflown[0];
}

} // namespace
