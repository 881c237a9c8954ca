/*
 * Feeds instrument and GPS sentences to a CZelHardware inside a HardwareRig and checks which
 * device it selects, which messages it posts, what it writes and which values it passes on.
 * Sentences go in through Feed; silence and pauses are made by advancing the fake clock and take
 * effect at the next OnTimer call. Settings count at different moments: hwIndex when the rig is
 * made, deviceToPocket after SyncSettings. Output is judged by its length in bytes, not by its
 * content.
 */
#include "live/devices/ZelHardware.h"

#include "live/computer/ComputerTestSupport.h"
#include "live/devices/DeviceTestSupport.h"
#include "live/devices/HardwareRig.h"
#include "live/devices/LX1600Device.h"
#include "navdata/target/TargetData.h"
#include "support/FakeClock.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using devtest::HardwareRig;
using devtest::Sentence;
using Notices = std::vector<std::pair<std::uintptr_t, std::intptr_t>>;

constexpr const char* kRmc = "GPRMC,120000,A,4730.000,N,01115.000,E,50,90,150723,,";
constexpr const char* kGga = "GPGGA,120000,4730.000,N,01115.000,E,1,08,1.0,500,M,,,,";

class HardwareTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_rig->Ok()); }

    // The body is given bare, without the leading $ or a checksum. The ASSERT leaves only Feed: a
    // sentence that does not load is reported and skipped, and the calling test goes on.
    void Feed(const std::string& body) {
        ASSERT_TRUE(devtest::Load(m_sentence, Sentence(body))) << body;
        Hw().OnSentence(m_sentence);
    }
    void FeedTimes(const std::string& body, int times) {
        for (int i = 0; i < times; ++i) {
            Feed(body);
        }
    }
    CZelHardware& Hw() { return m_rig->Hardware(); }
    // Makes the rig again (after a settings change that the registry reads when made).
    void Remake(int mode = CReaderThread::kModeSerial) {
        // The old rig goes first. A plain assignment would build the new one while the old one
        // still existed, and two rigs would share the clock and the settings.
        m_rig.reset();
        m_rig = std::make_unique<HardwareRig>(mode);
        ASSERT_TRUE(m_rig->Ok());
    }

    // The order matters: members are built from top to bottom and destroyed in reverse, so the
    // clock and the settings exist before the rig and outlive it.
    test::FakeClock m_clock{1000000};
    test::LiveSettings m_settings;
    std::unique_ptr<HardwareRig> m_rig = std::make_unique<HardwareRig>();
    CNMEAString m_sentence;
};

// One way to identify an instrument. The last entry of lines must complete the detection and the
// earlier ones must leave it running, so six equal entries prove that five are too few.
struct Detection {
    int index;
    std::vector<std::string> lines; // the instrument's talk, GPS sentences between
    int blockEnd;                   // the serial reader's afterwards
};

std::vector<std::string> Times(const std::string& body, int n) {
    return std::vector<std::string>(static_cast<std::size_t>(n), body);
}

