#include "drivers/lx/LxDriverApp.h"

#include "drivers/common/DriverInterface.h"
#include "drivers/lx/LxTestApp.h"
#include "drivers/lx/format/LxWaypointImage.h"
#include "platform/os/Clock.h"
#include "support/Eventually.h"
#include "support/FakeClock.h"
#include "support/FaultSweep.h"
#include "support/RegSandbox.h"
#include "support/emulators/FaultDriverPort.h"
#include "support/emulators/LxEmulator.h"
#include "support/emulators/ModelDriverPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The LX application object in-process against the emulated recorder: DevOpen's explicit open
// and automatic search over five bauds (with and without the NMEA switch), DevClose, the
// keep-alive's start and the cache drop on link loss, and the waypoint memory both LX drivers
// share. Protocol waits run on a fake clock; the keep-alive's pause between rounds is a real
// wait, a hundred times shorter here.

namespace {

using test::LxEmulator;
using test::LxTestApp;

const std::string kColibri = "$PFLX0,COLIBRI*4E\r\n";
const std::string kLx1600 = "$PFLX0,LX1600*0D\r\n";

std::atomic<int> g_cancelAt{-1};
std::atomic<int> g_reports{0};
std::vector<int> g_operations; // operation ids and end codes, in order (the calling thread only)
int Callback(int value, int code) {
    if (code != drv::kProgressPosition) {
        if (value == 0 && code != drv::kProgressBusy) {
            g_operations.push_back(code);
        }
        return 0;
    }
    const int n = ++g_reports;
    return g_cancelAt >= 0 && n >= g_cancelAt ? drv::kCancelled : 0;
}

const char* const kWaypoints = "name,lat,lon,elev,style,rwdir,freq\r\n"
                               "\"ALPHA\",4613.500N,00842.250E,1000m,3,270,123.500\r\n"
                               "\"BRAVO\",4700.000N,00900.000E,500m,1,0,\r\n"
                               "-------Related Tasks------\r\n"
                               "\"T1\",\"???\",\"ALPHA\",\"BRAVO\",\"ALPHA\",\"???\"\r\n";

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_cancelAt = -1;
        g_reports = 0;
        g_operations.clear();
        Make(true);
    }
    void Make(bool nmeaSwitch, std::set<std::wstring> present = {L"COM1:"}) {
        m_app.reset();
        auto port = std::make_unique<test::ModelDriverPort>(m_recorder, std::move(present));
        m_port = port.get();
        m_app = std::make_unique<LxTestApp>(std::move(port), nmeaSwitch);
        m_app->SetProgress(Callback);
    }
    void Faults(const LxEmulator::Faults& faults) { m_recorder.SetFaults(faults); }
    std::wstring Saved(const wchar_t* name) const { return m_app->GetProfileString(name, L""); }
    // The bauds the driver probed at (after the port's own default of the open).
    std::vector<int> BaudsSet() const { return m_port->Bauds(); }

    test::RegSandbox m_registry;
    test::FakeClock m_clock;
    plat::ScopedTimeScale m_scale{100.0};
    LxEmulator m_recorder;
    test::ModelDriverPort* m_port = nullptr;
    std::unique_ptr<LxTestApp> m_app;
};

TEST_F(AppTest, ExplicitOpenAtTheRecordersBaud) {
    LxEmulator::Faults faults;
    faults.baud = 19200;
    Faults(faults);
    ASSERT_EQ(m_app->Open(L"intf=COM1:;param=19200bps"), 0);
    EXPECT_EQ(m_app->Status(), 0);
    EXPECT_EQ(m_recorder.NmeaReceived(), "");
    EXPECT_EQ(Saved(L"LXTEST_defintf"), L"COM1:");
    EXPECT_EQ(Saved(L"LXTEST_defparam"), L"19200bps");
    EXPECT_EQ(Saved(L"LXTEST_AUTO_defparam"), L"");
    EXPECT_EQ(g_operations.front(), drv::kOpOpen);
    EXPECT_EQ(g_operations.back(), drv::kProgressEnd);
    // The keep-alive runs from now on.
    EXPECT_TRUE(test::Eventually([&] { return m_app->Link().ProbeCount() >= 1; }));
}

