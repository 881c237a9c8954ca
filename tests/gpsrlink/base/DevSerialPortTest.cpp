// ctest-labels: threads
#include "gpsrlink/base/DevSerialPort.h"

#include "drivers/common/DriverInterface.h"
#include "support/PtyPair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using gpsr::CDevPort;
using gpsr::CDevSerialPort;
using gpsr::PortSettings;
using StopBits = plat::SerialPort::StopBits;

// Points COM2 at the slave end of a pseudo terminal, so the port under test opens a real terminal
// device while the test plays the device on the other end through pty. The port table is reached
// through static calls and outlives a single test, so TearDown resets it; otherwise a mapping
// would carry over to the next test with a path whose terminal is gone.
class DevSerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.Ok());
        ASSERT_TRUE(plat::SerialPort::SetPortPath("COM2", pty.Slave()));
    }
    void TearDown() override { plat::SerialPort::ResetPortTable(); }

    // Reads until n bytes came; the port never waits, so this polls (bounded by tries, not
    // by time).
    std::string ReadBytes(CDevSerialPort& port, std::size_t n) {
        std::string out;
        for (int tries = 0; out.size() < n && tries < 100000; ++tries) {
            std::uint8_t buf[64];
            std::size_t count = 0;
            // Asking for no more than n - out.size() keeps the helper from taking bytes past n, so
            // a later read in the same test still finds them.
            EXPECT_EQ(port.Read(buf, std::min(sizeof buf, n - out.size()), count), drv::kOk);
            out.append(reinterpret_cast<const char*>(buf), count);
            // An empty read is a normal result here; yielding gives the sending side a chance to
            // run before the next try.
            if (count == 0) {
                std::this_thread::yield();
            }
        }
        return out;
    }

    test::PtyPair pty;
};

TEST(DevPort, TheBaseTransportHasNothingBehindIt) {
    CDevPort port(64);
    EXPECT_EQ(port.BufferCapacity(), 64u);
    EXPECT_EQ(port.Open(L"COM1:9600"), -19);
    EXPECT_EQ(port.Close(), -19);
    EXPECT_FALSE(port.IsOpen());
    std::uint8_t buf[4] = {1, 2, 3, 4};
    // Preset to 99 so that the 0 below proves the failed call itself cleared the count.
    std::size_t count = 99;
    EXPECT_EQ(port.Read(buf, sizeof buf, count), -19);
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_EQ(port.Write(buf, sizeof buf, count), -19);
    EXPECT_EQ(count, 0u);
    int status = 0;
    // Available returns 0 even when it has an error to tell; the code arrives through the pointer.
    EXPECT_EQ(port.Available(&status), 0);
    EXPECT_EQ(status, -19);
}

TEST(PortSettingsText, MissingFieldsTakeTheirDefaults) {
    struct Case {
        const wchar_t* given;
        const wchar_t* full;
    };
    // Each field falls back on its own: in ":9600,,,5" the empty name becomes COM1 and the empty
    // parity and data bits become N and 8, while 9600 and 5 are kept. Fields past the fourth are
    // dropped, and Parse leaves the case of the name alone.
    const Case cases[] = {
        {L"COM2:9600", L"COM2:9600,N,8,1"},
        {L"", L"COM1:4800,N,8,1"},
        {L"COM3", L"COM3:4800,N,8,1"},
        {L"com4:19200,E,7,2", L"com4:19200,E,7,2"},
        {L"COM5:,O", L"COM5:4800,O,8,1"},
        {L":9600,,,5", L"COM1:9600,N,8,5"},
        {L"COM6:9600,N,8,1,extra", L"COM6:9600,N,8,1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortSettings::Parse(c.given).Text(), c.full)
            << testing::PrintToString(std::wstring(c.given));
    }
}

TEST_F(DevSerialPortTest, OpensWithTheLineSettingsOfItsTextAndMovesBytesBothWays) {
    CDevSerialPort port;
    EXPECT_EQ(port.BufferCapacity(), 2048u);
    ASSERT_EQ(port.Open(L"COM2:9600"), drv::kOk);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.PortName(), L"COM2");
    EXPECT_EQ(port.Baud(), 9600u);
    EXPECT_EQ(port.Parity(), 'N');
    EXPECT_EQ(port.DataBits(), 8);
    EXPECT_EQ(port.StopBits(), StopBits::One);
    // Reads return at once with what is there; writes get 10 ms a byte plus a second.
    const plat::SerialTimeouts t = port.Timeouts();
    EXPECT_EQ(t.readInterval, plat::SerialTimeouts::kMaxTimeout);
    EXPECT_EQ(t.readTotalMultiplier, 0u);
    EXPECT_EQ(t.readTotalConstant, 0u);
    // The two write values add up per call: the six byte frame below gets 6 * 10 + 1000 = 1060 ms.
    EXPECT_EQ(t.writeTotalMultiplier, 10u);
    EXPECT_EQ(t.writeTotalConstant, 1000u);

    // The frame a host sends to ask for the product data.
    const std::uint8_t frame[] = {0x10, 0xFE, 0x00, 0x02, 0x10, 0x03};
    std::size_t count = 0;
    ASSERT_EQ(port.Write(frame, sizeof frame, count), drv::kOk);
    EXPECT_EQ(count, sizeof frame);
    // Compares the raw bytes at the far end, so a 0x10 or 0x03 that the terminal layer changed or
    // swallowed would show.
    EXPECT_EQ(pty.Receive(sizeof frame), std::string(reinterpret_cast<const char*>(frame), 6));

    // Nothing arrived: an empty read, no waiting, no error.
    std::uint8_t buf[8];
    ASSERT_EQ(port.Read(buf, sizeof buf, count), drv::kOk);
    EXPECT_EQ(count, 0u);

    // Sends each byte value once, because a terminal not in raw mode would act on some of them,
    // such as 0x03, 0x0D, 0x11 and 0x13. The 256 bytes also exceed the 64 byte buffer of
    // ReadBytes, so they take at least four reads.
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<char>(i));
    }
    ASSERT_TRUE(pty.Send(all));
    EXPECT_EQ(ReadBytes(port, all.size()), all);
}