TEST_F(HardwareTest, EveryKindIsDetectedAutomatically) {
    // LXWP1 with 14 in its first field identifies device 1 at once; with 1600 it takes LXWP2,
    // LXWP3 and LXWP5 as well to reach device 0. Device 2 has two ways, PCAIB completed by PCAIC,
    // where the RMC between does not count, or PCAIB completed by a GGA, and the block end differs
    // between them.
    std::vector<Detection> cases = {
        {0,
         {"LXWP1,1600,4711,2.1", kRmc, "LXWP2,1.0,1.1,5,,,,20",
          "LXWP3,0,1,2,3,4,5,6,7,8,90,0.5,G,9", kGga, "LXWP5,1,2,3,4,5,6,7,8,9,10,11,12,13"},
         kSentenceLXWP0},
        {1, {kRmc, "LXWP1,14,1234,3.0"}, kSentenceLXWP0},
        {1, {"PFSRA,1,2,COLIBRI"}, kSentencePFSRA},
        {2, {"PCAIB,1,2,3", kRmc, "PCAIC,1,2,3"}, kSentencePCAIC},
        {2, {kGga, "PCAIB,1,2,3", kGga}, kSentenceGPGGA},
        {3,
         {"PCAID,N,500,0,402,10,1.00,0,-62,0", kRmc, "W,1,2,3,4,5,1013.25,7,8,9,10,20,12"},
         kSentenceW},
        {4, Times("GPWIN,POSI-7,1,2", 6), kSentenceGPRMC},
        {5, {"PBB50,100,1.5,3.0,200,12,1.25,1,20", kGga, "PBSER,B50-1"}, kSentenceGPRMC},
        {6, Times("PGCS,1,0EC0,FFF9,0C6E,02", 6), kSentenceGPGGA},
        {7, Times("PZAN1,02476,ABC-FR940,1,2", 6), kSentencePZAN1},
        {8, Times("PZAN2,123,9876", 6), kSentencePZAN2},
    };
    for (const Detection& c : cases) {
        // A new rig for each case, so that sentences counted in one case do not help the next.
        Remake();
        ASSERT_EQ(Hw().GetSelected(), CZelHardware::kAutomatic);
        EXPECT_EQ(m_rig->BlockEnd(), kSentenceGPRMC);
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(Hw().GetSelected(), CZelHardware::kAutomatic) << c.index << " " << i;
            Feed(c.lines[i]);
        }
        EXPECT_EQ(Hw().GetSelected(), c.index);
        // Identified once; the Cambridge 302's sentence that completes it also brings values.
        const Notices notices = m_rig->Notices();
        ASSERT_FALSE(notices.empty());
        EXPECT_EQ(notices[0], (std::pair<std::uintptr_t, std::intptr_t>(1, c.index)));
        for (std::size_t i = 1; i < notices.size(); ++i) {
            EXPECT_EQ(notices[i].first, CZelHardware::kNoticeValues) << c.index;
        }
        EXPECT_EQ(m_rig->BlockEnd(), c.blockEnd) << c.index;
    }
    // "Others" is never detected: a plain receiver leaves detection running.
    Remake();
    for (int i = 0; i < 20; ++i) {
        Feed(kGga);
        Feed(kRmc);
    }
    EXPECT_EQ(Hw().GetSelected(), CZelHardware::kAutomatic);
    EXPECT_TRUE(m_rig->Notices().empty());
}

TEST_F(HardwareTest, AnLx1600IsNeverClaimedByTheLxFilserKind) {
    Feed("LXWP1,1600,4711,2.1");
    Feed("LXWP2,1.0,1.1,5,,,,20");
    Feed("LXWP3,0,1,2,3,4,5,6,7,8,90,0.5,G,9");
    EXPECT_EQ(Hw().GetSelected(), CZelHardware::kAutomatic);
    EXPECT_EQ(Hw().GetDisplayName(1), L"LX/Filser");
    EXPECT_EQ(Hw().GetDeviceText(1), L"4711"); // it saw the sentence, and let it pass
    Feed("LXWP5,1,2,3,4,5,6,7,8,9,10,11,12,13");
    EXPECT_EQ(Hw().GetSelected(), 0);
    EXPECT_EQ(m_rig->Notices(), (Notices{{1, 0}}));
    EXPECT_GT(m_rig->Thread().GetOutputUsed(), 0); // configuration and the program's values
}

TEST_F(HardwareTest, ASilentInstrumentIsDroppedAfter90SecondsWhenDetectionIsAutomatic) {
    FeedTimes("PGCS,1,0EC0,FFF9,0C6E,02", 6);
    ASSERT_EQ(Hw().GetSelected(), 6);
    // The limit itself still counts as alive: after exactly 90000 ms of silence the selection
    // stays, and one millisecond more drops it with message 2. The count of sentences starts from
    // zero again after that.
    m_clock.Advance(90000);
    Hw().OnTimer();
    EXPECT_EQ(Hw().GetSelected(), 6);
    m_clock.Advance(1);
    Hw().OnTimer();
    EXPECT_EQ(Hw().GetSelected(), CZelHardware::kAutomatic);
    EXPECT_EQ(m_rig->Notices(), (Notices{{1, 6}, {2, 6}}));
    // Back again: six new sentences are needed.
    FeedTimes("PGCS,1,0EC0,FFF9,0C6E,02", 5);
    EXPECT_EQ(Hw().GetSelected(), CZelHardware::kAutomatic);
    Feed("PGCS,1,0EC0,FFF9,0C6E,02");
    EXPECT_EQ(Hw().GetSelected(), 6);
}

