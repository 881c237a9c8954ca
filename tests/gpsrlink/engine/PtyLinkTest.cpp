// The engine on its real serial transport: the emulated receiver answers on a pseudo-terminal
// that a COM port name maps to. The program's clock is held still, so no time-out can expire
// on a slow machine; the one test that needs one moves the clock on itself.

#include "gpsrlink/engine/GarminProtocol.h"
#include "platform/os/SerialPort.h"
#include "support/Eventually.h"
#include "support/StoppableClock.h"
#include "support/emulators/GarminEmulator.h"
#include "support/emulators/PtyDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <numbers>

namespace {

using gpsr::CGarminProtocol;
using test::GarminEmulator;
using P = CGarminProtocol;

// The progress callback takes no context argument, so its count lives at namespace scope. It is
// atomic because a test polls it while the command runs on another thread.
std::atomic<int> g_positions{0};

// Returning 0 lets the transfer go on; reports with other codes add nothing.
int CountPositions(int /*value*/, int code) {
    g_positions += code == drv::kProgressPosition ? 1 : 0;
    return 0;
}

class PtyLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device.Ok());
        // The name must map to the pseudo-terminal before a command opens the port. The mapping is
        // static state that outlives the fixture, so TearDown resets it.
        ASSERT_TRUE(plat::SerialPort::SetPortPath("COM7", device.Path()));
        engine.SetPortName(L"COM7:9600");
        ASSERT_GE(engine.Resume(), 0);
    }
    void TearDown() override {
        engine.Stop();
        plat::SerialPort::ResetPortTable();
    }

    // Order matters: the device answers through the receiver and the engine talks to the device.
    // Members are destroyed in reverse, so the engine goes first and the clock last.
    test::StoppableClock clock;
    test::StoppableClock::Stopped hold{clock};
    GarminEmulator receiver;
    test::PtyDevice device{receiver};
    CGarminProtocol engine;
};

TEST_F(PtyLink, SessionDownloadsAndUploadsOverTheSerialPort) {
    std::vector<GarminEmulator::Waypoint> wpts;
    for (int i = 0; i < 40; ++i) {
        GarminEmulator::Waypoint w;
        w.ident = "PTY" + std::to_string(i);
        w.lat = 46 + i * 0.003;
        w.lon = 7.5 - i * 0.004;
        wpts.push_back(w);
    }
    receiver.SetWaypoints(wpts);
    GarminEmulator::Track track{"PTY TRACK", {}};
    for (std::uint32_t i = 0; i < 50; ++i) {
        GarminEmulator::TrackPoint p;
        p.lat = 46 + i * 0.0001;
        p.lon = 7;
        // Points are 2 seconds apart, so the 50 points span 98 seconds and are expected back as
        // one track.
        p.time = 1000000 + 2 * i;
        track.points.push_back(p);
    }
    receiver.SetTracks({track});

    ASSERT_EQ(engine.RunCommand(P::kOpen, 20000), 0);
    EXPECT_TRUE(engine.IsTransportOpen());
    EXPECT_EQ(engine.ProductId(), 77);
    EXPECT_EQ(engine.UnitIdText(), "3312345678");

    ASSERT_EQ(engine.RunCommand(P::kRequestWaypoints, 5000), 0);
    ASSERT_EQ(engine.ReceivedWaypoints().GetSize(), 40);
    EXPECT_EQ(engine.ReceivedWaypoints().GetAt(39)->identifier, "PTY39");
    // The receiver is given degrees and the engine stores radians: waypoint 39 lies at 46.117
    // degrees, about 0.80489 radians.
    EXPECT_NEAR(engine.ReceivedWaypoints().GetAt(39)->lat,
                (46 + 39 * 0.003) * std::numbers::pi / 180, 1e-8);

    ASSERT_EQ(engine.RunCommand(P::kRequestTracks, 5000), 0);
    ASSERT_EQ(engine.ReceivedTracks().GetSize(), 1);
    EXPECT_EQ(engine.ReceivedTracks().GetAt(0)->name, "PTY TRACK");
    EXPECT_EQ(engine.ReceivedTracks().GetAt(0)->points.GetSize(), 50);

    engine.WaypointsToSend() = engine.ReceivedWaypoints();
    ASSERT_EQ(engine.RunCommand(P::kSendWaypoints, 5000), 0);
    EXPECT_EQ(receiver.UploadedWaypoints().size(), 40U);
    // Waypoints that came from a download go back as the raw record they arrived in.
    EXPECT_EQ(receiver.UploadedWaypoints()[5], engine.ReceivedWaypoints().GetAt(5)->raw);

    EXPECT_EQ(engine.RunCommand(P::kClose, 5000), 0);
    EXPECT_FALSE(engine.IsTransportOpen());
}

TEST_F(PtyLink, ReceiverThatStopsMidTransferTimesOut) {
    std::vector<GarminEmulator::Waypoint> wpts(20);
    for (std::size_t i = 0; i < wpts.size(); ++i) {
        wpts[i].ident = "W" + std::to_string(i);
    }
    receiver.SetWaypoints(wpts);
    ASSERT_EQ(engine.RunCommand(P::kOpen, 20000), 0);
    GarminEmulator::Faults faults;
    faults.stopAfterRecords = 5;
    receiver.SetFaults(faults);
    g_positions = 0;
    engine.SetCallback(&CountPositions);
    // RunCommand blocks until the command ends, so it runs on its own thread while this one moves
    // the clock.
    auto result = std::async(std::launch::async,
                             [this] { return engine.RunCommand(P::kRequestWaypoints, 5000); });
    // The clock may move only after the five records are in. Moved earlier, it could expire the
    // wait with fewer received and the count below would vary from run to run.
    ASSERT_TRUE(test::Eventually([] { return g_positions.load() >= 5; }));
    // One millisecond past the 5000 given to RunCommand.
    clock.Advance(5001);
    EXPECT_EQ(result.get(), P::kTimedOut);
    ASSERT_EQ(engine.GetState(), P::kIdle);
    // A time-out keeps what had arrived; the partial list is not emptied.
    EXPECT_EQ(engine.ReceivedWaypoints().GetSize(), 5);
    engine.SetCallback(nullptr);
}

TEST_F(PtyLink, PortThatIsNotThereFailsTheOpen) {
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM9", "/nonexistent/gpsrlink/tty"));
    engine.SetPortName(L"COM9:9600");
    // The missing path is noticed when the port is opened, not when the name is mapped or set.
    EXPECT_EQ(engine.RunCommand(P::kOpen, 20000), drv::kNoSuchPort);
    EXPECT_FALSE(engine.IsTransportOpen());
}

} // namespace