TEST_F(AppTest, ExplicitOpenSwitchesAnNmeaRecorder) {
    LxEmulator::Faults faults;
    faults.nmeaMode = true;
    faults.baud = 19200;
    Faults(faults);
    ASSERT_EQ(m_app->Open(L"intf=COM1:;param=19200bps"), 0);
    EXPECT_EQ(m_recorder.NmeaReceived(), kColibri);
    const auto bauds = BaudsSet();
    const auto at4800 = std::find(bauds.begin(), bauds.end(), 4800);
    ASSERT_NE(at4800, bauds.end());
    EXPECT_NE(std::find(at4800, bauds.end(), 19200), bauds.end()); // found after the switch

    // FilserOldLink's recorders have no NMEA mode: no switch, the probe's failure stands.
    Make(false);
    ASSERT_EQ(m_app->Open(L"intf=COM1:;param=19200bps"), drv::kNotConnected);
    EXPECT_EQ(m_app->Status(), drv::kNotConnected); // as at load
    EXPECT_EQ(m_recorder.NmeaReceived().find(kColibri, kColibri.size() + kLx1600.size()),
              std::string::npos);
}

TEST_F(AppTest, FailedOpenLeavesTheStatus) {
    ASSERT_EQ(m_app->Open(L"intf=COM1:;param=19200bps"), 0);
    m_app->CloseDevice();
    EXPECT_EQ(m_app->Status(), 0); // the last probe's word stands after DevClose
    LxEmulator::Faults faults;
    faults.silent = true;
    Faults(faults);
    // The recorder's answers to the close's switch back to NMEA never reach a closed port.
    while (!m_recorder.TakeOutput(1 << 20).empty()) {
    }
    EXPECT_EQ(m_app->Open(L"intf=COM1:;param=19200bps"), drv::kNotConnected);
    EXPECT_EQ(m_app->Status(), 0);
    EXPECT_EQ(m_app->Open(L"intf=COM7:;param=19200bps"), drv::kNoSuchPort);
    EXPECT_EQ(m_app->Status(), 0);
}

TEST_F(AppTest, SearchFindsTheRecorderAt19200) {
    LxEmulator::Faults faults;
    faults.baud = 19200;
    Faults(faults);
    ASSERT_EQ(m_app->Open(L"intf=AUTO;param=AUTO;autointf=COM1:"), 0);
    EXPECT_EQ(Saved(L"LXTEST_AUTO_defintf"), L"COM1:");
    EXPECT_EQ(Saved(L"LXTEST_AUTO_defparam"), L"19200");
    EXPECT_EQ(Saved(L"LXTEST_defintf"), L"AUTO");
    // 38400 first (with the NMEA switch tried at 4800 in between), then 19200.
    auto bauds = BaudsSet();
    bauds.erase(std::remove(bauds.begin(), bauds.end(), 9600), bauds.end());
    EXPECT_EQ(bauds, (std::vector<int>{38400, 4800, 38400, 19200}));

    // The next search starts where this one found the recorder.
    m_app->CloseDevice();
    const std::size_t before = m_port->Bauds().size();
    ASSERT_EQ(m_app->Open(L"intf=AUTO;param=AUTO;autointf=COM1:"), 0);
    bauds.assign(m_port->Bauds().begin() + static_cast<long>(before), m_port->Bauds().end());
    bauds.erase(std::remove(bauds.begin(), bauds.end(), 9600), bauds.end());
    EXPECT_EQ(bauds, std::vector<int>{19200});
}

TEST_F(AppTest, SearchSwitchesAnNmeaRecorderAt4800) {
    LxEmulator::Faults faults;
    faults.nmeaMode = true;
    Faults(faults);
    ASSERT_EQ(m_app->Open(L"intf=AUTO;param=AUTO;autointf=COM1:"), 0);
    EXPECT_EQ(m_recorder.NmeaReceived(), kColibri);
    EXPECT_EQ(Saved(L"LXTEST_AUTO_defparam"), L"38400");
    EXPECT_EQ(m_app->Status(), 0);
}

TEST_F(AppTest, SearchWithoutARecorderGivesUpAfterTwentyRounds) {
    LxEmulator::Faults faults;
    faults.silent = true;
    Faults(faults);
    const struct {
        bool nmeaSwitch;
        std::size_t baudsPerRound; // COM1: the probe's baud, with the switch 4800 and it again
    } cases[] = {{true, 5 * 3}, {false, 5}};
    for (const auto& c : cases) {
        Make(c.nmeaSwitch);
        EXPECT_EQ(m_app->Open(L"intf=AUTO;param=AUTO;autointf=COM1:,COM2:"), drv::kNotFound);
        // Plus the port's own 9600 at each open of COM1:.
        EXPECT_EQ(BaudsSet().size(), 20 * (c.baudsPerRound + 1));
        // Each round opens COM1: once (kept over its bauds) and tries COM2: at every baud.
        EXPECT_EQ(m_port->OpenAttempts().size(), 20u * 6u);
        EXPECT_EQ(m_app->Status(), drv::kNotConnected);
        EXPECT_EQ(m_app->Link().ProbeCount(), 0); // no keep-alive without a recorder
    }
}

