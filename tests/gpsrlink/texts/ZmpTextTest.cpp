/*
 * Round trips waypoints and tasks through the text form made by CZmpText::Write and taken in by
 * CZmpText::Read, and pins the exact text where its layout matters. The helpers build known
 * waypoints, split a text into lines and compare waypoints within the rounding the text causes.
 * Tests that write start from these waypoints or from TaskFixture, and often read the result into
 * new, empty lists. Others feed Read hand-made text to show which lines are dropped without losing
 * their neighbours.
 */
#include "gpsrlink/texts/ZmpText.h"

#include "core/types/Unknown.h"
#include "gpsrlink/records/GarminRecords.h"
#include "gpsrlink/texts/ZmpTaskList.h"
#include "gpsrlink/texts/ZmpUserData.h"
#include "gpsrlink/texts/ZmpWaypointList.h"
#include "gpsrlink/units/UnitConverter.h"
#include "navdata/waypoints/Wp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// Turns degrees and decimal minutes into the radians that waypoints hold: 46 and 58.45 give
// 46.97417 degrees, or about 0.81985. The minutes are added to the degrees, so the degrees must
// not be negative.
double Minutes(int degrees, double minutes) {
    return (degrees + minutes / 60.0) * kRadiansPerDegree;
}

// Has nearly every column filled. Several tests spell out its values as text, so a change here
// must be repeated there: 58.45 minutes appears as 4658.450N and the runway direction as 60.
gpsr::CZmpWaypoint Buochs() {
    gpsr::CZmpWaypoint wp;
    wp.name = L"Buochs";
    wp.code = L"LSZC";
    wp.country = L"CH";
    wp.lat = Minutes(46, 58.45);
    wp.lon = Minutes(8, 23.95);
    wp.elev = 450.0;
    wp.style = kWpStyleSolidAirfield;
    wp.rwdir = 60.0 * kRadiansPerDegree;
    wp.rwlen = 2000.0;
    wp.freq = L"119.625";
    wp.desc = L"Airfield";
    return wp;
}

// Sets only name, position, elevation and style. The fields left at their defaults show how
// columns without a value are written.
gpsr::CZmpWaypoint Brienz() {
    gpsr::CZmpWaypoint wp;
    wp.name = L"Brienz";
    wp.lat = Minutes(46, 45.0);
    wp.lon = Minutes(8, 2.5);
    wp.elev = 566.0;
    wp.style = kWpStyleWaypoint;
    return wp;
}

// The lines of a text (CR LF each).
std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        // A CR LF inside a field would also count as a line end here. A rest without CR LF fails
        // the test but does not stop it, and the lines found so far are returned.
        const std::size_t eol = text.find(L"\r\n", from);
        if (eol == std::wstring::npos) {
            ADD_FAILURE() << "a line without CR LF";
            break;
        }
        lines.push_back(text.substr(from, eol - from));
        // Skips both characters of the line end. After the last one, from equals the size and the
        // loop stops, so no empty line is added at the end.
        from = eol + 2;
    }
    return lines;
}

// Texts and style must match exactly, numbers only within what the text can carry. Elevation and
// runway length have one decimal, hence 0.05, and the direction is in whole degrees, hence half a
// degree. A thousandth of a minute is about 2.9e-7 radians, well inside the 1e-6 allowed for
// coordinates.
void ExpectSameWaypoint(const gpsr::CZmpWaypoint& a, const gpsr::CZmpWaypoint& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(a.country, b.country);
    EXPECT_EQ(a.desc, b.desc);
    EXPECT_EQ(a.style, b.style);
    // Thousandths of a minute: under 1 m.
    EXPECT_NEAR(a.lat, b.lat, 1e-6);
    EXPECT_NEAR(a.lon, b.lon, 1e-6);
    EXPECT_NEAR(a.elev, b.elev, 0.05);
    EXPECT_NEAR(a.rwdir, b.rwdir, 0.5 * kRadiansPerDegree);
    EXPECT_NEAR(a.rwlen, b.rwlen, 0.05);
    EXPECT_EQ(a.freq, b.freq);
    EXPECT_EQ(a.userdata, b.userdata);
}

