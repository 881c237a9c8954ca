#include "live/nmea/NMEAData.h"
#include "core/base/ZelTime.h"
#include "live/nmea/NMEAString.h"
#include "support/FakeClock.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// Feeds the lines, in order, into one block.
void Feed(CNMEAData& data, const std::vector<std::string>& lines) {
    CNMEAString s;
    for (const std::string& line : lines) {
        ASSERT_TRUE(s.SetTextA(line.c_str())) << line;
        data.ProcessSentence(s);
    }
}

// A new block fed with the lines, taken into data by CopyFrom (the only way a block is
// copied).
void Block(CNMEAData& data, const std::vector<std::string>& lines) {
    CNMEAData block;
    Feed(block, lines);
    data.CopyFrom(block);
}

TEST(NMEAData, StartsUnknown) {
    CNMEAData d;
    EXPECT_EQ(d.quality, L' ');
    EXPECT_EQ(d.mode, L' ');
    EXPECT_UNKNOWN(d.satellites);
    EXPECT_EQ(d.fixStatus, kFixNone);
    for (double v : {d.time, d.latitude, d.longitude, d.gpsAltitude, d.groundSpeed, d.track,
                     d.baroAltitude, d.airspeed, d.heading, d.windDirection, d.windSpeed}) {
        EXPECT_UNKNOWN(v);
    }
    for (double v : d.vario) {
        EXPECT_UNKNOWN(v);
    }
    EXPECT_EQ(d.varioCount, 0);
}

// One sentence on a fresh block: the value it sets.
TEST(NMEAData, HandlerTable) {
    struct Case {
        const char* line;
        double CNMEAData::*member;
        double expected;
    };
    const Case cases[] = {
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", &CNMEAData::latitude,
         (48 + 7.038 / 60) * kDeg},
        {"$GPGGA,123519,4807.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,,", &CNMEAData::longitude,
         -(11 + 31.0 / 60) * kDeg},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", &CNMEAData::gpsAltitude,
         545.4},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,1000,F,46.9,M,,", &CNMEAData::gpsAltitude,
         304.8},
        {"$GPGLL,4916.45,N,12311.12,W,225444,A", &CNMEAData::latitude, (49 + 16.45 / 60) * kDeg},
        {"$GPGLL,4916.45,N,12311.12,W,225444,A", &CNMEAData::longitude, -(123 + 11.12 / 60) * kDeg},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W",
         &CNMEAData::groundSpeed, 22.4 * 0.5147724242},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W", &CNMEAData::track,
         84.4 * kDeg},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W", &CNMEAData::time,
         DateFromYmd(1994, 3, 23) + TimeFromHms(12, 35, 19, 0)},
        {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K", &CNMEAData::track, 54.7 * kDeg},
        {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K", &CNMEAData::groundSpeed, 5.5 * 0.5147724242},
        {"$GPVTG,054.7,T,034.4,M,010.2,K,,", &CNMEAData::groundSpeed, 10.2 * 0.2777777777},
        {"$GPVTG,054.7,T,034.4,M,010.2,X,,", &CNMEAData::groundSpeed, UnknownValue},
        {"$GPVTG,054.7,M,034.4,T,,,,", &CNMEAData::track, 34.4 * kDeg},
        {"$GPVTG,054.7,M,034.4,M,,,,", &CNMEAData::track, UnknownValue},
        {"$PFSRA,1234.5", &CNMEAData::baroAltitude, 1234.5},
        {"$GPWIN,1,2,12345", &CNMEAData::baroAltitude, 1234.5},
        {"$LXWP0,Y,120,1500.5,1,2,3,4,5,6,,270,36", &CNMEAData::baroAltitude, 1500.5},
        {"$LXWP0,Y,120,1500.5,1,2,3,4,5,6,,270,36", &CNMEAData::airspeed, 120 * 0.2777777777},
        {"$LXWP0,Y,120,1500.5,1,2,3,4,5,6,,270,36", &CNMEAData::windDirection, 270 * kDeg},
        {"$LXWP0,Y,120,1500.5,1,2,3,4,5,6,,270,36", &CNMEAData::windSpeed, 36 * 0.2777777777},
        {"$LXWP0,Y,120,1500.5,1,2,3,4,5,6,,,36", &CNMEAData::windSpeed, UnknownValue},
        {"$PCAID,N,876", &CNMEAData::baroAltitude, 876.0},
        {"$W,90,150,0,0,0,0,2500,220", &CNMEAData::airspeed, 25.0},
        {"$W,90,150,0,0,0,0,2500,220", &CNMEAData::windDirection, 90 * kDeg},
        {"$W,90,150,0,0,0,0,2500,220", &CNMEAData::windSpeed, 15.0},
        {"$W,,150,0,0,0,0,2500,220", &CNMEAData::windSpeed, UnknownValue},
        {"$PBB50,50,2.5", &CNMEAData::airspeed, 50 * 0.5147724242},
        {"$PGCS,1,0,FF9C", &CNMEAData::baroAltitude, -100.0},
        {"$PGCS,1,0,03E8", &CNMEAData::baroAltitude, 1000.0},
        {"$PGCS,2,0,03E8", &CNMEAData::baroAltitude, UnknownValue},
        {"$PZAN1,02476,", &CNMEAData::baroAltitude, 2476.0},
        {"$PZAN2,123,10150", &CNMEAData::airspeed, 123 * 0.2777777777},
        {"$PGRMZ,1234,f,2", &CNMEAData::baroAltitude, 376.1232},
        {"$PGRMZ,1234,m,3", &CNMEAData::gpsAltitude, 1234.0},
        {"$PGRMZ,1234,f,1", &CNMEAData::baroAltitude, UnknownValue},
        {"$VMVABD,1000,M,3000,F,,,90", &CNMEAData::gpsAltitude, 1000.0},
        {"$VMVABD,1000,M,3000,F,,,90", &CNMEAData::baroAltitude, 914.4},
        {"$VMVABD,1000,M,3000,F,,,90", &CNMEAData::airspeed, 90 * 0.2777777777},
    };
    for (const Case& c : cases) {
        CNMEAData d;
        Block(d, {c.line});
        EXPECT_NEAR(d.*c.member, c.expected, 1e-9) << c.line;
    }
}