TEST_F(AppTest, CancelEndsTheSearch) {
    LxEmulator::Faults faults;
    faults.silent = true;
    Faults(faults);
    g_cancelAt = 1;
    EXPECT_EQ(m_app->Open(L"intf=AUTO;param=AUTO;autointf=COM1:,COM2:"), drv::kCancelled);
    EXPECT_EQ(m_port->OpenAttempts().size(), 1u);
    g_reports = 0;
    EXPECT_EQ(m_app->Open(L"intf=COM1:;param=19200bps"), drv::kCancelled);
}

TEST_F(AppTest, CloseSendsTheRecorderBackToNmea) {
    LxEmulator::Faults faults;
    faults.nmeaMode = true;
    Faults(faults);
    ASSERT_EQ(m_app->Open(L"intf=COM1:;param=38400bps"), 0);
    const int drops = m_app->Drops();
    m_app->CloseDevice();
    EXPECT_EQ(m_app->Drops(), drops + 1);
    EXPECT_EQ(m_recorder.NmeaReceived(), kColibri + kLx1600);
    EXPECT_FALSE(m_app->Link().IsOpen());
    EXPECT_EQ(m_app->Link().PortName(), L"");
    // Closed and paused: no probe reaches the port any more.
    const int probes = m_app->Link().ProbeCount();
    const int target = m_app->Link().KeepAliveRounds() + 3;
    ASSERT_TRUE(test::Eventually([&] { return m_app->Link().KeepAliveRounds() >= target; }));
    EXPECT_EQ(m_app->Link().ProbeCount(), probes);

    // Each open begins with a close: the recorder is back in NMEA and is switched again.
    ASSERT_EQ(m_app->Open(L"intf=COM1:;param=38400bps"), 0);
    EXPECT_EQ(m_recorder.NmeaReceived(), kColibri + kLx1600 + kColibri);
}

TEST_F(AppTest, LostLinkDropsTheCachesOnTheExportThread) {
    ASSERT_EQ(m_app->Open(L"intf=COM1:;param=19200bps"), 0);
    const int drops = m_app->Drops();
    m_app->CheckLinkLost();
    EXPECT_EQ(m_app->Drops(), drops);

    LxEmulator::Faults faults;
    faults.silent = true;
    Faults(faults);
    ASSERT_TRUE(test::Eventually([&] { return m_app->Status() == drv::kNotConnected; }));
    m_app->Link().PauseKeepAlive();
    m_app->CheckLinkLost();
    EXPECT_EQ(m_app->Drops(), drops + 1);
    m_app->CheckLinkLost();
    EXPECT_EQ(m_app->Drops(), drops + 1);
}

TEST_F(AppTest, WaypointMemoryRoundTrip) {
    ASSERT_EQ(m_app->Link().OpenPort(L"COM1:", 19200), 0);
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(lx::WaypointImageFromText(kWaypoints, image));
    ASSERT_EQ(m_app->WriteWaypoints(kWaypoints), 0);
    EXPECT_EQ(m_recorder.WaypointImage(), image);
    EXPECT_EQ(g_operations, (std::vector<int>{drv::kOpWriteWaypointsAndTasks, 1}));

    std::string expected;
    ASSERT_TRUE(lx::WaypointTextFromImage(image, expected));
    std::string text;
    g_operations.clear();
    ASSERT_EQ(m_app->ReadWaypoints(text), 0);
    EXPECT_EQ(text, expected);
    EXPECT_NE(text.find("ALPHA"), std::string::npos);
    EXPECT_EQ(g_operations, (std::vector<int>{drv::kOpReadWaypointsAndTasks, 1}));
    EXPECT_EQ(m_recorder.Commands(), (std::vector<std::uint8_t>{0x57, 0x52}));
}

