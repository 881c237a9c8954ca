#include "drivers/lx/LxLink.h"

#include "drivers/common/DriverInterface.h"
#include "drivers/lx/LxTestApp.h"
#include "platform/os/Clock.h"
#include "support/Eventually.h"
#include "support/FakeClock.h"
#include "support/RegSandbox.h"
#include "support/emulators/FaultDriverPort.h"
#include "support/emulators/LxEmulator.h"
#include "support/emulators/ModelDriverPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The LX link against the emulated recorder (or a small scripted line), wired straight to the
// driver port and timed by a fake clock: every wait of the protocol runs without real time
// passing. The keep-alive thread's pause between rounds is a real wait, shortened by a time
// scale.

namespace {

using lx::CLxLink;
using test::LxEmulator;

// A line that records every byte the driver sends, acknowledges SYN from the n-th one on
// (0: never) and answers each command (the byte after STX) with fixed bytes.
class WireModel final : public test::DeviceModel {
public:
    explicit WireModel(int ackFromSyn = 1, std::string answer = {})
        : m_ackFrom(ackFromSyn), m_answer(std::move(answer)) {}
    void Feed(std::uint8_t byte) override {
        std::lock_guard<std::mutex> lock(m_mx);
        m_received.push_back(static_cast<char>(byte));
        if (m_afterStx) {
            m_out += m_answer;
            m_afterStx = false;
        } else if (byte == lx::kStx) {
            m_afterStx = true;
        } else if (byte == lx::kSyn && m_ackFrom > 0 && ++m_syns >= m_ackFrom) {
            m_out.push_back(static_cast<char>(lx::kAck));
        }
    }
    std::string TakeOutput(std::size_t max) override {
        std::lock_guard<std::mutex> lock(m_mx);
        std::string out = m_out.substr(0, max);
        m_out.erase(0, out.size());
        return out;
    }
    std::string Received() {
        std::lock_guard<std::mutex> lock(m_mx);
        return m_received;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mx);
        m_received.clear();
    }

private:
    std::mutex m_mx;
    int m_ackFrom;
    int m_syns = 0;
    bool m_afterStx = false;
    std::string m_answer, m_out, m_received;
};

// Holds the first SYN that arrives while held until the test lets it go: a keep-alive probe
// caught in the middle. Counts every SYN.
class GateModel final : public test::DeviceModel {
public:
    explicit GateModel(test::DeviceModel& inner) : m_inner(inner) {}
    void Hold() {
        std::lock_guard<std::mutex> lock(m_mx);
        m_hold = true;
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(m_mx);
            m_hold = false;
        }
        m_cv.notify_all();
    }
    bool WaitHeld() {
        std::unique_lock<std::mutex> lock(m_mx);
        return m_cv.wait_for(lock, std::chrono::minutes(1), [this] { return m_inside; });
    }
    int Syns() {
        std::lock_guard<std::mutex> lock(m_mx);
        return m_syns;
    }
    void Feed(std::uint8_t byte) override {
        std::unique_lock<std::mutex> lock(m_mx);
        if (byte == lx::kSyn) {
            ++m_syns;
            if (m_hold) {
                m_inside = true;
                m_cv.notify_all();
                m_cv.wait(lock, [this] { return !m_hold; });
                m_inside = false;
            }
        }
        lock.unlock();
        m_inner.Feed(byte);
    }
    std::string TakeOutput(std::size_t max) override { return m_inner.TakeOutput(max); }

private:
    test::DeviceModel& m_inner;
    std::mutex m_mx;
    std::condition_variable m_cv;
    bool m_hold = false, m_inside = false;
    int m_syns = 0;
};