TEST_F(DevSerialPortTest, LineSettingsFollowTheText) {
    struct Case {
        const wchar_t* text;
        std::uint32_t baud;
        char parity;
        StopBits stop;
    };
    // The last field picks the stop bits: 1 gives One, 2 gives Two and 5 gives OneAndHalf. An
    // unknown parity letter or stop digit does not fail the open; "X" and "9" end up as N and One.
    const Case cases[] = {
        {L"COM2", 4800, 'N', StopBits::One},
        {L"com2:19200,E,8,2", 19200, 'E', StopBits::Two},
        {L"COM2:9600,O,8,5", 9600, 'O', StopBits::OneAndHalf},
        {L"COM2:9600,M,8,1", 9600, 'M', StopBits::One},
        {L"COM2:9600,S,8,1", 9600, 'S', StopBits::One},
        {L"COM2:9600,X,8,9", 9600, 'N', StopBits::One},
        {L"COM2:,E", 4800, 'E', StopBits::One}, // an empty baud field is missing
    };
    for (const Case& c : cases) {
        // A new port for each case, so its destructor has to release COM2 before the next case can
        // open it.
        CDevSerialPort port;
        ASSERT_EQ(port.Open(c.text), drv::kOk) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(port.Baud(), c.baud);
        EXPECT_EQ(port.Parity(), c.parity);
        EXPECT_EQ(port.StopBits(), c.stop);
        // The name comes back in upper case, also for the case that gives "com2".
        EXPECT_EQ(port.PortName(), L"COM2");
    }
}

TEST_F(DevSerialPortTest, OpenFailuresGiveTheirCodesAndLeaveThePortClosed) {
    // COM7 is mapped to a path that does not exist, so its open fails at the device, while USB
    // fails earlier because the name has no mapping. Both must give the same code.
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM7", "/dev/gpsrlink-no-such-device"));
    struct Case {
        const wchar_t* text;
        int result;
    };
    const Case cases[] = {
        {L"COM7:9600", drv::kNoSuchPort},    // no such device
        {L"USB:9600", drv::kNoSuchPort},     // no port of that name at all
        {L"COM2:12345", drv::kPortSettings}, // not a rate the line takes
        {L"COM2:0", drv::kPortSettings},     //
        {L"COM2:fast", drv::kPortSettings},
        {L"COM2::9600", drv::kPortSettings}, // the baud field is ":9600"  //
        {L"COM2:9600,N,9,1", drv::kPortSettings},
    };
    for (const Case& c : cases) {
        CDevSerialPort port;
        EXPECT_EQ(port.Open(c.text), c.result) << testing::PrintToString(std::wstring(c.text));
        EXPECT_FALSE(port.IsOpen());
        // An empty name is how a closed port shows itself; a failed open must not leave the
        // requested name behind.
        EXPECT_EQ(port.PortName(), L"");
    }
}

