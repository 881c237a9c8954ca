// ctest-labels: locale
#include "core/base/Globals.h"
#include "core/codec/LittleEndian.h"
#include "core/geo/Units.h"
#include "live/computer/FlightStat.h"
#include "live/devices/Borgelt50Device.h"
#include "live/devices/CAI302Device.h"
#include "live/devices/DeviceTestSupport.h"
#include "live/devices/GenericDevice.h"
#include "live/devices/GpsnavDevice.h"
#include "live/devices/LX1600Device.h"
#include "live/devices/LXGenericDevice.h"
#include "live/devices/PosigraphDevice.h"
#include "live/devices/VolksloggerDevice.h"
#include "live/devices/ZS1Device.h"
#include "live/devices/Zan940Device.h"
#include "live/state/PlaneData.h"
#include "navdata/target/TargetData.h"
#include "support/FakeClock.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using devtest::Bytes;
using devtest::Sentence;
using devtest::SplitSent;

// A device on a link of its own, under a clock that only the test moves.
class DeviceTest : public ::testing::Test {
protected:
    // Feeds one line; the device's answer.
    bool Feed(CGpsDevice& device, const std::string& body, bool updates = true) {
        EXPECT_TRUE(devtest::Load(m_sentence, Sentence(body))) << body;
        m_changed = false;
        return device.ParseSentence(m_sentence, updates, m_changed);
    }
    // The NMEA bodies sent since the last call (checksums checked independently).
    std::vector<std::string> SentBodies() {
        const devtest::SentOutput out = SplitSent(Bytes(m_link.TakeOutput()));
        EXPECT_EQ(out.faults, 0);
        EXPECT_TRUE(out.other.empty());
        return out.bodies;
    }
    std::string SentBytes() { return Bytes(m_link.TakeOutput()); }

    test::FakeClock m_clock{1000000};
    CDeviceLink m_link;
    CNMEAString m_sentence;
    bool m_changed = false;
};

constexpr const char* kConfig = "PFLX0,GPGGA,1,GPRMC,1,LXWP0,1,LXWP1,30,LXWP2,30,LXWP3,30,LXWP5,30";

// ---- LX1600 ----

class LX1600Test : public DeviceTest {
protected:
    LX1600Test() {
        m_device.SetLink(&m_link);
        m_link.settings.mc = 1.5;
        m_link.settings.load = 6.0; // on the default polar's 30 kg/m2: ballast 1.2
        m_link.settings.bugs = 10.0;
        m_link.settings.volume = 40;
        m_link.settings.qnhCorrection = 25.0;
        m_link.settings.altOffset = 5.48;
        m_link.settings.lx1600 = DefaultBlock();
    }
    static std::array<std::uint8_t, 120> DefaultBlock() {
        std::array<std::uint8_t, 120> b{};
        for (auto [offset, v] : std::vector<std::pair<int, std::int32_t>>{{4, 1},
                                                                          {8, 2},
                                                                          {12, 1},
                                                                          {24, 300},
                                                                          {28, 500},
                                                                          {32, 1000},
                                                                          {40, 25},
                                                                          {96, 3000},
                                                                          {100, 2000},
                                                                          {104, 2},
                                                                          {108, 2},
                                                                          {112, 10}}) {
            codec::PutLe(b.data() + offset, v);
        }
        for (auto [offset, v] : std::vector<std::pair<int, double>>{
                 {56, 100.0 / 3.6}, {64, 1.0}, {72, 5.0}, {80, 3.0}, {88, 4.0}}) {
            codec::PutLe(b.data() + offset, v);
        }
        return b;
    }
    // The four sentences of an LX1600, first sightings.
    void Introduce() {
        EXPECT_FALSE(Feed(m_device, "LXWP1,1600,4711,2.1"));
        EXPECT_FALSE(Feed(m_device, "LXWP2,1.0,1.1,5,,,,20"));
        EXPECT_FALSE(Feed(m_device, "LXWP3,65436,1,2.0,3.0,4,5,6.0,7.0,8,90,0.5,GLIDER,9"));
        EXPECT_TRUE(Feed(m_device, "LXWP5,1,2,3,4,5,6,7,8,9,10,11,12,13"));
    }

    CLX1600Device m_device;
};

