#include "core/base/ZelTime.h"
#include "navdata/igc/Flight.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// The fixes we read from the IGC fixtures against what gpsbabel decodes from the same files.

namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;

struct BabelFix {
    double lat = 0.0;
    double lon = 0.0;
    double alt = 0.0;
    std::string date; // YYYY/MM/DD
    std::string time; // HH:MM:SS
};

// unicsv lines "No,Latitude,Longitude,Altitude,Date,Time" of the GNSS-altitude track. The times
// of an IGC file are UTC; gpsbabel prints them in the zone of its environment, so it gets UTC.
std::vector<BabelFix> RunGpsbabel(const std::string& file) {
    const std::string command = "TZ=UTC0 /usr/bin/gpsbabel -t -i igc -f '" + file +
                                "' -x track,name=GNSSALTTRK -o unicsv -F - 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::vector<BabelFix> fixes;
    if (!pipe) {
        return fixes;
    }
    std::string output;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        output.append(buffer, n);
    }
    std::istringstream lines(output);
    std::string line;
    std::getline(lines, line); // header
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        std::string no, lat, lon, alt;
        BabelFix f;
        std::getline(fields, no, ',');
        std::getline(fields, lat, ',');
        std::getline(fields, lon, ',');
        std::getline(fields, alt, ',');
        std::getline(fields, f.date, ',');
        std::getline(fields, f.time, ',');
        std::istringstream(lat) >> f.lat;
        std::istringstream(lon) >> f.lon;
        std::istringstream(alt) >> f.alt;
        fixes.push_back(f);
    }
    return fixes;
}

std::string DateText(double date) {
    int y = 0, m = 0, d = 0;
    DateToYmd(date, y, m, d);
    char text[16];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", y, m, d);
    return text;
}

std::string TimeText(double date) {
    int h = 0, m = 0, s = 0, ms = 0;
    TimeToHms(date, h, m, s, ms);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
    return text;
}

class FlightGpsbabel : public ::testing::TestWithParam<const char*> {};

TEST_P(FlightGpsbabel, PositionsAndTimesAgree) {
    if (access("/usr/bin/gpsbabel", X_OK) != 0) {
        GTEST_SKIP() << "gpsbabel is not installed";
    }
    const std::string file = test::Fixture(GetParam()).string();
    CFlight flight;
    int error = 0;
    ASSERT_TRUE(flight.Load(file, 0, error)) << error;
    const std::vector<BabelFix> babel = RunGpsbabel(file);
    ASSERT_EQ(static_cast<int>(babel.size()), flight.GetCount());
    for (int i = 0; i < flight.GetCount(); ++i) {
        const CFixRecord& ours = flight.GetAt(i);
        // gpsbabel prints 6 decimals of a degree.
        EXPECT_NEAR(ours.lat * kRadToDeg, babel[i].lat, 5.1e-7) << i;
        EXPECT_NEAR(ours.lon * kRadToDeg, babel[i].lon, 5.1e-7) << i;
        EXPECT_EQ(ours.gpsAlt, babel[i].alt) << i;
        EXPECT_EQ(DateText(ours.time), babel[i].date) << i;
        EXPECT_EQ(TimeText(ours.time), babel[i].time) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FlightGpsbabel,
                         ::testing::Values("igc_flight.igc", "igc_midnight.igc"));

} // namespace
