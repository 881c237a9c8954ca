/*
 * Checks the texts that CNavBoxValues::Format writes into the navigation boxes of a default map
 * profile. The fixture's helpers build one consistent flight: a glide in the history with the
 * optimiser run over it, then an aircraft, a target, a task, a thermal and an airspace, so that
 * the expected texts follow from its numbers. Format gets the aircraft and the target as arguments
 * and the rest through the pointers in Sources. SetPlane must run before StartTask, whose times
 * count back from the aircraft's. The texts also depend on the global units, which ScopedUnits
 * sets for one scope.
 */
#include "live/display/NavBoxValues.h"
#include "config/settings/Settings.h"
#include "config/symbols/DefaultSymbols.h"
#include "config/symbols/NavBoxSym.h"
#include "core/base/Globals.h"
#include "core/base/ZelTime.h"
#include "core/geo/Geometry.h"
#include "core/geo/Units.h"
#include "core/text/Format.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/airspace/AirspaceSamples.h"
#include "live/computer/FltOpt.h"
#include "live/computer/HistBuf.h"
#include "live/computer/Thermals.h"
#include "live/state/PlaneData.h"
#include "live/state/PlaneTexts.h"
#include "navdata/target/TargetData.h"
#include "navdata/target/TeamPoint.h"
#include "navdata/task/Task.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
// Times are in days, so one second is 1/86400. Distances are in metres, speeds in m/s and angles
// in radians.
constexpr double kSecond = 1.0 / 86400.0;
// Turns metres north into radians of latitude: one step of 300 m is 300 / 6370775, about
// 0.0000471.
constexpr double kEarthRadius = 6370775.019839136;
// The glide in the history: a fix every 10 s, 300 m north each, 10 m lower each.
constexpr int kGlideFixes = 19;
// Nineteen fixes make 18 steps: 5400 m in 180 s, which agrees with the ground speed of 30 m/s, and
// 180 m of height lost.
constexpr double kGlideStep = 300.0;

// The units of a test, put back afterwards.
class ScopedUnits {
public:
    // The old units are taken in the initialiser list, before anything changes. The names are set
    // on a local object and Update is called before SetUnits, so no half-changed configuration is
    // in force.
    ScopedUnits(const wchar_t* distance, const wchar_t* altitude, const wchar_t* speed,
                const wchar_t* vario)
        : m_before(Units()) {
        UnitConfig units = UnitConfig::Metric();
        units.distance.name = distance;
        units.altitude.name = altitude;
        units.speed.name = speed;
        units.xcSpeed.name = speed;
        units.vario.name = vario;
        units.Update();
        SetUnits(units);
    }
    ~ScopedUnits() { SetUnits(*m_before); }
    ScopedUnits(const ScopedUnits&) = delete;
    ScopedUnits& operator=(const ScopedUnits&) = delete;

private:
    std::shared_ptr<const UnitConfig> m_before;
};

// The forty-one boxes of a new map profile, by id.
struct Boxes {
    std::vector<std::unique_ptr<CMapSym>> symbols =
        MakeDefaultMapSymbols(0, NavBoxUnitNames{L"m/s", L"m", L"km/h", L"km"});
    std::map<int, CNavBoxSym*> byId;
    // byId only borrows: the objects belong to symbols, so a box may be used no longer than its
    // Boxes. Symbols of other types are passed over. Two boxes with the same id would leave one
    // entry, which the count in the table test would show.
    Boxes() {
        for (const auto& symbol : symbols) {
            if (auto* box = dynamic_cast<CNavBoxSym*>(symbol.get())) {
                byId[box->GetId()] = box;
            }
        }
    }
};

// What a box shows: title, value line and unit line.
struct Shown {
    std::wstring title;
    std::wstring value;
    std::wstring unit;
};

// Copies the texts, because FormatAll destroys its boxes before the caller looks at the result.
Shown ShownBy(const CNavBoxSym& box) {
    return Shown{box.GetName(), box.GetValueText(), box.GetUnitText()};
}

class NavBoxValuesTest : public ::testing::Test {
protected:
    // UpdatePolar follows the polar, MacCready, bugs and load values, because the working polar is
    // made from the settings. The offset of 2/24 of a day turns 12:03:07 UTC into the 14:03:07 of
    // the clock box, and statTime, 3600 s, gives the title 60'.Sp. The history needs its room
    // before the first AddSample.
    NavBoxValuesTest() {
        m_settings.system.polar = CGliderPolar::Default();
        m_settings.flightProps.mc = 1.0;
        m_settings.flightProps.bugs = 0.0;
        m_settings.flightProps.load = 0.0;
        m_settings.UpdatePolar();
        m_settings.utcOffset = 2.0 / 24.0;
        m_settings.system.statTime = 3600;
        m_settings.system.optLegs = 0;
        m_settings.team.origLat = 47.0 * kDeg;
        m_settings.team.origLon = 11.0 * kDeg;
        m_settings.team.pwd = 7;
        m_start = DateFromYmd(2026, 7, 1) + TimeFromHms(12, 0, 7, 0);
        m_history.Allocate(2000);
    }