TEST(NMEAData, Varios) {
    struct Case {
        const char* line;
        int count;
        std::vector<double> varios;
    };
    const Case cases[] = {
        // The newest climb value comes last: field 9 is vario 0.
        {"$LXWP0,Y,120,1500,1.1,1.2,1.3,1.4,1.5,1.6,,,", 6, {1.6, 1.5, 1.4, 1.3, 1.2, 1.1}},
        {"$LXWP0,Y,120,1500,1.1,1.2,1.3,,1.5,1.6,,,", 2, {1.6, 1.5}},
        {"$LXWP0,Y,120,1500,1.1,,,,,,,,", 0, {}},
        {"$PZAN2,123,10150", 1, {1.5}},
        {"$W,90,150,0,0,0,0,2500,220", 1, {0.5147724242}},
        {"$PBB50,50,2", 1, {2 * 0.5147724242}},
        {"$PBB50,50,", 0, {}},
    };
    for (const Case& c : cases) {
        CNMEAData d;
        Block(d, {c.line});
        EXPECT_EQ(d.varioCount, c.count) << c.line;
        for (std::size_t i = 0; i < c.varios.size(); ++i) {
            EXPECT_NEAR(d.vario[i], c.varios[i], 1e-9) << c.line << " vario " << i;
        }
    }
}

