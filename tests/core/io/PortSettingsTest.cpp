#include "core/io/PortSettings.h"
#include "core/base/Installed.h"
#include "core/text/WideBytes.h"
#include "platform/os/CodePage.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

struct Settings {
    std::wstring port, baud, parity, data, stop;
    int flags;
    bool operator==(const Settings&) const = default;
};

Settings Parse(const std::wstring& text) {
    Settings s{L"?", L"?", L"?", L"?", L"?", -1};
    ParsePortSettings(text, s.port, s.baud, s.parity, s.data, s.stop, s.flags);
    return s;
}

std::ostream& operator<<(std::ostream& os, const Settings& s) {
    auto n = [](const std::wstring& w) { return std::string(w.begin(), w.end()); };
    return os << n(s.port) << "|" << n(s.baud) << "|" << n(s.parity) << "|" << n(s.data) << "|"
              << n(s.stop) << "|" << s.flags;
}

TEST(PortSettings, ParseTable) {
    struct Case {
        const wchar_t* text;
        Settings expected;
    };
    const std::vector<Case> cases = {
        {L"", {L"COM1", L"4800", L"N", L"8", L"1", 0}},
        {L"COM3:19200", {L"COM3", L"19200", L"N", L"8", L"1", 0}},
        {L"COM3", {L"COM3", L"4800", L"N", L"8", L"1", 0}},
        {L"COM2:9600,E,7,2,DR", {L"COM2", L"9600", L"E", L"7", L"2", 3}},
        {L"COM2:9600,N,8,1,-R", {L"COM2", L"9600", L"N", L"8", L"1", 2}},
        {L"COM2:9600,N,8,1,d", {L"COM2", L"9600", L"N", L"8", L"1", 1}},
        {L"COM2:9600,N,8,1,dr", {L"COM2", L"9600", L"N", L"8", L"1", 3}},
        {L"COM2:9600,N,8,1,R", {L"COM2", L"9600", L"N", L"8", L"1", 0}},
        {L"COM2:9600,N,8,1.5,--", {L"COM2", L"9600", L"N", L"8", L"1.5", 0}},
        {L"\"COM5:38400\",\"O\",8,\"1\",\"D-\"", {L"COM5", L"38400", L"O", L"8", L"1", 1}},
        {L"/dev/my port:4800,e", {L"/dev/my port", L"4800", L"e", L"8", L"1", 0}},
        {L":115200", {L"", L"115200", L"N", L"8", L"1", 0}},
        {L"COM1:", {L"COM1", L"", L"N", L"8", L"1", 0}},
        {L"COM1:4800,,8", {L"COM1", L"4800", L"", L"8", L"1", 0}},
        // Blanks around the line settings do not change them.
        {L"COM1:4800, E, 7, 2, DR", {L"COM1", L"4800", L"E", L"7", L"2", 3}},
        {L"COM1: 9600 ,\tO\t, 8 , 5 , dr ", {L"COM1", L"9600", L"O", L"8", L"5", 3}},
        {L"COM1:4800,\" S \",8,1, -R", {L"COM1", L"4800", L"S", L"8", L"1", 2}},
        // Only digits after the last colon make a baud rate.
        {L"COM3:fast", {L"COM3:fast", L"4800", L"N", L"8", L"1", 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parse(c.text), c.expected) << std::string(c.text, c.text + wcslen(c.text));
    }
}

TEST(PortSettings, FormatAndRoundTrip) {
    EXPECT_EQ(FormatPortSettings(L"COM2", L"9600", L"N", L"8", L"1", 1), L"COM2:9600,N,8,1,D-");
    EXPECT_EQ(FormatPortSettings(L"COM1", L"4800", L"N", L"8", L"1", 0), L"COM1:4800,N,8,1,--");
    EXPECT_EQ(FormatPortSettings(L"COM7", L"57600", L"S", L"7", L"5", 2), L"COM7:57600,S,7,5,-R");
    EXPECT_EQ(FormatPortSettings(L"COM7", L"57600", L"S", L"7", L"5", 3), L"COM7:57600,S,7,5,DR");
    for (int flags = 0; flags < 4; ++flags) {
        const Settings s{L"/dev/serial/by-id/usb gps", L"115200", L"M", L"5", L"2", flags};
        EXPECT_EQ(Parse(FormatPortSettings(s.port, s.baud, s.parity, s.data, s.stop, s.flags)), s);
    }
}

TEST(PortSettings, DevicePathWithColons) {
    const std::wstring path = L"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0";
    // Without a baud rate the whole path is the port.
    EXPECT_EQ(Parse(path), (Settings{path, L"4800", L"N", L"8", L"1", 0}));
    EXPECT_EQ(Parse(path + L":9600,E,7,2,DR"), (Settings{path, L"9600", L"E", L"7", L"2", 3}));
    // Format then parse gives the same values back, also for a path that ends in digits and
    // for an empty baud rate.
    for (const std::wstring& port :
         {path, std::wstring(L"/dev/serial/by-path/usb-0:1:1"), std::wstring(L"/dev/a:b c:7")}) {
        for (const wchar_t* baud : {L"115200", L""}) {
            for (int flags = 0; flags < 4; ++flags) {
                const Settings s{port, baud, L"O", L"7", L"2", flags};
                const std::wstring text =
                    FormatPortSettings(s.port, s.baud, s.parity, s.data, s.stop, s.flags);
                EXPECT_EQ(Parse(text), s) << std::string(text.begin(), text.end());
            }
        }
    }
}

// A field with a comma, a quote or a control character (a device path may hold them) is
// quoted, so that it reads back whole instead of spilling into the next fields.
TEST(PortSettings, FieldsWithDelimitersRoundTrip) {
    const std::vector<Settings> cases = {
        {L"/dev/serial/by-id/usb-GPS,_Inc-if00", L"9600", L"N", L"8", L"1", 1},
        {L"/dev/my \"gps\"", L"4800", L"E", L"7", L"2", 0},
        {L"/dev/tab\there", L"", L"O", L"8", L"1", 3},
        {L"COM1", L"19200", L"E,7", L"", L"1", 2},
    };
    for (const Settings& s : cases) {
        const std::wstring text =
            FormatPortSettings(s.port, s.baud, s.parity, s.data, s.stop, s.flags);
        EXPECT_EQ(Parse(text), s) << std::string(text.begin(), text.end());
    }
    EXPECT_EQ(FormatPortSettings(L"/dev/a,b", L"9600", L"N", L"8", L"1", 0),
              L"\"/dev/a,b:9600\",N,8,1,--");
}

TEST(PortSettings, DecimalValues) {
    EXPECT_EQ(PortDecimalValue(L"19200"), 19200u);
    EXPECT_EQ(PortDecimalValue(L" 9600x"), 9600u);
    EXPECT_EQ(PortDecimalValue(L"abc"), 0u);
    EXPECT_EQ(PortDecimalValue(L"-5"), 0u);
    EXPECT_EQ(PortDecimalValue(L""), 0u);
    EXPECT_EQ(PortDecimalValue(L"99999999999999"), 0xFFFFFFFFu);
}

TEST(PortSettings, LineSettingsOfTheTexts) {
    using Stop = plat::SerialPort::StopBits;
    struct Case {
        const wchar_t *baud, *parity, *data, *stop;
        std::uint32_t expBaud;
        char expParity;
        int expData;
        Stop expStop;
    };
    const std::vector<Case> cases = {
        {L"4800", L"N", L"8", L"1", 4800, 'N', 8, Stop::One},
        {L"19200", L"E", L"7", L"2", 19200, 'E', 7, Stop::Two},
        {L"9600", L"Odd", L"8", L"1.5", 9600, 'O', 8, Stop::One},
        {L"9600", L"M", L"5", L"5", 9600, 'M', 5, Stop::OneAndHalf},
        {L"9600", L"S", L"6", L"", 9600, 'S', 6, Stop::One},
        {L"9600", L"e", L"8", L"1", 9600, 'N', 8, Stop::One}, // upper case only
        {L"x", L"", L"", L"2", 0, 'N', 0, Stop::Two},
    };
    for (const auto& c : cases) {
        const PortConfig cfg = MakePortConfig(c.baud, c.parity, c.data, c.stop);
        EXPECT_EQ(cfg.baud, c.expBaud);
        EXPECT_EQ(cfg.parity, c.expParity);
        EXPECT_EQ(cfg.dataBits, c.expData);
        EXPECT_EQ(cfg.stopBits, c.expStop);
    }
    // What the port applies for them (the same call its Configure makes).
    const PortConfig cfg = MakePortConfig(L"19200", L"E", L"7", L"2");
    termios t{};
    ASSERT_TRUE(plat::SerialPort::MakeTermios(t, cfg.baud, cfg.parity, cfg.dataBits, cfg.stopBits));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
    EXPECT_TRUE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & PARODD);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_EQ(cfgetospeed(&t), B19200);
}

