/*
 * Drives the link's protocol step by step: wake-up, command frame, block transfer, then the
 * commands built on them, and finally the mapping of link codes to host results. The fixture
 * connects an application object to a device model through an in-memory port, so a test can
 * inspect both what the methods return and the exact bytes sent. Most tests use the full emulator
 * with chosen faults, while the block tests replace it with a script of fixed bytes. Time comes
 * from the fake clock, which lets long timeouts be measured as differences of its reading.
 */
#include "drivers/volklink/VolksloggerLink.h"
#include "drivers/volklink/VolkApp.h"
#include "support/FakeClock.h"
#include "support/emulators/ModelDriverPort.h"
#include "support/emulators/VolkEmulator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The Volkslogger link against the emulated recorder, wired straight to the driver port and
// timed by a fake clock: every wait of the protocol runs without real time passing.

namespace {

using test::VolkEmulator;
using volk::CVolksloggerLink;

// A recorder that answers the driver's ACK with fixed bytes and nothing else.
class ScriptedBlock final : public test::DeviceModel {
public:
    explicit ScriptedBlock(std::string bytes) : m_bytes(std::move(bytes)) {}
    void Feed(std::uint8_t byte) override {
        // The block is queued once for each ACK, so a reader that never asks for it gets nothing.
        if (byte == volk::kAck) {
            m_out += m_bytes;
        }
        m_received.push_back(static_cast<char>(byte));
    }
    // Hands out at most max bytes and keeps the rest for the next call, so a long block can arrive
    // in pieces.
    std::string TakeOutput(std::size_t max) override {
        std::string out = m_out.substr(0, max);
        m_out.erase(0, out.size());
        return out;
    }
    const std::string& Received() const { return m_received; }

private:
    std::string m_bytes, m_out, m_received;
};

std::vector<std::uint8_t> Bytes(const std::string& s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

std::string Framed(const std::string& data, bool badCrc = false) {
    return VolkEmulator::Frame(Bytes(data), badCrc);
}

// A negative value never cancels. With 3, the first three busy ticks count down 3, 2, 1 and the
// fourth finds 0 and returns -11. The counter is then -1, so the callback asks just once.
int g_cancelAfter = -1; // busy ticks until the callback asks to cancel
int CancellingCallback(int, int code) {
    if (code == 2 && g_cancelAfter >= 0 && g_cancelAfter-- == 0) {
        return -11;
    }
    return 0;
}

class LinkTest : public ::testing::Test {
protected:
    // The application owns the port; m_port is only a view of it and holds good as long as this
    // m_app does. Calling Use again replaces both, and with them any open session.
    void Use(test::DeviceModel& model) {
        auto port = std::make_unique<test::ModelDriverPort>(model);
        m_port = port.get();
        m_app = std::make_unique<volk::CVolkApp>(std::move(port));
        ASSERT_EQ(Link().OpenPort(L"COM1:"), volk::kLinkOk);
    }
    void SetUp() override { Use(m_device); }
    // The counter is global, so it is disarmed here to keep one test's cancel out of the next.
    void TearDown() override { g_cancelAfter = -1; }
    CVolksloggerLink& Link() { return m_app->Link(); }
    int ReadScripted(const std::string& wire, std::vector<std::uint8_t>& buffer) {
        ScriptedBlock script(wire);
        Use(script);
        const int n = Link().ReadBlock(buffer);
        // The port refers to the local script, so the application has to go before the script
        // does. Afterwards Link() has no object behind it until the next Use.
        m_app.reset();
        return n;
    }

    test::FakeClock m_clock;
    VolkEmulator m_device;
    test::ModelDriverPort* m_port = nullptr;
    std::unique_ptr<volk::CVolkApp> m_app;
};

TEST_F(LinkTest, WakeUpAnsweredByFourLIsAwake) {
    EXPECT_EQ(Link().WakeUp(4000), volk::kLinkOk);
    const std::string wire = m_device.Received();
    // Ten CAN bytes and the first 'R' make the eleven bytes needed for the checks below.
    ASSERT_GE(wire.size(), 11u);
    EXPECT_EQ(wire.substr(0, 10), std::string(10, '\x18'));
    EXPECT_EQ(wire[10], 'R');
}

TEST_F(LinkTest, WakeUpAnswers) {
    struct Case {
        std::string answer;
        int result;
    };
    const Case cases[] = {
        {"LLLL", volk::kLinkOk},
        {"L", volk::kLinkOk},        // the answers dried up after the first 'L'
        {"LX", volk::kLinkWakeUp},   // 'L' followed by another letter
        {"", volk::kLinkWakeUp},     // nothing before the deadline
        {"XYZW", volk::kLinkWakeUp}, // never an 'L'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        VolkEmulator::Faults faults;
        faults.wakeAnswer = c.answer;
        m_device.SetFaults(faults);
        const std::uint32_t start = m_clock.Now();
        EXPECT_EQ(Link().WakeUp(2000), c.result);
        // Only the silent recorder has to use up the whole wait; the other answers may end it
        // sooner.
        if (c.answer.empty()) {
            EXPECT_GE(m_clock.Now() - start, 2000u);
        }
    }
}

TEST_F(LinkTest, SessionTriesOnceMoreWithTheLongWait) {
    VolkEmulator::Faults faults;
    faults.wakeAnswer = "";
    m_device.SetFaults(faults);
    const std::uint32_t start = m_clock.Now();
    EXPECT_EQ(Link().OpenSession(), volk::kLinkWakeUp);
    // Both attempts together have to last at least this long, far more than a single short
    // wake-up, which shows that the second try was made.
    EXPECT_GE(m_clock.Now() - start, 14000u);
    EXPECT_FALSE(Link().SessionOpen());
    m_device.SetFaults(VolkEmulator::Faults());
    // The same link and port are used again, so a failed wake-up does not spoil the next one.
    EXPECT_EQ(Link().OpenSession(), volk::kLinkOk);
    EXPECT_TRUE(Link().SessionOpen());
}

// Six CAN, ENQ, the command block and its CRC, high byte first.
TEST_F(LinkTest, CommandFrameOnTheWire) {
    Link().SetTransferBaud(115200);
    EXPECT_EQ(Link().TransferBaudCode(), 5);
    ASSERT_EQ(Link().OpenSession(), volk::kLinkOk);
    std::vector<std::uint8_t> image;
    ASSERT_EQ(Link().ReadDatabase(image), volk::kLinkOk);
    EXPECT_EQ(image, m_device.Database());
    // Command 4, parameter 0, then 5 as the code for 115200 baud, and five 0xFF bytes of filling.
    // The explicit length of 8 is needed because the second byte is zero, which would otherwise
    // end the string.
    const std::string frame = std::string(6, '\x18') + "\x05" +
                              std::string("\x04\x00\x05\xFF\xFF\xFF\xFF\xFF", 8) + "\x8F\x0C";
    EXPECT_NE(m_device.Received().find(frame), std::string::npos);
    // The data block ran at the transfer baud, the line went back to 9600.
    const std::vector<int> bauds = m_port->Bauds();
    ASSERT_GE(bauds.size(), 2u);
    EXPECT_EQ(bauds[bauds.size() - 2], 115200);
    EXPECT_EQ(bauds.back(), 9600);
}

TEST_F(LinkTest, BaudCodes) {
    // Speeds outside the table, 0 included, fall back to code 1, the one for 9600.
    const std::pair<int, int> cases[] = {{9600, 1},   {19200, 2}, {38400, 3}, {57600, 4},
                                         {115200, 5}, {4800, 1},  {0, 1}};
    for (auto [baud, code] : cases) {
        EXPECT_EQ(volk::BaudCode(baud), code) << baud;
    }
    Link().SetTransferBaud(4800); // unknown to the recorder: both sides stay at 9600
    EXPECT_EQ(Link().TransferBaud(), 9600);
}

TEST_F(LinkTest, BlockFraming) {
    struct Case {
        const char* name;
        std::string wire;
        int count;
        std::string data;
    };
    const std::string dle = "\x10";
    const Case cases[] = {
        {"plain", Framed("abc"), 3, "abc"},
        {"DLE DLE is one 0x10", Framed("a\x10z"), 3, "a\x10z"},
        {"STX and ETX without DLE are data", Framed("\x02\x03"), 2, "\x02\x03"},
        {"noise before the block", "xyz\x03" + Framed("ok"), 2, "ok"},
        {"two CRC bytes only", Framed(""), 0, ""},
        {"bad CRC", Framed("abc", true), CVolksloggerLink::kBlockBad, ""},
        {"stops mid-block", Framed("abcdef").substr(0, 5), CVolksloggerLink::kBlockBad, ""},
        {"never starts", "garbage", CVolksloggerLink::kBlockBad, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ReadBlock takes its limit from the vector's size, so the buffer is sized beforehand. The
        // result counts data bytes without the CRC: 0 is a valid block with no data, which differs
        // from kBlockBad.
        std::vector<std::uint8_t> buffer(16);
        const int n = ReadScripted(c.wire, buffer);
        EXPECT_EQ(n, c.count);
        if (n > 0) {
            EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + n), c.data);
            // The CRC bytes are blanked in the buffer.
            EXPECT_EQ(buffer[static_cast<std::size_t>(n)], 0xFF);
        }
    }
}

TEST_F(LinkTest, BlockNeverWritesPastItsBuffer) {
    const std::string data(40, 'x');
    std::vector<std::uint8_t> exact(40);
    // The 40 data bytes fill the buffer exactly and the read still succeeds, so the two CRC bytes
    // need no room of their own.
    EXPECT_EQ(ReadScripted(Framed(data), exact), 40);
    std::vector<std::uint8_t> small(10);
    // A block that does not fit is rejected as a whole and not cut to the buffer's size.
    EXPECT_EQ(ReadScripted(Framed(data), small), CVolksloggerLink::kBlockBad);
    std::vector<std::uint8_t> none;
    EXPECT_EQ(ReadScripted(Framed("a"), none), CVolksloggerLink::kBlockBad);
}

TEST_F(LinkTest, EndlessNoiseEndsTheBlock) {
    VolkEmulator::Faults faults;
    faults.noiseBlocks = true;
    m_device.SetFaults(faults);
    ASSERT_EQ(Link().OpenSession(), volk::kLinkOk);
    std::vector<std::uint8_t> image;
    // Noise without a block in it must not keep the reader waiting forever; the read gives up, and
    // the image stays empty so that no partial data can be taken for a database.
    EXPECT_EQ(Link().ReadDatabase(image), volk::kLinkBadBlock);
    EXPECT_TRUE(image.empty());
}

TEST_F(LinkTest, RecorderGoingQuietMidBlockIsABadBlockAndIsToldToStop) {
    VolkEmulator::Faults faults;
    faults.cutBlockAfter = 500;
    m_device.SetFaults(faults);
    ASSERT_EQ(Link().OpenSession(), volk::kLinkOk);
    std::vector<std::uint8_t> image;
    EXPECT_EQ(Link().ReadDatabase(image), volk::kLinkBadBlock);
    const std::string wire = m_device.Received();
    // Three CAN bytes are the very last thing sent, after the read has given up on the block.
    EXPECT_EQ(wire.substr(wire.size() - 3), std::string(3, '\x18'));
    // The recorder listens again: the next command works.
    m_device.SetFaults(VolkEmulator::Faults());
    EXPECT_EQ(Link().ReadDatabase(image), volk::kLinkOk);
}

TEST_F(LinkTest, Identity) {
    // The arguments are the word, serial, major and minor version and build. Serial 1000 is 27 *
    // 36 + 28, digits 0, R and S, and the build is padded to five digits.
    m_device.SetInfo(VolkEmulator::InfoBlock(0xBEEF, 1000, 3, 5, 42));
    ASSERT_EQ(Link().ReadInfo(), volk::kLinkOk);
    EXPECT_EQ(Link().Info().word, 0xBEEF);
    EXPECT_EQ(Link().Info().serial, 1000);
    EXPECT_EQ(Link().Info().firmwareMajor, 3);
    EXPECT_EQ(Link().Info().firmwareMinor, 5);
    EXPECT_EQ(Link().Info().build, 42);
    std::string text;
    ASSERT_EQ(m_app->Info(text), 0);
    EXPECT_EQ(text, "dev=Volkslogger 3.5 Build (00042)\r\nsn=0RS");

    // Too short to hold the identity.
    m_device.SetInfo({1, 2, 3});
    EXPECT_EQ(Link().ReadInfo(), volk::kLinkBadBlock);
    // A failed Info also ends the session, so Status gives -9 afterwards.
    EXPECT_EQ(m_app->Info(text), -9);
    EXPECT_EQ(m_app->Status(), -9);
}

TEST(VolkSerialText, ThreeBase36Digits) {
    EXPECT_EQ(volk::SerialText(0), "000");
    EXPECT_EQ(volk::SerialText(1000), "0RS");
    EXPECT_EQ(volk::SerialText(46655), "ZZZ");
    // Three digits reach 36 * 36 * 36 - 1 = 46655; larger serials stay at "ZZZ" and do not wrap
    // round.
    EXPECT_EQ(volk::SerialText(65535), "ZZZ");
}

TEST_F(LinkTest, RefusedCommands) {
    struct Case {
        int cmd;
        int result;
    };
    // The same refusal is reported differently by command: for the directory it counts as a failed
    // wake-up, for the database as a refused fast transfer, and for the others as a plain refusal.
    const Case cases[] = {{0, volk::kLinkRefused},
                          {1, volk::kLinkWakeUp},
                          {4, volk::kLinkFastRefused},
                          {2, volk::kLinkRefused},
                          {8, volk::kLinkRefused}};
    m_device.AddFlight(Bytes("flight"), Bytes("sig"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        // A fresh set of faults for each case, so that only one command is refused at a time.
        VolkEmulator::Faults faults;
        faults.refuse[c.cmd] = 3;
        m_device.SetFaults(faults);
        std::vector<std::uint8_t> out;
        int result = 0;
        switch (c.cmd) {
        case 0:
            result = Link().ReadInfo();
            break;
        case 1:
            result = Link().ReadDirectory(out);
            break;
        case 4:
            result = Link().ReadDatabase(out);
            break;
        // Commands 2 and 8 both belong to ReadFlight: 2 fetches the flight and 8 the signature
        // behind it, so the last case fails only after the flight data has arrived.
        default:
            result = Link().ReadFlight(0, false, out);
            break;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(volk::MapDeviceResult(result).result < 0, true);
    }
}

TEST_F(LinkTest, EmptyOrBadDirectoryHasNoFlights) {
    m_device.SetDirectory({});
    std::vector<std::uint8_t> dir;
    EXPECT_EQ(Link().ReadDirectory(dir), volk::kLinkNoFlights);
    VolkEmulator::Faults faults;
    faults.badCrc = true;
    m_device.SetFaults(faults);
    m_device.SetDirectory(Bytes("entries"));
    // A directory with a wrong CRC is reported just like an empty one, not as a bad block.
    EXPECT_EQ(Link().ReadDirectory(dir), volk::kLinkNoFlights);
    m_device.SetFaults(VolkEmulator::Faults());
    EXPECT_EQ(Link().ReadDirectory(dir), volk::kLinkOk);
    EXPECT_EQ(dir, Bytes("entries"));
}

TEST_F(LinkTest, FlightWithItsSignatureBehindIt) {
    std::string data(3000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>(i * 7); // DLE, STX and ETX bytes among them
    }
    m_device.AddFlight(Bytes("first"), Bytes("S1"));
    m_device.AddFlight(Bytes(data), Bytes("signature"));
    std::vector<std::uint8_t> flight;
    // The second argument selects the command: true sends 3, false sends 2. Either way command 8
    // follows and the signature is appended to the data.
    ASSERT_EQ(Link().ReadFlight(1, true, flight), volk::kLinkOk);
    EXPECT_EQ(flight, Bytes(data + "signature"));
    const auto commands = m_device.Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].cmd, 3);
    EXPECT_EQ(commands[0].p1, 1);
    // The second parameter is the baud code; 5 shows that the link uses 115200 when no transfer
    // speed was set.
    EXPECT_EQ(commands[0].p2, 5);
    EXPECT_EQ(commands[1].cmd, 8);
    ASSERT_EQ(Link().ReadFlight(0, false, flight), volk::kLinkOk);
    EXPECT_EQ(flight, Bytes("firstS1"));
    EXPECT_EQ(m_device.Commands()[2].cmd, 2);
    // An index the recorder does not have, and one the command cannot carry.
    EXPECT_EQ(Link().ReadFlight(2, false, flight), volk::kLinkRefused);
    // The index travels as a single byte, so values outside 0 to 255 are turned down before they
    // could wrap to another flight: 256 would become 0.
    EXPECT_EQ(Link().ReadFlight(256, false, flight), volk::kLinkBadIndex);
    EXPECT_EQ(Link().ReadFlight(-1, false, flight), volk::kLinkBadIndex);
}

TEST_F(LinkTest, WriteDatabase) {
    std::vector<std::uint8_t> image(volk::kDatabaseSize);
    for (std::size_t i = 0; i < image.size(); ++i) {
        // Mixing in the high byte makes the 256-byte pages differ: offset 0 gives 0, offset 256
        // gives 1. A repeated or swapped page would therefore show.
        image[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
    }
    ASSERT_EQ(Link().WriteDatabase(image), volk::kLinkOk);
    EXPECT_EQ(m_device.Database(), image);
    EXPECT_EQ(m_device.Writes(), 1);

    VolkEmulator::Faults faults;
    faults.ackWrite = false;
    m_device.SetFaults(faults);
    // The data was sent, but without the recorder's acknowledgement the write does not count as
    // done.
    EXPECT_EQ(Link().WriteDatabase(image), volk::kLinkRefused);
    // An image larger than the recorder's memory is never sent.
    EXPECT_EQ(Link().WriteDatabase(std::vector<std::uint8_t>(volk::kDatabaseSize + 1)),
              volk::kLinkRefused);
}

TEST_F(LinkTest, EverythingNoiseFailsTheWakeUp) {
    VolkEmulator::Faults faults;
    faults.noise = true;
    m_device.SetFaults(faults);
    EXPECT_NE(Link().OpenSession(), volk::kLinkOk);
}

TEST_F(LinkTest, CancelDuringWaitsAndBlocks) {
    m_app->SetProgress(CancellingCallback);
    g_cancelAfter = 3;
    EXPECT_EQ(Link().WakeUp(4000), volk::kLinkCancelled);
    // The request stays until it is cleared: every wait ends at once.
    EXPECT_EQ(Link().Wait(1000), volk::kLinkCancelled);
    m_app->ClearCancel();
    // The callback disarmed itself when it fired, so once the stored request is cleared nothing
    // cancels the new session.
    EXPECT_EQ(Link().OpenSession(), volk::kLinkOk);
}

TEST_F(LinkTest, CancelMidBlockSendsCan) {
    m_app->SetProgress(CancellingCallback);
    ASSERT_EQ(Link().OpenSession(), volk::kLinkOk);
    // Past the command frame's waits and into the data.
    g_cancelAfter = 200;
    std::vector<std::uint8_t> image;
    EXPECT_EQ(Link().ReadDatabase(image), volk::kLinkCancelled);
    // The recorder is told to stop sending.
    EXPECT_NE(m_device.Received().rfind(std::string(3, '\x18')), std::string::npos);
    // The ACK is the byte that asks for the data block. CAN bytes after the last ACK therefore
    // belong to the cancel and not to the six that open a command frame.
    EXPECT_GT(m_device.Received().rfind(std::string(3, '\x18')), m_device.Received().rfind('\x06'));
    EXPECT_EQ(volk::MapDeviceResult(volk::kLinkCancelled).result, -11);
}

TEST(VolkResultMapping, Table) {
    struct Case {
        int code, result;
        bool disconnects;
    };
    // Codes 2 to 13 end the session, while 0, 1 and 14 leave it open. A code outside the table,
    // such as 99, is treated like 14: result -19, still connected.
    const Case cases[] = {{0, 0, false},     {1, -1004, false}, {2, -15, true},   {3, -1000, true},
                          {4, -12, true},    {5, -16, true},    {6, -17, true},   {7, -1001, true},
                          {8, -11, true},    {9, -14, true},    {10, -18, true},  {11, -10, true},
                          {12, -1000, true}, {13, -13, true},   {14, -19, false}, {99, -19, false}};
    for (const Case& c : cases) {
        const volk::MappedResult m = volk::MapDeviceResult(c.code);
        EXPECT_EQ(m.result, c.result) << c.code;
        EXPECT_EQ(m.disconnects, c.disconnects) << c.code;
    }
}

} // namespace
