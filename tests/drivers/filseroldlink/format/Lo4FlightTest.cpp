/*
 * Puts IGC flights into the bytes of an LO4 memory with the test builder and takes them out again
 * through BuildFlightList and ConvertLo4ToIgc. The fixture loads one flight, keeps its B lines as
 * the expected result and fills the memory from a chosen start record. Its tests compare the list
 * line, the header and the fixes with that input, then hand the written file to outside readers.
 * The start record links the two calls: the list gives it and the conversion begins there. A
 * separate flight held as text adds a task and engine noise and is compared line by line.
 */
#include "drivers/filseroldlink/format/Lo4Memory.h"

#include "support/IgcLines.h"
#include "support/IgcReaders.h"
#include "support/Lo4Builder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

// Public IGC flights put into an LO4 memory, listed and converted back into IGC files that
// gpsbabel and igc-parser (strict) read with the fixes they were made from.

namespace {

namespace fs = std::filesystem;
using test::Lo4Builder;

// Each line gets CR LF, the last one too, as IGC files have it; no lines give an empty text.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) {
        text += l + "\r\n";
    }
    return text;
}

// The altitude a fix of the IGC flight comes back with: in whole feet, then metres cut to a
// whole number.
std::string AltitudeAfterFeet(const std::string& b) {
    // A line ending in A0050000520 comes back with 00519: its second altitude, 520 m, becomes 1706
    // feet, and 1706 * 0.3048 = 519.99 is cut to 519. The first altitude, 500, plays no part.
    const unsigned feet = Lo4Builder::Feet(Lo4Builder::IgcAltitude(b));
    const int metres = static_cast<int>(feet * 0.3048);
    char text[16];
    std::snprintf(text, sizeof text, "%05d", metres);
    return text;
}

// A small flight with a declared task and engine noise on some fixes.
const char* const kTaskFlight = "AXXXTSK\r\n"
                                "HFDTE150723\r\n"
                                "I013638ENL\r\n"
                                "C150723100000150723000103\r\n"
                                "C4730000N01130000ETAKEOFF\r\n"
                                "C4735500N01136250ESTART\r\n"
                                "C4801125N01215500ETURN ONE\r\n"
                                "C4735500N01136250EFINISH\r\n"
                                "C4730000N01130000ELANDING\r\n"
                                "B1000004730000N01130000EA0050000520010\r\n"
                                "B1000044730100N01130100EA0060000620800\r\n"
                                "B1000084730200N01130200EA0070000720900\r\n"
                                "B1000124730300N01130300EA0080000820100\r\n"
                                "B1000164730400N01130400EV0090000920020\r\n"
                                "B1000204730500N01130500EA0100001020030\r\n";

// One flight and the place in the ring where it is written. The list and date texts are held as
// literals, so they do not depend on the code under test.
struct FlightCase {
    const char* fixture;
    // Record number in the ring, 0 to 6143; it is also the first column of the list line.
    int start;
    const char* name;    // the file name of the list
    const char* date;    // the date text of the list
    const char* isoDate; // the date igc-parser reads
};

// GoogleTest finds this by its name and argument type and uses it to describe the parameter;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const FlightCase& c, std::ostream* os) {
    *os << c.fixture << " from record " << c.start;
}

class Lo4FlightFile : public ::testing::TestWithParam<FlightCase> {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use front() and
    // back() of m_input without a check. The lower bound of 1000 fixes guards against a fixture
    // that was cut short.
    void SetUp() override {
        m_igc = test::ReadFileBytes(test::Fixture(GetParam().fixture));
        ASSERT_FALSE(m_igc.empty());
        m_input = test::LinesStartingWith(Lo4Builder::Lines(m_igc), 'B');
        ASSERT_GT(m_input.size(), 1000u);
        m_memory = test::Lo4FromIgc(m_igc, GetParam().start);
    }

