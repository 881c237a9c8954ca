#include "live/readers/FileReader.h"

#include "core/base/ZelTime.h"
#include "navdata/igc/Flight.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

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

// A record without a validity character has no time: the replay passes over it, takes its
// reference from the first fix with a time, and never publishes a time before the flight.
TEST_F(FileReaderTest, RecordsWithoutATimeArePassedOver) {
    const std::string head = "AXXX001\nHFDTE150723\n";
    const std::string noTime = "B1000014700100N01100100E\n"; // cut after the longitude
    const std::string fixes[] = {"B1000004700000N01100000EA0010000100\n",
                                 "B1000024700200N01100200EA0010000100\n",
                                 "B1000034700300N01100300EA0010000100\n"};
    const double day = DateFromYmd(2023, 7, 15);
    const double t0 = day + TimeFromHms(10, 0, 0, 0);
    const double t2 = day + TimeFromHms(10, 0, 2, 0);
    const double t3 = day + TimeFromHms(10, 0, 3, 0);
    struct Case {
        const char* what;
        std::string text;
        std::vector<double> recorded; // the recorded times that must come out, in order
    };
    const Case cases[] = {
        {"in the middle", head + fixes[0] + noTime + fixes[1] + fixes[2], {t0, t2, t3}},
        {"first", head + noTime + fixes[1] + fixes[2], {t2, t3}},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteFileBytes(dir / "gap.igc", c.text);
        m_settings.fileName = (dir / "gap.igc").wstring();
        m_settings.fileRepeat = false;
        Open(1);
        ASSERT_EQ(m_reader->GetFixCount(), static_cast<int>(c.recorded.size()) + 1);

        std::vector<double> times;
        for (int step = 0; step < 40 && m_reader->GetIndex() < m_reader->GetFixCount(); ++step) {
            CPlaneData d;
            while (Take(d)) {
                times.push_back(d.time);
            }
            m_clock.Advance(250);
        }
        EXPECT_EQ(m_reader->GetIndex(), m_reader->GetFixCount()) << "the replay reached the end";
        ASSERT_FALSE(times.empty());
        for (std::size_t i = 0; i < times.size(); ++i) {
            EXPECT_GE(times[i], c.recorded.front()) << i;
            if (i > 0) {
                EXPECT_GT(times[i], times[i - 1]) << i;
            }
        }
        std::size_t found = 0;
        for (const double t : times) {
            if (found < c.recorded.size() && t == c.recorded[found]) {
                ++found;
            }
        }
        EXPECT_EQ(found, c.recorded.size());
        EXPECT_EQ(times.back(), t3);
    }

    // With repeat the flight starts again at its first fix with a time; a jump onto the record
    // without one delivers the next fix at once.
    m_settings.fileRepeat = true;
    Open(1);
    m_reader->Command(L"POSITION=2");
    CPlaneData d;
    ASSERT_TRUE(Take(d));
    EXPECT_EQ(d.time, t3);
    m_clock.Advance(10);
    ASSERT_TRUE(Take(d));
    EXPECT_EQ(d.time, t2);
    EXPECT_EQ(m_resets, 1);
    m_reader->Command(L"POSITION=0");
    ASSERT_TRUE(Take(d));
    EXPECT_EQ(d.time, t2);
    EXPECT_EQ(m_reader->GetIndex(), 2);

    // A flight of records that all lack a time replays nothing, also with repeat.
    test::WriteFileBytes(dir / "gap.igc", head + noTime + noTime);
    Open(1);
    EXPECT_EQ(m_reader->GetFixCount(), 2);
    for (int step = 0; step < 5; ++step) {
        EXPECT_FALSE(Take(d));
        m_clock.Advance(1000);
    }
    EXPECT_EQ(m_resets, 1);
}

TEST_F(FileReaderTest, AFlightThatLastsNoTimeRepeatsOnceASecond) {
    test::TempDir dir;
    const std::string flight = "AXXX001\r\nHFDTE150723\r\n"
                               "B1300004730000N01130000EA0116001200\r\n"
                               "B1300004730000N01130000EA0116001200\r\n";
    test::WriteFileBytes(dir / "still.igc", flight);
    m_settings.fileName = (dir / "still.igc").wstring();
    m_settings.fileRepeat = true;
    Open(1);
    CPlaneData d;
    int fixes = 0;
    for (int pass = 0; pass < 1000; ++pass) {
        fixes += Take(d) ? 1 : 0;
    }
    EXPECT_EQ(fixes, 2); // the two records once, then no restart without time passing
    EXPECT_EQ(m_resets, 0);
    m_clock.Advance(1000);
    fixes = 0;
    for (int pass = 0; pass < 1000; ++pass) {
        fixes += Take(d) ? 1 : 0;
    }
    EXPECT_EQ(fixes, 2); // one more round, then quiet again
    EXPECT_EQ(m_resets, 1);
}

} // namespace
