// ctest-labels: locale
#include "navdata/waypoints/Wp.h"

#include "core/geo/Geometry.h"
#include "core/io/FileParser.h"
#include "core/text/Format.h"
#include "core/text/StrBuffer.h"
#include "navdata/target/TargetData.h"
#include "navdata/target/TeamPoint.h"
#include "navdata/waypoints/WpNameRules.h"
#include "navdata/waypoints/WpTestSupport.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace navtest;

constexpr GlidePolar kPolar{30.0, 1.0, 25.0, 0.75};

TEST(Wp, NewRecord) {
    CWp wp;
    for (const CWpText* text : {&wp.name, &wp.country, &wp.code, &wp.desc, &wp.freq}) {
        EXPECT_TRUE(text->IsSharedEmpty());
        EXPECT_TRUE(text->IsEmpty());
    }
    EXPECT_EQ(wp.style, kWpStyleUnknown);
    EXPECT_EQ(wp.flags, CWp::kRouteOwned);
    for (const double v : {wp.lat, wp.lon, wp.elev, wp.rwdir, wp.rwlen, wp.refDist}) {
        EXPECT_UNKNOWN(v);
    }
    const WpNavValues nav = wp.GetNav();
    for (const double v :
         {nav.dist, nav.bearing, nav.headwind, nav.reqAlt, nav.arrAlt, nav.arrAltMc0}) {
        EXPECT_UNKNOWN(v);
    }
}

TEST(Wp, StyleTable) {
    EXPECT_EQ(TableRowCount(WaypointStyleTable), kWpStyleCount);
    EXPECT_STREQ(TableTextOfId(WaypointStyleTable, kWpStyleSolidAirfield), L"Solid airfield");
    EXPECT_STREQ(TableTextOfId(WaypointStyleTable, kWpStyleIntersection), L"Intersection");
    EXPECT_EQ(WaypointStyleTable[kWpStyleNdb].stringId, 45461);
    for (int style = 0; style < kWpStyleCount; ++style) {
        EXPECT_EQ(IsAirfieldStyle(style), style == 3 || style == 5 || style == 6) << style;
    }
}

// Texts of the string block belong to the block: FreeStrings leaves them, CopyFrom and
// MakeOwnStrings make copies of their own.
TEST(Wp, SharedAndOwnTexts) {
    static const wchar_t block[] = L"Hahnweide\0EDST";
    CWp shared;
    shared.flags |= CWp::kSharedStrings;
    shared.name.Share(block);
    shared.code.Share(block + 10);
    shared.FreeStrings();
    EXPECT_EQ(shared.name.c_str(), block);

    CWp copy;
    copy.flags = CWp::kFreeSlot;
    copy.lat = 0.5;
    copy.SetNav(WpNavValues{1000.0, 0.1, 0.0, 50.0, 20.0, 30.0});
    copy.CopyFrom(shared);
    EXPECT_EQ(copy.name.View(), L"Hahnweide");
    EXPECT_TRUE(copy.name.IsOwn());
    EXPECT_EQ(copy.code.View(), L"EDST");
    EXPECT_TRUE(copy.desc.IsSharedEmpty());
    EXPECT_EQ(copy.flags, CWp::kFreeSlot); // flags and navigation values stay
    EXPECT_EQ(copy.GetNav().dist, 1000.0);
    EXPECT_UNKNOWN(copy.lat);
    copy.FreeStrings();
    EXPECT_TRUE(copy.name.IsSharedEmpty());

    shared.MakeOwnStrings();
    EXPECT_EQ(shared.flags & CWp::kSharedStrings, 0);
    EXPECT_TRUE(shared.name.IsOwn());
    EXPECT_NE(shared.name.c_str(), block);
    EXPECT_EQ(shared.name.View(), L"Hahnweide");
    EXPECT_TRUE(shared.country.IsSharedEmpty());

    // A text of a real string block.
    CStrBuffer strings(L"WaypointContainerStrings", 64);
    const wchar_t* text = strings.AddString(u"Dahn", 4);
    shared.name.Share(text);
    EXPECT_EQ(shared.name.View(), L"Dahn");
    EXPECT_FALSE(shared.name.IsOwn());
}

TEST(Wp, FillsATarget) {
    CWp wp;
    wp.name.Assign(L"Hahnweide");
    wp.code.Assign(L"EDST");
    wp.desc.Assign(L"Glider site");
    wp.lat = Deg(48.63);
    wp.lon = Deg(9.43);
    wp.elev = 353.0;
    CTargetData target;
    target.SetFrom(wp, false);
    EXPECT_EQ(target.kind, kTargetWaypoint);
    EXPECT_EQ(target.source, &wp);
    EXPECT_EQ(target.name, L"Hahnweide");
    EXPECT_EQ(target.code, L"EDST");
    EXPECT_EQ(target.desc, L"Glider site");
    EXPECT_EQ(target.lat, wp.lat);
    EXPECT_EQ(target.elev, 353.0);
}