    const WorkingPolar& Polar() const { return m_settings.workingPolar; }

    // The glide into the history, then the optimiser over it.
    void FlyGlide() {
        // One object is refilled for each fix. The last one, k = 18, lies 5400 m north of the
        // first at 1820 m. The 1.5 m/s is the same in each, and box 21 shows it as +1.5.
        CPlaneData fix;
        for (int k = 0; k < kGlideFixes; ++k) {
            fix.time = m_start + k * 10 * kSecond;
            fix.latitude = test::zmb::Lat(50) + k * kGlideStep / kEarthRadius;
            fix.longitude = test::zmb::Lon(500);
            fix.baroAltitude = 2000.0 - 10.0 * k;
            fix.energyAltitude = fix.baroAltitude;
            fix.groundSpeed = 30.0;
            fix.track = 0.0;
            fix.vario[0] = 1.5;
            fix.varioCount = 1;
            fix.flags = kPlaneFlying | kPlaneFlightStarted;
            m_history.AddSample(fix, false);
        }
        // Update returns a positive number while work is left, so the empty loop runs the
        // optimiser to its end.
        while (m_optimiser.Update(m_history, false) > 0) {
        }
    }

    // The aircraft at the glide's last fix, with its own figures.
    void SetPlane() {
        // The same moment and place as the last fix of the glide, but with its own altitude: 1500
        // m over ground at 400 m gives the 1100 m of box 25, and as 4921 ft it shows in hundreds
        // as 49.2.
        m_plane.time = m_start + (kGlideFixes - 1) * 10 * kSecond; // 12:03:07 UTC
        m_plane.latitude = test::zmb::Lat(50) + (kGlideFixes - 1) * kGlideStep / kEarthRadius;
        m_plane.longitude = test::zmb::Lon(500);
        m_plane.baroAltitude = 1500.0;
        m_plane.terrainElevation = 400.0;
        m_plane.groundSpeed = 30.0;
        // The tenths of a degree show the rounding: 90.2 becomes 90 and the wind's 270.4 becomes
        // 270. Likewise 28 m/s is 100.8 km/h, shown as 101.
        m_plane.track = 90.2 * kDeg;
        m_plane.airspeed = 28.0;
        m_plane.windDirection = 270.4 * kDeg;
        m_plane.windSpeed = 5.0;
        m_plane.vario[0] = 2.0;
        m_plane.varioCount = 1;
        m_plane.fixStatus = kFix3D;
        m_plane.satellites = 8;
    }

    void SetTarget() {
        m_target.name = L"Home";
        m_target.code = L"HOM";
        m_target.dist = 25000.0;
        m_target.bearing = 45.3 * kDeg;
        m_target.relBearing = -30.4 * kDeg;
        m_target.arrAlt = 300.0;
        m_target.reqAlt = 800.0;
        m_target.arrAltMc0 = 500.0;
        m_target.ldText = L"31";
        // 12:03:07 plus 1:02:30 is 13:05:37 UTC, so the arrival box reads 15:05 and 37 in local
        // time.
        m_target.ete = TimeFromHms(1, 2, 30, 0);
        // Negative means a tailwind, here 2 m/s, which RequiredMc adds to the speed.
        m_target.headwind = -2.0;
    }

    // A task started half an hour ago, 45 km flown, with a task time of 3 hours.
    void StartTask() {
        ASSERT_NE(m_task.AddPoint(false), nullptr);
        ASSERT_NE(m_task.AddPoint(false), nullptr);
        CTaskPoint* start = m_task.GetPoint(0);
        // 45 km in these 1800 s is 90 km/h, and the task time of 3 h has 2:30:00 left. Box 56
        // shows the remaining 120 km over that rest, 48 km/h, and box 46 shows 1:27:57 less
        // 2:30:00, which is -1:02:03.
        start->reachTime = m_plane.time - 1800 * kSecond;
        start->zone.exitTime = start->reachTime;
        m_task.active = 1;
        m_task.achievedDist = 45000.0;
        m_task.options.taskTime = 3 * 3600;
        m_task.remainingDist = 120000.0;
        m_task.glideMargin = -200.0;
        m_task.ete = TimeFromHms(1, 27, 57, 0);
        m_task.ldText = L"45";
    }

