/*
 * Runs the application object and its link through the platform's real serial code, with a
 * pseudo-terminal in place of the cable and the emulated recorder at its far end. Each test opens
 * a session first, then either exchanges whole data blocks or makes the recorder misbehave and
 * checks the error code. Faults can be switched during a session, which shows whether the same
 * link recovers.
 */
#include "drivers/volklink/VolkApp.h"
#include "platform/os/Clock.h"
#include "support/RegSandbox.h"
#include "support/emulators/PtyDevice.h"
#include "support/emulators/VolkEmulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// VolkLink on a real serial port (a pseudo-terminal) with the emulated recorder behind it;
// program time runs ten times faster than real time.

namespace {

using test::VolkEmulator;

// Member order matters: the device refers to the recorder, and the application, declared last, is
// destroyed first, while the port's other end still exists.
class PtyTest : public ::testing::Test {
protected:
    int Open() {
        const std::string path = m_device.Path();
        return m_app.Open(L"intf=" + std::wstring(path.begin(), path.end()) + L";param=115200bps");
    }
    test::RegSandbox m_registry;
    plat::ScopedTimeScale m_scale{10.0};
    VolkEmulator m_recorder;
    test::PtyDevice m_device{m_recorder};
    volk::CVolkApp m_app;
};

TEST_F(PtyTest, WholeExchange) {
    ASSERT_TRUE(m_device.Ok());
    std::vector<std::uint8_t> image(volk::kDatabaseSize);
    for (std::size_t i = 0; i < image.size(); ++i) {
        // 13 is odd, so i * 13 takes all 256 byte values in every run of 256 bytes.
        image[i] = static_cast<std::uint8_t>(i * 13); // DLE bytes among them
    }
    m_recorder.SetDatabase(image);
    // Each 0x10 is sent doubled, so these 5000 bytes take 10000 on the wire.
    std::string flight(5000, '\x10');
    m_recorder.AddFlight(std::vector<std::uint8_t>(flight.begin(), flight.end()), {1, 2, 3});
    ASSERT_EQ(Open(), 0);
    std::string text;
    ASSERT_EQ(m_app.Info(text), 0);
    EXPECT_EQ(text, "dev=Volkslogger 2.3 Build (00042)\r\nsn=0RS");
    std::vector<std::uint8_t> read;
    ASSERT_EQ(m_app.Link().ReadDatabase(read), volk::kLinkOk);
    EXPECT_EQ(read, image);
    // The reversed image differs from the one already stored, so a write that did nothing would be
    // noticed.
    std::vector<std::uint8_t> back(image.rbegin(), image.rend());
    ASSERT_EQ(m_app.Link().WriteDatabase(back), volk::kLinkOk);
    EXPECT_EQ(m_recorder.Database(), back);
    ASSERT_EQ(m_app.Link().ReadFlight(0, false, read), volk::kLinkOk);
    EXPECT_EQ(read.size(), flight.size() + 3);
}

TEST_F(PtyTest, RecorderStopsMidBlockThenAnswersAgain) {
    ASSERT_TRUE(m_device.Ok());
    ASSERT_EQ(Open(), 0);
    VolkEmulator::Faults faults;
    faults.cutBlockAfter = 1000;
    m_recorder.SetFaults(faults);
    std::vector<std::uint8_t> read;
    EXPECT_EQ(m_app.Link().ReadDatabase(read), volk::kLinkBadBlock);
    m_recorder.SetFaults(VolkEmulator::Faults());
    EXPECT_EQ(m_app.Link().ReadDatabase(read), volk::kLinkOk);
    EXPECT_EQ(read.size(), volk::kDatabaseSize);
}

TEST_F(PtyTest, RecorderAnswersNoise) {
    ASSERT_TRUE(m_device.Ok());
    ASSERT_EQ(Open(), 0);
    VolkEmulator::Faults faults;
    faults.noiseBlocks = true;
    m_recorder.SetFaults(faults);
    std::vector<std::uint8_t> read;
    EXPECT_EQ(m_app.Link().ReadDatabase(read), volk::kLinkBadBlock);
    faults.noise = true;
    m_recorder.SetFaults(faults);
    // With noise on every answer the session cannot even be opened, and the failed Open leaves no
    // earlier session behind: Status is -9.
    EXPECT_EQ(Open(), -17);
    EXPECT_EQ(m_app.Status(), -9);
}

TEST_F(PtyTest, RecorderUnpluggedMidSession) {
    ASSERT_TRUE(m_device.Ok());
    ASSERT_EQ(Open(), 0);
    m_device.Unplug();
    std::string text;
    EXPECT_EQ(m_app.Info(text), -9);
    std::vector<std::uint8_t> read;
    // The link itself reports the lost port, not a bad block.
    EXPECT_EQ(m_app.Link().ReadDatabase(read), volk::kLinkPort);
    EXPECT_EQ(m_app.Status(), -9);
}

} // namespace