class ZmpText : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no converter state passes from one test to
    // another. The m and km values in the expected texts are written with this converter.
    gpsr::CUnitConverter m_units{L"0"};
};

TEST_F(ZmpText, WritesHeaderAndWaypointLines) {
    gpsr::CZmpWaypointList list;
    list.Add(Buochs());
    gpsr::CZmpWaypoint noPosition = Brienz();
    // An unknown latitude is enough to keep the waypoint out of the text although its longitude is
    // set: three waypoints are added, two lines are written.
    noPosition.lat = UnknownValue;
    list.Add(noPosition);
    gpsr::CZmpWaypoint outlanding = Brienz();
    // An empty name becomes an empty field without quotes, and an unknown elevation an empty one
    // without a unit. The line still has eleven commas, so its twelve columns stay under the
    // header.
    outlanding.name.clear();
    outlanding.style = kWpStyleOutlanding;
    outlanding.elev = UnknownValue;
    list.Add(outlanding);
    EXPECT_EQ(gpsr::CZmpText::Write(list, nullptr, m_units),
              L"name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc,userdata\r\n"
              L"\"Buochs\",LSZC,CH,4658.450N,00823.950E,450.0m,5,60,2000.0m,\"119.625\","
              L"\"Airfield\",\r\n"
              L",,,4645.000N,00802.500E,,3,,,,,\r\n");
}

TEST_F(ZmpText, NameRulesShapeTheName) {
    gpsr::CZmpWaypointList list;
    CWpNameRules rules;
    // The name is cut to four characters and put in capitals, so Buochs becomes BUOC.
    rules.maxNameLen = 4;
    rules.upperCase = true;
    list.SetNameRules(rules);
    EXPECT_TRUE(gpsr::CZmpText::WaypointLine(Buochs(), list, m_units).starts_with(L"\"BUOC\","));
    // The code now takes the place of the name. The limit of four still applies, and LSZC just
    // fits.
    rules.useCode = true;
    rules.upperCase = false;
    list.SetNameRules(rules);
    EXPECT_TRUE(gpsr::CZmpText::WaypointLine(Buochs(), list, m_units).starts_with(L"\"LSZC\","));
}

TEST_F(ZmpText, ReceiverRecordTravelsInUserdata) {
    gpsr::CGarminWaypoint source;
    source.identifier = "BUOCHS";
    source.comment = "AIRFIELD";
    source.lat = Buochs().lat;
    source.lon = Buochs().lon;
    source.altitude = 450.0;
    std::vector<std::uint8_t> bytes;
    // Encoding and then decoding yields a record that holds its bytes as they came from the
    // receiver. They are kept in bytes for the comparison at the end.
    ASSERT_TRUE(gpsr::EncodeWaypoint(source, 108, true, bytes));
    const auto received = gpsr::DecodeWaypoint(bytes, 108);
    ASSERT_NE(received, nullptr);

    gpsr::CZmpWaypointList list;
    gpsr::CZmpWaypoint wp = Buochs();
    wp.userdata = gpsr::CZmpUserData::FromRecord(*received);
    list.Add(wp);
    const std::wstring text = gpsr::CZmpText::Write(list, nullptr, m_units);
    const std::vector<std::wstring> lines = Lines(text);
    ASSERT_EQ(lines.size(), 2U);
    // The last field: the data type, a comma and the record's base64 text, in quotes.
    const std::wstring last = lines[1].substr(lines[1].find(L",\"108,") + 1);
    ASSERT_TRUE(last.starts_with(L"\"108,")) << lines[1];
    ASSERT_TRUE(last.ends_with(L"\""));
    EXPECT_EQ(last.substr(1, last.size() - 2), wp.userdata);

    // Back from the host, the record reaches the receiver byte for byte.
    gpsr::CZmpWaypointList back;
    ASSERT_EQ(gpsr::CZmpText::Read(text, back, nullptr, m_units), 1);
    gpsr::CGarminWaypoint outgoing;
    ASSERT_TRUE(gpsr::CZmpUserData::ToRecord(back.GetAt(0)->userdata, outgoing));
    EXPECT_EQ(outgoing.dataType, 108);
    EXPECT_EQ(outgoing.raw, bytes);
}