    void ClimbThermal() {
        CPlaneData climb;
        climb.time = m_start - 600 * kSecond;
        // The climb begins ten minutes before the glide: 125 m of energy altitude in 50 s is 2.5
        // m/s, or 492 feet per minute.
        climb.energyAltitude = 1000.0;
        m_thermals.Update(climb);
        m_thermals.UpdateLast(climb, false);
        climb.time += 50 * kSecond;
        climb.energyAltitude = 1125.0;
        m_thermals.UpdateLast(climb, false);
    }

    void OpenAirspace() {
        test::zmb::OpenOk(m_airspace, test::zmb::WriteSamples(m_dir));
        // At a distance of 0 box 54 shows a height text, "Above 500", in place of a distance.
        m_airspace.SetNearest(m_airspace.GetRecord(test::zmb::kSquare), 0.0);
    }

    NavBoxSources Sources() {
        // Holds plain pointers into the fixture and owns nothing, so one object serves a whole
        // test and sees later changes to the settings, the task or the stores.
        NavBoxSources sources;
        sources.settings = &m_settings;
        sources.task = &m_task;
        sources.history = &m_history;
        sources.optimiser = &m_optimiser;
        sources.thermals = &m_thermals;
        sources.airspace = &m_airspace;
        sources.positionSource = kSourceSerial;
        return sources;
    }

    // Every box of a new profile formatted once with these sources.
    std::map<int, Shown> FormatAll(const NavBoxSources& sources) {
        // New boxes and a new CNavBoxValues for each call. The largest triangle is kept in its box
        // and the smoothed speed to fly in CNavBoxValues, so neither carries over from one set of
        // units to the next.
        Boxes boxes;
        std::map<int, Shown> shown;
        CNavBoxValues values;
        for (const auto& [id, box] : boxes.byId) {
            values.Format(*box, m_plane, m_target, sources);
            shown[id] = ShownBy(*box);
        }
        return shown;
    }

    // The MacCready value that flies the target's distance over the height above it.
    double RequiredMc() const {
        const WorkingPolar& p = Polar();
        // x is the glide ratio needed over the ground, 25000 / 1100 = 22.7, and y is the tailwind,
        // 2 m/s. The polar gives the sink as A v v + B v + C, and sink divided by the ground speed
        // v + y must equal 1 / x.
        const double x = m_target.dist / (m_target.arrAlt + m_target.reqAlt);
        const double y = -m_target.headwind;
        // A v v + B v + C = (v + y) / x, the larger root.
        const double b = p.B - 1.0 / x;
        const double c = p.C - y / x;
        const double v = (-b + std::sqrt(b * b - 4.0 * p.A * c)) / (2.0 * p.A);
        // At the best speed the MacCready value is v times the slope of the sink curve, less the
        // sink: v (2 A v + B) - (A v v + B v + C), which leaves A v v - C. With the fixture's
        // target this is about 3.36 m/s.
        return p.A * v * v - p.C;
    }

    // Declared before the airspace store, so that the directory goes only after the store that
    // reads files in it has been destroyed.
    test::TempDir m_dir;
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_useSettings{m_settings};
    CPlaneData m_plane;
    CTargetData m_target;
    CTask m_task{L"Task"};
    CHistBuf m_history;
    CFltOpt m_optimiser;
    CThermals m_thermals;
    CAirspaceContainer m_airspace;
    double m_start = 0.0;
};

// A null value means that the test computes the text itself, because it comes from the polar or
// from the team code.
struct Row {
    int id;
    const wchar_t* value;
    const wchar_t* unit;
    const wchar_t* valueUs; // feet, knots, nautical miles, feet per minute
    const wchar_t* unitUs;
};

