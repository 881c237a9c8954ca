// ctest-labels: threads
// Each instrument kind on a pseudo-terminal, end to end: the reader thread reads the port and
// hands its sentences to the instrument registry, the test plays the instrument on the other
// side and checks what the program makes of its talk and what it sends back.
#include "live/computer/ComputerTestSupport.h"
#include "live/devices/DeviceTestSupport.h"
#include "live/devices/HardwareRig.h"
#include "navdata/target/TargetData.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using devtest::HardwareRig;
using devtest::Sentence;
using devtest::SentOutput;
using devtest::SplitSent;
using devtest::WaitUntil;

constexpr const char* kRmc = "GPRMC,120000,A,4730.000,N,01115.000,E,50,90,150723,,";
constexpr const char* kGga = "GPGGA,120000,4730.000,N,01115.000,E,1,08,1.0,500,M,,,,";
constexpr CNotifyPoster::Window kPageWnd = 11;

class InstrumentPortTest : public ::testing::Test {
protected:
    void StartRig() {
        m_rig.reset(); // the port table is its until then
        m_rig = std::make_unique<HardwareRig>();
        ASSERT_TRUE(m_rig->Ok());
        ASSERT_TRUE(m_rig->Start());
    }
    CZelHardware& Hw() { return m_rig->Hardware(); }

    void Send(const std::vector<std::string>& bodies) {
        std::string bytes;
        for (const std::string& body : bodies) {
            bytes += Sentence(body);
        }
        ASSERT_TRUE(m_rig->Pty().Send(bytes));
    }
    std::string Receive(int lines, int quietMs = 5000) { return m_rig->Receive(lines, quietMs); }
    // The NMEA sentences received (bodies), each checksum checked by the test itself.
    std::vector<std::string> ReceiveSentences(int count) {
        const SentOutput out = SplitSent(Receive(count));
        EXPECT_EQ(out.faults, 0);
        EXPECT_TRUE(out.other.empty());
        return out.bodies;
    }
    bool WaitSelected(int index) {
        return WaitUntil([&] { return Hw().GetSelected() == index; });
    }
    bool WaitValues(const std::function<bool(const CHwData&)>& pred) {
        return WaitUntil([&] {
            CHwData values;
            Hw().GetHwData(values);
            return pred(values);
        });
    }
    // Nothing reaches the instrument within a while.
    void ExpectSilence() { EXPECT_EQ(m_rig->Receive(1, 300), ""); }
    // The timer ticks on through the pauses the instruments asked for between their commands
    // (never slept on the user-interface thread, where the timer runs): what followed a pause
    // goes with the first tick after it.
    void TickThroughPauses() {
        for (int i = 0; i < 10; ++i) {
            m_ticks.Advance(50);
            Hw().OnTimer();
        }
    }

    readertest::ScopedTestTicks m_ticks{5000000};
    test::LiveSettings m_settings;
    std::unique_ptr<HardwareRig> m_rig;
};

struct PortCase {
    int index;
    std::vector<std::string> talk; // what identifies it, GPS sentences between
    int blockEnd;
    const wchar_t* displayName;
    const wchar_t* deviceText;
    // Sent once it is identified, and the values the registry then holds (MacCready m/s,
    // bugs, ballast; unknown where the kind reads none).
    std::vector<std::string> values = {};
    double mc = UnknownValue;
    double bugs = UnknownValue;
    double ballast = UnknownValue;
};