TEST_F(ZmpText, HeaderAliasesNameTheColumns) {
    gpsr::CZmpWaypointList list;
    // Column names are matched without regard to case or to spaces around them, and Title,
    // LATITUDE, Longitude and Elevation stand for name, lat, lon and elev. Remarks is not taken as
    // desc, so its value is skipped.
    const std::wstring text = L"Title , LATITUDE,Longitude,Elevation,Remarks\r\n"
                              L"\"Brienz\",4645.000N,00802.500E,566m,ignored\r\n";
    ASSERT_EQ(gpsr::CZmpText::Read(text, list, nullptr, m_units), 1);
    const gpsr::CZmpWaypoint& wp = *list.GetAt(0);
    EXPECT_EQ(wp.name, L"Brienz");
    EXPECT_NEAR(wp.lat, Brienz().lat, 1e-9);
    EXPECT_NEAR(wp.lon, Brienz().lon, 1e-9);
    EXPECT_DOUBLE_EQ(wp.elev, 566.0);
    EXPECT_EQ(wp.desc, L"");
}

TEST_F(ZmpText, UnreadableCoordinateDropsOnlyItsLine) {
    gpsr::CZmpWaypointList list;
    // Bad has a letter in its minutes and Off lies at 91 degrees of latitude, so both are dropped,
    // and the blank line is passed over. Good is kept with 1.5km read as 1500 m. N/A is an unknown
    // coordinate, not an unreadable one, so Unknown is kept without a position.
    const std::wstring text = L"name,lat,lon,elev\r\n"
                              L"\"Bad\",4807.12xN,01130.000W,100m\r\n"
                              L"\r\n"
                              L"\"Off\",9100.000N,01130.000W,100m\r\n"
                              L"\"Good\",4807.123N,01130.000W,1.5km\r\n"
                              L"\"Unknown\",N/A,N/A,\r\n";
    EXPECT_EQ(gpsr::CZmpText::Read(text, list, nullptr, m_units), 2);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0)->name, L"Good");
    EXPECT_DOUBLE_EQ(list.GetAt(0)->elev, 1500.0);
    EXPECT_EQ(list.GetAt(1)->name, L"Unknown");
    EXPECT_FALSE(list.GetAt(1)->HasPosition());
}

// Waypoints and one task Buochs - Brienz - Lauberhorn - Buochs whose third point is not in the
// waypoint list, with options and zones.
struct TaskFixture {
    gpsr::CZmpWaypointList waypoints;
    gpsr::CZmpTaskList tasks;

    TaskFixture() {
        waypoints.Add(Buochs());
        waypoints.Add(Brienz());
        waypoints.SetTaskList(&tasks);
        // The comma in the name would split the first column of the task line if the name were not
        // quoted.
        gpsr::CZmpTask& task = tasks.Add(L"Triangle, big");
        task.options.taskTime = 5400;
        task.options.isAat = true;
        task.AddPoint(nullptr); // takeoff without a waypoint
        // The lookups here use other capitals than the list does, as names are found without
        // regard to case.
        task.AddPoint(waypoints.FindByName(L"buochs"));
        task.AddPoint(waypoints.FindByName(L"BRIENZ"));
        auto lauberhorn = std::make_shared<gpsr::CZmpWaypoint>();
        lauberhorn->name = L"Lauberhorn";
        lauberhorn->lat = Minutes(46, 35.5);
        lauberhorn->lon = Minutes(7, 55.25);
        lauberhorn->elev = 2472.0;
        lauberhorn->style = kWpStyleMountainTop;
        task.AddPoint(lauberhorn);
        task.AddPoint(waypoints.FindByName(L"Buochs"));
        task.AddPoint(nullptr); // landing
        // Zones go to Buochs, Brienz and Lauberhorn with radii of 500, 1000 and 1500 m, so a zone
        // put on the wrong point shows in its radius. Takeoff, the second Buochs and landing have
        // none.
        for (std::size_t i = 1; i <= 3; ++i) {
            auto zone = std::make_unique<CObsZone>();
            zone->style = CObsZone::kStyleSymmetric;
            zone->useDefaults = false;
            zone->r1 = 500 * static_cast<int>(i);
            zone->a1 = std::numbers::pi / 4;
            task.points[i].zone = std::move(zone);
        }
        tasks.Add(L"Empty"); // no points: not written
    }
};