TEST_F(NavBoxValuesTest, EveryKindShowsItsFigureInTheUnitsChosen) {
    FlyGlide();
    SetPlane();
    SetTarget();
    StartTask();
    ClimbThermal();
    OpenAirspace();

    const WorkingPolar& p = Polar();
    const double netto = m_plane.vario[0] + p.PolarSink(m_plane.airspeed, 0.0);
    const double stf = p.Vms; // a vario above the MacCready value: the speed of least sink
    const double mc = RequiredMc();
    // Encode and TeamSettings take the longitude first, unlike GeoPoint, which takes the latitude
    // first.
    const std::wstring team = CTeamPoint::Encode(m_plane.longitude, m_plane.latitude,
                                                 TeamSettings{11.0 * kDeg, 47.0 * kDeg, 7});
    ASSERT_NE(team, L"----");

    // clang-format off
    const Row rows[] = {
        {20, L"+2.0",  L"m/s",  L"+394", L"fpm"},
        {21, L"+1.5",  L"m/s",  L"+295", L"fpm"},
        {22, L"+2.5",  L"m/s",  L"+492", L"fpm"},
        {57, nullptr,  L"m/s",  nullptr, L"fpm"},   // netto
        {23, L"1500",  L"m",    L"4921", L"ft"},
        {24, L"400",   L"m",    L"1312", L"ft"},
        {25, L"1100",  L"m",    L"3609", L"ft"},
        {26, L"49.2",  L"100ft", L"49.2", L"100ft"},
        {27, L"108",   L"km/h", L"58",   L"kts"},
        {28, L"101",   L"km/h", L"54",   L"kts"},
        {51, nullptr,  L"km/h", nullptr, L"kts"},   // speed to fly
        {29, L"90\u00B0", L"true", L"90\u00B0", L"true"},
        {30, L"30",    L"-",    L"30",   L"-"},
        {31, L"14:03", L"07",   L"14:03", L"07"},
        {52, L"3D/8",  L"-",    L"3D/8", L"-"},
        {32, L"5.40",  L"km",   L"2.91", L"nm"},
        {33, L"10.8",  L"km",   L"5.83", L"nm"},
        {34, L"25.0",  L"km",   L"13.5", L"nm"},
        {35, L"300",   L"m",    L"984",  L"ft"},
        {59, L"800",   L"m",    L"2625", L"ft"},
        {36, L"45\u00B0", L"true", L"45\u00B0", L"true"},
        {37, L"\u00AB30\u00B0", L"true", L"\u00AB30\u00B0", L"true"},
        {38, L"15:05", L"37",   L"15:05", L"37"},
        {39, L" 1:02", L"30",   L" 1:02", L"30"},
        {40, L"31",    L"-",    L"31",   L"-"},
        {53, L"Home",  L"HOM",  L"Home", L"HOM"},
        {42, L"120",   L"km",   L"64.8", L"nm"},
        {43, L"-200",  L"m",    L"-656", L"ft"},
        {45, L"15:31", L"04",   L"15:31", L"04"},
        {44, L" 1:27", L"57",   L" 1:27", L"57"},
        {47, L" 2:30", L"00",   L" 2:30", L"00"},
        {46, L"-1:02", L"03",   L"-1:02", L"03"},
        {48, L"45",    L"-",    L"45",   L"-"},
        {49, L"90",    L"km/h", L"49",   L"kts"},
        {56, L"48",    L"km/h", L"26",   L"kts"},
        {50, L"90",    L"km/h", L"49",   L"kts"},
        {55, nullptr,  L"m/s",  nullptr, L"fpm"},   // required MacCready
        {41, L"270\u00B0/18", L"km/h", L"270\u00B0/10", L"kts"},
        {54, L"Above 500", L"m", L"Above 1640", L"ft"},
        {58, L"7/18",  L"km/h", L"4/10", L"kts"},
        {60, nullptr,  L"-",    nullptr, L"-"},     // team code
    };
    // clang-format on
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(kDefaultNavBoxCount));

    for (const bool us : {false, true}) {
        SCOPED_TRACE(us ? "feet, knots, nautical miles" : "metres, km/h, km");
        // Both branches build their object directly in units, so this works although ScopedUnits
        // cannot be copied. It must stand before FormatAll and the computed texts, since both are
        // written in the units in force.
        const ScopedUnits units = us ? ScopedUnits(L"nm", L"ft", L"kts", L"fpm")
                                     : ScopedUnits(L"km", L"m", L"km/h", L"m/s");
        const std::map<int, Shown> shown = FormatAll(Sources());
        ASSERT_EQ(shown.size(), std::size(rows)) << "one row per kind of box";
        const std::map<int, std::wstring> computed = {
            {57, FormatVarioSigned(netto, false)},
            {51, FormatSpeedShort(stf, false)},
            {55, FormatVarioSigned(mc, false)},
            {60, team},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.id);
            ASSERT_EQ(shown.count(row.id), 1u);
            const Shown& s = shown.at(row.id);
            const wchar_t* value = us ? row.valueUs : row.value;
            EXPECT_EQ(s.value, value != nullptr ? std::wstring(value) : computed.at(row.id));
            EXPECT_EQ(s.unit, us ? row.unitUs : row.unit);
        }
        // The boxes that name what they show.
        EXPECT_EQ(shown.at(33).title, L"Tri");
        EXPECT_EQ(shown.at(50).title, L"60'.Sp");
        EXPECT_EQ(shown.at(54).title, L"CTR SQUARE");
    }
    // The figures the table takes from the polar, by hand: netto 2 + 0.74, speed to fly the
    // speed of least sink (about 75 km/h), required MacCready about 3.4 m/s.
    EXPECT_NEAR(netto, 2.74, 0.01);
    EXPECT_NEAR(stf * 3.6, 74.7, 0.5);
    EXPECT_NEAR(mc, 3.36, 0.05);
    // The team code names the aircraft's position.
    CTargetData decoded;
    ASSERT_TRUE(CTeamPoint::Decode(decoded, team, TeamSettings{11.0 * kDeg, 47.0 * kDeg, 7}));
    double distance = 0.0;
    double bearing = 0.0;
    ASSERT_TRUE(
        DistanceBearing(distance, bearing, GeoPoint{decoded.lat, decoded.lon}, m_plane.Position()));
    EXPECT_LT(distance, 1000.0);
}