TEST_F(InstrumentPortTest, EveryKindIsIdentifiedOnThePortAndSetsItsBlockEnd) {
    const std::vector<PortCase> cases = {
        // A ballast factor of 1.2 on the line is 31 % bugs.
        {1,
         {kRmc, "LXWP1,14,LX-5123,3.0"},
         kSentenceLXWP0,
         L"Colibri",
         L"LX-5123",
         {"LXWP2,1.5,1.3,1.2"},
         1.5,
         31.0,
         1.3},
        {1, {kGga, "PFSRA,1,2,COL-42"}, kSentencePFSRA, L"Colibri", L"COL-42"},
        {4, std::vector<std::string>(6, "GPWIN,POSI-7,1,2"), kSentenceGPRMC, L"Posigraph",
         L"POSI-7"},
        {5,
         {"PBSER,B50-1", kRmc, "PBB50,100,1.5,3.0,200,12,1.25,1,20"},
         kSentenceGPRMC,
         L"Borgelt B50",
         L"B50-1",
         {},
         1.5443172726, // 3 knots
         12.0,
         1.25},
        {6, std::vector<std::string>(6, "PGCS,1,0EC0,FFF9,0C6E,02"), kSentenceGPGGA, L"Volkslogger",
         L""},
        {7, std::vector<std::string>(6, "PZAN1,02476,FR940-9,1,2"), kSentencePZAN1, L"Zander FR940",
         L"FR940-9"},
        {8,
         {"PZAN1,02476,ZS1-3", "PZAN2,1,2", "PZAN2,1,2", "PZAN2,1,2", "PZAN2,1,2", kGga,
          "PZAN2,1,2", "PZAN2,1,2"},
         kSentencePZAN2,
         L"Zander/SDI ZS1",
         L"ZS1-3"},
    };
    for (const PortCase& c : cases) {
        StartRig();
        Send(c.talk);
        ASSERT_TRUE(WaitSelected(c.index)) << c.index;
        EXPECT_EQ(m_rig->BlockEnd(), c.blockEnd) << c.index;
        EXPECT_EQ(Hw().GetDisplayName(c.index), c.displayName);
        EXPECT_EQ(Hw().GetDeviceText(c.index), c.deviceText);
        EXPECT_EQ(m_rig->Notices().front(), (std::pair<std::uintptr_t, std::intptr_t>(1, c.index)));
        Send(c.values);
        if (!IsUnknown(c.mc)) {
            ASSERT_TRUE(WaitValues([&](const CHwData& v) { return !IsUnknown(v.mc); })) << c.index;
        }
        CHwData values;
        Hw().GetHwData(values);
        EXPECT_NEAR(values.mc, c.mc, 1e-9) << c.index;
        EXPECT_NEAR(values.bugs, c.bugs, 1e-9) << c.index;
        EXPECT_NEAR(values.ballast, c.ballast, 1e-9) << c.index;
        EXPECT_UNKNOWN(values.altitudeOffset);
        // These kinds send nothing, whatever the timer and the program ask of them (the
        // LX1600 and the Cambridge instruments have tests of their own below).
        Hw().OnTimer();
        Hw().OnSettingsEvent(CGpsDevice::kEventMcChanged, 0);
        Hw().Alarm(1);
        ExpectSilence();
    }
}

TEST_F(InstrumentPortTest, TheBlockEndAnInstrumentChoosesDecidesWhenAFixIsPublished) {
    StartRig();
    m_rig->Poster().SetAlive(kPageWnd, true);
    m_rig->Thread().AddNotifyWnd(kPageWnd);
    const auto fixes = [&] { return m_rig->Poster().Count(CReaderThread::kMsgNewData); };
    Send({kGga, kRmc});
    ASSERT_TRUE(WaitUntil([&] { return fixes() == 1; })); // "$GPRMC" ends the block
    Send(std::vector<std::string>(6, "PGCS,1,0EC0,FFF9,0C6E,02"));
    ASSERT_TRUE(WaitSelected(6));
    // A Volkslogger's block ends with "$GPGGA".
    Send({"GPRMC,120001,A,4730.000,N,01115.000,E,50,90,150723,,"});
    ASSERT_TRUE(WaitUntil([&] { return m_rig->Thread().GetPassCount() > 0; }));
    ExpectSilence();
    EXPECT_EQ(fixes(), 1U);
    Send({"GPGGA,120001,4730.000,N,01115.000,E,1,08,1.0,500,M,,,,"});
    EXPECT_TRUE(WaitUntil([&] { return fixes() == 2; }));
}