TEST_F(HardwareTest, AChosenInstrumentStaysSelectedThroughSilence) {
    // Must be set before Remake, because the selection is made from it while the rig is built,
    // without a message.
    m_settings->hardware.hwIndex = 6;
    Remake();
    EXPECT_EQ(Hw().GetSelected(), 6);
    FeedTimes("PGCS,1,0EC0,FFF9,0C6E,02", 6);
    m_clock.Advance(200000);
    Hw().OnTimer();
    EXPECT_EQ(Hw().GetSelected(), 6);
    EXPECT_TRUE(m_rig->Notices().empty());

    // "Others" is chosen without a message and stays although it is never identified.
    Hw().Select(CZelHardware::kIndexOthers);
    m_settings->hardware.hwIndex = 9;
    Hw().OnTimer();
    EXPECT_EQ(Hw().GetSelected(), 9);
    EXPECT_TRUE(m_rig->Notices().empty());
}

TEST_F(HardwareTest, AHwIndexThatNamesNoDeviceMeansAutomaticDetection) {
    // Valid indexes run from 0 to 9, so 10 is the first one past the end.
    for (int index : {42, -7, 10}) {
        m_settings->hardware.hwIndex = index;
        Remake();
        EXPECT_EQ(Hw().GetSelected(), CZelHardware::kAutomatic) << index;
        Feed(kRmc); // no device to look up
    }
}

TEST_F(HardwareTest, OutsideSerialModeTheTimerDoesNothing) {
    for (int mode : {CReaderThread::kModeSimulation, CReaderThread::kModeFile}) {
        Remake(mode);
        FeedTimes("PGCS,1,0EC0,FFF9,0C6E,02", 6);
        ASSERT_EQ(Hw().GetSelected(), 6);
        // 100 s of silence would drop a detected instrument in serial mode; here the tick neither
        // drops it nor sends anything.
        m_clock.Advance(100000);
        Hw().OnTimer();
        EXPECT_EQ(Hw().GetSelected(), 6) << mode;
        EXPECT_EQ(m_rig->Thread().GetOutputUsed(), 0) << mode;
    }
    // In serial mode the same timer tick wakes the instruments not yet heard.
    Remake();
    Hw().OnTimer();
    EXPECT_GT(m_rig->Thread().GetOutputUsed(), 0);
}

// The timer ticks on the user-interface thread: the pauses the instruments ask for between
// their commands (50 ms each while they are looked for) are never slept there. The commands
// after a pause go with the first tick after it has passed, in order, and all of them go.
TEST_F(HardwareTest, TheTimerNeverSleepsAndKeepsTheInstrumentsPauses) {
    m_clock.ClearSleeps();
    Hw().OnTimer();
    EXPECT_TRUE(m_clock.Sleeps().empty());
    std::vector<int> used = {m_rig->Thread().GetOutputUsed()};
    ASSERT_GT(used.back(), 0);
    // Within the pause nothing more goes, however often the timer ticks.
    m_clock.Advance(49);
    Hw().OnTimer();
    EXPECT_EQ(m_rig->Thread().GetOutputUsed(), used.back());
    // The first step of 1 ms completes the 49 ms to a full pause, so the ticks fall at 50, 100 and
    // so on up to 400 ms. used[1] to used[4] are the totals at 50 to 200 ms and must grow; from
    // 250 ms on the total stays.
    for (int i = 0; i < 8; ++i) {
        m_clock.Advance(i == 0 ? 1 : 50);
        Hw().OnTimer();
        used.push_back(m_rig->Thread().GetOutputUsed());
    }
    EXPECT_TRUE(m_clock.Sleeps().empty());
    // A step after each pause: four of them, then nothing but what the next round of checks
    // sends (none within these 400 ms).
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_GT(used[i], used[i - 1]) << i;
    }
    EXPECT_EQ(used.back(), used[4]);
}