// A port that never opens and says why.
class RefusingPort final : public drv::CDriverPort {
public:
    explicit RefusingPort(int error) : m_error(error) {}
    bool Open(const std::wstring&) override { return false; }
    bool SetBaud(int) override { return false; }
    bool WriteByte(std::uint8_t) override { return false; }
    int ReadByte(std::uint8_t&) override { return -1; }
    bool Flush() override { return false; }
    void Close() override {}
    bool IsOpen() const override { return false; }
    int OpenError() const override { return m_error; }
    int InputCount() override { return 0; }

private:
    int m_error;
};

// The host's callback: counts position reports and answers -11 from the given one on.
std::atomic<int> g_reports{0};
std::atomic<int> g_cancelAt{-1};
std::atomic<int> g_lastValue{-1};
int Callback(int value, int code) {
    if (code != drv::kProgressPosition) {
        return 0;
    }
    g_lastValue = value;
    const int n = ++g_reports;
    return g_cancelAt >= 0 && n >= g_cancelAt ? drv::kCancelled : 0;
}

std::vector<std::uint8_t> Pattern(std::size_t n, unsigned seed) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<std::uint8_t>((i * 131 + seed) ^ (i >> 7));
    }
    return bytes;
}

std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> span) {
    return {span.begin(), span.end()};
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_reports = 0;
        g_cancelAt = -1;
        g_lastValue = -1;
        Use(m_recorder);
    }
    void Use(test::DeviceModel& model) {
        m_app.reset();
        auto port = std::make_unique<test::ModelDriverPort>(model);
        m_port = port.get();
        m_app = std::make_unique<test::LxTestApp>(std::move(port), true);
        m_app->SetProgress(Callback);
    }
    void UsePort(std::unique_ptr<drv::CDriverPort> port) {
        m_app.reset();
        m_port = nullptr;
        m_app = std::make_unique<test::LxTestApp>(std::move(port), true);
        m_app->SetProgress(Callback);
    }
    // A line of the test's own, alive as long as the application object.
    template <class Model, class... Args> Model& Line(Args&&... args) {
        auto model = std::make_unique<Model>(std::forward<Args>(args)...);
        Model& ref = *model;
        m_models.push_back(std::move(model));
        Use(ref);
        return ref;
    }
    // A port over `model` that fails its n-th operation on request.
    test::FaultDriverPort& Faulty(test::DeviceModel& model) {
        m_inner.push_back(std::make_unique<test::ModelDriverPort>(model));
        auto port = std::make_unique<test::FaultDriverPort>(*m_inner.back());
        test::FaultDriverPort& ref = *port;
        UsePort(std::move(port));
        return ref;
    }
    CLxLink& Link() { return m_app->Link(); }
    std::uint32_t Since(std::uint32_t start) const { return m_clock.Now() - start; }

    test::RegSandbox m_registry;
    test::FakeClock m_clock;
    LxEmulator m_recorder;
    std::vector<std::unique_ptr<test::DeviceModel>> m_models;
    std::vector<std::unique_ptr<test::ModelDriverPort>> m_inner;
    test::ModelDriverPort* m_port = nullptr;
    std::unique_ptr<test::LxTestApp> m_app;
};

TEST_F(LinkTest, NmeaSentencesCarryTheirChecksum) {
    WireModel& line = Line<WireModel>();
    ASSERT_EQ(Link().OpenPort(L"COM1:", 4800), 0);
    const struct {
        const char* text;
        std::string wire;
    } cases[] = {
        {"PFLX0,COLIBRI", "$PFLX0,COLIBRI*4E\r\n"},
        {"PFLX0,LX1600", "$PFLX0,LX1600*0D\r\n"}, // the leading zero stays
    };
    for (const auto& c : cases) {
        line.Clear();
        EXPECT_EQ(Link().SendNmeaCommand(c.text), 0);
        EXPECT_EQ(line.Received(), c.wire);
    }
    line.Clear();
    Link().SendNmeaCommand("PFLX0,COLIBRI");
    EXPECT_EQ(line.Received().size(), 19u);
}