// A pseudo-terminal pair; the port table maps a COM name to the slave.
class PtyPort : public ::testing::Test {
protected:
    void SetUp() override {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave = ptsname(master);
        ASSERT_TRUE(plat::SerialPort::SetPortPath("COM8", slave));
    }
    void TearDown() override {
        plat::SerialPort::ResetPortTable();
        if (master >= 0) {
            close(master);
        }
    }
    int master = -1;
    std::string slave;
};

// The settings' crash marker as a test sees it: every mark in order, and the balance.
class RecordingMarker : public PortOpeningMarker {
public:
    std::vector<bool> marks;
    int open = 0;
    void Mark(bool opening) override {
        marks.push_back(opening);
        open += opening ? 1 : -1;
    }
};

TEST_F(PtyPort, OpensAndConfiguresFromASettingsText) {
    RecordingMarker marker;
    ScopedInstall<PortOpeningMarker> useMarker{marker};
    const std::vector<bool>& marks = marker.marks;

    std::wstring port, baud, parity, data, stop;
    int flags = 0;
    ParsePortSettings(L"COM8:19200,E,7,2,DR", port, baud, parity, data, stop, flags);
    auto serial = OpenSerialPort(port, baud, parity, data, stop, flags);
    ASSERT_TRUE(serial);
    EXPECT_EQ(serial->DevicePath(), slave);
    EXPECT_EQ(marks, (std::vector<bool>{true, false}));

    // Speed and stop bits as the device reports them. The pseudo-terminal driver reports
    // 8 data bits and no parity whatever was applied; LineSettingsOfTheTexts checks those.
    termios t{};
    ASSERT_EQ(tcgetattr(serial->Fd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B19200);
    EXPECT_EQ(cfgetispeed(&t), B19200);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_FALSE(t.c_lflag & ICANON); // raw
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));

    // Reads return at once with what has arrived; writes get 10 ms a byte plus 1 s.
    const auto& to = serial->Timeouts();
    EXPECT_EQ(to.readInterval, plat::SerialTimeouts::kMaxTimeout);
    EXPECT_EQ(to.readTotalMultiplier, 0u);
    EXPECT_EQ(to.readTotalConstant, 0u);
    EXPECT_EQ(to.writeTotalMultiplier, 10u);
    EXPECT_EQ(to.writeTotalConstant, 1000u);
    char buf[16];
    EXPECT_EQ(serial->Read(buf, sizeof buf), 0);

    // 8-bit bytes pass unchanged both ways.
    const std::string bytes = "\x00\xFF\x80$GP\r\n";
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::string got;
    bool failed = false;
    ASSERT_TRUE(test::Eventually([&] {
        const auto n = serial->Read(buf, sizeof buf);
        failed = n < 0;
        if (n > 0) {
            got.append(buf, static_cast<std::size_t>(n));
        }
        return failed || got.size() >= bytes.size();
    }));
    EXPECT_FALSE(failed);
    EXPECT_EQ(got, bytes);

    // The port is exclusive.
    EXPECT_FALSE(OpenSerialPort(L"COM8:", L"4800", L"N", L"8", L"1", 0));
    serial.reset();
    auto again = OpenSerialPort(L"COM8:", L"4800", L"O", L"8", L"1", 0);
    ASSERT_TRUE(again);
    ASSERT_EQ(tcgetattr(again->Fd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B4800);
    EXPECT_FALSE(t.c_cflag & CSTOPB);
}

