#include "core/base/ZelTime.h"
#include "live/nmea/NMEAString.h"
#include "live/state/PlaneData.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// igc_flight.nmea was written by gpsbabel from igc_flight.igc (its GNSS-altitude track, with
// course and speed computed and every point marked as a 3D fix with 9 satellites):
//   gpsbabel -i igc -f igc_flight.igc -x track,name=GNSSALTTRK -x track,course,speed
//            -o gpx -F f.gpx   (one command)
//   sed -i 's#<speed>\(.*\)</speed>#<speed>\1</speed><fix>3d</fix><sat>9</sat><hdop>1.2</hdop>#'
//   f.gpx gpsbabel -i gpx -f f.gpx -o nmea,gpvtg=1,gpgsa=1 -F igc_flight.nmea
// Each second is $GPRMC, $GPGGA, $GPVTG, $GPGSA; here a block ends with $GPGSA, the setting
// "Last_In_Block" = 3.

namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;
// Our knot is that of the 1853.181 m nautical mile; gpsd's is the international one.
constexpr double kGpsdKnot = 0.514444444;

struct Fix {
    double lat = 0.0; // degrees
    double lon = 0.0;
    double alt = 0.0;
    double speed = 0.0; // m/s in our knot
    double track = 0.0; // degrees
    int status = 0;
};

// "2023-07-15T13:00:01.000Z" of an OLE date.
std::string IsoTime(double date) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    DateToYmd(date, y, mo, d);
    TimeToHms(date, h, mi, s, ms);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", y, mo, d, h, mi, s, ms);
    return text;
}

// Our decoding of a log, keyed by fix time: a block ends with each sentence of the kind
// blockEnd. lines counts the log's lines, parsed those that name a sentence of the table.
std::map<std::string, Fix> DecodeLog(const char* fixture, std::int32_t blockEnd, int& lines,
                                     int& parsed) {
    std::istringstream in(test::ReadFileBytes(test::Fixture(fixture)));
    std::map<std::string, Fix> fixes;
    CNMEAString s;
    CPlaneData plane;
    std::string line;
    lines = 0;
    parsed = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        ++lines;
        if (!s.SetTextA(line.c_str())) {
            continue;
        }
        ++parsed;
        EXPECT_TRUE(s.IsChecksumValid()) << line;
        plane.ProcessSentence(s);
        if (s.GetType() == blockEnd) {
            Fix f;
            f.lat = plane.latitude * kRadToDeg;
            f.lon = plane.longitude * kRadToDeg;
            f.alt = plane.gpsAltitude;
            f.speed = plane.groundSpeed;
            f.track = plane.track * kRadToDeg;
            f.status = plane.fixStatus;
            fixes[IsoTime(plane.time)] = f;
            plane.Reset();
        }
    }
    return fixes;
}

// A number after "key": in a JSON line; NaN when absent.
double JsonNumber(const std::string& line, const std::string& key) {
    const std::size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos) {
        return std::nan("");
    }
    std::istringstream value(line.substr(at + key.size() + 3));
    value.imbue(std::locale::classic());
    double v = std::nan("");
    value >> v;
    return v;
}

std::string JsonString(const std::string& line, const std::string& key) {
    const std::size_t at = line.find("\"" + key + "\":\"");
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t from = at + key.size() + 4;
    return line.substr(from, line.find('"', from) - from);
}

void ExpectAgrees(const Fix& ours, double lat, double lon, double alt, double speed, double track,
                  const std::string& when) {
    EXPECT_NEAR(ours.lat, lat, 1e-8) << when; // gpsd prints 9 decimals
    EXPECT_NEAR(ours.lon, lon, 1e-8) << when;
    EXPECT_NEAR(ours.alt, alt, 1e-3) << when;
    // Our m/s turned back into knots and into gpsd's m/s; gpsd prints 3 decimals.
    EXPECT_NEAR(ours.speed / kKnotsToMs * kGpsdKnot, speed, 1.5e-3) << when;
    // The log's track has 2 decimals; gpsd prints 4.
    EXPECT_NEAR(ours.track, track, 1e-3) << when;
    EXPECT_EQ(ours.status, kFix3D) << when;
}