TEST_F(LinkTest, SendBlockClosesWithTheCrc) {
    WireModel& line = Line<WireModel>();
    ASSERT_EQ(Link().OpenPort(L"COM1:", 19200), 0);
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    ASSERT_EQ(Link().SendBlock(abc, false), 0);
    EXPECT_EQ(line.Received(), std::string("abc\x97"));

    // A long block against the recorder's own bit-by-bit CRC.
    const auto data = Pattern(3000, 7);
    line.Clear();
    ASSERT_EQ(Link().SendBlock(data, true), 0);
    const std::string wire = line.Received();
    ASSERT_EQ(wire.size(), data.size() + 1);
    EXPECT_EQ(static_cast<std::uint8_t>(wire.back()), LxEmulator::Crc(data.data(), data.size()));
    EXPECT_EQ(std::string(wire.begin(), wire.end() - 1), std::string(data.begin(), data.end()));
}

TEST_F(LinkTest, SendBlockStopsOnCancelAndReportsAFailedWrite) {
    WireModel& line = Line<WireModel>();
    ASSERT_EQ(Link().OpenPort(L"COM1:", 19200), 0);
    const auto data = Pattern(1000, 3);
    g_cancelAt = 4;
    EXPECT_EQ(Link().SendBlock(data, true), drv::kCancelled);
    EXPECT_LT(line.Received().size(), data.size());

    // One piece of the block lost on the way: the block failed, even though its CRC byte went.
    g_cancelAt = -1;
    test::FaultDriverPort& fault = Faulty(line);
    ASSERT_EQ(Link().OpenPort(L"COM1:", 19200), 0);
    fault.FailAt(fault.Operations() + 3);
    EXPECT_EQ(Link().SendBlock(data, false), drv::kWriteFailed);
    EXPECT_TRUE(fault.Failed());
}

TEST_F(LinkTest, WaitAckTimedByTheClock) {
    Line<WireModel>(2);
    ASSERT_EQ(Link().OpenPort(L"COM1:", 19200), 0);
    std::uint32_t start = m_clock.Now();
    EXPECT_EQ(Link().WaitAck(500, false), 0);
    EXPECT_EQ(Since(start), 10u); // the second SYN, one poll later

    Line<WireModel>(0);
    ASSERT_EQ(Link().OpenPort(L"COM1:", 19200), 0);
    start = m_clock.Now();
    EXPECT_EQ(Link().WaitAck(500, false), drv::kNotConnected);
    EXPECT_GE(Since(start), 500u);
    EXPECT_LT(Since(start), 520u);
    start = m_clock.Now();
    EXPECT_EQ(Link().SendCommand(0xC4), drv::kNotConnected);
    EXPECT_GE(Since(start), 500u);
    EXPECT_LT(Since(start), 520u);

    // The callback's answer ends the wait at once, whatever it is.
    g_reports = 0;
    g_cancelAt = 1;
    EXPECT_EQ(Link().WaitAck(500, true), drv::kCancelled);
    EXPECT_EQ(g_reports.load(), 1);

    Link().ClosePort();
    EXPECT_EQ(Link().WaitAck(500, false), drv::kNotOpen);
}

TEST_F(LinkTest, NoiseIsNoAnswer) {
    LxEmulator::Faults faults;
    faults.garbage = true;
    m_recorder.SetFaults(faults);
    ASSERT_EQ(Link().OpenPort(L"COM1:", 19200), 0);
    EXPECT_EQ(Link().WaitAck(500, false), drv::kNotConnected);
    EXPECT_EQ(Link().SendCommand(0x52), drv::kNotConnected);
    EXPECT_TRUE(m_recorder.Commands().empty());
}

TEST_F(LinkTest, CommandAndBlockFromTheRecorder) {
    const auto image = Pattern(LxEmulator::kWaypointImageSize, 11);
    m_recorder.SetWaypointImage(image);
    ASSERT_EQ(Link().OpenPort(L"COM1:", 19200), 0);
    ASSERT_EQ(Link().SendCommand(0x52), 0);
    EXPECT_EQ(Link().ReadBlock(image.size(), 0, 0, true), static_cast<int>(image.size()));
    EXPECT_EQ(Bytes(Link().Block(image.size())), image);
    EXPECT_EQ(g_lastValue.load(), 100);
    EXPECT_EQ(m_recorder.Commands(), std::vector<std::uint8_t>{0x52});
}