TEST_F(NavBoxValuesTest, UnknownInputsShowTheUnknownTexts) {
    // No aircraft figure, no target, and none of the stores.
    m_plane.fixStatus = kFixNoData;
    // The store pointers stay unset, so each box has to do without its source. The expected texts
    // differ by box: dashes, N/A, an empty text, or 0.00 for the triangle, often with the unit
    // still shown.
    NavBoxSources sources;
    sources.positionSource = kSourceSerial;
    const ScopedUnits units(L"km", L"m", L"km/h", L"m/s");
    // clang-format off
    const std::map<int, std::pair<std::wstring, std::wstring>> expected = {
        {20, {L"---", L"m/s"}}, {21, {L"---", L"m/s"}}, {22, {L"N/A", L"m/s"}},
        {57, {L"---", L"m/s"}}, {23, {L"---", L"m"}}, {24, {L"N/A", L"m"}},
        {25, {L"N/A", L"m"}}, {26, {L"N/A", L"100ft"}}, {27, {L"---", L"km/h"}},
        {28, {L"---", L"km/h"}}, {51, {L"---", L"km/h"}}, {29, {L"---\u00B0", L"true"}},
        {30, {L"N/A", L"-"}}, {31, {L"--:--", L"--"}}, {52, {L"NODATA", L"-"}},
        {32, {L"---", L"km"}}, {33, {L"0.00", L"km"}}, {34, {L"---", L"km"}},
        {35, {L"---", L"m"}}, {59, {L"---", L"m"}}, {36, {L"---\u00B0", L"true"}},
        {37, {L"N/A", L"true"}}, {38, {L"--:--", L"--"}}, {39, {L"--:--", L"--"}},
        {40, {L"N/A", L"-"}}, {53, {L"", L""}}, {42, {L"---", L"km"}}, {43, {L"---", L"m"}},
        {45, {L"--:--", L"--"}}, {44, {L"--:--", L"--"}}, {47, {L"--:--", L"--"}},
        {46, {L"--:--", L"--"}}, {48, {L"N/A", L"-"}}, {49, {L"---", L"km/h"}},
        {56, {L"---", L"km/h"}}, {50, {L"---", L"km/h"}}, {55, {L"---", L"m"}},
        {41, {L"---\u00B0/---", L"km/h"}}, {54, {L"N/A", L"-"}}, {58, {L"", L"km/h"}},
        {60, {L"----", L"-"}},
    };
    // clang-format on
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kDefaultNavBoxCount));
    const std::map<int, Shown> shown = FormatAll(sources);
    for (const auto& [id, lines] : expected) {
        SCOPED_TRACE(id);
        EXPECT_EQ(shown.at(id).value, lines.first);
        EXPECT_EQ(shown.at(id).unit, lines.second);
    }
    EXPECT_EQ(shown.at(54).title, L"As.Dis");

    // With the stores but nothing in them, and a task that has not started.
    const std::map<int, Shown> empty = FormatAll(Sources());
    // With an optimiser that has found nothing, box 32 changes from dashes to 0.00. The other
    // boxes checked here show the same text as without the stores.
    EXPECT_EQ(empty.at(21).value, L"---");
    EXPECT_EQ(empty.at(22).value, L"N/A");
    EXPECT_EQ(empty.at(32).value, L"0.00");
    EXPECT_EQ(empty.at(33).value, L"0.00");
    EXPECT_EQ(empty.at(54).value, L"N/A");
    EXPECT_EQ(empty.at(50).value, L"---");
    EXPECT_EQ(empty.at(46).value, L"--:--");
}

