// ctest-labels: threads
#include "platform/os/SerialPort.h"

#include "platform/os/Clock.h"
#include "support/Eventually.h"
#include "support/PtyPair.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using plat::SerialPort;
using plat::SerialTimeouts;
using StopBits = plat::SerialPort::StopBits;

using test::PtyPair;

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.Ok());
        ASSERT_TRUE(SerialPort::SetPortPath("COM5", pty.Slave()));
    }
    void TearDown() override { SerialPort::ResetPortTable(); }

    void OpenPort(SerialPort& port) {
        ASSERT_TRUE(port.Open("COM5:")) << port.ErrorText();
        ASSERT_EQ(port.DevicePath(), pty.Slave());
    }

    PtyPair pty;
};

std::string AllByteValues() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    return bytes;
}

std::uint32_t TicksSince(std::uint32_t start) {
    return plat::TickCount() - start;
}

TEST(SerialPortTable, NamesMapToDevices) {
    SerialPort::ResetPortTable();
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"COM1", "/dev/ttyUSB0"},
        {"COM1:", "/dev/ttyUSB0"},
        {"com2:", "/dev/ttyUSB1"},
        {"COM3:", "/dev/ttyS0"},
        {"COM4", "/dev/ttyS1"},
        {"COM0:", "/dev/ttyAMA0"},
        {"/dev/pts/7", "/dev/pts/7"},
        {"/dev/pts/7:", "/dev/pts/7"},
        {"COM12:", ""},
        {"", ""},
        {":", ""},
        {"USB", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SerialPort::PortPath(c.name), c.path) << c.name;
    }

    EXPECT_TRUE(SerialPort::SetPortPath("com5:", "/dev/pts/9"));
    EXPECT_EQ(SerialPort::PortPath("COM5"), "/dev/pts/9");
    EXPECT_TRUE(SerialPort::SetPortPath("COM1", "/dev/ttyACM3"));
    EXPECT_EQ(SerialPort::PortPath("Com1:"), "/dev/ttyACM3");
    // Relative paths and empty names change nothing.
    EXPECT_FALSE(SerialPort::SetPortPath("COM1", "ttyS4"));
    EXPECT_FALSE(SerialPort::SetPortPath(":", "/dev/ttyS4"));
    EXPECT_EQ(SerialPort::PortPath("COM1"), "/dev/ttyACM3");
    // An empty path removes the name.
    EXPECT_TRUE(SerialPort::SetPortPath("COM1:", ""));
    EXPECT_EQ(SerialPort::PortPath("COM1"), "");

    SerialPort::ResetPortTable();
    EXPECT_EQ(SerialPort::PortPath("COM1:"), "/dev/ttyUSB0");
    EXPECT_EQ(SerialPort::PortPath("COM5:"), "/dev/ttyACM0");
}

TEST(SerialPortOpen, RefusesWhatIsNoSerialDevice) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "plain", "not a device");
    SerialPort::ResetPortTable();
    ASSERT_TRUE(SerialPort::SetPortPath("COM6", (dir / "plain").string()));

    struct Case {
        std::string name;
        int error;
    };
    const Case cases[] = {
        {"COM42:", ENOENT},                         // no device set for the name
        {(dir / "missing").string() + ":", ENOENT}, // no such file
        {"COM6:", ENOTTY},                          // a regular file
        {"/dev/null", ENOTTY},                      // a device, but no terminal
    };
    for (const Case& c : cases) {
        SerialPort port;
        EXPECT_FALSE(port.Open(c.name)) << c.name;
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.LastError(), c.error) << c.name;
        EXPECT_FALSE(port.ErrorText().empty());
    }
    SerialPort::ResetPortTable();

    SerialPort closed;
    char buf[4];
    EXPECT_FALSE(closed.Configure(9600, 'N', 8, StopBits::One));
    EXPECT_EQ(closed.Read(buf, sizeof buf), -1);
    EXPECT_EQ(closed.Write("x", 1), -1);
    EXPECT_EQ(closed.LastError(), EBADF);
}