TEST_F(LX1600Test, AllFourSentencesIdentifyItAndTheFirstOfEachIsAnsweredWithTheProgramsValues) {
    EXPECT_FALSE(Feed(m_device, "LXWP1,1600,4711,2.1"));
    EXPECT_EQ(m_device.GetDeviceText(), L"4711");
    EXPECT_EQ(m_link.TakeBlockEnd(), kSentenceLXWP0);
    EXPECT_EQ(SentBodies(), std::vector<std::string>{kConfig});

    EXPECT_FALSE(Feed(m_device, "LXWP2,1.0,1.1,5,,,,20"));
    // MC, 1 + load / loadmin, bugs, the polar in 100 km/h units, volume.
    EXPECT_EQ(SentBodies(), std::vector<std::string>{"PFLX2,1.50,1.20,10,1.94,-2.90,1.69,40"});
    EXPECT_FALSE(m_changed); // the first one is not read
    EXPECT_UNKNOWN(m_device.GetHwData().mc);

    EXPECT_FALSE(Feed(m_device, "LXWP3,65436,1,2.0,3.0,4,5,6.0,7.0,8,90,0.5,GLIDER,9"));
    // (25 + 5.48) m = 100 ft, then the block in the order of the sentence.
    EXPECT_EQ(SentBodies(),
              std::vector<std::string>{"PFLX3,100,0,3.0,4.0,0,25,5.0,1.0,0,100,0.0,,0"});

    EXPECT_TRUE(Feed(m_device, "LXWP5,1,2,3,4,5,6,7,8,9,10,11,12,13"));
    EXPECT_EQ(SentBodies(),
              std::vector<std::string>{"PFLX5,1,2,1,300,500,1000,3000,2000,2,2,10,0,0"});
    EXPECT_TRUE(m_device.Check());
    EXPECT_TRUE(SentBytes().empty());
}

TEST_F(LX1600Test, LaterSentencesBringTheInstrumentsValuesAndSettings) {
    Introduce();
    m_link.TakeOutput();

    EXPECT_TRUE(Feed(m_device, "LXWP2,2.5,1.25,15,,,,55"));
    EXPECT_TRUE(m_changed);
    EXPECT_DOUBLE_EQ(m_device.GetHwData().mc, 2.5);
    EXPECT_DOUBLE_EQ(m_device.GetHwData().ballast, 1.25);
    EXPECT_DOUBLE_EQ(m_device.GetHwData().bugs, 15.0);
    EXPECT_EQ(m_link.settings.volume, 55);
    EXPECT_TRUE(m_link.volumeChanged);
    EXPECT_TRUE(Feed(m_device, "LXWP2,2.5,1.25,15,,,,55"));
    EXPECT_FALSE(m_changed); // nothing differs

    // 65436 is -100 ft on the 16-bit line.
    EXPECT_TRUE(Feed(m_device, "LXWP3,65436,1,2.5,3.5,4,5,6.5,7.5,8,72,0.5,GLIDER,9"));
    EXPECT_TRUE(m_changed);
    EXPECT_NEAR(m_device.GetHwData().altitudeOffset, -30.48, 1e-9);
    EXPECT_TRUE(m_link.lx1600Changed);
    const std::uint8_t* b = m_link.settings.lx1600.data();
    EXPECT_EQ(codec::GetLe<std::int32_t>(b + 20), 1);
    EXPECT_DOUBLE_EQ(codec::GetLe<double>(b + 80), 2.5);
    EXPECT_DOUBLE_EQ(codec::GetLe<double>(b + 88), 3.5);
    EXPECT_EQ(codec::GetLe<std::int32_t>(b + 36), 4);
    EXPECT_EQ(codec::GetLe<std::int32_t>(b + 40), 5);
    EXPECT_DOUBLE_EQ(codec::GetLe<double>(b + 72), 6.5);
    EXPECT_DOUBLE_EQ(codec::GetLe<double>(b + 64), 7.5);
    EXPECT_EQ(codec::GetLe<std::int32_t>(b + 16), 8);
    EXPECT_NEAR(codec::GetLe<double>(b + 56), 20.0, 1e-8); // 72 km/h
    EXPECT_DOUBLE_EQ(codec::GetLe<double>(b + 48), 0.5);
    EXPECT_EQ(codec::GetLe<std::int32_t>(b + 116), 9);

    EXPECT_TRUE(Feed(m_device, "LXWP5,21,22,23,24,25,26,27,28,29,30,31,12,33"));
    const std::vector<std::pair<int, int>> lxwp5 = {{12, 21},  {8, 22},   {4, 23},   {24, 24},
                                                    {28, 25},  {32, 26},  {96, 27},  {100, 28},
                                                    {104, 29}, {108, 30}, {112, 31}, {44, 33}};
    for (auto [offset, value] : lxwp5) {
        EXPECT_EQ(codec::GetLe<std::int32_t>(b + offset), value) << offset;
    }

    // What the instrument set goes back field for field.
    m_link.settings.qnhCorrection = 0.0;
    m_link.settings.altOffset = -30.48;
    m_device.OnSettingsEvent(CGpsDevice::kEventSettingsOk, CGpsDevice::kChangeLx1600);
    EXPECT_EQ(SentBodies(),
              (std::vector<std::string>{"PFLX3,-100,1,2.5,3.5,4,5,6.5,7.5,8,72,0.5,,9",
                                        "PFLX5,21,22,23,24,25,26,27,28,29,30,31,0,33"}));
}