TEST_F(LinkTest, BadBlocksGiveTheirCodesInTime) {
    const auto image = Pattern(LxEmulator::kWaypointImageSize, 5);
    m_recorder.SetWaypointImage(image);
    ASSERT_EQ(Link().OpenPort(L"COM1:", 19200), 0);

    LxEmulator::Faults badCrc, cut, refused;
    badCrc.badCrc = true;
    cut.cutBlockAfter = 1000;
    refused.refuse = {0x52};
    const struct {
        const char* what;
        const LxEmulator::Faults& faults;
        int result;
        std::size_t intact;   // leading bytes of the image that stay in the buffer
        std::uint32_t waitMs; // how long the read waited after the answer's last byte
    } cases[] = {
        {"wrong CRC", badCrc, drv::kNoAnswer, LxEmulator::kWaypointImageSize, 0},
        {"stops mid-block", cut, drv::kLink13, 1000, 50},
        {"no answer", refused, drv::kLink14, 0, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_recorder.SetFaults(c.faults);
        ASSERT_EQ(Link().SendCommand(0x52), 0);
        const std::uint32_t start = m_clock.Now();
        EXPECT_EQ(Link().ReadBlock(image.size()), c.result);
        EXPECT_GE(Since(start), c.waitMs);
        EXPECT_LT(Since(start), c.waitMs + 15);
        const auto got = Link().Block(c.intact);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), image.begin()));
    }
}

TEST_F(LinkTest, CancelDuringReadBlock) {
    LxEmulator::Faults faults;
    faults.refuse = {0x52};
    m_recorder.SetFaults(faults);
    ASSERT_EQ(Link().OpenPort(L"COM1:", 19200), 0);
    ASSERT_EQ(Link().SendCommand(0x52), 0);
    g_cancelAt = 3;
    EXPECT_EQ(Link().ReadBlock(100, 0, 0, true), drv::kCancelled);
    EXPECT_EQ(g_reports.load(), 3);
}

TEST_F(LinkTest, ReadBlockKeepsToTheBuffer) {
    // The largest block the buffer takes whole, then one too many refused before any read.
    const std::size_t n = CLxLink::kTransferSize - 1;
    const auto data = Pattern(n, 1);
    std::string answer(data.begin(), data.end());
    answer.push_back(static_cast<char>(LxEmulator::Crc(data.data(), n)));
    answer += std::string(500, '\x55'); // and more than was asked for
    Line<WireModel>(1, answer);
    ASSERT_EQ(Link().OpenPort(L"COM1:", 19200), 0);
    ASSERT_EQ(Link().SendCommand(0x01), 0);
    EXPECT_EQ(Link().ReadBlock(n), static_cast<int>(n));
    EXPECT_EQ(Bytes(Link().Block(n)), data);
    EXPECT_EQ(Link().ReadBlock(CLxLink::kTransferSize), drv::kLink13);
    EXPECT_EQ(Link().Block(CLxLink::kTransferSize * 2).size(), CLxLink::kTransferSize);
}

TEST_F(LinkTest, OpenErrorsFromThePort) {
    const struct {
        int portError;
        int result;
    } cases[] = {
        {drv::kNoSuchPort, drv::kNoSuchPort},
        {drv::kPortDenied, drv::kPortDenied},
        {drv::kPortOpen, drv::kPortOpen},
        {-77, drv::kPortOpen}, // anything else is "could not open"
    };
    for (const auto& c : cases) {
        UsePort(std::make_unique<RefusingPort>(c.portError));
        EXPECT_EQ(Link().OpenPort(L"COM1:", 19200), c.result);
        EXPECT_FALSE(Link().IsOpen());
        EXPECT_EQ(Link().PortName(), L"");
    }

    // The port opens but takes no settings: -2, and it is closed again.
    Faulty(m_recorder).FailAt(2);
    EXPECT_EQ(Link().OpenPort(L"COM1:", 19200), drv::kPortSettings);
    EXPECT_FALSE(Link().IsOpen());
}