    // The converted flight written under its list name.
    fs::path Write() {
        const std::vector<lo4::Lo4Flight> flights = lo4::BuildFlightList(m_memory);
        // An ASSERT cannot stand in a function that returns a value, so the count is only expected
        // and an empty list leaves with an empty path before flights[0] is touched.
        EXPECT_EQ(flights.size(), 1u);
        if (flights.empty()) {
            return {};
        }
        // The name is the second column and has a fixed 12 characters, as in
        // "0,84RfLO41.IGC,27.04.18,...".
        const std::string name = flights[0].line.substr(flights[0].line.find(',') + 1, 12);
        const fs::path file = m_dir / name;
        test::WriteFileBytes(file, Joined(lo4::ConvertLo4ToIgc(m_memory, flights[0].startRecord)));
        return file;
    }

    std::string m_igc;
    // The B lines of the source flight; their number is also the fix count the outside readers
    // must report.
    std::vector<std::string> m_input;
    std::vector<std::uint8_t> m_memory;
    test::TempDir m_dir;
};

TEST_P(Lo4FlightFile, ListsTheFlightWithItsDateAndTimes) {
    const std::vector<lo4::Lo4Flight> flights = lo4::BuildFlightList(m_memory);
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_EQ(flights[0].startRecord, GetParam().start);
    // Makes 10:00:20 out of B100020. The list pads an hour below ten with a blank and not with a
    // zero, so this form fits flights whose first and last fixes are at 10:00:00 or later.
    const auto time = [](const std::string& b) {
        return b.substr(1, 2) + ":" + b.substr(3, 2) + ":" + b.substr(5, 2);
    };
    // The last column is the time of the last fix.
    EXPECT_EQ(flights[0].line, std::to_string(GetParam().start) + "," + GetParam().name + "," +
                                   GetParam().date + "," + time(m_input.front()) + "," +
                                   time(m_input.back()));
}

TEST_P(Lo4FlightFile, FixesComeBackAsTheyWere) {
    const std::vector<std::string> lines = lo4::ConvertLo4ToIgc(m_memory, GetParam().start);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "AFILLO4");
    const std::string date = GetParam().date;
    // The list has dd.mm.yy and the header ddmmyy, so 15.07.17 must give HFDTE150717.
    EXPECT_EQ(lines[1], "HFDTE" + date.substr(0, 2) + date.substr(3, 2) + date.substr(6, 2));
    const std::vector<std::string> fixes = test::LinesStartingWith(lines, 'B');
    // Takeoff is a record of its own in the memory but still counts as a fix, so no B line may be
    // lost or added.
    ASSERT_EQ(fixes.size(), m_input.size());
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        const std::string& in = m_input[i];
        const std::string& out = fixes[i];
        // 35 characters is a B line without the engine noise digits; these flights must not gain
        // them.
        ASSERT_EQ(out.size(), 35u) << out;
        // Time, latitude, longitude and validity as the IGC flight has them.
        EXPECT_EQ(out.substr(0, 25), in.substr(0, 25)) << "fix " << i;
        // The memory holds a single altitude, so the pressure and the GPS column both carry this
        // value. An altitude below zero is expected back as 0.
        const std::string altitude = AltitudeAfterFeet(in);
        EXPECT_EQ(out.substr(25, 5), altitude) << "fix " << i << ": " << in << " -> " << out;
        EXPECT_EQ(out.substr(30, 5), altitude) << "fix " << i;
        // Whole feet and the cut to whole metres lose at most a metre and a half.
        EXPECT_LE(std::abs(std::stoi(altitude) - std::max(0, Lo4Builder::IgcAltitude(in))), 1)
            << "fix " << i;
    }
    EXPECT_TRUE(test::LinesStartingWith(lines, 'C').empty());
}

TEST_P(Lo4FlightFile, GpsbabelReadsTheFile) {
    if (!test::HasGpsbabel()) {
        GTEST_SKIP() << "gpsbabel is not installed";
    }
    EXPECT_TRUE(test::GpsbabelReads(Write(), static_cast<long>(m_input.size())));
}