TEST_F(LX1600Test, ValuesOutsideTheirRangeOrNoNumbersAreNotTaken) {
    Introduce();
    EXPECT_TRUE(Feed(m_device, "LXWP2,2.0,1.2,10,,,,30"));
    for (const char* body :
         {"LXWP2,50,1.2,10,,,,30", "LXWP2,-1,0.5,-3,,,,130", "LXWP2,abc,1.2x,1e400,,,,-5",
          "LXWP2,nan,inf,,,,,x", "LXWP2,2.0 1,,10 0,,,,3 0"}) {
        EXPECT_TRUE(Feed(m_device, body));
        EXPECT_FALSE(m_changed) << body;
    }
    EXPECT_DOUBLE_EQ(m_device.GetHwData().mc, 2.0);
    EXPECT_DOUBLE_EQ(m_device.GetHwData().ballast, 1.2);
    EXPECT_DOUBLE_EQ(m_device.GetHwData().bugs, 10.0);
    EXPECT_EQ(m_link.settings.volume, 30);

    // 10000 ft is no altitude offset.
    EXPECT_TRUE(Feed(m_device, "LXWP3,10000,1,1e300,3.5,4,5,6.5,7.5,8,72,0.5,GLIDER,9"));
    EXPECT_UNKNOWN(m_device.GetHwData().altitudeOffset);
    EXPECT_DOUBLE_EQ(codec::GetLe<double>(m_link.settings.lx1600.data() + 80), 3.0);
}

TEST_F(LX1600Test, WithoutUpdatesNothingIsTaken) {
    Introduce();
    EXPECT_TRUE(Feed(m_device, "LXWP2,2.5,1.25,15,,,,55", false));
    EXPECT_FALSE(m_changed);
    EXPECT_UNKNOWN(m_device.GetHwData().mc);
    EXPECT_EQ(m_link.settings.volume, 40);
}

TEST_F(LX1600Test, ATypeOtherThan1600IsNotThisKind) {
    EXPECT_FALSE(Feed(m_device, "LXWP1,14,1234,3.0"));
    EXPECT_EQ(m_link.TakeBlockEnd(), 0);
    EXPECT_TRUE(SentBytes().empty());
    Introduce();
    // Another instrument's LXWP1 takes the LX1600's away.
    EXPECT_FALSE(Feed(m_device, "LXWP1,14,1234,3.0"));
    EXPECT_FALSE(m_device.Check());
}

TEST_F(LX1600Test, SilentLxwp5For90SecondsLosesItAndTheConfigurationIsSentEvery4Seconds) {
    Introduce();
    m_link.TakeOutput();
    for (int i = 0; i < 9; ++i) {
        m_clock.Advance(10000);
        EXPECT_TRUE(Feed(m_device, "LXWP1,1600,4711,2.1"));
        EXPECT_TRUE(Feed(m_device, "LXWP2,1.0,1.1,5,,,,20"));
        EXPECT_TRUE(Feed(m_device, "LXWP3,0,1,2.0,3.0,4,5,6.0,7.0,8,90,0.5,GLIDER,9"));
        EXPECT_TRUE(m_device.Check());
    }
    m_clock.Advance(1); // the last LXWP5 is 90001 ms old
    EXPECT_FALSE(m_device.Check());
    // The configuration went out 90 s ago: again now, then every 4000 ms.
    EXPECT_EQ(SentBodies(), std::vector<std::string>{kConfig});
    m_clock.Advance(4000);
    EXPECT_FALSE(m_device.Check());
    EXPECT_TRUE(SentBytes().empty());
    m_clock.Advance(1);
    EXPECT_FALSE(m_device.Check());
    EXPECT_EQ(SentBodies(), std::vector<std::string>{kConfig});
    // Back: the first LXWP5 is answered and identifies it again.
    EXPECT_TRUE(Feed(m_device, "LXWP5,1,2,3,4,5,6,7,8,9,10,11,12,13"));
    EXPECT_EQ(SentBodies().size(), 1U);
}