TEST_F(ZmpText, TaskPointOutsideTheListBringsItsOwnLine) {
    TaskFixture f;
    const std::vector<std::wstring> lines =
        Lines(gpsr::CZmpText::Write(f.waypoints, &f.tasks, m_units));
    // One header, two waypoints, the separator, the task, its options, three zones and one point
    // line make ten. The task without points adds nothing.
    ASSERT_EQ(lines.size(), 10U);
    EXPECT_EQ(lines[3], L"-----Related Tasks-----");
    EXPECT_EQ(lines[4],
              L"\"Triangle, big\",\"???\",\"Buochs\",\"Brienz\",\"Lauberhorn\",\"Buochs\",\"???\"");
    EXPECT_EQ(lines[5], L"Options,TaskTime=5400s,WpDis=false");
    // Zone numbers start at the first point after takeoff, so ObsZone=0 belongs to points[1].
    EXPECT_TRUE(lines[6].starts_with(L"ObsZone=0,Style=1,R1=0.500km,A1=45,")) << lines[6];
    EXPECT_TRUE(lines[7].starts_with(L"ObsZone=1,Style=1,R1=1.000km,")) << lines[7];
    // Point numbers count the takeoff too, unlike zone numbers: Lauberhorn is points[3], hence
    // Point=3 here and ObsZone=2 for its zone on the next line.
    EXPECT_EQ(lines[8], L"Point=3,\"Lauberhorn\",,,4635.500N,00755.250E,2472.0m,7,,,,,");
    EXPECT_TRUE(lines[9].starts_with(L"ObsZone=2,Style=1,R1=1.500km,")) << lines[9];
}

TEST_F(ZmpText, WaypointsAndTasksReadBackEqual) {
    TaskFixture f;
    // Gives the last column a value with a comma in it, so that the round trip covers it as well.
    f.waypoints.GetAt(0)->userdata = L"108,AAAA";
    const std::wstring text = gpsr::CZmpText::Write(f.waypoints, &f.tasks, m_units);

    gpsr::CZmpWaypointList waypoints;
    gpsr::CZmpTaskList tasks;
    // The result counts the waypoints put in the list, not the tasks or the waypoint held by the
    // task alone.
    ASSERT_EQ(gpsr::CZmpText::Read(text, waypoints, &tasks, m_units), 2);
    ASSERT_EQ(waypoints.GetCount(), 2);
    ExpectSameWaypoint(*waypoints.GetAt(0), *f.waypoints.GetAt(0));
    ExpectSameWaypoint(*waypoints.GetAt(1), *f.waypoints.GetAt(1));

    ASSERT_EQ(tasks.GetCount(), 1);
    const gpsr::CZmpTask& task = *tasks.GetAt(0);
    const gpsr::CZmpTask& original = *f.tasks.GetAt(0);
    EXPECT_EQ(task.name, original.name);
    EXPECT_TRUE(task.options.IsEqual(original.options));
    ASSERT_EQ(task.points.size(), original.points.size());
    // The takeoff and landing written as "???" come back without a waypoint.
    EXPECT_EQ(task.points.front().waypoint, nullptr);
    EXPECT_EQ(task.points.back().waypoint, nullptr);
    // Points of the list share its waypoints; the others are held by the task alone.
    EXPECT_EQ(task.points[1].waypoint, waypoints.GetAt(0));
    EXPECT_EQ(task.points[2].waypoint, waypoints.GetAt(1));
    ASSERT_NE(task.points[3].waypoint, nullptr);
    EXPECT_EQ(waypoints.FindByName(L"Lauberhorn"), nullptr);
    ExpectSameWaypoint(*task.points[3].waypoint, *original.points[3].waypoint);
    for (std::size_t i = 0; i < task.points.size(); ++i) {
        // Both must have a zone or both lack one, and the test stops otherwise, because the
        // comparison below dereferences the original's zone.
        ASSERT_EQ(task.points[i].zone != nullptr, original.points[i].zone != nullptr) << i;
        if (task.points[i].zone) {
            EXPECT_TRUE(task.points[i].zone->IsEqual(*original.points[i].zone)) << i;
        }
    }
    // And the text it makes again is the same.
    EXPECT_EQ(gpsr::CZmpText::Write(waypoints, &tasks, m_units), text);
}