TEST_F(HardwareTest, SelectionCallsAndTheirMessages) {
    // SetSelected returns the index in force afterwards, so a refused value gives back the one
    // that stays, and it posts nothing. Select posts message 1 for the device it takes up, and
    // Select(-1) posts message 2 with the device dropped; device 9 causes no message.
    EXPECT_EQ(Hw().SetSelected(10), CZelHardware::kAutomatic);
    EXPECT_EQ(Hw().SetSelected(-1), CZelHardware::kAutomatic);
    EXPECT_EQ(Hw().SetSelected(3), 3);
    EXPECT_EQ(Hw().SetSelected(10), 3);
    EXPECT_TRUE(m_rig->Notices().empty());
    Hw().Select(5);
    Hw().Select(-1);
    Hw().Select(9);
    EXPECT_EQ(m_rig->Notices(), (Notices{{1, 5}, {2, 5}}));
    EXPECT_EQ(Hw().GetDevice(-1), nullptr);
    EXPECT_EQ(Hw().GetDevice(10), nullptr);
    const wchar_t* names[] = {
        L"LX1600",      L"LX/Filser",   L"Cambridge GPS-NAV", L"Cambridge 302",  L"Posigraph",
        L"Borgelt B50", L"Volkslogger", L"Zander FR940",      L"Zander/SDI ZS1", L"Generic GPS"};
    for (int i = 0; i < CZelHardware::kDeviceCount; ++i) {
        ASSERT_NE(Hw().GetDevice(i), nullptr);
        EXPECT_EQ(Hw().GetDisplayName(i), names[i]);
    }
    EXPECT_EQ(Hw().GetDevice(9)->GetName(), L"Others");
}

TEST_F(HardwareTest, AlarmsAndNavigationDataNeedASelectedInstrument) {
    Hw().Alarm(1);
    CPlaneData state;
    CTargetData target(L"Target");
    Hw().SendNavData(state, target);
    Hw().SetVolume(20);
    Hw().OnSettingsEvent(CGpsDevice::kEventMcChanged, 0);
    EXPECT_EQ(m_rig->Thread().GetOutputUsed(), 0);

    Hw().SetSelected(3); // Cambridge 302
    Hw().Alarm(1);
    EXPECT_EQ(m_rig->Thread().GetOutputUsed(), 13); // "!c,0,255,30" CR LF
    // A volume that is not a number writes nothing: the total stays at the alarm's 11 characters
    // plus CR LF.
    Hw().SetVolume(std::nan(""));
    EXPECT_EQ(m_rig->Thread().GetOutputUsed(), 13);
}

TEST_F(HardwareTest, DroppingTheNotifyWindowDropsItsQueuedMessages) {
    Hw().Select(4);
    Hw().Select(-1);
    EXPECT_EQ(m_rig->Notices().size(), 2U);
    Hw().SetNotifyWindow(devtest::kMapWnd); // the same window: nothing happens
    EXPECT_EQ(m_rig->Notices().size(), 2U);
    Hw().SetNotifyWindow(CNotifyPoster::kNoWindow);
    EXPECT_TRUE(m_rig->Notices().empty());
    Hw().Select(4);
    EXPECT_TRUE(m_rig->Notices().empty());
    // A window that has gone gets nothing.
    Hw().SetNotifyWindow(12);
    Hw().Select(5);
    EXPECT_TRUE(m_rig->Notices().empty());
}