TEST_F(LX1600Test, SettingsEventsVolumeAlarmsAndCommands) {
    Introduce();
    m_link.TakeOutput();
    m_device.OnSettingsEvent(CGpsDevice::kEventMcChanged, 0);
    std::vector<std::string> sent = SentBodies();
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].rfind("PFLX2,", 0), 0U);
    EXPECT_EQ(sent[1].rfind("PFLX3,", 0), 0U);

    m_device.OnSettingsEvent(CGpsDevice::kEventSettingsOk, CGpsDevice::kChangePolar);
    sent = SentBodies();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].rfind("PFLX2,", 0), 0U);
    m_device.OnSettingsEvent(CGpsDevice::kEventSettingsOk, CGpsDevice::kChangeUnits);
    sent = SentBodies();
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[1].rfind("PFLX5,", 0), 0U);
    m_device.OnSettingsEvent(CGpsDevice::kEventSettingsOk, CGpsDevice::kChangeLx1600Store);
    EXPECT_EQ(SentBodies(), std::vector<std::string>{"PFLX0,EEPROM"});
    m_device.OnSettingsEvent(CGpsDevice::kEventSettingsOk, 0x10);
    EXPECT_TRUE(SentBytes().empty());

    m_device.SetVolume(7.9);
    EXPECT_EQ(SentBodies(), std::vector<std::string>{"PFLX2,1.50,1.20,10,1.94,-2.90,1.69,7"});
    EXPECT_EQ(m_link.settings.volume, 40); // the settings' volume stays

    m_device.Alarm(0, 0);
    EXPECT_TRUE(SentBytes().empty());
    m_device.Alarm(3, 0);
    EXPECT_EQ(SentBodies(), std::vector<std::string>{"PFLX0,ALARM"});
    m_device.AutoZero();
    m_device.AudioDemo();
    EXPECT_EQ(SentBodies(), (std::vector<std::string>{"PFLX0,AUTOZERO", "PFLX0,AUDIODEMO"}));
}

TEST_F(LX1600Test, EepromSentenceCarriesTheXorOfItsTwelveBodyCharacters) {
    m_device.OnSettingsEvent(CGpsDevice::kEventSettingsOk, CGpsDevice::kChangeLx1600Store);
    unsigned sum = 0;
    for (char c : std::string("PFLX0,EEPROM")) {
        sum ^= static_cast<unsigned char>(c);
    }
    char expected[32];
    std::snprintf(expected, sizeof expected, "$PFLX0,EEPROM*%02X\r\n", sum);
    EXPECT_EQ(SentBytes(), expected);
    EXPECT_EQ(CGpsDevice::NmeaChecksum(L"PFLX0,EEPROM"), sum);
}

TEST_F(LX1600Test, UnknownOrUnusableProgramValuesGoOutAsEmptyFields) {
    m_link.settings.volume = UnknownInt;
    m_link.settings.polar.loadmin = 0; // no minimum wing loading: no ballast factor
    m_link.settings.mc = std::nan("");
    m_device.OnSettingsEvent(CGpsDevice::kEventSettingsOk, CGpsDevice::kChangePolar);
    EXPECT_EQ(SentBodies(), std::vector<std::string>{"PFLX2,,,10,1.94,-2.90,1.69,"});
}

TEST_F(LX1600Test, UnitBitsFollowTheUnitsInUse) {
    struct Case {
        std::vector<std::wstring> names; // distance, speed, vario, altitude
        int bits;
    };
    const std::vector<Case> cases = {
        {{L"km", L"km/h", L"m/s", L"m"}, 0},
        {{L"nm", L"kts", L"kts", L"ft"}, 0x01 | 0x04 | 0x10 | 0x80},
        {{L"ml", L"mph", L"m/s", L"m"}, 0x02 | 0x08},
    };
    for (const Case& c : cases) {
        UnitConfig units = UnitConfig::Metric();
        units.distance.name = c.names[0];
        units.speed.name = c.names[1];
        units.vario.name = c.names[2];
        units.altitude.name = c.names[3];
        units.Update();
        SetUnits(units);
        EXPECT_EQ(CLX1600Device::UnitBits(), c.bits) << c.bits;
    }
    SetUnits(UnitConfig::Metric());
}

