#include "drivers/camloglink/Cai302Session.h"

#include "drivers/common/DriverInterface.h"
#include "support/FakeClock.h"
#include "support/emulators/Cai302Emulator.h"
#include "support/emulators/ModelDriverPort.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The CAI302 link on its own: the bytes of a baud switch, the two answer checks, a recorder
// that answers too little, and a port that is not open. The recorder is emulated in-process
// and time runs on a fake clock.

namespace {

using test::Cai302Emulator;

class Cai302SessionTest : public ::testing::Test {
protected:
    Cai302SessionTest() : m_session(std::make_unique<test::ModelDriverPort>(m_recorder)) {}

    test::FakeClock m_clock;
    Cai302Emulator m_recorder;
    cai::CCai302Session m_session;
};

TEST_F(Cai302SessionTest, ABaudSwitchIsOneBreakThenTheBaudCommand) {
    ASSERT_EQ(m_session.CaiConnect(L"COM1:", 4800), 0);
    const std::size_t before = m_recorder.Received().size();
    ASSERT_EQ(m_session.CaiSetBaud(57600), 0);
    EXPECT_EQ(m_recorder.Received().substr(before), std::string("\x03") + "BAU 10\r");
    EXPECT_EQ(m_recorder.Baud(), 57600);
    EXPECT_EQ(m_session.CaiSetBaud(14400), -19);
    EXPECT_EQ(m_recorder.Received().size(), before + 8);
}

TEST_F(Cai302SessionTest, AnswersWithABadCheckGiveMinus12) {
    ASSERT_EQ(m_session.CaiConnect(L"COM1:", 19200), 0);
    ASSERT_EQ(m_session.CaiUploadMode(), 0);
    std::vector<std::uint8_t> answer;
    ASSERT_EQ(m_session.CaiCommand("W\r", answer, 41), 0);
    ASSERT_EQ(m_session.CaiBlockCommand("D\r", answer, 321), 0);

    Cai302Emulator::Faults faults;
    faults.badXor = true; // the command's XOR wrong, the data's right
    m_recorder.SetFaults(faults);
    EXPECT_EQ(m_session.CaiCommand("W\r", answer, 41), -12);
    EXPECT_EQ(m_session.CaiBlockCommand("D\r", answer, 321), -12);
    faults = {};
    faults.badSum = true;
    m_recorder.SetFaults(faults);
    EXPECT_EQ(m_session.CaiBlockCommand("D\r", answer, 321), -12);
}

TEST_F(Cai302SessionTest, AShortAnswerEndsAfterTheTimeOut) {
    ASSERT_EQ(m_session.CaiConnect(L"COM1:", 9600), 0);
    ASSERT_EQ(m_session.CaiUploadMode(), 0);
    std::vector<std::uint8_t> answer;
    const std::uint32_t start = m_clock.Now();
    // The identity answer is 41 bytes: asking for more waits for the whole time-out.
    EXPECT_EQ(m_session.CaiCommand("W\r", answer, 42), -20);
    const std::uint32_t waited = m_clock.Now() - start;
    EXPECT_GE(waited, 1000u);
    EXPECT_LT(waited, 1500u);
}

TEST_F(Cai302SessionTest, WithoutASessionEverythingIsNotOpen) {
    std::vector<std::uint8_t> answer;
    EXPECT_EQ(m_session.CaiCommand("W\r", answer, 41), -7);
    EXPECT_EQ(m_session.CaiSendBreak(1), -7);
    EXPECT_EQ(m_session.CaiUploadMode(), -7);
    EXPECT_EQ(m_session.CaiClose(), -7);
    EXPECT_TRUE(m_recorder.Received().empty());
    // A port that is not there.
    EXPECT_EQ(m_session.CaiConnect(L"COM9:", 4800), -3);
}

TEST_F(Cai302SessionTest, AConnectFindsTheRecorderWhereverItWasLeft) {
    ASSERT_EQ(m_session.CaiConnect(L"COM1:", 38400), 0);
    // Connecting again first sends the recorder back to 4800, then on to the new speed.
    ASSERT_EQ(m_session.CaiConnect(L"COM1:", 57600), 0);
    const std::vector<std::string> commands = m_recorder.Commands();
    EXPECT_EQ(commands, (std::vector<std::string>{"BAU 9", "BAU 6", "BAU 10"}));
    EXPECT_EQ(m_recorder.Baud(), 57600);
    EXPECT_EQ(m_session.CaiClose(), 0);
    EXPECT_EQ(m_recorder.Baud(), 4800);
    EXPECT_FALSE(m_session.IsOpen());
}

} // namespace