TEST_F(InstrumentPortTest, Lx1600GetsItsConfigurationAndTheProgramsValuesAndSendsItsOwn) {
    m_settings->flightProps.mc = 1.5;
    m_settings->flightProps.load = 6.0;
    m_settings->flightProps.bugs = 10.0;
    m_settings->instrumentValue = 40;
    m_settings->qnhCorrection = 25.0;
    m_settings->altOffset = 5.48;
    StartRig();

    Send({"LXWP1,1600,4711,2.1"});
    EXPECT_EQ(ReceiveSentences(1),
              std::vector<std::string>{
                  "PFLX0,GPGGA,1,GPRMC,1,LXWP0,1,LXWP1,30,LXWP2,30,LXWP3,30,LXWP5,30"});
    Send({kRmc, "LXWP2,1.0,1.1,5,,,,20"});
    EXPECT_EQ(ReceiveSentences(1),
              std::vector<std::string>{"PFLX2,1.50,1.20,10,1.94,-2.90,1.69,40"});
    Send({"LXWP3,0,1,2,3,4,5,6,7,8,90,0.5,G,9"});
    EXPECT_EQ(ReceiveSentences(1),
              std::vector<std::string>{"PFLX3,100,0,3.0,4.0,0,25,5.0,1.0,0,100,0.0,,0"});
    Send({kGga, "LXWP5,1,2,3,4,5,6,7,8,9,10,11,12,13"});
    EXPECT_EQ(ReceiveSentences(1),
              std::vector<std::string>{"PFLX5,1,2,1,300,500,1000,3000,2000,2,2,10,0,0"});
    ASSERT_TRUE(WaitSelected(0));
    EXPECT_EQ(m_rig->BlockEnd(), kSentenceLXWP0);
    EXPECT_EQ(Hw().GetDeviceText(0), L"4711");

    // Its values from now on.
    Send({"LXWP2,2.5,1.25,15,,,,55", "LXWP3,65436,1,2,3,4,5,6,7,8,90,0.5,G,9"});
    ASSERT_TRUE(WaitValues(
        [](const CHwData& v) { return v.mc == 2.5 && std::abs(v.altitudeOffset + 30.48) < 1e-9; }));
    CHwData values;
    Hw().GetHwData(values);
    EXPECT_DOUBLE_EQ(values.ballast, 1.25);
    EXPECT_DOUBLE_EQ(values.bugs, 15.0);
    EXPECT_EQ(m_rig->Notices().back(), (std::pair<std::uintptr_t, std::intptr_t>(3, -16384)));
    Hw().OnTimer();
    EXPECT_EQ(m_settings->instrumentValue, 55);
    ExpectSilence(); // identified: no configuration any more

    // The program's side.
    m_settings->flightProps.mc = 2.0;
    Hw().OnSettingsEvent(CGpsDevice::kEventMcChanged, 0);
    EXPECT_EQ(ReceiveSentences(2),
              (std::vector<std::string>{"PFLX2,2.00,1.20,10,1.94,-2.90,1.69,55",
                                        "PFLX3,100,1,2.0,3.0,4,5,6.0,7.0,8,90,0.5,,9"}));
    Hw().OnSettingsEvent(CGpsDevice::kEventSettingsOk, CGpsDevice::kChangeLx1600Store);
    EXPECT_EQ(ReceiveSentences(1), std::vector<std::string>{"PFLX0,EEPROM"});
    CPlaneData state;
    CTargetData target(L"Target");
    target.dist = 5000.0;
    target.arrAlt = 200.0;
    Hw().SendNavData(state, target);
    EXPECT_EQ(ReceiveSentences(1), std::vector<std::string>{"PFLX4,,,5000,656,,,,,"});
    Hw().Alarm(2);
    EXPECT_EQ(ReceiveSentences(1), std::vector<std::string>{"PFLX0,ALARM"});
    Hw().SetVolume(33);
    EXPECT_EQ(ReceiveSentences(1),
              std::vector<std::string>{"PFLX2,2.00,1.20,10,1.94,-2.90,1.69,33"});
    EXPECT_EQ(m_settings->instrumentValue, 55);
}