TEST_F(LinkTest, SamePortIsOnlySetAgain) {
    ASSERT_EQ(Link().OpenPort(L"COM1:", 19200), 0);
    ASSERT_EQ(Link().OpenPort(L"COM1:", 4800), 0);
    EXPECT_EQ(m_port->OpenAttempts(), std::vector<std::wstring>{L"COM1:"});
    EXPECT_EQ(m_port->Bauds().back(), 4800);
    m_port->SetPresent({L"COM1:", L"COM2:"});
    ASSERT_EQ(Link().OpenPort(L"COM2:", 9600), 0);
    EXPECT_EQ(m_port->OpenAttempts().size(), 2u);
    EXPECT_EQ(Link().PortName(), L"COM2:");
    Link().ClosePort();
    EXPECT_EQ(Link().PortName(), L"COM2:"); // kept for the switch back to NMEA
    Link().ForgetPortName();
    EXPECT_EQ(Link().PortName(), L"");
}

TEST_F(LinkTest, SwitchToBinaryAndBack) {
    WireModel& line = Line<WireModel>();
    EXPECT_EQ(Link().SwitchToBinary(L"COM9:"), drv::kNoSuchPort);
    EXPECT_EQ(Link().SwitchToNmea(), 0); // no port known: nothing sent
    EXPECT_EQ(line.Received(), "");

    EXPECT_EQ(Link().SwitchToBinary(L"COM1:"), 0);
    EXPECT_EQ(m_port->Bauds().back(), 4800);
    EXPECT_EQ(line.Received(), "\x16$PFLX0,COLIBRI*4E\r\n\x16");
    line.Clear();
    ASSERT_EQ(Link().OpenPort(L"COM1:", 19200), 0);
    EXPECT_EQ(Link().SwitchToNmea(), 0);
    EXPECT_EQ(line.Received(), "\x16$PFLX0,LX1600*0D\r\n\x16");
    EXPECT_EQ(m_port->Bauds().back(), 4800);
    EXPECT_FALSE(Link().IsOpen());

    g_cancelAt = 1;
    EXPECT_EQ(Link().SwitchToBinary(L"COM1:"), drv::kCancelled);
}

TEST_F(LinkTest, WaitAckByteAfterAWrite) {
    Line<WireModel>(0);
    ASSERT_EQ(Link().OpenPort(L"COM1:", 19200), 0);
    const std::uint32_t start = m_clock.Now();
    EXPECT_EQ(Link().WaitAckByte(2000), drv::kNoAnswer);
    EXPECT_GE(Since(start), 2000u);
    Line<WireModel>(1);
    ASSERT_EQ(Link().OpenPort(L"COM1:", 19200), 0);
    Link().SendSyn(1);
    EXPECT_EQ(Link().WaitAckByte(2000), 0);
}

// The keep-alive thread, with its pause between rounds a hundred times shorter.
class KeepAliveTest : public LinkTest {
protected:
    void Start() {
        ASSERT_EQ(Link().OpenPort(L"COM1:", 19200), 0);
        Link().StartKeepAlive();
        Link().ResumeKeepAlive();
    }
    bool RoundsPass(int n) {
        const int target = Link().KeepAliveRounds() + n;
        return test::Eventually([&] { return Link().KeepAliveRounds() >= target; });
    }
    plat::ScopedTimeScale m_scale{100.0};
};

