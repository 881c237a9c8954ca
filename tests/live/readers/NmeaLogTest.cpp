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

// Our decoding of the log, keyed by fix time.
std::map<std::string, Fix> DecodeLog(int& sentences) {
    std::istringstream in(test::ReadFileBytes(test::Fixture("igc_flight.nmea")));
    std::map<std::string, Fix> fixes;
    CNMEAString s;
    CPlaneData plane;
    std::string line;
    sentences = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        EXPECT_TRUE(s.SetTextA(line.c_str())) << line;
        EXPECT_TRUE(s.IsChecksumValid()) << line;
        plane.ProcessSentence(s);
        ++sentences;
        if (s.GetType() == kSentenceGPGSA) {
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

TEST(NmeaLog, DecodesTheGpsbabelLogAsGpsdDoes) {
    int sentences = 0;
    const std::map<std::string, Fix> fixes = DecodeLog(sentences);
    ASSERT_EQ(sentences, 720);
    ASSERT_EQ(fixes.size(), 180u);

    // Two fixes as gpsdecode -n printed them, so the test holds without gpsd too.
    ExpectAgrees(fixes.at("2023-07-15T13:00:01.000Z"), 47.500183333, 11.500283333, 1199.0, 29.503,
                 46.24, "13:00:01");
    ExpectAgrees(fixes.at("2023-07-15T13:00:02.000Z"), 47.500383333, 11.500566667, 1198.0, 30.815,
                 43.74, "13:00:02");

    if (access("/usr/bin/gpsdecode", X_OK) != 0) {
        GTEST_SKIP() << "gpsdecode is not installed";
    }
    const std::string command =
        "/usr/bin/gpsdecode -n < '" + test::Fixture("igc_flight.nmea").string() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        output.append(buffer, n);
    }
    std::istringstream lines(output);
    std::string line;
    int compared = 0;
    while (std::getline(lines, line)) {
        if (line.find("\"class\":\"TPV\"") == std::string::npos ||
            line.find("\"lat\"") == std::string::npos) {
            continue;
        }
        const std::string when = JsonString(line, "time");
        const auto it = fixes.find(when);
        ASSERT_NE(it, fixes.end()) << when;
        ExpectAgrees(it->second, JsonNumber(line, "lat"), JsonNumber(line, "lon"),
                     JsonNumber(line, "alt"), JsonNumber(line, "speed"), JsonNumber(line, "track"),
                     when);
        ++compared;
    }
    // gpsd reports a fix once it has seen the end of a cycle: all but the first.
    EXPECT_GE(compared, 179);
}

} // namespace