TEST(NMEAData, FixStatusTable) {
    const std::string rmcA = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,,";
    const std::string rmcV = "$GPRMC,123519,V,,,,,,,230394,,";
    const std::string gga1 = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,";
    const std::string gga2 = "$GPGGA,123519,4807.038,N,01131.000,E,2,08,0.9,545.4,M,,,,";
    const std::string gga3 = "$GPGGA,123519,4807.038,N,01131.000,E,3,08,0.9,545.4,M,,,,";
    const std::string gga0 = "$GPGGA,123519,4807.038,N,01131.000,E,0,08,0.9,545.4,M,,,,";
    struct Case {
        std::vector<std::string> lines;
        int status;
    };
    const Case cases[] = {
        {{}, kFixNone},
        {{rmcA}, kFixValid},
        {{rmcV}, kFixBad},
        {{gga1}, kFixValid},
        {{gga2}, kFixBad}, // differential quality on a block that had no valid fix yet
        {{rmcA, "$GPGSA,A,3", gga2}, kFixDiff3D},
        {{rmcA, "$GPGSA,A,2", gga2}, kFixDiff2D},
        {{rmcA, "$GPGSA,A,3"}, kFix3D},
        {{gga1, "$GPGSA,A,2"}, kFix2D},
        {{rmcA, "$GPGSA,A,1"}, kFixBad},
        {{rmcA, gga0}, kFixBad},
        {{rmcA, gga3}, kFixPPS},
        {{rmcV, "$GPGSA,A,3", gga3}, kFixBad},
        {{"$GPGLL,4916.45,N,12311.12,W,225444,A"}, kFixValid},
        {{"$GPGLL,4916.45,N,12311.12,W,225444,V"}, kFixBad},
        {{"$GPGLL,4916.45,N,12311.12,W,225444,"}, kFixNone},
        {{gga1, rmcV}, kFixBad}, // RMC always rewrites the status
        {{"$GPGSV,3,1,11", "$LXWP1,x", "$PBSER,1"}, kFixNone},
    };
    for (const Case& c : cases) {
        CNMEAData d;
        Block(d, c.lines);
        std::string all;
        for (const std::string& l : c.lines) {
            all += l + " | ";
        }
        EXPECT_EQ(d.fixStatus, c.status) << all;
    }
}