TEST_F(NavBoxValuesTest, TimesOfAnUnknownOrWildDurationShowDashes) {
    SetPlane();
    SetTarget();
    const NavBoxSources sources = Sources();
    CNavBoxValues values;
    Boxes boxes;
    // Converting a double that does not fit into an integer is undefined in C++, so such durations
    // must be refused before they are split into hours and seconds. NaN needs care too, as it
    // fails both "too small" and "too large". 365 days would fit, but still shows dashes.
    for (const double ete : {UnknownValue, std::nan(""), 1.0e300, -1.0e300, 365.0}) {
        SCOPED_TRACE(ete);
        m_target.ete = ete;
        for (const int id : {38, 39}) {
            values.Format(*boxes.byId.at(id), m_plane, m_target, sources);
            EXPECT_EQ(boxes.byId.at(id)->GetValueText(), L"--:--");
            EXPECT_EQ(boxes.byId.at(id)->GetUnitText(), L"--");
        }
    }
    // The aircraft's own time unknown: the clock and the arrival times are unknown too.
    SetTarget();
    m_plane.time = UnknownValue;
    for (const int id : {31, 38}) {
        values.Format(*boxes.byId.at(id), m_plane, m_target, sources);
        EXPECT_EQ(boxes.byId.at(id)->GetValueText(), L"--:--");
        EXPECT_EQ(boxes.byId.at(id)->GetUnitText(), L"--");
    }
}

TEST_F(NavBoxValuesTest, ShortDurationsTakeTheMinutesFormInTwoLineBoxes) {
    SetPlane();
    m_target.ete = TimeFromHms(0, 50, 5, 0);
    CNavBoxValues values;
    Boxes boxes;
    CNavBoxSym& ete = *boxes.byId.at(39);
    values.Format(ete, m_plane, m_target, Sources());
    EXPECT_EQ(ete.GetValueText(), L" 0:50");
    EXPECT_EQ(ete.GetUnitText(), L"05");
    ete.SetNumLines(2);
    values.Format(ete, m_plane, m_target, Sources());
    // With two lines the seconds move into the value, and the unit text is left empty.
    EXPECT_EQ(ete.GetValueText(), L"50'05\"");
    EXPECT_EQ(ete.GetUnitText(), L"");
    // From an hour on the hours show in any box.
    m_target.ete = TimeFromHms(1, 0, 5, 0);
    values.Format(ete, m_plane, m_target, Sources());
    EXPECT_EQ(ete.GetValueText(), L" 1:00");
    EXPECT_EQ(ete.GetUnitText(), L"05");
}

TEST_F(NavBoxValuesTest, TheTriangleBoxKeepsItsLargestTriangleInMetres) {
    CNavBoxValues values;
    Boxes boxes;
    CNavBoxSym& tri = *boxes.byId.at(33);
    FlyGlide();
    SetPlane();
    // A triangle of 312 km seen before, then the optimiser's 10.8 km.
    tri.SetKeptValue(312000.0);
    {
        const ScopedUnits units(L"km", L"m", L"km/h", L"m/s");
        // The larger of the kept and the new figure is shown, so 312 km stays over 10.8 km.
        values.Format(tri, m_plane, m_target, Sources());
        EXPECT_EQ(tri.GetValueText(), L"312");
    }
    {
        // In nautical miles the same triangle: never the shown "312" read back as miles.
        const ScopedUnits units(L"nm", L"ft", L"kts", L"fpm");
        values.Format(tri, m_plane, m_target, Sources());
        // 312000 / 1852 is 168.47, shown as 168. The kept figure itself must come through
        // unchanged, to the last digit.
        EXPECT_EQ(tri.GetValueText(), L"168");
        EXPECT_DOUBLE_EQ(tri.GetKeptValue(), 312000.0);
    }
    // Without an optimiser result it starts again from 0.
    m_optimiser.Reset();
    values.Format(tri, m_plane, m_target, Sources());
    EXPECT_EQ(tri.GetValueText(), L"0.00");
    // The second call proves that the kept 312 km is gone and was not just passed over once.
    values.Format(tri, m_plane, m_target, Sources());
    EXPECT_EQ(tri.GetValueText(), L"0.00");
}