TEST_F(InstrumentPortTest, Cai302IsWokenThenReadAndTold) {
    m_settings->flightProps.mc = 1.0295448484; // 20 tenths of knots
    StartRig();
    // Before anything is heard, one timer tick wakes every kind that is woken: the LX1600's
    // configuration, then the GPS-NAV and the 302, each Ctrl-C, "PNP", "LOG 0".
    Hw().OnTimer();
    TickThroughPauses();
    const SentOutput woken = SplitSent(Receive(5));
    EXPECT_EQ(woken.faults, 0);
    EXPECT_EQ(woken.bodies,
              std::vector<std::string>{"PFLX0,GPGGA,1,GPRMC,1,LXWP0,1,LXWP1,30,LXWP2,30,LXWP3,30,"
                                       "LXWP5,30"});
    EXPECT_EQ(woken.other, (std::vector<std::string>{"\x03PNP\r\nLOG 0\r\n\x03PNP\r\nLOG 0\r\n"}));

    Send({"PCAID,N,500,0,402,10,1.00,0,-62,0", kGga});
    // The 302 starts this sentence with "!".
    std::string w = Sentence("w,1,2,3,4,5,1000,7,8,9,10,20,12");
    w[0] = '!';
    ASSERT_TRUE(m_rig->Pty().Send(w));
    ASSERT_TRUE(WaitSelected(3));
    EXPECT_EQ(m_rig->BlockEnd(), kSentenceW);
    ASSERT_TRUE(WaitValues([](const CHwData& v) { return !IsUnknown(v.altitudeOffset); }));
    CHwData values;
    Hw().GetHwData(values);
    EXPECT_NEAR(values.mc, 1.0295448484, 1e-12);
    EXPECT_NEAR(values.altitudeOffset, -112.625, 1e-9);

    Hw().OnSettingsEvent(CGpsDevice::kEventMcChanged, 0);
    TickThroughPauses();
    // The volume the instrument's "$PCAID" set (10, the settings had none).
    EXPECT_EQ(Receive(3), "!g,m20\r\n\x03VOL 10\r\nPNP\r\n");
    EXPECT_EQ(m_settings->instrumentValue, 10);
    Hw().Alarm(0);
    Hw().Alarm(3);
    EXPECT_EQ(Receive(1), "!c,2,255,30\r\n");
    Hw().OnTimer();
    ExpectSilence();
}

TEST_F(InstrumentPortTest, GpsnavIsAskedForNmeaUntilItTalksIt) {
    StartRig();
    Send({"PCAIB,1,2,3", "PCAIC,1,2,3"});
    ASSERT_TRUE(WaitSelected(2));
    EXPECT_EQ(m_rig->BlockEnd(), kSentencePCAIC);
    m_ticks.Advance(5001); // since the last wake-up (never: tick 0 is long ago)
    Hw().OnTimer();
    TickThroughPauses();
    EXPECT_EQ(Receive(1), "\x03NME\r\n");
    Hw().OnTimer();
    ExpectSilence();
    m_ticks.Advance(5001);
    Send({"PCAIB,1,2,3", kGga});
    ASSERT_TRUE(WaitUntil([&] { return m_rig->BlockEnd() == kSentenceGPGGA; }));
    Hw().OnTimer();
    ExpectSilence(); // talking NMEA now
}

TEST_F(InstrumentPortTest, OthersIsOnlyChosenByHandAndNeverTold) {
    m_settings->hardware.hwIndex = 9;
    StartRig();
    EXPECT_EQ(Hw().GetSelected(), 9);
    Send({"PBB50,100,1.5,3.0,200,12,1.25,1,20", "PBSER,B50-1", kGga, kRmc});
    Hw().OnTimer();
    Hw().OnSettingsEvent(CGpsDevice::kEventMcChanged, 0);
    Hw().SetVolume(20);
    Hw().Alarm(1);
    ExpectSilence();
    EXPECT_EQ(Hw().GetSelected(), 9);
    EXPECT_TRUE(m_rig->Notices().empty());
}

} // namespace