TEST_F(LX1600Test, NavigationDataCarryDistanceArrivalHeightAndTimeSinceTakeoff) {
    CFlightStat stat(L"FlightStat");
    ScopedGlobal registered(stat);
    CPlaneData ground;
    ground.time = 45000.5;
    stat.Update(ground, false); // the last fix on the ground
    CPlaneData state;
    state.time = 45000.5 + 3600.0 / 86400.0;
    CTargetData target(L"Target");
    target.dist = 12345.4;
    target.arrAlt = 100.0;
    m_device.SendNavData(state, target);
    EXPECT_EQ(SentBodies(), std::vector<std::string>{"PFLX4,,,12345,328,,,,3600,"});

    target.dist = UnknownValue;
    target.arrAlt = UnknownValue;
    state.time = UnknownValue;
    m_device.SendNavData(state, target);
    EXPECT_EQ(SentBodies(), std::vector<std::string>{"PFLX4,,,,,,,,,"});
}

// ---- LX/Filser ----

TEST_F(DeviceTest, LxFilserNamesItsModelAndSetsTheBlockEndOnTheFirstIdentification) {
    struct Case {
        const char* body;
        const wchar_t* name;
        int blockEnd;
    };
    const Case cases[] = {
        {"LXWP1,11,1,1.0", L"LX20", kSentenceLXWP0},
        {"LXWP1,14,1,2.0", L"LX7000", kSentenceGPRMC},
        {"LXWP1,14,1,3.0", L"Colibri", kSentenceLXWP0},
        {"LXWP1,14,1,5.2", L"LX20", kSentenceLXWP0},
        {"LXWP1,14,1,6.0", L"DX50", kSentenceGPRMC},
        {"LXWP1,14,1,7.0", L"LX5000", kSentenceGPRMC},
        {"LXWP1,18,1,1.0", L"LX160", kSentenceGPRMC},
        {"LXWP1,42,1,1.0", L"LX", kSentenceGPRMC},
        {"LXWP1,Navigator,1,1.0", L"Navigator", 0},
        {"PFSRA,1,2,COLIBRI-77", L"Colibri", kSentencePFSRA},
    };
    for (const Case& c : cases) {
        CLXGenericDevice device;
        device.SetLink(&m_link);
        EXPECT_EQ(device.GetDisplayName(), L"LX/Filser");
        EXPECT_TRUE(Feed(device, c.body)) << c.body;
        EXPECT_EQ(device.GetDisplayName(), c.name) << c.body;
        EXPECT_EQ(m_link.TakeBlockEnd(), c.blockEnd) << c.body;
        EXPECT_TRUE(Feed(device, c.body));
        EXPECT_EQ(m_link.TakeBlockEnd(), 0) << "only the first identification sets it";
        EXPECT_TRUE(SentBytes().empty());
    }
    CLXGenericDevice colibri;
    EXPECT_TRUE(Feed(colibri, "PFSRA,1,2,COLIBRI-77"));
    EXPECT_EQ(colibri.GetDeviceText(), L"COLIBRI-77");
}

TEST_F(DeviceTest, LxFilserLeavesTheLx1600Alone) {
    CLXGenericDevice device;
    device.SetLink(&m_link);
    EXPECT_FALSE(Feed(device, "LXWP1,1600,4711,2.1"));
    EXPECT_EQ(device.GetDeviceText(), L"4711"); // only the device text was taken
    EXPECT_EQ(device.GetDisplayName(), L"LX/Filser");
    EXPECT_EQ(m_link.TakeBlockEnd(), 0);
    EXPECT_FALSE(device.Check());
}

TEST_F(DeviceTest, LxFilserReadsMacCreadyBallastAndBugs) {
    CLXGenericDevice device;
    EXPECT_FALSE(Feed(device, "LXWP2,1.5,1.3,1.0"));
    EXPECT_TRUE(m_changed);
    EXPECT_DOUBLE_EQ(device.GetHwData().mc, 1.5);
    EXPECT_DOUBLE_EQ(device.GetHwData().ballast, 1.3);
    EXPECT_DOUBLE_EQ(device.GetHwData().bugs, 0.0);
    Feed(device, "LXWP2,1.5,1.3,1.2");
    EXPECT_DOUBLE_EQ(device.GetHwData().bugs, 31.0); // 31.6... cut to its whole part
    Feed(device, "LXWP2,1.5,1.3,1.5");
    EXPECT_UNKNOWN(device.GetHwData().bugs);
    Feed(device, "LXWP2,99,9,1.1", false);
    EXPECT_FALSE(m_changed);
    Feed(device, "LXWP2,99,9,1.1");
    EXPECT_DOUBLE_EQ(device.GetHwData().mc, 1.5); // out of range: not taken
    EXPECT_DOUBLE_EQ(device.GetHwData().ballast, 1.3);
    EXPECT_EQ(CLXGenericDevice::BugsFromFactor(0.99), UnknownValue);
}