TEST_F(NavBoxValuesTest, AnFaiTriangleFlownNamesItself) {
    // An equilateral triangle of 20 km legs flown at 30 m/s, a fix every 10 s: every two-leg
    // route through its corners is two sides, and its corners make the FAI triangle of 60 km.
    const GeoPoint a{47.0 * kDeg, 11.0 * kDeg};
    // The third corner is filled in on the next line, and the first stands again at the end to
    // close the triangle. Each leg is a third of the whole, above the 28 % that the general FAI
    // rule asks of the shortest leg.
    GeoPoint corners[4] = {a, DestinationPoint(a, 20000.0, 0.0), {}, a};
    corners[2] = DestinationPoint(a, 20000.0, 60.0 * kDeg);
    CPlaneData fix;
    double time = m_start;
    for (int leg = 0; leg < 3; ++leg) {
        double distance = 0.0;
        double bearing = 0.0;
        ASSERT_TRUE(DistanceBearing(distance, bearing, corners[leg], corners[leg + 1]));
        // 20 km at 30 m/s take about 667 s, hence 67 fixes of 10 s. step / 67 stays below 1, so a
        // corner is recorded once, as the start of the next leg, and the last fix lies about 300 m
        // short of the starting point. The tolerance of 600 m below leaves room for that.
        for (int step = 0; step < 67; ++step) {
            const GeoPoint at = DestinationPoint(corners[leg], distance * step / 67.0, bearing);
            fix.time = time;
            fix.latitude = at.lat;
            fix.longitude = at.lon;
            fix.flags = kPlaneFlying | kPlaneFlightStarted;
            m_history.AddSample(fix, false);
            time += 10 * kSecond;
        }
    }
    while (m_optimiser.Update(m_history, false) > 0) {
    }
    CNavBoxValues values;
    Boxes boxes;
    CNavBoxSym& tri = *boxes.byId.at(33);
    const ScopedUnits units(L"km", L"m", L"km/h", L"m/s");
    values.Format(tri, m_plane, m_target, Sources());
    EXPECT_EQ(tri.GetName(), L"TriFAI");
    EXPECT_NEAR(tri.GetKeptValue(), 60000.0, 600.0);
    EXPECT_EQ(tri.GetValueText(), FormatDistance(tri.GetKeptValue(), false));
}

TEST_F(NavBoxValuesTest, TheRecentSpeedTitleFollowsTheStatisticsWindow) {
    FlyGlide();
    SetPlane();
    const ScopedUnits units(L"km", L"m", L"km/h", L"m/s");
    CNavBoxValues values;
    Boxes boxes;
    CNavBoxSym& recent = *boxes.byId.at(50);
    // The title is the window in minutes, 1800 / 60 = 30. The speed divides by the time flown, not
    // by the window: 5400 m in 180 s is 108 km/h, where 1800 s would give 10.8.
    m_settings.system.statTime = 1800;
    values.Format(recent, m_plane, m_target, Sources());
    EXPECT_EQ(recent.GetName(), L"30'.Sp");
    // No task flown: the history's 5.4 km in its 180 s.
    EXPECT_EQ(recent.GetValueText(), L"108");
    m_settings.system.statTime = 3600;
    values.Format(recent, m_plane, m_target, Sources());
    EXPECT_EQ(recent.GetName(), L"60'.Sp");
    // A window of 0 gives no speed rather than a division by zero.
    m_settings.system.statTime = 0;
    values.Format(recent, m_plane, m_target, Sources());
    EXPECT_EQ(recent.GetValueText(), L"---");
}