// The TPV lines of gpsdecode -n over a fixture that report a position; empty (and false)
// when gpsdecode is not installed.
bool GpsdReports(const char* fixture, std::vector<std::string>& reports) {
    reports.clear();
    if (access("/usr/bin/gpsdecode", X_OK) != 0) {
        return false;
    }
    const std::string command =
        "/usr/bin/gpsdecode -n < '" + test::Fixture(fixture).string() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (pipe == nullptr) {
        return false;
    }
    std::string output;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        output.append(buffer, n);
    }
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("\"class\":\"TPV\"") != std::string::npos &&
            line.find("\"lat\"") != std::string::npos) {
            reports.push_back(line);
        }
    }
    return true;
}

// Every gpsd report matched with our fix of the same time; the number compared.
int CompareWithGpsd(const std::map<std::string, Fix>& fixes,
                    const std::vector<std::string>& reports) {
    int compared = 0;
    for (const std::string& line : reports) {
        const std::string when = JsonString(line, "time");
        const auto it = fixes.find(when);
        EXPECT_NE(it, fixes.end()) << when;
        if (it == fixes.end()) {
            continue;
        }
        ExpectAgrees(it->second, JsonNumber(line, "lat"), JsonNumber(line, "lon"),
                     JsonNumber(line, "alt"), JsonNumber(line, "speed"), JsonNumber(line, "track"),
                     when);
        ++compared;
    }
    return compared;
}

TEST(NmeaLog, DecodesTheGpsbabelLogAsGpsdDoes) {
    int lines = 0;
    int parsed = 0;
    const std::map<std::string, Fix> fixes =
        DecodeLog("igc_flight.nmea", kSentenceGPGSA, lines, parsed);
    ASSERT_EQ(lines, 720);
    ASSERT_EQ(parsed, 720);
    ASSERT_EQ(fixes.size(), 180u);

    // Two fixes as gpsdecode -n printed them, so the test holds without gpsd too.
    ExpectAgrees(fixes.at("2023-07-15T13:00:01.000Z"), 47.500183333, 11.500283333, 1199.0, 29.503,
                 46.24, "13:00:01");
    ExpectAgrees(fixes.at("2023-07-15T13:00:02.000Z"), 47.500383333, 11.500566667, 1198.0, 30.815,
                 43.74, "13:00:02");

    std::vector<std::string> reports;
    if (!GpsdReports("igc_flight.nmea", reports)) {
        GTEST_SKIP() << "gpsdecode is not installed";
    }
    // gpsd reports a fix once it has seen the end of a cycle: all but the first.
    EXPECT_GE(CompareWithGpsd(fixes, reports), 179);
}

// gnss_multi.nmea is the output of a receiver that uses GPS, GLONASS, Galileo and BeiDou
// (NMEA 0183 4.10 as u-blox receivers send it), written for this test from the sentence
// formats: per second $GNRMC (with mode and navigation status), $GNVTG, $GNGGA, one $GNGSA per
// system (with its system id), $GPGSV, $GLGSV, $GAGSV and $GBGSV (with signal ids), and
// $GNGLL; two $GNTXT lines at the start. 30 seconds of a glider flying at 55 knots, climbing
// 1.3 m/s. Every fix must come out of the combined talker's sentences; here a block ends with
// $GNGLL (the setting "Last_In_Block" = 2), the last sentence of each second.
TEST(NmeaLog, DecodesAMultiConstellationLogAsGpsdDoes) {
    int lines = 0;
    int parsed = 0;
    const std::map<std::string, Fix> fixes =
        DecodeLog("gnss_multi.nmea", kSentenceGPGLL, lines, parsed);
    ASSERT_EQ(lines, 2 + 30 * 15);
    ASSERT_EQ(parsed, 30 * 15); // all but the $GNTXT lines
    ASSERT_EQ(fixes.size(), 30u);

    // The first two fixes as gpsdecode -n printed them (the first one from the log itself:
    // gpsd reports none for the first second).
    const Fix& first = fixes.at("2024-06-15T12:00:00.000Z");
    EXPECT_NEAR(first.lat, 47.5, 1e-12);
    EXPECT_NEAR(first.lon, 11.5, 1e-12);
    EXPECT_NEAR(first.alt, 1200.0, 1e-9);
    EXPECT_EQ(first.status, kFix3D);
    ExpectAgrees(fixes.at("2024-06-15T12:00:01.000Z"), 47.500180000, 11.500266333, 1201.3, 28.346,
                 45.5, "12:00:01");

    std::vector<std::string> reports;
    if (!GpsdReports("gnss_multi.nmea", reports)) {
        GTEST_SKIP() << "gpsdecode is not installed";
    }
    EXPECT_GE(CompareWithGpsd(fixes, reports), 29);
}

} // namespace