TEST(Wp, DisplayName) {
    CWp wp;
    wp.name.Assign(L"  Kirchheim Teck ");
    wp.code.Assign(L"EDSK");
    CWpNameRules rules;
    EXPECT_EQ(wp.GetDisplayName(nullptr), L"Kirchheim Teck");
    EXPECT_EQ(wp.GetDisplayName(&rules), L"Kirchheim Teck");
    rules.useCode = true;
    EXPECT_EQ(wp.GetDisplayName(&rules), L"EDSK");
    wp.code.Clear();
    EXPECT_EQ(wp.GetDisplayName(&rules), L"Kirchheim Teck");
    rules.maxNameLen = 7;
    rules.upperCase = true;
    EXPECT_EQ(wp.GetDisplayName(&rules), L"KIRCH"); // "  Kirch", trimmed
}

TEST(Wp, RunwayText) {
    const struct {
        double degrees;
        const wchar_t* text;
    } cases[] = {
        {0.0, L"36/18"},   {4.0, L"36/18"},   {5.0, L"01/19"},   {94.0, L"09/27"},
        {175.0, L"18/36"}, {185.0, L"19/01"}, {355.0, L"36/18"}, {359.9, L"36/18"},
        {-20.0, L"34/16"}, {400.0, L"04/22"}, // outside one turn: taken as the same direction
    };
    CWp wp;
    EXPECT_EQ(wp.GetRunwayText(), L"--/--");
    for (const auto& c : cases) {
        wp.rwdir = Deg(c.degrees);
        EXPECT_EQ(wp.GetRunwayText(), c.text) << c.degrees;
    }
}

// Navigation values from a fix 30 km west of the point (30047.787 m by GeodSolve) at a glide
// altitude of 1500 m, the point at 300 m.
TEST(Wp, NavigationValues) {
    CWp wp;
    wp.lat = Deg(47.5);
    wp.lon = Deg(8.9);
    wp.elev = 300.0;
    TargetFix fix = FixAt(47.5, 8.5, 1500.0);
    wp.UpdateNavValues(fix, kPolar);
    WpNavValues nav = wp.GetNav();
    EXPECT_NEAR(nav.dist, 30047.787140488, 1e-3);
    EXPECT_NEAR(nav.bearing, Deg(89.85254425928649), 5e-7);
    EXPECT_EQ(nav.headwind, 0.0);
    EXPECT_NEAR(nav.reqAlt, 1001.592904683, 1e-4);
    EXPECT_NEAR(nav.arrAlt, 198.407095317, 1e-4);
    EXPECT_NEAR(nav.arrAltMc0, 298.566385785, 1e-4);

    // 10 m/s from ahead.
    fix.windDirection = nav.bearing;
    fix.windSpeed = 10.0;
    wp.UpdateNavValues(fix, kPolar);
    nav = wp.GetNav();
    EXPECT_NEAR(nav.headwind, 10.0, 1e-12);
    EXPECT_NEAR(nav.arrAlt, -302.389357024, 1e-4);

    // As fast as the glider at best glide, then at the MacCready speed: out of reach.
    fix.windSpeed = 25.0;
    wp.UpdateNavValues(fix, kPolar);
    nav = wp.GetNav();
    EXPECT_LT(nav.arrAlt, 0.0);
    EXPECT_UNKNOWN(nav.arrAltMc0);
    fix.windSpeed = 30.0;
    wp.UpdateNavValues(fix, kPolar);
    nav = wp.GetNav();
    EXPECT_UNKNOWN(nav.reqAlt);
    EXPECT_UNKNOWN(nav.arrAlt);
    EXPECT_UNKNOWN(nav.arrAltMc0);

    // Without the elevation no arrival heights; without a position nothing at all.
    wp.elev = UnknownValue;
    fix.windSpeed = 0.0;
    wp.UpdateNavValues(fix, kPolar);
    nav = wp.GetNav();
    EXPECT_GT(nav.reqAlt, 0.0);
    EXPECT_UNKNOWN(nav.arrAlt);
    fix.lat = UnknownValue;
    wp.UpdateNavValues(fix, kPolar);
    nav = wp.GetNav();
    EXPECT_UNKNOWN(nav.dist);
    EXPECT_UNKNOWN(nav.bearing);
    EXPECT_UNKNOWN(nav.reqAlt);
    EXPECT_UNKNOWN(nav.arrAlt);
    EXPECT_EQ(nav.headwind, 0.0);
}

