/*
 * Checks the IGC text made from track points, from single lines up to a whole flight. Tables first
 * fix the header and B lines for ordinary, extreme and unknown values, then a short track shows
 * how an invalid point affects the count and the order. Last, the B lines of a recorded flight are
 * turned back into a track, written again, compared fix by fix, and handed to outside readers as a
 * file.
 */
#include "gpsrlink/flights/IgcWriter.h"

#include "core/base/ZelTime.h"
#include "core/types/Unknown.h"
#include "gpsrlink/records/GarminRecords.h"
#include "gpsrlink/units/UnitConverter.h"
#include "support/IgcLines.h"
#include "support/IgcReaders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

double At(int year, int month, int day, int hours, int minutes, int seconds) {
    return DateFromYmd(year, month, day) + TimeFromHms(hours, minutes, seconds, 0);
}

// Degrees and thousandths of a minute, as an IGC file gives a coordinate.
double Angle(int degrees, int thousandths, bool negative) {
    // 60000 thousandths of a minute make a degree: Angle(48, 7123, false) is 48 degrees 7.123
    // minutes, about 48.1187 degrees, in radians.
    const double value = (degrees + thousandths / 60000.0) * kRadiansPerDegree;
    return negative ? -value : value;
}

TEST(IgcWriter, HeaderLines) {
    EXPECT_EQ(gpsr::CIgcWriter::ALine(L"3485"), "AGAR3485");
    EXPECT_EQ(gpsr::CIgcWriter::ALine(L""), "AGARUnknown");
    // Only the IGC alphabet reaches the file.
    EXPECT_EQ(gpsr::CIgcWriter::ALine(L"12$4\u00e9\r\n~5"), "AGAR1245");
    EXPECT_EQ(gpsr::CIgcWriter::DateLine(At(2005, 4, 18, 23, 59, 59)), "HFDTE180405");
    // An unknown time gives an empty line, not a made-up date.
    EXPECT_EQ(gpsr::CIgcWriter::DateLine(UnknownValue), "");
}

struct FixCase {
    const char* what;
    gpsr::IgcFix fix;
    const char* expected; // null: no line
};

TEST(IgcWriter, BLines) {
    // The latitude is north and the longitude west (negative), so the case that negates both lies
    // south east.
    const double noon = At(2005, 4, 18, 12, 34, 56);
    const double lat = Angle(48, 7123, false);
    const double lon = Angle(11, 30000, true);
    const FixCase cases[] = {
        {"ordinary", {noon, lat, lon, 1234.9}, "B1234564807123N01130000WA0123401234"},
        {"south east", {noon, -lat, -lon, 5.0}, "B1234564807123S01130000EA0000500005"},
        {"below sea level", {noon, lat, lon, -50.7}, "B1234564807123N01130000WA-0050-0050"},
        {"beyond the field", {noon, lat, lon, 123456.0}, "B1234564807123N01130000WA9999999999"},
        {"far below", {noon, lat, lon, -20000.0}, "B1234564807123N01130000WA-9999-9999"},
        // A plain track point has no altitude: a 2D fix, altitudes empty.
        {"no altitude", {noon, lat, lon, UnknownValue}, "B1234564807123N01130000WV0000000000"},
        {"altitude not a number", {noon, lat, lon, NAN}, "B1234564807123N01130000WV0000000000"},
        {"unknown latitude", {noon, UnknownValue, lon, 100.0}, nullptr},
        {"unknown longitude", {noon, lat, UnknownValue, 100.0}, nullptr},
        {"longitude pi", {noon, lat, std::numbers::pi, 100.0}, nullptr},
        {"latitude -pi/2", {noon, -std::numbers::pi / 2, lon, 100.0}, nullptr},
        {"latitude not a number", {noon, NAN, lon, 100.0}, nullptr},
        {"unknown time", {UnknownValue, lat, lon, 100.0}, nullptr},
        {"time not a number", {NAN, lat, lon, 100.0}, nullptr},
    };
    // Altitudes lose their fraction toward zero, 1234.9 to 01234 and -50.7 to -0050, and are held
    // within five characters, from -9999 to 99999. The same value fills both altitude fields.
    gpsr::CIgcWriter writer;
    for (const FixCase& c : cases) {
        // A refused fix must leave the caller's string alone, which the preset text shows.
        std::string line = "untouched";
        const bool written = writer.BLine(c.fix, line);
        if (c.expected) {
            EXPECT_TRUE(written) << c.what;
            EXPECT_EQ(line, c.expected) << c.what;
        } else {
            EXPECT_FALSE(written) << c.what;
            EXPECT_EQ(line, "untouched") << c.what;
        }
    }
}

