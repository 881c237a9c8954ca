#include "live/FileReader.h"

#include "core/ZelTime.h"
#include "navdata/Flight.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// reader_replay.igc: fixes 0-5 one second apart from 13:00:00 (fix 5 with validity "V"), then
// fixes 6-8 four seconds apart (13:00:09, :13, :17). Fix k lies at 47 deg 30.000' + k 0.100' N,
// 11 deg 30.000' + k 0.150' E, pressure altitude 1160 - k m, GPS altitude 1200 - 2k m,
// 100 + k km/h, track 40 + k degrees.
const int kSeconds[] = {0, 1, 2, 3, 4, 5, 9, 13, 17};

double FixTime(int k) {
    return DateFromYmd(2023, 7, 15) + TimeFromHms(13, 0, kSeconds[k], 0);
}
double FixLat(int k) {
    return (47.0 + (30.0 + 0.1 * k) / 60.0) * kDeg;
}
double FixLon(int k) {
    return (11.0 + (30.0 + 0.15 * k) / 60.0) * kDeg;
}

class FileReaderTest : public ::testing::Test {
protected:
    FileReaderTest() : m_clock(50000) {
        m_settings.fileName = test::Fixture("reader_replay.igc").wstring();
    }

    void Open(int dataRate = 20) {
        m_settings.fileDataRate = dataRate;
        m_reader = std::make_unique<CFileReader>(L"FileReader", m_settings, [this] { ++m_resets; });
        m_reader->Open();
    }

    // Takes a fix when one is due now and returns it in out.
    bool Take(CPlaneData& out) {
        if (!m_reader->IsFixReady()) {
            return false;
        }
        out.CopyFrom(m_reader->GetPlaneData());
        m_reader->ResetPlaneData();
        return true;
    }

    // Expects recorded fix k to be due now.
    void ExpectFix(int k) {
        CPlaneData d;
        ASSERT_TRUE(Take(d)) << "fix " << k << " at " << m_clock.Now();
        EXPECT_DOUBLE_EQ(d.time, FixTime(k)) << k;
        EXPECT_NEAR(d.latitude, FixLat(k), 1e-12) << k;
        EXPECT_NEAR(d.longitude, FixLon(k), 1e-12) << k;
        EXPECT_EQ(d.fixStatus, k == 5 ? 2 : 3) << k;
    }

    test::FakeClock m_clock;
    ReaderSettings m_settings;
    std::unique_ptr<CFileReader> m_reader;
    int m_resets = 0;
};

TEST_F(FileReaderTest, OpensTheFlightAndDeliversTheRecordedValues) {
    Open();
    ASSERT_TRUE(m_reader->IsOpen());
    int index = -2;
    int count = -2;
    bool paused = true;
    EXPECT_EQ(m_reader->GetReplayPosition(index, count, paused), 9);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(count, 9);
    EXPECT_FALSE(paused);
    EXPECT_DOUBLE_EQ(m_reader->GetRate(), 20.0);

    CPlaneData d;
    ASSERT_TRUE(Take(d)); // the first fix is due at once
    EXPECT_EQ(d.fixStatus, 3);
    EXPECT_DOUBLE_EQ(d.time, FixTime(0));
    EXPECT_NEAR(d.latitude, FixLat(0), 1e-12);
    EXPECT_NEAR(d.longitude, FixLon(0), 1e-12);
    EXPECT_DOUBLE_EQ(d.baroAltitude, 1160.0);
    EXPECT_DOUBLE_EQ(d.gpsAltitude, 1200.0);
    EXPECT_NEAR(d.groundSpeed, 100 * 0.2777777777, 1e-5); // single precision in the record
    EXPECT_NEAR(d.track, 40 * kDeg, 1e-6);
    EXPECT_TRUE(IsUnknown(d.airspeed)); // no TAS in the file
    EXPECT_EQ(m_reader->GetLastFixTick(), m_clock.Now());
}

TEST_F(FileReaderTest, ReplaysInRealTimeAtRateOne) {
    Open(1);
    ExpectFix(0);
    for (int k = 1; k <= 5; ++k) {
        m_clock.Advance(999);
        CPlaneData d;
        EXPECT_FALSE(Take(d)) << k; // neither due nor a second since the last one
        m_clock.Advance(1);
        ExpectFix(k);
    }
}

TEST_F(FileReaderTest, ReplaysTwentyTimesFasterAtRateTwenty) {
    Open(20);
    ExpectFix(0);
    for (int k = 1; k <= 5; ++k) {
        m_clock.Advance(49);
        CPlaneData d;
        EXPECT_FALSE(Take(d)) << k;
        m_clock.Advance(1);
        ExpectFix(k); // fix 5 carries "V": status bad
    }
    // Four recorded seconds take 200 ms; nothing comes in between at this pace.
    m_clock.Advance(199);
    CPlaneData d;
    EXPECT_FALSE(Take(d));
    m_clock.Advance(1);
    ExpectFix(6);
}

