#include "drivers/common/DriverInterface.h"
#include "drivers/common/SerialDriverPort.h"
#include "drivers/lx/LxTestApp.h"
#include "drivers/lx/format/LxWaypointImage.h"
#include "support/Eventually.h"
#include "support/RegSandbox.h"
#include "support/emulators/LxEmulator.h"
#include "support/emulators/PtyDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The LX link on a real serial port (a pseudo-terminal) with the emulated recorder behind it,
// in real time: the baud changes of the NMEA switch go through the terminal's settings, and the
// keep-alive thread probes the real port.

namespace {

using test::LxEmulator;

class LxPtyTest : public ::testing::Test {
protected:
    std::wstring OpenText() const {
        const std::string path = m_device.Path();
        return L"intf=" + std::wstring(path.begin(), path.end()) + L";param=19200bps;timeout=1000";
    }

    test::RegSandbox m_registry;
    LxEmulator m_recorder;
    test::PtyDevice m_device{m_recorder};
    test::LxTestApp m_app{std::make_unique<drv::CSerialDriverPort>(), true};
};

TEST_F(LxPtyTest, NmeaRecorderOpenedAndReadOverTheTerminal) {
    ASSERT_TRUE(m_device.Ok());
    LxEmulator::Faults faults;
    faults.nmeaMode = true;
    faults.baud = 19200;
    m_recorder.SetFaults(faults);
    std::vector<std::uint8_t> image = lx::EmptyWaypointImage();
    for (std::size_t i = 0; i < image.size(); i += 7) {
        image[i] = static_cast<std::uint8_t>(i); // SYN, ACK and STX bytes among the data
    }
    m_recorder.SetWaypointImage(image);

    ASSERT_EQ(m_app.Open(OpenText()), 0);
    EXPECT_EQ(m_recorder.NmeaReceived(), "$PFLX0,COLIBRI*4E\r\n");
    EXPECT_EQ(m_recorder.LineBaud(), 19200);
    EXPECT_EQ(m_app.Status(), 0);

    std::string text;
    ASSERT_EQ(m_app.ReadWaypoints(text), 0);
    std::string expected;
    ASSERT_TRUE(lx::WaypointTextFromImage(image, expected));
    EXPECT_EQ(text, expected);
    EXPECT_TRUE(test::Eventually([&] { return m_app.Link().ProbeCount() >= 1; }));
    EXPECT_EQ(m_app.Status(), 0);

    m_app.CloseDevice();
    EXPECT_TRUE(test::Eventually(
        [&] { return m_recorder.NmeaReceived() == "$PFLX0,COLIBRI*4E\r\n$PFLX0,LX1600*0D\r\n"; }));
}

TEST_F(LxPtyTest, UnpluggedRecorderIsSeenByTheKeepAlive) {
    ASSERT_TRUE(m_device.Ok());
    ASSERT_EQ(m_app.Open(OpenText()), 0);
    m_device.Unplug();
    ASSERT_TRUE(test::Eventually([&] { return m_app.Status() != 0; }));
    EXPECT_EQ(m_app.Status(), drv::kNotConnected);
    m_app.CheckLinkLost();
    EXPECT_GE(m_app.Drops(), 2); // the open's close, then the lost link
    std::string text;
    EXPECT_EQ(m_app.ReadWaypoints(text), drv::kNotConnected);
}

} // namespace