TEST_F(DeviceTest, LxFilserIsLostAfter90SecondsOfSilence) {
    CLXGenericDevice device;
    EXPECT_TRUE(Feed(device, "LXWP1,18,1,1.0"));
    m_clock.Advance(90000);
    EXPECT_TRUE(device.Check());
    m_clock.Advance(1);
    EXPECT_FALSE(device.Check());
}

// ---- Cambridge GPS-NAV ----

TEST_F(DeviceTest, GpsnavIsIdentifiedByItsOwnSentencesOrByGgaAfterPcaib) {
    {
        CGpsnavDevice device;
        device.SetLink(&m_link);
        EXPECT_FALSE(Feed(device, "GPGGA,120000,4730.000,N,01115.000,E,1,08,1.0,500,M,,,,"));
        EXPECT_FALSE(Feed(device, "PCAIB,1,2,3"));
        EXPECT_EQ(m_link.TakeBlockEnd(), 0);
        EXPECT_TRUE(Feed(device, "PCAIC,1,2,3"));
        EXPECT_EQ(m_link.TakeBlockEnd(), kSentencePCAIC);
        EXPECT_TRUE(Feed(device, "PCAID,1,2,3"));
        EXPECT_EQ(m_link.TakeBlockEnd(), kSentencePCAID);
        EXPECT_TRUE(Feed(device, "PCAID,1,2,3"));
        EXPECT_EQ(m_link.TakeBlockEnd(), 0);
    }
    {
        CGpsnavDevice device;
        device.SetLink(&m_link);
        EXPECT_FALSE(Feed(device, "PCAIB,1,2,3"));
        EXPECT_TRUE(Feed(device, "GPGGA,120000,4730.000,N,01115.000,E,1,08,1.0,500,M,,,,"));
        EXPECT_EQ(m_link.TakeBlockEnd(), kSentenceGPGGA);
        EXPECT_TRUE(device.Check());
        EXPECT_TRUE(SentBytes().empty()); // talking NMEA already
        m_clock.Advance(90001);
        EXPECT_FALSE(device.Check());
    }
}

TEST_F(DeviceTest, GpsnavIsWokenEveryTwoSecondsUntilIdentifiedAndAskedForNmeaThen) {
    CGpsnavDevice device;
    device.SetLink(&m_link);
    EXPECT_FALSE(device.Check());
    std::vector<CDeviceLink::Step> steps = m_link.TakeOutput();
    ASSERT_EQ(steps.size(), 3U);
    EXPECT_EQ(steps[0].bytes, "\x03");
    EXPECT_EQ(steps[0].pauseMs, 50U);
    EXPECT_EQ(steps[1].bytes, "PNP\r\n");
    EXPECT_EQ(steps[1].pauseMs, 50U);
    EXPECT_EQ(steps[2].bytes, "LOG 0\r\n");
    EXPECT_EQ(steps[2].pauseMs, 0U);
    m_clock.Advance(2000);
    EXPECT_FALSE(device.Check());
    EXPECT_TRUE(SentBytes().empty());
    m_clock.Advance(1);
    EXPECT_FALSE(device.Check());
    EXPECT_EQ(SentBytes(), "\x03PNP\r\nLOG 0\r\n");

    EXPECT_FALSE(Feed(device, "PCAIB,1,2,3"));
    EXPECT_TRUE(Feed(device, "PCAIC,1,2,3"));
    m_clock.Advance(5000);
    EXPECT_TRUE(device.Check());
    EXPECT_TRUE(SentBytes().empty());
    m_clock.Advance(1);
    EXPECT_TRUE(device.Check());
    steps = m_link.TakeOutput();
    ASSERT_EQ(steps.size(), 2U);
    EXPECT_EQ(steps[0].bytes, "\x03");
    EXPECT_EQ(steps[0].pauseMs, 50U);
    EXPECT_EQ(steps[1].bytes, "NME\r\n");
}

// ---- Cambridge 302 ----