TEST_F(ZmpText, TextsWithSeparatorsKeepTheirColumns) {
    gpsr::CZmpWaypointList list;
    gpsr::CZmpWaypoint wp = Buochs();
    // Each field holds something that could break a line apart or be lost: quotes and a comma, a
    // comma in the code, a leading space, letters outside ASCII and a line break.
    wp.name = L"Buochs, \"old\" field";
    wp.code = L"LS,ZC";
    wp.country = L" CH";
    wp.freq = L"Z\u00fcrich \u00d8rland";
    wp.desc = L"two\r\nlines";
    list.Add(wp);
    gpsr::CZmpWaypointList back;
    ASSERT_EQ(
        gpsr::CZmpText::Read(gpsr::CZmpText::Write(list, nullptr, m_units), back, nullptr, m_units),
        1);
    // A line break cannot stay inside a field, so CR and LF each become a space, which gives two.
    // The other texts must come back unchanged, including the leading space of the country.
    wp.desc = L"two  lines";
    ExpectSameWaypoint(*back.GetAt(0), wp);
}

TEST_F(ZmpText, TaskLinesOutOfPlaceAreIgnored) {
    gpsr::CZmpWaypointList waypoints;
    gpsr::CZmpTaskList tasks;
    // The zone, point and options lines ahead of the first task have nothing to attach to and are
    // dropped. My Options then opens a task with points A and B, and later lines apply to it only
    // if their number fits: ObsZone=0 means B, while 1, -2, 99999999999 and Point=7 fall outside.
    const std::wstring text = L"name,lat,lon\r\n"
                              L"\"A\",4600.000N,00800.000E\r\n"
                              L"-----Related Tasks-----\r\n"
                              L"ObsZone=0,Style=1,R1=1km\r\n" // before any task
                              L"Point=0,\"X\",4600.000N,00800.000E\r\n"
                              L"Options,TaskTime=60s\r\n"
                              L"\"My Options\",\"A\",\"B\"\r\n" // a task, whatever its name
                              L"ObsZone=0,Style=1,R1=1km\r\n"   // point 1: the last
                              L"ObsZone=1,Style=1,R1=2km\r\n"   // beyond the task
                              L"ObsZone=-2,Style=1,R1=1km\r\n"
                              L"ObsZone=99999999999,Style=1\r\n"
                              L"Point=7,\"X\",4600.000N,00800.000E\r\n"
                              L"Point=1,\"B2\",4601.000N,00801.000E\r\n"
                              L"Point=0,\"X\",bad,00800.000E\r\n";
    ASSERT_EQ(gpsr::CZmpText::Read(text, waypoints, &tasks, m_units), 1);
    ASSERT_EQ(tasks.GetCount(), 1);
    const gpsr::CZmpTask& task = *tasks.GetAt(0);
    EXPECT_EQ(task.name, L"My Options");
    // The 60 seconds came before the task and must not be carried over to it.
    EXPECT_EQ(task.options.taskTime, 0);
    ASSERT_EQ(task.points.size(), 2U);
    // Still the waypoint of the list: neither the early Point=0 line nor the one with a bad
    // latitude has replaced or renamed it.
    EXPECT_EQ(task.points[0].waypoint, waypoints.GetAt(0));
    EXPECT_EQ(task.points[0].zone, nullptr);
    ASSERT_NE(task.points[1].zone, nullptr);
    // The 1km of ObsZone=0. A 2000 here would mean that ObsZone=1 had been moved to the last
    // point.
    EXPECT_EQ(task.points[1].zone->r1, 1000);
    // A point line fills the task's own waypoint; one whose coordinates do not read changes
    // nothing.
    EXPECT_EQ(task.points[1].waypoint->name, L"B2");
    EXPECT_NEAR(task.points[1].waypoint->lat, Minutes(46, 1.0), 1e-9);
    EXPECT_EQ(waypoints.GetAt(0)->name, L"A");
}

} // namespace