TEST_F(NavBoxValuesTest, RequiredMcWithoutHeightAboveTheTargetShowsNothing) {
    SetPlane();
    const ScopedUnits units(L"km", L"m", L"km/h", L"m/s");
    CNavBoxValues values;
    Boxes boxes;
    CNavBoxSym& box = *boxes.byId.at(55);
    // arrAltMc0 tells whether the target can be reached at all; arrAlt plus reqAlt is the height
    // to glide from.
    struct Case {
        const char* name;
        double arrAltMc0;
        double arrAlt;
        double reqAlt;
        double dist;
        const wchar_t* value;
        const wchar_t* unit;
    };
    // Reach is judged first: a negative or unknown arrAltMc0 settles the text, in metres. Then
    // comes the height: -300 + 300 = 0 and -400 + 300 = -100 leave both lines empty, and an
    // unknown height gives dashes in m/s.
    const Case cases[] = {
        // At the target with no height to spare: no glide ratio (it would be infinite).
        {"height 0", 0.0, 0.0, 0.0, 0.0, L"", L""},
        {"height 0 at a distance", 0.0, -300.0, 300.0, 5000.0, L"", L""},
        {"below the target", 0.0, -400.0, 300.0, 5000.0, L"", L""},
        // Not even best glide reaches: the arrival altitude, below the target.
        {"out of reach", -250.0, -900.0, 1200.0, 30000.0, L"-900", L"m"},
        {"reach unknown", UnknownValue, 100.0, 100.0, 1000.0, L"---", L"m"},
        {"height unknown", 100.0, UnknownValue, 100.0, 1000.0, L"---", L"m/s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_target.arrAltMc0 = c.arrAltMc0;
        m_target.arrAlt = c.arrAlt;
        m_target.reqAlt = c.reqAlt;
        m_target.dist = c.dist;
        // An old text, so that a path which writes nothing would be noticed.
        box.SetValueText(L"old");
        values.Format(box, m_plane, m_target, Sources());
        EXPECT_EQ(box.GetValueText(), c.value);
        EXPECT_EQ(box.GetUnitText(), c.unit);
    }
}

TEST_F(NavBoxValuesTest, TheSpeedToFlyIsSmoothedOverTheProgram) {
    SetPlane();
    const ScopedUnits units(L"km", L"m", L"km/h", L"m/s");
    CNavBoxValues values;
    Boxes boxes;
    CNavBoxSym& box = *boxes.byId.at(51);
    // Nothing is kept yet, so the first speed is taken unsmoothed. The kept speed belongs to
    // values and not to the box, so the same object must be used for all the calls below.
    EXPECT_TRUE(IsUnknown(values.GetKeptSpeedToFly()));
    values.Format(box, m_plane, m_target, Sources());
    const double first = Polar().SpeedToFly(2.0, 1.0);
    EXPECT_DOUBLE_EQ(values.GetKeptSpeedToFly(), first);
    // Sinking air: the new speed counts one twenty-first.
    m_plane.vario[0] = -3.0;
    values.Format(box, m_plane, m_target, Sources());
    const double second = (20.0 * first + Polar().SpeedToFly(-3.0, 1.0)) / 21.0;
    EXPECT_DOUBLE_EQ(values.GetKeptSpeedToFly(), second);
    EXPECT_EQ(box.GetValueText(), FormatSpeedShort(second, false));
    // An unknown vario shows no speed and keeps what was kept.
    m_plane.varioCount = 0;
    // With varioCount at 0 the -3.0 still standing in vario[0] must not be used.
    values.Format(box, m_plane, m_target, Sources());
    EXPECT_EQ(box.GetValueText(), L"---");
    EXPECT_DOUBLE_EQ(values.GetKeptSpeedToFly(), second);
}

TEST_F(NavBoxValuesTest, TheAirspaceBoxNamesTheNearestAirspaceOrNone) {
    SetPlane();
    const ScopedUnits units(L"km", L"m", L"km/h", L"m/s");
    OpenAirspace();
    CNavBoxValues values;
    Boxes boxes;
    CNavBoxSym& box = *boxes.byId.at(54);
    m_airspace.SetNearest(m_airspace.GetRecord(test::zmb::kOpen), 2500.0);
    values.Format(box, m_plane, m_target, Sources());
    EXPECT_EQ(box.GetName(), L"OPEN SQUARE");
    EXPECT_EQ(box.GetValueText(), L"2.50");
    EXPECT_EQ(box.GetUnitText(), L"km");
    // A record the store does not know (a closed file) leaves no old name over the distance.
    m_airspace.Close();
    m_airspace.SetNearest(nullptr, 1200.0);
    // The same box still carries the title OPEN SQUARE. Without a record it must go back to
    // As.Dis, while the known distance still shows.
    values.Format(box, m_plane, m_target, Sources());
    EXPECT_EQ(box.GetName(), L"As.Dis");
    EXPECT_EQ(box.GetValueText(), L"1.20");
    m_airspace.SetNearest(nullptr, UnknownValue);
    values.Format(box, m_plane, m_target, Sources());
    EXPECT_EQ(box.GetValueText(), L"N/A");
    EXPECT_EQ(box.GetUnitText(), L"-");
}

TEST_F(NavBoxValuesTest, OtherSymbolsAndIdsAreLeftAsTheyAre) {
    SetPlane();
    CNavBoxValues values;
    // The default boxes have the ids 20 to 60, so 19 is just outside them and Format must write
    // neither line.
    CNavBoxSym other(L"Other", 19, L"", 0, true);
    other.SetValueText(L"keep");
    other.SetUnitText(L"this");
    values.Format(other, m_plane, m_target, Sources());
    EXPECT_EQ(other.GetValueText(), L"keep");
    EXPECT_EQ(other.GetUnitText(), L"this");
}

} // namespace