TEST_F(DeviceTest, Cai302IsIdentifiedByPcaidAndWAndReadsMacCreadyAndQnh) {
    CCAI302Device device;
    device.SetLink(&m_link);
    EXPECT_FALSE(Feed(device, "PCAID,N,500,0,402,10,1.00,0,-62,0"));
    EXPECT_EQ(m_link.settings.volume, 10); // unknown volume becomes 10
    EXPECT_TRUE(m_link.volumeChanged);
    EXPECT_TRUE(Feed(device, "W,1,2,3,4,5,1013.25,7,8,9,10,20,12"));
    EXPECT_EQ(m_link.TakeBlockEnd(), kSentenceW);
    EXPECT_TRUE(m_changed);
    EXPECT_NEAR(device.GetHwData().mc, 1.0295448484, 1e-12);
    EXPECT_NEAR(device.GetHwData().altitudeOffset, 0.0, 1e-9);
    EXPECT_TRUE(Feed(device, "W,1,2,3,4,5,1000,7,8,9,10,20,12"));
    EXPECT_EQ(m_link.TakeBlockEnd(), 0);
    EXPECT_NEAR(device.GetHwData().altitudeOffset, -112.625, 1e-9); // 13.25 hPa lower
    // A QNH that is no number or no QNH at all, a MacCready value of 100 kt: not taken.
    EXPECT_TRUE(Feed(device, "W,1,2,3,4,5,abc,7,8,9,10,1000,12"));
    EXPECT_FALSE(m_changed);
    EXPECT_TRUE(Feed(device, "W,1,2,3,4,5,600,7,8,9,10,20,12"));
    EXPECT_FALSE(m_changed);
    m_link.settings.volume = 30;
    EXPECT_TRUE(Feed(device, "PCAID,N,500,0,402,10,1.00,0,-62,0"));
    EXPECT_EQ(m_link.settings.volume, 30);
    EXPECT_TRUE(SentBytes().empty());
}

TEST_F(DeviceTest, Cai302CommandsAndWakeUps) {
    CCAI302Device device;
    device.SetLink(&m_link);
    EXPECT_FALSE(device.Check());
    EXPECT_EQ(SentBytes(), "\x03PNP\r\nLOG 0\r\n");
    m_clock.Advance(5000);
    EXPECT_FALSE(device.Check());
    EXPECT_TRUE(SentBytes().empty());
    m_clock.Advance(1);
    EXPECT_FALSE(device.Check());
    EXPECT_EQ(SentBytes(), "\x03PNP\r\nLOG 0\r\n");

    device.Alarm(0, 3);
    EXPECT_TRUE(SentBytes().empty());
    const std::pair<int, const char*> alarms[] = {{1, "!c,0,255,30\r\n"},
                                                  {2, "!c,1,255,30\r\n"},
                                                  {3, "!c,2,255,30\r\n"},
                                                  {4, "!c,1,255,30\r\n"},
                                                  {5, ""}};
    for (auto [kind, text] : alarms) {
        device.Alarm(kind, 3);
        EXPECT_EQ(SentBytes(), text) << kind;
    }

    m_link.settings.mc = 1.0295448484; // 20 tenths of knots
    m_link.settings.volume = 8;
    device.OnSettingsEvent(CGpsDevice::kEventMcChanged, 0);
    EXPECT_EQ(SentBytes(), "!g,m20\r\n\x03VOL 8\r\nPNP\r\n");
    device.OnSettingsEvent(CGpsDevice::kEventSettingsOk, 0xFFFFFFFF);
    EXPECT_TRUE(SentBytes().empty());
    m_link.settings.volume = UnknownInt;
    device.OnSettingsEvent(CGpsDevice::kEventMcChanged, 0);
    EXPECT_EQ(SentBytes(), "!g,m20\r\n"); // no volume to send
    device.SetVolume(12.4);
    EXPECT_EQ(SentBytes(), "\x03VOL 12\r\nPNP\r\n");
}

// ---- Borgelt B50 ----

TEST_F(DeviceTest, Borgelt50IsIdentifiedByItsTwoSentencesAndReadsItsValues) {
    CBorgelt50Device device;
    device.SetLink(&m_link);
    EXPECT_FALSE(Feed(device, "PBB50,100,1.5,3.0,200,12,1.25,1,20"));
    EXPECT_TRUE(m_changed);
    EXPECT_NEAR(device.GetHwData().mc, 3.0 * 0.5147724242, 1e-12);
    EXPECT_DOUBLE_EQ(device.GetHwData().bugs, 12.0);
    EXPECT_DOUBLE_EQ(device.GetHwData().ballast, 1.25);
    EXPECT_TRUE(Feed(device, "PBSER,B50-1234"));
    EXPECT_EQ(device.GetDeviceText(), L"B50-1234");
    EXPECT_TRUE(Feed(device, "PBB50,100,1.5,3.0,200,12,1.25,1,20"));
    EXPECT_FALSE(m_changed);
    EXPECT_EQ(m_link.TakeBlockEnd(), 0);
    EXPECT_TRUE(device.Check());
    m_clock.Advance(90001);
    EXPECT_FALSE(device.Check());
    EXPECT_TRUE(SentBytes().empty());
}