TEST(IgcWriter, TrackInOrderWithInvalidPointsLeftOut) {
    gpsr::CGarminTrack track;
    const double start = At(2005, 4, 18, 23, 59, 58);
    // The first point has no latitude and is dropped, so the first one written is i = 1 at
    // 23:59:59.
    const double lats[] = {UnknownValue, 0.8, 0.8001, 0.8002};
    for (int i = 0; i < 4; ++i) {
        gpsr::CGarminTrackPoint point;
        point.time = start + i / 86400.0;
        point.lat = lats[i];
        point.lon = 0.2;
        point.altitude = 500.0 + i;
        track.points.Add(point);
    }
    gpsr::CIgcWriter writer;
    EXPECT_EQ(writer.WriteTrack(L"3485", track), 3);
    const std::vector<std::string> lines = test::Lines(writer.GetText());
    // Two header lines and three fixes: passing midnight adds no second date line.
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[0], "AGAR3485");
    // The date of the first point written.
    EXPECT_EQ(lines[1], "HFDTE180405");
    EXPECT_TRUE(lines[2].starts_with("B235959")) << lines[2];
    EXPECT_TRUE(lines[3].starts_with("B000000")) << lines[3];
    EXPECT_TRUE(lines[4].starts_with("B000001")) << lines[4];
}

// The B lines of a real flight as a receiver's track log: time, position and GPS altitude.
gpsr::CGarminTrack TrackOfFlight(const std::string& igc, double day, bool withAltitude,
                                 std::vector<std::string>& fixes) {
    gpsr::CGarminTrack track;
    for (const std::string& line : test::LinesStartingWith(test::TextLines(igc), "B")) {
        // The altitude is read from columns 30 to 34, so a shorter line lacks the full set of
        // fields.
        if (line.size() < 35) {
            continue;
        }
        auto number = [&](std::size_t at, std::size_t n) { return std::stoi(line.substr(at, n)); };
        gpsr::CGarminTrackPoint point;
        point.time = day + TimeFromHms(number(1, 2), number(3, 2), number(5, 2), 0);
        point.lat = Angle(number(7, 2), number(9, 5), line[14] == 'S');
        point.lon = Angle(number(15, 3), number(18, 5), line[23] == 'W');
        point.altitude = withAltitude ? number(30, 5) : UnknownValue;
        track.points.Add(point);
        // Columns 0 to 23 run from the B to the east or west letter. One entry is added per point,
        // so both lists share an index.
        fixes.push_back(line.substr(0, 24));
    }
    return track;
}

// The parameter says whether the track points carry an altitude.
class IgcWriterFlight : public testing::TestWithParam<bool> {};

TEST_P(IgcWriterFlight, RealFlightReadsInOtherPrograms) {
    const bool withAltitude = GetParam();
    const std::string source = test::ReadFileBytes(test::Fixture("fltopt_local_45km.igc"));
    std::vector<std::string> fixes;
    const gpsr::CGarminTrack track =
        TrackOfFlight(source, DateFromYmd(2018, 4, 27), withAltitude, fixes);
    // Guards the loops below against passing on a fixture that gave few or no fixes.
    ASSERT_GT(track.points.GetSize(), 1000);

    gpsr::CUnitConverter units(L"0");
    gpsr::CIgcWriter writer(&units);
    // Every point has to be written; if one were left out, the fixes would no longer line up by
    // index.
    ASSERT_EQ(writer.WriteTrack(L"3485", track), track.points.GetSize());
    const std::vector<std::string> lines = test::Lines(writer.GetText());
    const std::vector<std::string> written = test::LinesStartingWith(lines, "B");
    ASSERT_EQ(written.size(), fixes.size());
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        // Time and position come back as the flight recorded them.
        ASSERT_EQ(written[i].substr(0, 24), fixes[i]) << "fix " << i;
        ASSERT_EQ(written[i].size(), 35U) << written[i];
    }
    for (const std::string& line : lines) {
        for (char c : line) {
            // Where char is signed, a byte above 0x7F is negative and fails the lower bound;
            // elsewhere it fails the upper one.
            ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << line;
        }
    }

    test::TempDir dir;
    const auto file = dir / "54RG2OT1.igc";
    test::WriteFileBytes(file, writer.GetText());
    if (test::HasGpsbabel()) {
        EXPECT_TRUE(test::GpsbabelReads(file, static_cast<long>(fixes.size())));
    } else {
        // A missing reader counts as a failure, not as a skip, so the check cannot drop out
        // unnoticed.
        ADD_FAILURE() << "gpsbabel is not installed";
    }
#ifdef ZEL_NODE_MODULES
    if (test::HasIgcParser()) {
        EXPECT_TRUE(test::IgcStrictAccepts(file, static_cast<long>(fixes.size())));
    } else {
        ADD_FAILURE() << "node or igc-parser is missing (scripts/setup installs them)";
    }
#endif
}

// Runs the flight once with altitudes and once without, under readable test names.
INSTANTIATE_TEST_SUITE_P(Altitudes, IgcWriterFlight, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithAltitude")
                                               : std::string("WithoutAltitude");
                         });

} // namespace