TEST(SerialPortTermios, FramingForEveryChoice) {
    struct Case {
        std::uint32_t baud;
        char parity;
        int data;
        StopBits stop;
        speed_t speed;
        tcflag_t framing; // CSIZE, PARENB, PARODD, CMSPAR, CSTOPB
    };
    const Case cases[] = {
        {9600, 'N', 8, StopBits::One, B9600, CS8},
        {115200, 'E', 7, StopBits::Two, B115200, CS7 | PARENB | CSTOPB},
        {4800, 'O', 8, StopBits::One, B4800, CS8 | PARENB | PARODD},
        {19200, 'M', 7, StopBits::One, B19200, CS7 | PARENB | CMSPAR | PARODD},
        {38400, 'S', 8, StopBits::One, B38400, CS8 | PARENB | CMSPAR},
        {1200, 'N', 5, StopBits::OneAndHalf, B1200, CS5 | CSTOPB},
        {57600, 'N', 6, StopBits::One, B57600, CS6},
        {230400, 'E', 8, StopBits::One, B230400, CS8 | PARENB},
    };
    for (const Case& c : cases) {
        termios t{};
        t.c_cflag = CS8 | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL; // leftovers to clear
        t.c_iflag = IXON | IXOFF | ICRNL | INPCK;
        t.c_lflag = ICANON | ECHO | ISIG;
        t.c_oflag = OPOST | ONLCR;
        ASSERT_TRUE(SerialPort::MakeTermios(t, c.baud, c.parity, c.data, c.stop)) << c.baud;
        EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.framing) << c.baud;
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
        // Raw, transparent 8-bit traffic whatever was set before.
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INPCK | ISTRIP), 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
    }

    // Refused values leave the settings alone.
    struct Bad {
        std::uint32_t baud;
        char parity;
        int data;
    };
    const Bad bad[] = {{0, 'N', 8},    {14400, 'N', 8}, {9601, 'N', 8}, {9600, 'X', 8},
                       {9600, 'e', 8}, {9600, 'N', 4},  {9600, 'N', 9}};
    for (const Bad& b : bad) {
        termios t{};
        cfsetospeed(&t, B4800);
        cfsetispeed(&t, B4800);
        t.c_cflag |= CS8;
        const termios before = t;
        EXPECT_FALSE(SerialPort::MakeTermios(t, b.baud, b.parity, b.data, StopBits::One))
            << b.baud << " " << b.parity << " " << b.data;
        EXPECT_EQ(t.c_cflag, before.c_cflag);
        EXPECT_EQ(cfgetospeed(&t), B4800);
    }

    const std::vector<std::uint32_t> rates = SerialPort::StandardBaudRates();
    for (std::uint32_t r : {300u, 1200u, 2400u, 4800u, 9600u, 19200u, 38400u, 57600u, 115200u}) {
        EXPECT_NE(std::find(rates.begin(), rates.end(), r), rates.end()) << r;
    }
}