TEST_F(DevSerialPortTest, APortHeldByAnotherProgramIsDenied) {
    plat::SerialPort holder;
    // Takes the port through the platform class directly, which stands in for a second program
    // holding COM2.
    ASSERT_TRUE(holder.Open("COM2:")) << holder.ErrorText();
    CDevSerialPort port;
    EXPECT_EQ(port.Open(L"COM2:9600"), drv::kPortDenied);
    EXPECT_FALSE(port.IsOpen());
    holder.Close();
    // The same object can open after a failure, so the denied try must leave no state that blocks
    // it.
    EXPECT_EQ(port.Open(L"COM2:9600"), drv::kOk);
}

TEST_F(DevSerialPortTest, AClosedPortRefusesEveryTransfer) {
    CDevSerialPort port;
    std::uint8_t buf[4] = {};
    std::size_t count = 7;
    // On a closed port each call has its own code: -20 for reading, the write failure for writing
    // and -15 for closing.
    EXPECT_EQ(port.Read(buf, sizeof buf, count), -20);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(port.Write(buf, sizeof buf, count), drv::kWriteFailed);
    EXPECT_EQ(port.Close(), -15);
    int status = 0;
    EXPECT_EQ(port.Available(&status), 0);
    EXPECT_EQ(status, -20);

    ASSERT_EQ(port.Open(L"COM2:9600"), drv::kOk);
    EXPECT_EQ(port.Close(), drv::kOk);
    // Closing is not idempotent: the second call reports -15, just as on a port that was never
    // opened.
    EXPECT_EQ(port.Close(), -15);
    EXPECT_EQ(port.Read(buf, sizeof buf, count), -20);
    EXPECT_EQ(port.PortName(), L"");
}

TEST_F(DevSerialPortTest, BytesBeyondTheCallersLengthWaitInTheBuffer) {
    CDevSerialPort port(16);
    ASSERT_EQ(port.Open(L"COM2:9600"), drv::kOk);
    ASSERT_TRUE(pty.Send("0123456789"));
    std::uint8_t one[3];
    std::size_t count = 0;
    std::string got;
    // The first byte may come alone; wait until three did.
    while (got.size() < 3) {
        // Requests only what is still missing, so after a first read of one byte the next asks for
        // two and the loop can never take the fourth digit.
        ASSERT_EQ(port.Read(one, 3 - got.size(), count), drv::kOk);
        got.append(reinterpret_cast<const char*>(one), count);
    }
    EXPECT_EQ(got, "012");
    EXPECT_EQ(ReadBytes(port, 7), "3456789");
    // Starts at -1 so that the 0 must come from the call; all ten digits have been taken by now.
    int status = -1;
    EXPECT_EQ(port.Available(&status), 0);
    EXPECT_EQ(status, 0);
}

TEST_F(DevSerialPortTest, ReopeningUnderAnotherNameClosesTheFirstPort) {
    // Declared before the port, so it is destroyed after it and the device stays present as long
    // as the port may be open.
    test::PtyPair other;
    ASSERT_TRUE(other.Ok());
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM3", other.Slave()));
    CDevSerialPort port;
    ASSERT_EQ(port.Open(L"COM2:9600"), drv::kOk);
    ASSERT_EQ(port.Open(L"com3:4800"), drv::kOk);
    EXPECT_EQ(port.PortName(), L"COM3");
    // COM2 is free again for another program.
    plat::SerialPort second;
    // The second holder can open COM2 only if the port let go of it when it moved to COM3.
    EXPECT_TRUE(second.Open("COM2:")) << second.ErrorText();
    // The same name keeps the port and only sets the line again.
    ASSERT_EQ(port.Open(L"COM3:19200"), drv::kOk);
    EXPECT_EQ(port.Baud(), 19200u);
    // A failed open of the same name leaves the port closed, not on other settings.
    EXPECT_EQ(port.Open(L"COM3:12345"), drv::kPortSettings);
    // The rejected rate costs the connection that was open at 19200, so a caller has to open again
    // after such a failure.
    EXPECT_EQ(port.PortName(), L"");
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(DevSerialPortTest, ADeviceThatGoesAwayFailsTheRead) {
    CDevSerialPort port;
    ASSERT_EQ(port.Open(L"COM2:9600"), drv::kOk);
    // Closing the master end hangs up the slave, which makes a read fail with -15 instead of
    // giving the empty success of a quiet line.
    pty.CloseMaster();
    std::uint8_t buf[4];
    std::size_t count = 0;
    EXPECT_EQ(port.Read(buf, sizeof buf, count), -15);
    EXPECT_EQ(count, 0u);
}

} // namespace