TEST_F(AppTest, WaypointTransfersRetryAndReportTheirFailure) {
    ASSERT_EQ(m_app->Link().OpenPort(L"COM1:", 19200), 0);
    m_recorder.SetWaypointImage(lx::EmptyWaypointImage());
    LxEmulator::Faults faults;
    faults.refuse = {0x52};
    faults.noWriteAck = true;
    Faults(faults);
    std::string text = "untouched";
    EXPECT_EQ(m_app->ReadWaypoints(text), drv::kLink14);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(m_app->WriteWaypoints(kWaypoints), drv::kNoAnswer);
    EXPECT_EQ(m_recorder.Commands(),
              (std::vector<std::uint8_t>{0x52, 0x52, 0x52, 0x57, 0x57, 0x57}));

    // A text that cannot be read is refused before the recorder's memory is touched.
    EXPECT_EQ(m_app->WriteWaypoints(""), drv::kFailed);
    EXPECT_EQ(m_recorder.Commands().size(), 6u);

    // A cancel is not retried.
    Faults({});
    m_recorder.SetWaypointImage(lx::EmptyWaypointImage());
    g_cancelAt = 1;
    EXPECT_EQ(m_app->WriteWaypoints(kWaypoints), drv::kCancelled);
    EXPECT_EQ(m_recorder.Commands().size(), 7u);
    EXPECT_EQ(m_recorder.WaypointImage(), lx::EmptyWaypointImage());
}

TEST_F(AppTest, NotOpenedIsALinkError) {
    std::string text;
    EXPECT_EQ(m_app->ReadWaypoints(text), drv::kNotConnected);
    EXPECT_EQ(m_app->WriteWaypoints(kWaypoints), drv::kNotConnected);
}

// Every port operation of a waypoint read failing in turn: the read either still succeeds (a
// retry) with the right text, or ends with a link code.
TEST_F(AppTest, WaypointReadWithAFailingPort) {
    const auto image = lx::EmptyWaypointImage();
    std::string expected;
    ASSERT_TRUE(lx::WaypointTextFromImage(image, expected));
    const std::set<int> codes = {drv::kNotOpen,  drv::kWriteFailed, drv::kNotConnected,
                                 drv::kNoAnswer, drv::kLink13,      drv::kLink14};
    // The read with the n-th port operation after the port's opening failing (0: none).
    long operations = 0;
    const auto run = [&](long n) {
        LxEmulator recorder;
        recorder.SetWaypointImage(image);
        test::ModelDriverPort inner(recorder);
        auto port = std::make_unique<test::FaultDriverPort>(inner);
        test::FaultDriverPort& fault = *port;
        LxTestApp app(std::move(port), false);
        ASSERT_EQ(app.Link().OpenPort(L"COM1:", 19200), 0);
        const long base = fault.Operations();
        if (n > 0) {
            fault.FailAt(base + n);
        }
        std::string text;
        const int result = app.ReadWaypoints(text);
        if (n == 0) {
            ASSERT_EQ(result, 0);
            operations = fault.Operations() - base;
        }
        if (result == 0) {
            EXPECT_EQ(text, expected);
        } else {
            EXPECT_TRUE(test::IsOneOf(codes, result));
            EXPECT_TRUE(text.empty());
        }
    };
    run(0);
    ASSERT_FALSE(HasFatalFailure());
    test::SweepEveryOperation(operations, run);
    EXPECT_GT(operations, 3);
}

// The same for a waypoint write: success means the recorder holds the new image whole.
TEST_F(AppTest, WaypointWriteWithAFailingPort) {
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(lx::WaypointImageFromText(kWaypoints, image));
    const std::set<int> codes = {drv::kNotOpen,  drv::kWriteFailed, drv::kNotConnected,
                                 drv::kNoAnswer, drv::kLink13,      drv::kLink14};
    // The write with the n-th port operation after the port's opening failing (0: none).
    long operations = 0;
    const auto run = [&](long n) {
        LxEmulator recorder;
        recorder.SetWaypointImage(lx::EmptyWaypointImage());
        test::ModelDriverPort inner(recorder);
        auto port = std::make_unique<test::FaultDriverPort>(inner);
        test::FaultDriverPort& fault = *port;
        LxTestApp app(std::move(port), false);
        ASSERT_EQ(app.Link().OpenPort(L"COM1:", 19200), 0);
        const long base = fault.Operations();
        if (n > 0) {
            fault.FailAt(base + n);
        }
        const int result = app.WriteWaypoints(kWaypoints);
        if (n == 0) {
            ASSERT_EQ(result, 0);
            operations = fault.Operations() - base;
        }
        if (result == 0) {
            EXPECT_EQ(recorder.WaypointImage(), image);
        } else {
            EXPECT_TRUE(test::IsOneOf(codes, result));
        }
    };
    run(0);
    ASSERT_FALSE(HasFatalFailure());
    test::SweepEveryOperation(operations, run);
    EXPECT_GT(operations, 3);
}

} // namespace