TEST_F(PtyPort, FailuresGiveNoPortAndClearTheMarker) {
    RecordingMarker marker;
    ScopedInstall<PortOpeningMarker> useMarker{marker};
    const int& open = marker.open;
    EXPECT_FALSE(OpenSerialPort(L"", L"4800", L"N", L"8", L"1", 0));
    EXPECT_FALSE(OpenSerialPort(L"COM8", L"fast", L"N", L"8", L"1", 0));  // baud 0
    EXPECT_FALSE(OpenSerialPort(L"COM8", L"12345", L"N", L"8", L"1", 0)); // no such rate
    EXPECT_FALSE(OpenSerialPort(L"COM8", L"4800", L"N", L"9", L"1", 0));
    EXPECT_FALSE(OpenSerialPort(L"COM99", L"4800", L"N", L"8", L"1", 0)); // no device
    EXPECT_EQ(open, 0);
    // After the failures the port is free again.
    EXPECT_TRUE(OpenSerialPort(L"COM8", L"9600", L"N", L"8", L"1", 3));
}

TEST_F(PtyPort, FailuresSayWhyAndNameTheDevice) {
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM7", "/nonexistent/ttyUSB9"));
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM9", ""));
    EXPECT_EQ(SerialPortDevice(L"COM8"), slave);
    EXPECT_EQ(SerialPortDevice(L"com8:"), slave);
    EXPECT_EQ(SerialPortDevice(L"COM9:"), "");
    EXPECT_EQ(SerialPortDevice(L""), "");

    struct Case {
        const wchar_t* port;
        const wchar_t* baud;
        int error;
        std::string text;
        std::string path;
    };
    const Case cases[] = {
        {L"", L"4800", ENOENT, "No serial port is set", ""},
        {L"COM9", L"4800", ENOENT, "No serial device is set for port 'COM9:'", ""},
        {L"COM7", L"4800", ENOENT,
         "Cannot open serial port /nonexistent/ttyUSB9: No such file or directory",
         "/nonexistent/ttyUSB9"},
        {L"COM8", L"12345", EINVAL,
         "Serial port " + slave + " cannot use 12345 baud, parity 'N', 8 data bits", slave},
    };
    for (const Case& c : cases) {
        PortOpenError why;
        why.text = "left from before";
        EXPECT_FALSE(OpenSerialPort(c.port, c.baud, L"N", L"8", L"1", 0, &why)) << c.text;
        EXPECT_EQ(why.error, c.error) << c.text;
        EXPECT_EQ(why.text, c.text);
        EXPECT_EQ(why.path, c.path) << c.text;
    }

    // Held by another opener.
    auto held = OpenSerialPort(L"COM8", L"4800", L"N", L"8", L"1", 0);
    ASSERT_TRUE(held);
    PortOpenError why;
    EXPECT_FALSE(OpenSerialPort(L"COM8", L"4800", L"N", L"8", L"1", 0, &why));
    EXPECT_EQ(why.error, EBUSY);
    EXPECT_EQ(why.text, "Serial port " + slave + " is in use by another program");
    held.reset();
    EXPECT_TRUE(OpenSerialPort(L"COM8", L"4800", L"N", L"8", L"1", 0, &why));
    EXPECT_EQ(why.error, 0);
    EXPECT_EQ(why.text, "");
}