TEST_F(KeepAliveTest, StatusFollowsTheRecorder) {
    Start();
    ASSERT_TRUE(test::Eventually([&] { return Link().ProbeCount() >= 1; }));
    EXPECT_EQ(m_app->Status(), 0);
    EXPECT_FALSE(Link().TakeLinkLost());

    LxEmulator::Faults faults;
    faults.silent = true;
    m_recorder.SetFaults(faults);
    ASSERT_TRUE(test::Eventually([&] { return m_app->Status() == drv::kNotConnected; }));
    Link().StopKeepAlive();
    EXPECT_TRUE(Link().TakeLinkLost());
    EXPECT_FALSE(Link().TakeLinkLost());
    EXPECT_EQ(m_app->Drops(), 0); // the thread itself never touches the caches
}

TEST_F(KeepAliveTest, ClosedPortReadsAsNotOpen) {
    Start();
    Link().PauseKeepAlive();
    Link().ClosePort();
    Link().ResumeKeepAlive();
    ASSERT_TRUE(test::Eventually([&] { return m_app->Status() == drv::kNotOpen; }));
}

TEST_F(KeepAliveTest, TransferWaitsForARunningProbe) {
    GateModel& gate = Line<GateModel>(m_recorder);
    gate.Hold();
    Start();
    ASSERT_TRUE(gate.WaitHeld()); // a probe stands in the middle of its SYN

    std::atomic<bool> acquired{false};
    std::atomic<bool> quietInside{false};
    std::thread exporter([&] {
        CLxLink::Transfer transfer(Link());
        acquired = true;
        // No probe while the transfer is held, round after round.
        const int syns = gate.Syns();
        RoundsPass(3);
        quietInside = gate.Syns() == syns;
    });
    // A chance for a wrong link to let the transfer in; a right one never does, however long
    // this takes on a loaded machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired.load());
    gate.Release();
    exporter.join();
    EXPECT_TRUE(acquired.load());
    EXPECT_TRUE(quietInside.load());
    // Given back: the thread probes again.
    const int probes = Link().ProbeCount();
    EXPECT_TRUE(test::Eventually([&] { return Link().ProbeCount() > probes; }));
}

TEST_F(KeepAliveTest, NestedTransfersAndPauseStopProbing) {
    Start();
    ASSERT_TRUE(test::Eventually([&] { return Link().ProbeCount() >= 1; }));
    {
        CLxLink::Transfer outer(Link());
        { CLxLink::Transfer inner(Link()); }
        const int probes = Link().ProbeCount();
        ASSERT_TRUE(RoundsPass(3));
        EXPECT_EQ(Link().ProbeCount(), probes); // the outer one still holds the link
    }
    Link().PauseKeepAlive();
    const int probes = Link().ProbeCount();
    ASSERT_TRUE(RoundsPass(3));
    EXPECT_EQ(Link().ProbeCount(), probes);
    Link().ResumeKeepAlive();
    EXPECT_TRUE(test::Eventually([&] { return Link().ProbeCount() > probes; }));
}

TEST_F(KeepAliveTest, StopJoinsAndTheThreadStartsOnce) {
    Start();
    Link().StartKeepAlive(); // a second start does nothing
    ASSERT_TRUE(RoundsPass(2));
    Link().StopKeepAlive();
    const int rounds = Link().KeepAliveRounds();
    Link().StopKeepAlive();  // twice is harmless
    Link().StartKeepAlive(); // never restarted
    // A chance for a restarted thread to run a round; none may, however long this takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(Link().KeepAliveRounds(), rounds);
}

TEST_F(KeepAliveTest, StopWaitsForTheRunningProbe) {
    GateModel& gate = Line<GateModel>(m_recorder);
    gate.Hold();
    Start();
    ASSERT_TRUE(gate.WaitHeld());
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        Link().StopKeepAlive();
        stopped = true;
    });
    // A chance for a wrong stop to return early; a right one waits for the probe however long.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(stopped.load());
    gate.Release();
    stopper.join();
    EXPECT_TRUE(stopped.load());
}

} // namespace