TEST_P(Lo4FlightFile, IgcParserAcceptsTheFileInStrictMode) {
    if (!test::HasIgcParser()) {
        GTEST_SKIP() << "node or igc-parser is missing (scripts/setup installs them)";
    }
    std::string json;
    // The parser's result is kept as JSON text, since the checks below look for pieces of it.
    ASSERT_TRUE(test::IgcStrictAccepts(Write(), static_cast<long>(m_input.size()), &json));
    EXPECT_NE(json.find("\"date\":\"" + std::string(GetParam().isoDate) + "\""), std::string::npos)
        << json;
    // Both values come from the first line, AFILLO4: FIL is the manufacturer code and LO4 the
    // logger's id.
    EXPECT_NE(json.find("\"manufacturer\":\"Filser\",\"loggerId\":\"LO4\""), std::string::npos)
        << json;
    EXPECT_NE(json.find("\"errors\":0"), std::string::npos) << json;
}

// From the start of the memory, and from near its end so the flight runs over the ring's end.
INSTANTIATE_TEST_SUITE_P(PublicFlights, Lo4FlightFile,
                         ::testing::Values(FlightCase{"fltopt_local_45km.igc", 0, "84RfLO41.IGC",
                                                      "27.04.18", "2018-04-27"},
                                           FlightCase{"fltopt_local_45km.igc", 5000, "84RfLO41.IGC",
                                                      "27.04.18", "2018-04-27"},
                                           FlightCase{"fltopt_triangle_250km.igc", 4000,
                                                      "77FfLO41.IGC", "15.07.17", "2017-07-15"}));

TEST(Lo4TaskFlight, DeclarationAndEngineNoiseComeThrough) {
    // Record 6143 is the last of the ring, so everything after the flight's first record lies from
    // record 0 on.
    const std::vector<std::uint8_t> memory = test::Lo4FromIgc(kTaskFlight, 6143);
    const std::vector<lo4::Lo4Flight> flights = lo4::BuildFlightList(memory);
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_EQ(flights[0].line, "6143,37FfLO41.IGC,15.07.23,10:00:00,10:00:20");
    // What the memory does not hold comes back in a fixed form: the declaration time is 000000 and
    // the last two digits of the first C line are 00. LANDING has the position of the last fix,
    // 4730500N, and not the declared 4730000N. Engine noise returns as one of two values: 010,
    // 020, 030 and 100 become 000, while 800 and 900 become 999.
    const std::vector<std::string> expected = {
        "AFILLO4",
        "HFDTE150723",
        "HFDTM255GPSDATUM:UNKNOWN",
        "HFGPSGPS:LO4 to IGC Converter Zelmar.DLL",
        "I013638ENL",
        "C150723000000150723000100",
        "C4730000N01130000ETAKEOFF",
        "C4735500N01136250ESTART",
        "C4801125N01215500ETURN ONE",
        "C4735500N01136250EFINISH",
        "C4730500N01130500ELANDING",
        "B1000004730000N01130000EA0051900519000",
        "B1000044730100N01130100EA0061900619999",
        "B1000084730200N01130200EA0071900719999",
        "B1000124730300N01130300EA0081900819000",
        "B1000164730400N01130400EV0091900919000",
        "B1000204730500N01130500EA0101901019000",
    };
    const std::vector<std::string> lines = lo4::ConvertLo4ToIgc(memory, 6143);
    EXPECT_EQ(lines, expected);

    test::TempDir dir;
    const fs::path file = dir / "37FfLO41.IGC";
    test::WriteFileBytes(file, Joined(lines));
    // A missing reader leaves out its own check only; the comparison above has already run.
    if (test::HasGpsbabel()) {
        EXPECT_TRUE(test::GpsbabelReads(file, 6));
    }
    if (test::HasIgcParser()) {
        std::string json;
        ASSERT_TRUE(test::IgcStrictAccepts(file, 6, &json));
        // Takeoff, start, turn point, finish and landing; the first C line is the header and not a
        // point.
        EXPECT_NE(json.find("\"taskPoints\":5"), std::string::npos) << json;
        EXPECT_NE(json.find("\"errors\":0"), std::string::npos) << json;
    }
}

} // namespace