TEST(Wp, ColumnTexts) {
    ScopedSettings settings;
    settings->team.origLat = Deg(47.5);
    settings->team.origLon = Deg(8.5);
    CWp wp;
    wp.name.Assign(L"Hornberg");
    wp.freq.Assign(L"122.475");
    wp.elev = 690.0;
    const GeoPoint p = DestinationPoint(GeoPoint{Deg(47.5), Deg(8.5)}, 12340.0, Deg(45.1));
    wp.lat = p.lat;
    wp.lon = p.lon;
    wp.SetNav(WpNavValues{20000.0, 0.5, 0.0, 800.0, 200.0, -20.0});
    const struct {
        int kind;
        int maxChars;
        const wchar_t* text;
    } cases[] = {
        {0, 0, L""},     {1, 0, L"Hornberg"}, {1, 4, L"Horn"},    {2, 0, L"Hornberg"},
        {3, 0, L"690m"}, {4, 0, L"+200m"},    {5, 0, L"800m"},    {6, 0, L"+200"},
        {7, 0, L"20"},   {8, 0, L"4I3F"},     {9, 0, L"122.475"}, {10, 0, L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wp.GetColumnText(c.kind, c.maxChars), c.text) << c.kind;
    }
    wp.code.Assign(L"HORNB");
    EXPECT_EQ(wp.GetColumnText(CWp::kColumnCode, 3), L"HOR");

    // Unknown values.
    wp.SetNav(WpNavValues{});
    EXPECT_EQ(wp.GetColumnText(CWp::kColumnArrival, 0), L"---m");
    EXPECT_EQ(wp.GetColumnText(CWp::kColumnArrivalMc, 0), L"---");
    EXPECT_EQ(wp.GetColumnText(CWp::kColumnGlideRatio, 0), L"N/A");
}

// Column 6 above the glide at best glide: the MacCready value at which the glide arrives
// exactly. Arriving at 0 m at the MacCready setting, that is the setting itself, with and
// without a headwind.
TEST(Wp, ExactArrivalMacCready) {
    ScopedSettings settings;
    settings->flightProps.mc = 1.5;
    settings->UpdatePolar();
    const WorkingPolar& polar = settings->workingPolar;
    for (const double headwind : {0.0, 6.0, -6.0}) {
        const double dist = 25000.0;
        const double reqAlt = dist * polar.sinkAtMc / (polar.speedAtMc - headwind);
        CWp wp;
        wp.SetNav(WpNavValues{dist, 0.0, headwind, reqAlt, 0.0, 150.0});
        EXPECT_EQ(wp.GetColumnText(CWp::kColumnArrivalMc, 0), L"+1.5m/s") << headwind;
    }
    // No height above the point: "N/A".
    CWp wp;
    wp.SetNav(WpNavValues{25000.0, 0.0, 0.0, 700.0, -700.0, 10.0});
    EXPECT_EQ(wp.GetColumnText(CWp::kColumnArrivalMc, 0), L"N/A");
}

TEST(Wp, PointLines) {
    CWp wp;
    EXPECT_EQ(wp.FormatPointLine(3), L"");
    ASSERT_TRUE(wp.ParsePointText(L"Point=3,Name=Turn A,Lat=4730.000N,Lon=00830.500E,Elev=500m"));
    EXPECT_EQ(wp.name.View(), L"Turn A");
    EXPECT_NEAR(wp.lat, Deg(47.5), 1e-12);
    EXPECT_NEAR(wp.lon, Deg(8.0 + 30.5 / 60.0), 1e-12);
    EXPECT_EQ(wp.elev, 500.0);
    EXPECT_EQ(wp.FormatPointLine(3), L"Point=3,Lat=4730.000N,Lon=00830.500E,Elev=500.0m");

    // A height just below zero is written as zero: "-0.0" would read back as 0 and write
    // differently the next time.
    wp.elev = -0.04;
    EXPECT_EQ(wp.FormatPointLine(3), L"Point=3,Lat=4730.000N,Lon=00830.500E,Elev=0.0m");

    wp.elev = UnknownValue;
    EXPECT_EQ(wp.FormatPointLine(0), L"Point=0,Lat=4730.000N,Lon=00830.500E");

    // Keys by containment, in any case; fields without "=" skipped; feet converted.
    CWp other;
    ASSERT_TRUE(other.ParsePointText(L"Point=1,junk,latitude=4500.000S,XLONX=01000.000W,"
                                     L"elev=1000ft,myname=Gipfel"));
    EXPECT_NEAR(other.lat, Deg(-45.0), 1e-12);
    EXPECT_NEAR(other.lon, Deg(-10.0), 1e-12);
    EXPECT_NEAR(other.elev, 304.8, 1e-9);
    EXPECT_EQ(other.name.View(), L"Gipfel");
}

// A coordinate that does not parse makes the result false and leaves that coordinate
// unknown; the other fields take their values.
TEST(Wp, PointLineWithABadCoordinate) {
    CWp wp;
    EXPECT_FALSE(wp.ParsePointText(L"Point=2,Lat=9530.000N,Lon=00830.500E,Name=Far"));
    EXPECT_UNKNOWN(wp.lat);
    EXPECT_NEAR(wp.lon, Deg(8.0 + 30.5 / 60.0), 1e-12);
    EXPECT_EQ(wp.name.View(), L"Far");
    EXPECT_EQ(wp.FormatPointLine(2), L""); // no position, no line

    EXPECT_FALSE(wp.ParsePointText(L""));
    // A parsed record given directly.
    CFileParser parser{L"Point=4,Lon=18100.000E", 100};
    ASSERT_TRUE(parser.ParseLine());
    EXPECT_FALSE(wp.ParsePointLine(parser));
    EXPECT_UNKNOWN(wp.lon);
}

} // namespace