TEST_F(HardwareTest, NewValuesAreTakenAndAnnouncedWhileDeviceToPocketIsOn) {
    // LXWP1 identifies the device and posts message 1. LXWP2 then brings MacCready 1.5 and ballast
    // 1.3 in its first two fields and posts message 3.
    Feed("LXWP1,18,77,1.0"); // an LX160
    ASSERT_EQ(Hw().GetSelected(), 1);
    Feed("LXWP2,1.5,1.3,1.0");
    CHwData values;
    Hw().GetHwData(values);
    EXPECT_DOUBLE_EQ(values.mc, 1.5);
    EXPECT_DOUBLE_EQ(values.ballast, 1.3);
    EXPECT_EQ(m_rig->Notices(), (Notices{{1, 1}, {3, -16384}}));

    Hw().EnableUpdates(false); // the settings sheet is open
    Feed("LXWP2,2.5,1.1,1.0");
    Hw().GetHwData(values);
    EXPECT_DOUBLE_EQ(values.mc, 1.5);
    EXPECT_EQ(m_rig->Notices().size(), 2U);
    Hw().EnableUpdates(true);

    m_settings->hardware.deviceToPocket = false;
    Hw().SyncSettings();
    Feed("LXWP2,2.5,1.1,1.0");
    Hw().GetHwData(values);
    EXPECT_DOUBLE_EQ(values.mc, 1.5);
    EXPECT_EQ(m_rig->Notices().size(), 2U);
}

TEST_F(HardwareTest, SettingsEventsReachTheInstrumentOnlyWithPocketToDevice) {
    Hw().SetSelected(3);
    Hw().OnSettingsEvent(CGpsDevice::kEventMcChanged, 0);
    const int sent = m_rig->Thread().GetOutputUsed();
    EXPECT_GT(sent, 0);
    // Unlike deviceToPocket, this change takes effect without a SyncSettings call. The output
    // total runs on from the first event, so an unchanged total means that nothing was sent.
    m_settings->hardware.pocketToDevice = false;
    Hw().OnSettingsEvent(CGpsDevice::kEventMcChanged, 0);
    EXPECT_EQ(m_rig->Thread().GetOutputUsed(), sent);
}

TEST_F(HardwareTest, WhatTheInstrumentSetsGoesIntoTheSettingsOnTheTimer) {
    Feed("LXWP1,1600,4711,2.1");
    Feed("LXWP2,1.0,1.1,5,,,,20");
    Feed("LXWP3,0,1,2,3,4,5,6,7,8,90,0.5,G,9");
    Feed("LXWP5,1,2,3,4,5,6,7,8,9,10,11,12,13");
    ASSERT_EQ(Hw().GetSelected(), 0);
    // After identification the last field of LXWP2 changes from 20 to 55 and the second of LXWP3
    // from 1 to 17. OnTimer carries them into instrumentValue and lx1600Setting[20].
    Feed("LXWP2,1.0,1.1,5,,,,55");
    Feed("LXWP3,0,17,2,3,4,5,6,7,8,90,0.5,G,9");
    EXPECT_EQ(m_settings->instrumentValue, UnknownInt); // not from the reader thread
    Hw().OnTimer();
    EXPECT_EQ(m_settings->instrumentValue, 55);
    EXPECT_EQ(m_settings->hardware.lx1600Setting[20], 17);

    // The user's later change stands.
    m_settings->instrumentValue = 70;
    // No sentence has come since the last tick, so there is nothing to carry over and the 55 must
    // not return over the 70.
    Hw().OnTimer();
    EXPECT_EQ(m_settings->instrumentValue, 70);
}

TEST_F(HardwareTest, CommandsOfThePagesRunOnTheDeviceUnderTheLock) {
    // If device 0 were of another type, the cast would give null, nothing would be sent and the
    // length check would fail. The 20 bytes are 18 characters, two checksum digits among them,
    // plus CR LF.
    Hw().CallDevice(0, [](CGpsDevice& device) {
        if (auto* lx = dynamic_cast<CLX1600Device*>(&device)) {
            lx->AutoZero();
        }
    });
    EXPECT_EQ(m_rig->Thread().GetOutputUsed(), 20); // "$PFLX0,AUTOZERO*hh" CR LF
    // An index past the last device must not call the function at all.
    Hw().CallDevice(10, [](CGpsDevice&) { FAIL(); });
}

} // namespace