TEST(WideBytes, SystemCodePageConversions) {
    plat::SetSystemCodePage("WINDOWS-1252");
    CRawBuffer scratch;
    EXPECT_STREQ(WideToBytes(L"\u00e4\u20ac!", -1, scratch), "\xE4\x80!");
    EXPECT_GE(scratch.GetSize(), 9);
    EXPECT_STREQ(WideToBytes(L"abc", 2, scratch), "ab");
    EXPECT_STREQ(WideToBytes(L"\u4e2d", -1, scratch), "?"); // not in the code page
    EXPECT_STREQ(WideToBytes(nullptr, -1, scratch), "");

    EXPECT_EQ(std::wstring(BytesToWide("\xE4\x80!", -1, scratch)), L"\u00e4\u20ac!");
    EXPECT_EQ(std::wstring(BytesToWide("abc", 1, scratch)), L"a");
    EXPECT_STREQ(WideToLowBytes(L"\u20ac\u00e4A", 3, scratch), "\xAC\xE4"
                                                               "A");
    EXPECT_STREQ(WideToLowBytes(L"abc", 0, scratch), "");

    char small[4];
    WideToBytesInto(L"\u00e4b", -1, small, sizeof small);
    EXPECT_STREQ(small, "\xE4"
                        "b");
    // Too long for the buffer: low bytes of what fits, always terminated.
    WideToBytesInto(L"\u20acabcdef", -1, small, sizeof small);
    EXPECT_STREQ(small, "\xAC"
                        "ab");
    char one[1] = {'x'};
    WideToBytesInto(L"abc", -1, one, 1);
    EXPECT_EQ(one[0], '\0');

    wchar_t wide[3];
    BytesToWideInto("\x80xyz", -1, wide, 3);
    EXPECT_EQ(std::wstring(wide), L"\x80x"); // widened when it does not fit
    BytesToWideInto("\x80", -1, wide, 3);
    EXPECT_EQ(std::wstring(wide), L"\u20ac");

    // An unknown code page yields nothing: the low bytes stand in.
    plat::SetSystemCodePage("NO-SUCH-CODEPAGE");
    EXPECT_STREQ(WideToBytes(L"\u00e4z", -1, scratch), "\xE4z");
    EXPECT_EQ(std::wstring(BytesToWide("\xE4z", -1, scratch)), L"\u00e4z");
    plat::SetSystemCodePage("WINDOWS-1252");
}

} // namespace