TEST_F(FileReaderTest, InterpolatesAboutEverySecondAtRateOneHalf) {
    Open();
    m_reader->Command(L"rate=0.5,position=7");
    EXPECT_DOUBLE_EQ(m_reader->GetRate(), 0.5);
    EXPECT_EQ(m_reader->GetIndex(), 7);
    ExpectFix(7);
    const std::uint32_t fix7Tick = m_clock.Now();

    // Fixes 7 and 8 are 4 s apart: at rate 0.5 fix 8 is due after 8 s, with seven
    // interpolated fixes in between.
    for (int second = 1; second <= 7; ++second) {
        m_clock.Set(fix7Tick + 1000 * second - 1);
        CPlaneData d;
        EXPECT_FALSE(Take(d)) << second;
        m_clock.Set(fix7Tick + 1000 * second);
        ASSERT_TRUE(Take(d)) << second;
        const double f = second / 8.0;
        EXPECT_EQ(d.fixStatus, 3);
        EXPECT_NEAR(d.time, FixTime(7) + (FixTime(8) - FixTime(7)) * f, 1e-10);
        EXPECT_NEAR(d.latitude, FixLat(7) + (FixLat(8) - FixLat(7)) * f, 1e-12);
        EXPECT_NEAR(d.longitude, FixLon(7) + (FixLon(8) - FixLon(7)) * f, 1e-12);
        EXPECT_NEAR(d.gpsAltitude, 1186.0 - 2.0 * f, 1e-9);
        EXPECT_NEAR(d.baroAltitude, 1153.0 - 1.0 * f, 1e-9);
        EXPECT_NEAR(d.track, 47 * kDeg, 1e-6); // the earlier fix's track
        // The replay clock still counts from the recorded fix.
        EXPECT_EQ(m_reader->GetLastFixTick(), fix7Tick);
        m_clock.Advance(500);
        EXPECT_FALSE(Take(d)) << "not a second since the last one";
    }
    m_clock.Set(fix7Tick + 8000);
    ExpectFix(8);
}

TEST_F(FileReaderTest, AnInterpolatedFixAfterABadRecordIsBad) {
    Open();
    m_reader->Command(L"RATE=0.5,POSITION=5");
    ExpectFix(5);
    m_clock.Advance(1000);
    CPlaneData d;
    ASSERT_TRUE(Take(d));
    EXPECT_EQ(d.fixStatus, 2);
}

TEST_F(FileReaderTest, AtTheEndTheReplayStartsAgainOnlyWithRepeat) {
    Open(20);
    m_reader->Command(L"POSITION=8");
    ExpectFix(8);
    EXPECT_EQ(m_resets, 0);
    m_clock.Advance(10);
    ExpectFix(0); // repeat (the default): back to the first fix at once
    EXPECT_EQ(m_resets, 1);

    m_reader->Command(L"REPEAT=x"); // no number: unchanged
    EXPECT_TRUE(m_reader->GetRepeat());
    m_reader->Command(L"REPEAT=0,POSITION=8");
    EXPECT_FALSE(m_reader->GetRepeat());
    ExpectFix(8);
    for (int i = 0; i < 5; ++i) {
        m_clock.Advance(60000);
        CPlaneData d;
        EXPECT_FALSE(Take(d));
    }
    EXPECT_EQ(m_resets, 1);
    m_settings.fileRepeat = false; // the setting is taken at construction
    Open();
    EXPECT_FALSE(m_reader->GetRepeat());
}

TEST_F(FileReaderTest, CommandsPauseResumeAndIgnoreWhatTheyCannotUse) {
    Open(20);
    ExpectFix(0);
    m_reader->Command(L"RATE=5,PAUSE=1");
    EXPECT_DOUBLE_EQ(m_reader->GetRate(), 5.0);
    EXPECT_TRUE(m_reader->IsReplayPaused());
    int index = 0;
    int count = 0;
    bool paused = false;
    m_reader->GetReplayPosition(index, count, paused);
    EXPECT_TRUE(paused);
    m_clock.Advance(60000);
    CPlaneData d;
    EXPECT_FALSE(Take(d));
    m_reader->Command(L"pause=0");
    EXPECT_FALSE(m_reader->IsReplayPaused());
    ExpectFix(1);

    for (const wchar_t* bad : {L"RATE=-3", L"RATE=0", L"RATE=abc", L"RATE=nan", L"RATE="}) {
        m_reader->Command(bad);
        EXPECT_DOUBLE_EQ(m_reader->GetRate(), 5.0) << bad;
    }
    for (const wchar_t* bad : {L"POSITION=9", L"POSITION=-1", L"POSITION=", L"POSITION=q"}) {
        m_reader->Command(bad);
        EXPECT_EQ(m_reader->GetIndex(), 2) << bad;
    }
    m_reader->Command(L"POSITION=4");
    ExpectFix(4);
    m_reader->Command(L"PAUSE=0x1"); // "%i" reads hexadecimal
    EXPECT_TRUE(m_reader->IsReplayPaused());
}

TEST_F(FileReaderTest, WithoutAFileTheReaderStaysClosedAndAnUnreadableOneDeliversNothing) {
    m_settings.fileName.clear();
    Open();
    EXPECT_FALSE(m_reader->IsOpen());
    CPlaneData d;
    EXPECT_FALSE(Take(d));
    m_reader->Command(L"POSITION=0");
    EXPECT_EQ(m_reader->GetIndex(), -1);

    test::TempDir dir;
    m_settings.fileName = (dir.path() / "missing.igc").wstring();
    Open();
    EXPECT_TRUE(m_reader->IsOpen());
    int index = 0;
    int count = -1;
    bool paused = true;
    EXPECT_EQ(m_reader->GetReplayPosition(index, count, paused), 0);
    m_reader->Command(L"POSITION=0");
    m_clock.Advance(60000);
    EXPECT_FALSE(Take(d));
    EXPECT_EQ(m_resets, 0);
}

} // namespace