// ---- The counted kinds ----

struct CountedKind {
    std::function<std::unique_ptr<CGpsDevice>()> make;
    const char* counted;
    int blockEnd;
    const char* textLine; // the sentence that names the instrument, or null
    const wchar_t* text;
};

TEST_F(DeviceTest, CountedKindsNeedSixSentencesAgainAfter90SecondsOfSilence) {
    const CountedKind kinds[] = {
        {[] { return std::make_unique<CPosigraphDevice>(); }, "GPWIN,POSI-7,1,2", kSentenceGPRMC,
         "GPWIN,POSI-7,1,2", L"POSI-7"},
        {[] { return std::make_unique<CVolksloggerDevice>(); }, "PGCS,1,0EC0,FFF9,0C6E,02",
         kSentenceGPGGA, nullptr, L""},
        {[] { return std::make_unique<CZan940Device>(); }, "PZAN1,02476,ABC-FR940,1,2",
         kSentencePZAN1, "PZAN1,02476,ABC-FR940,1,2", L"ABC-FR940"},
        {[] { return std::make_unique<CZS1Device>(); }, "PZAN2,123,9876", kSentencePZAN2,
         "PZAN1,02476,ZS1-SN42", L"ZS1-SN42"},
    };
    for (const CountedKind& kind : kinds) {
        const std::unique_ptr<CGpsDevice> device = kind.make();
        device->SetLink(&m_link);
        if (kind.textLine != nullptr) {
            Feed(*device, kind.textLine);
            EXPECT_EQ(device->GetDeviceText(), kind.text) << kind.counted;
        }
        EXPECT_FALSE(Feed(*device, "GPRMC,120000,A,4730.000,N,01115.000,E,50,90,150723,,"));
        int needed = kind.textLine != nullptr && std::string(kind.textLine) == kind.counted ? 5 : 6;
        for (int i = 1; i < needed; ++i) {
            EXPECT_FALSE(Feed(*device, kind.counted)) << kind.counted << " " << i;
        }
        EXPECT_EQ(m_link.TakeBlockEnd(), 0);
        EXPECT_TRUE(Feed(*device, kind.counted)) << kind.counted;
        EXPECT_EQ(m_link.TakeBlockEnd(), kind.blockEnd) << kind.counted;
        EXPECT_TRUE(Feed(*device, "GPRMC,120000,A,4730.000,N,01115.000,E,50,90,150723,,"));
        EXPECT_EQ(m_link.TakeBlockEnd(), 0);

        m_clock.Advance(90000);
        EXPECT_TRUE(device->Check());
        m_clock.Advance(1);
        EXPECT_FALSE(device->Check());
        for (int i = 1; i < 6; ++i) {
            EXPECT_FALSE(Feed(*device, kind.counted)) << kind.counted << " again " << i;
        }
        EXPECT_TRUE(Feed(*device, kind.counted));
        EXPECT_EQ(m_link.TakeBlockEnd(), kind.blockEnd);
        EXPECT_TRUE(SentBytes().empty());
    }
}

TEST_F(DeviceTest, OthersIsNeverIdentifiedAndSendsNothing) {
    CGenericDevice device;
    device.SetLink(&m_link);
    EXPECT_EQ(device.GetName(), L"Others");
    EXPECT_EQ(device.GetDisplayName(), L"Generic GPS");
    for (const char* body : {"LXWP1,1600,1,2", "PCAIB,1", "PGCS,1", "PBB50,1,2,3,4,5,6"}) {
        EXPECT_FALSE(Feed(device, body));
    }
    EXPECT_FALSE(device.Check());
    device.OnSettingsEvent(CGpsDevice::kEventMcChanged, 0);
    device.SetVolume(5);
    device.Alarm(1, 9);
    CPlaneData state;
    CTargetData target(L"Target");
    device.SendNavData(state, target);
    EXPECT_TRUE(SentBytes().empty());
    EXPECT_EQ(m_link.TakeBlockEnd(), 0);
}

TEST_F(DeviceTest, WithoutALinkNothingIsSent) {
    CCAI302Device device;
    EXPECT_FALSE(device.Check());
    device.Alarm(1, 3);
    EXPECT_FALSE(m_link.HasOutput());
}

} // namespace