TEST(NMEAData, OrderInsideABlock) {
    // "$GPRMC" with "V" and empty fields leaves the position unknown.
    CNMEAData d;
    Block(d, {"$GPRMC,123519,V,,,,,,,230394,,"});
    EXPECT_EQ(d.fixStatus, kFixBad);
    EXPECT_UNKNOWN(d.latitude);
    EXPECT_UNKNOWN(d.longitude);
    EXPECT_UNKNOWN(d.groundSpeed);
    EXPECT_UNKNOWN(d.track);

    // GGA fills only what an earlier sentence left unknown; RMC always replaces.
    Block(d, {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,,",
              "$GPGGA,123520,4900.000,N,01200.000,E,1,08,0.9,545.4,M,,,,"});
    EXPECT_NEAR(d.latitude, (48 + 7.038 / 60) * kDeg, 1e-12);
    EXPECT_DOUBLE_EQ(d.time, DateFromYmd(1994, 3, 23) + TimeFromHms(12, 35, 19, 0));
    EXPECT_EQ(d.satellites, 8);
    EXPECT_EQ(d.quality, L'1');
    Block(d, {"$GPGGA,123520,4900.000,N,01200.000,E,1,08,0.9,545.4,M,,,,",
              "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,,"});
    EXPECT_NEAR(d.latitude, (48 + 7.038 / 60) * kDeg, 1e-12);

    // VTG fills speed and track only when still unknown.
    Block(d, {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,,",
              "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"});
    EXPECT_NEAR(d.groundSpeed, 22.4 * 0.5147724242, 1e-12);
    EXPECT_NEAR(d.track, 84.4 * kDeg, 1e-12);

    // PGRMZ type 3 only stands in for a missing GPS altitude.
    Block(d, {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,", "$PGRMZ,1234,f,3"});
    EXPECT_DOUBLE_EQ(d.gpsAltitude, 545.4);
    Block(d, {"$PGRMZ,1234,f,3"});
    EXPECT_NEAR(d.gpsAltitude, 376.1232, 1e-9);
}

TEST(NMEAData, GgaTakesTheTimeOfDayOnTodaysDate) {
    // The system clock is a fake one at noon: today's date is the nearest for the fix's time
    // of day whenever the test runs.
    test::FakeClock clock;
    const double now = NowUtc();
    EXPECT_DOUBLE_EQ(now - std::trunc(now), 0.5);
    CNMEAData d;
    Block(d, {"$GPGGA,123519.5,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,"});
    EXPECT_NEAR(d.time - std::trunc(d.time), TimeFromHms(12, 35, 19, 500), 1e-9);
    EXPECT_EQ(std::trunc(d.time), std::trunc(now));
    // A GGA without a time still says when it came.
    CNMEAData e;
    Block(e, {"$GPGGA,,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,"});
    EXPECT_DOUBLE_EQ(e.time, now);
}

// The receiver's time of day goes on the day that puts it nearest to the system's UTC time,
// so a fix just before or after midnight is not dated a day off.
TEST(NMEAData, TimeOfDayIsDatedNearestToNow) {
    const double day = DateFromYmd(2023, 7, 15);
    const std::string gga = ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,";
    struct Case {
        double now;
        std::string line;
        double expected;
    };
    const Case cases[] = {
        {day + TimeFromHms(0, 0, 2, 0), "$GPGGA,235959" + gga,
         day - 1 + TimeFromHms(23, 59, 59, 0)},
        {day + TimeFromHms(23, 59, 58, 0), "$GPGGA,000001" + gga,
         day + 1 + TimeFromHms(0, 0, 1, 0)},
        {day + TimeFromHms(0, 0, 2, 0), "$GPGGA,000001" + gga, day + TimeFromHms(0, 0, 1, 0)},
        {day + TimeFromHms(23, 59, 58, 0), "$GPGGA,235959.5" + gga,
         day + TimeFromHms(23, 59, 59, 500)},
        {day + TimeFromHms(11, 0, 0, 0), "$GPGGA,233000" + gga,
         day - 1 + TimeFromHms(23, 30, 0, 0)},
        {day + TimeFromHms(0, 0, 2, 0), "$GPGLL,4916.45,N,12311.12,W,235959,A",
         day - 1 + TimeFromHms(23, 59, 59, 0)},
        {day + TimeFromHms(23, 59, 58, 0), "$GPGLL,4916.45,N,12311.12,W,000001,A",
         day + 1 + TimeFromHms(0, 0, 1, 0)},
        // No time of day: the time the sentence came.
        {day + TimeFromHms(0, 0, 2, 0), "$GPGGA," + gga, day + TimeFromHms(0, 0, 2, 0)},
    };
    for (const Case& c : cases) {
        CNMEAData d;
        d.SetUtcClock([&c] { return c.now; });
        d.Reset(); // the clock is no value of the block
        Feed(d, {c.line});
        EXPECT_NEAR(d.time, c.expected, 1e-9) << c.line;
    }
}

// A line end that stays on the line (no "*" and the checksum ignored) is not part of the last
// field.
TEST(NMEAData, ALineEndDoesNotHideTheLastField) {
    CNMEAString s;
    ASSERT_TRUE(s.SetTextA("$PGRMZ,1234,F,2\r\n"));
    ASSERT_TRUE(s.IsChecksumValid(true));
    CNMEAData d;
    d.ProcessSentence(s);
    EXPECT_NEAR(d.baroAltitude, 376.1232, 1e-9);

    ASSERT_TRUE(s.SetTextA("$GPGLL,4916.45,N,12311.12,W,225444,A\r\n"));
    CNMEAData e;
    e.ProcessSentence(s);
    EXPECT_EQ(e.fixStatus, kFixValid);
    EXPECT_NEAR(e.latitude, (49 + 16.45 / 60) * kDeg, 1e-12);
}

// Receivers give the hemisphere as a letter: a signed field, or one with 60 minutes or more,
// is garbage (a signed value once came out a degree off) and leaves the coordinate alone.
TEST(NMEAData, SignedCoordinatesAndSixtyMinutesAreNotTaken) {
    const double lat = (48 + 7.038 / 60) * kDeg;
    const double lon = (11 + 31.0 / 60) * kDeg;
    struct Case {
        std::string line;
        double latitude;
        double longitude;
    };
    const std::string tail = ",022.4,084.4,230394,,";
    const Case cases[] = {
        {"$GPRMC,123519,A,-4807.038,N,01131.000,E" + tail, UnknownValue, lon},
        {"$GPRMC,123519,A,+4807.038,N,01131.000,E" + tail, UnknownValue, lon},
        {"$GPRMC,123519,A, -4807.038,S,01131.000,E" + tail, UnknownValue, lon},
        {"$GPRMC,123519,A,4807.038,N,-01131.000,E" + tail, lat, UnknownValue},
        {"$GPRMC,123519,A,4875.000,N,01131.000,E" + tail, UnknownValue, lon},
        {"$GPRMC,123519,A,4860.000,N,01131.000,E" + tail, UnknownValue, lon},
        {"$GPRMC,123519,A,4807.038,N,01160.000,E" + tail, lat, UnknownValue},
        {"$GPRMC,123519,A,4859.999,N,01159.999,W" + tail, (48 + 59.999 / 60) * kDeg,
         -(11 + 59.999 / 60) * kDeg},
        {"$GPGGA,123519,-4807.038,S,-01131.000,W,1,08,0.9,545.4,M,,,,", UnknownValue, UnknownValue},
        {"$GPGLL,4807.038,N,01199.000,E,225444,A", lat, UnknownValue},
    };
    for (const Case& c : cases) {
        CNMEAData d;
        Block(d, {c.line});
        EXPECT_NEAR(d.latitude, c.latitude, 1e-12) << c.line;
        EXPECT_NEAR(d.longitude, c.longitude, 1e-12) << c.line;
    }
}

TEST(NMEAData, GarbageLeavesValuesAlone) {
    // Positions off the globe, words in number fields, kinds without a handler.
    CNMEAData d;
    Block(d, {"$GPRMC,123519,A,9130.000,N,18130.000,E,x,y,230394,,"});
    EXPECT_UNKNOWN(d.latitude);
    EXPECT_UNKNOWN(d.longitude);
    EXPECT_EQ(d.groundSpeed, 0.0); // a word in a number field reads as 0
    EXPECT_EQ(d.fixStatus, kFixValid);

    Block(d, {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,,"});
    const double lat = d.latitude;
    Feed(d, {"$GPRMC,123519,A,99999,N,,E,,,,,"});
    EXPECT_EQ(d.latitude, lat);

    CNMEAString s;
    for (const char* line :
         {"$GPGSV,3,1,11,03,03,111,00", "$LXWP1,LX5000,1234", "$LXWP2,1.5", "$LXWP3,1", "$LXWP4,1",
          "$LXWP5,1", "$PCAIB,1", "$PCAIC,1", "$PBSER,1"}) {
        CNMEAData e;
        ASSERT_TRUE(s.SetTextA(line));
        EXPECT_EQ(e.ProcessSentence(s), s.GetType());
        CNMEAData fresh;
        EXPECT_EQ(e.fixStatus, fresh.fixStatus);
        EXPECT_UNKNOWN(e.baroAltitude) << line;
        EXPECT_UNKNOWN(e.time) << line;
    }
    // A line that did not parse is not handled again under the kind of an older one.
    CNMEAData e;
    ASSERT_TRUE(s.SetTextA("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,,"));
    EXPECT_FALSE(s.SetTextA("$GPRMC,1*2*3"));
    EXPECT_EQ(e.ProcessSentence(s), kSentenceGPRMC);
    EXPECT_EQ(e.fixStatus, kFixNone);
}

TEST(NMEAData, CopyAndReset) {
    CNMEAData a;
    Block(a, {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,,",
              "$GPGGA,123519,4807.038,N,01131.000,E,2,08,0.9,545.4,M,,,,", "$GPGSA,A,3",
              "$LXWP0,Y,120,1500,1.1,1.2,1.3,1.4,1.5,1.6,,270,36"});
    CNMEAData b(L"copy");
    b.CopyFrom(a);
    EXPECT_EQ(b.fixStatus, kFixDiff3D);
    EXPECT_EQ(b.quality, L'2');
    EXPECT_EQ(b.mode, L'3');
    EXPECT_EQ(b.satellites, 8);
    EXPECT_EQ(b.varioCount, 6);
    EXPECT_EQ(b.vario[5], a.vario[5]);
    EXPECT_EQ(b.windSpeed, a.windSpeed);
    EXPECT_EQ(b.time, a.time);
    EXPECT_EQ(b.GetName(), L"copy");
    b.Reset();
    EXPECT_EQ(b.fixStatus, kFixNone);
    EXPECT_EQ(b.varioCount, 0);
    EXPECT_UNKNOWN(b.latitude);
    EXPECT_EQ(b.quality, L' ');
}

} // namespace