TEST_F(SerialPortTest, ConfigureSetsTheDevice) {
    SerialPort port;
    OpenPort(port);
    EXPECT_TRUE(port.IsPseudoTerminal());

    struct Case {
        std::uint32_t baud;
        char parity;
        int data;
        StopBits stop;
        speed_t speed;
        bool twoStop;
    };
    const Case cases[] = {
        {9600, 'N', 8, StopBits::One, B9600, false},
        {115200, 'E', 7, StopBits::Two, B115200, true},
        {4800, 'O', 8, StopBits::OneAndHalf, B4800, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(port.Configure(c.baud, c.parity, c.data, c.stop)) << port.ErrorText();
        termios t{};
        ASSERT_EQ(tcgetattr(port.Fd(), &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.baud;
        EXPECT_EQ(cfgetispeed(&t), c.speed) << c.baud;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop) << c.baud;
        // The pseudo-terminal driver forces 8 data bits without parity, so the framing the
        // port asked for is checked on the built settings (above); here only what the
        // driver keeps, plus raw mode.
        if ((t.c_cflag & CSIZE) != CS8 || c.data == 8) {
            EXPECT_EQ(t.c_cflag & CSIZE, c.data == 8 ? tcflag_t(CS8) : tcflag_t(CS7));
        }
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_iflag & (IXON | ICRNL), 0u);
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        EXPECT_NE(t.c_cflag & CLOCAL, 0u);
        EXPECT_NE(t.c_cflag & CREAD, 0u);
    }

    // A refused configuration reports EINVAL and leaves the speed as it was.
    EXPECT_FALSE(port.Configure(14400, 'N', 8, StopBits::One));
    EXPECT_EQ(port.LastError(), EINVAL);
    EXPECT_FALSE(port.ErrorText().empty());
    termios t{};
    ASSERT_EQ(tcgetattr(port.Fd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B4800);
}

TEST_F(SerialPortTest, EveryByteValueMovesBothWays) {
    SerialPort port;
    OpenPort(port);
    ASSERT_TRUE(port.Configure(115200, 'N', 8, StopBits::One));
    // CR, LF, XON/XOFF, ^C, DEL, NUL and 0xFF must all pass untouched in both directions.
    const std::string bytes = AllByteValues() + AllByteValues();

    ASSERT_TRUE(pty.Send(bytes));
    std::string got(bytes.size(), '\0');
    ASSERT_EQ(port.Read(got.data(), got.size(), 5000), static_cast<std::int64_t>(bytes.size()))
        << port.ErrorText();
    EXPECT_EQ(got, bytes);

    EXPECT_EQ(port.Write(bytes.data(), bytes.size()), static_cast<std::int64_t>(bytes.size()));
    EXPECT_TRUE(port.Drain(1000));
    EXPECT_EQ(pty.Receive(bytes.size()), bytes);
    EXPECT_EQ(port.LastError(), 0);
}

TEST_F(SerialPortTest, ReadsWaitAsTold) {
    SerialPort port;
    OpenPort(port);
    char buf[64];

    // Plain read and the default time-outs: back at once with nothing.
    EXPECT_EQ(port.Read(buf, sizeof buf), 0);
    EXPECT_EQ(port.ReadTimed(buf, sizeof buf), 0);
    EXPECT_FALSE(port.WaitReadable(0));

    // Silence: a timed read waits its time and returns nothing.
    std::uint32_t start = plat::TickCount();
    EXPECT_EQ(port.Read(buf, sizeof buf, 50), 0);
    EXPECT_GE(TicksSince(start), 50u);
    start = plat::TickCount();
    EXPECT_FALSE(port.WaitReadable(50));
    EXPECT_GE(TicksSince(start), 50u);

    // Fewer bytes than asked for: the read returns what came when its time is up. All of them
    // are there before its time starts, however slowly a busy machine passes them on.
    ASSERT_TRUE(pty.Send("abc"));
    ASSERT_TRUE(test::Eventually([&] { return port.BytesAvailable() == 3; }));
    start = plat::TickCount();
    EXPECT_EQ(port.Read(buf, sizeof buf, 50), 3);
    EXPECT_GE(TicksSince(start), 50u);
    EXPECT_EQ(std::string(buf, 3), "abc");

    // A plain read takes what is there and leaves the rest.
    ASSERT_TRUE(pty.Send("0123456789"));
    ASSERT_TRUE(port.WaitReadable(5000));
    while (port.BytesAvailable() < 10) {
        ASSERT_TRUE(port.WaitReadable(5000));
    }
    EXPECT_EQ(port.BytesAvailable(), 10);
    EXPECT_EQ(port.Read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(port.BytesAvailable(), 6);

    // Purge drops what was not read.
    EXPECT_TRUE(port.Purge(true, true));
    EXPECT_EQ(port.BytesAvailable(), 0);
    EXPECT_EQ(port.Read(buf, sizeof buf), 0);
}

TEST_F(SerialPortTest, ConfiguredTimeoutsBehaveLikeTheOriginalPorts) {
    SerialPort port;
    OpenPort(port);
    char buf[64];

    // Interval limit: once bytes came, a gap ends the read long before the total limit.
    SerialTimeouts t;
    t.readInterval = 30;
    t.readTotalMultiplier = 0;
    t.readTotalConstant = 60000;
    port.SetTimeouts(t);
    ASSERT_TRUE(pty.Send("GPS"));
    ASSERT_TRUE(test::Eventually([&] { return port.BytesAvailable() == 3; }));
    std::uint32_t start = plat::TickCount();
    EXPECT_EQ(port.ReadTimed(buf, sizeof buf), 3);
    EXPECT_LT(TicksSince(start), 30000u);
    EXPECT_EQ(std::string(buf, 3), "GPS");

    // Total = multiplier x bytes + constant: 5 bytes x 10 ms, then what came (all of it there
    // before the time starts, so that only the limit ends the read).
    t = SerialTimeouts{};
    t.readInterval = 0;
    t.readTotalMultiplier = 10;
    t.readTotalConstant = 0;
    port.SetTimeouts(t);
    ASSERT_TRUE(pty.Send("ab"));
    ASSERT_TRUE(test::Eventually([&] { return port.BytesAvailable() == 2; }));
    start = plat::TickCount();
    EXPECT_EQ(port.ReadTimed(buf, 5), 2);
    EXPECT_GE(TicksSince(start), 50u);

    // "Wait for the first byte": back at once with what is there, else after the constant.
    t.readInterval = SerialTimeouts::kMaxTimeout;
    t.readTotalMultiplier = SerialTimeouts::kMaxTimeout;
    t.readTotalConstant = 50;
    port.SetTimeouts(t);
    start = plat::TickCount();
    EXPECT_EQ(port.ReadTimed(buf, sizeof buf), 0);
    EXPECT_GE(TicksSince(start), 50u);
    t.readTotalConstant = 60000;
    port.SetTimeouts(t);
    ASSERT_TRUE(pty.Send("x"));
    start = plat::TickCount();
    EXPECT_EQ(port.ReadTimed(buf, sizeof buf), 1);
    EXPECT_LT(TicksSince(start), 30000u);
}

TEST_F(SerialPortTest, WriteGivesUpWhenTheOtherSideDoesNotRead) {
    SerialPort port;
    OpenPort(port);
    SerialTimeouts t;
    t.writeTotalMultiplier = 0;
    t.writeTotalConstant = 50;
    port.SetTimeouts(t);
    // Far more than the pseudo-terminal buffers while nobody reads the master.
    const std::string big(4 * 1024 * 1024, 'x');
    const std::int64_t written = port.Write(big.data(), big.size());
    EXPECT_GE(written, 0);
    EXPECT_LT(written, static_cast<std::int64_t>(big.size()));
    EXPECT_EQ(port.LastError(), ETIMEDOUT);
}

TEST_F(SerialPortTest, ProgramTimeScalesTheWaits) {
    SerialPort port;
    OpenPort(port);
    char buf[8];
    {
        // A minute of program time passes in about 60 real milliseconds. Unscaled the wait would
        // take the whole minute: half of it is a bound no busy machine comes near.
        plat::ScopedTimeScale fast(1000.0);
        const auto realStart = std::chrono::steady_clock::now();
        const std::uint32_t start = plat::TickCount();
        EXPECT_EQ(port.Read(buf, sizeof buf, 60000), 0);
        EXPECT_GE(TicksSince(start), 60000u);
        EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(30));
    }
    {
        // A fake clock that stands still cannot make a port wait for ever.
        plat::SetTickSource([] { return 1000u; });
        EXPECT_EQ(port.Read(buf, sizeof buf, 50), 0);
        EXPECT_FALSE(port.WaitReadable(50));
        plat::SetTickSource({});
    }
}

TEST_F(SerialPortTest, PortIsExclusive) {
    SerialPort first;
    OpenPort(first);

    for (const std::string& name : {std::string("COM5"), pty.Slave()}) {
        SerialPort second;
        EXPECT_FALSE(second.Open(name)) << name;
        EXPECT_EQ(second.LastError(), EBUSY);
        EXPECT_NE(second.ErrorText().find("in use"), std::string::npos) << second.ErrorText();
    }

    // Another process is refused too.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SerialPort other;
        const bool opened = other.Open(pty.Slave());
        _exit(opened ? 1 : (other.LastError() == EBUSY ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // Closing gives the port free again.
    first.Close();
    SerialPort again;
    EXPECT_TRUE(again.Open("COM5:")) << again.ErrorText();
}

TEST_F(SerialPortTest, ModemLinesOnAPseudoTerminalAreTolerated) {
    SerialPort port;
    OpenPort(port);
    ASSERT_TRUE(port.Configure(4800, 'N', 8, StopBits::One));
    // A pseudo-terminal has no modem lines: the calls say so and nothing else changes.
    EXPECT_FALSE(port.SetDtr(true));
    EXPECT_FALSE(port.SetRts(false));
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.LastError(), 0);
    EXPECT_EQ(port.Write("$\r\n", 3), 3);
    EXPECT_EQ(pty.Receive(3), "$\r\n");
}

TEST_F(SerialPortTest, DeviceThatGoesAwayReadsAsError) {
    SerialPort port;
    OpenPort(port);
    pty.CloseMaster();
    // The waiting reader wakes up and the read reports the loss.
    EXPECT_TRUE(port.WaitReadable(5000));
    char buf[8];
    EXPECT_EQ(port.Read(buf, sizeof buf), -1);
    EXPECT_EQ(port.LastError(), EIO);
    EXPECT_EQ(port.Read(buf, sizeof buf, 50), -1);
    port.ClearError();
    EXPECT_EQ(port.LastError(), 0);
}

TEST_F(SerialPortTest, OneThreadReadsWhileAnotherWrites) {
    SerialPort port;
    OpenPort(port);
    std::string incoming;
    for (int i = 0; i < 64; ++i) {
        incoming += "$GPRMC," + std::to_string(i) + "*00\r\n";
    }
    const std::string outgoing = AllByteValues();

    // The reader waits on the port in short steps, as the reader thread does.
    std::string received;
    std::thread reader([&] {
        char buf[97];
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (received.size() < incoming.size() && std::chrono::steady_clock::now() < giveUp) {
            if (!port.WaitReadable(20)) {
                continue;
            }
            const std::int64_t n = port.Read(buf, sizeof buf);
            if (n < 0) {
                return;
            }
            received.append(buf, static_cast<std::size_t>(n));
        }
    });
    for (std::size_t at = 0; at < incoming.size(); at += 100) {
        ASSERT_TRUE(pty.Send(incoming.substr(at, 100)));
        EXPECT_EQ(port.Write(outgoing.data(), outgoing.size()),
                  static_cast<std::int64_t>(outgoing.size()));
        EXPECT_EQ(pty.Receive(outgoing.size()), outgoing);
    }
    reader.join();
    EXPECT_EQ(received, incoming);
    EXPECT_EQ(port.LastError(), 0);
}

} // namespace
