// ctest-labels: locale
#include "core/geo/Units.h"
#include "core/io/FileParser.h"
#include "navdata/task/ObsZone.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// The zone texts use the distance unit: each test starts and ends with the metric units.
class ObsZoneText : public ::testing::Test {
protected:
    void SetUp() override {
        std::setlocale(LC_ALL, "");
        SetUnits(UnitConfig::Metric());
    }
    void TearDown() override { SetUnits(UnitConfig::Metric()); }

    static void UseDistanceUnit(const wchar_t* name) {
        UnitConfig units = UnitConfig::Metric();
        units.distance.name = name;
        units.Update();
        SetUnits(units);
    }
};

// Prefix and index of a zone text's first field ("OZ=-1" -> "OZ", -1).
void SplitFirstField(const std::wstring& text, std::wstring& prefix, int& index) {
    const std::size_t eq = text.find(L'=');
    const std::size_t comma = text.find(L',');
    prefix = text.substr(0, eq);
    index = std::stoi(text.substr(eq + 1, comma - eq - 1));
}

std::vector<std::wstring> FixtureLines(const std::string& name) {
    std::istringstream in(test::ReadFileBytes(test::Fixture(name)));
    std::vector<std::wstring> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.emplace_back(line.begin(), line.end());
        }
    }
    return lines;
}

TEST_F(ObsZoneText, ResetZoneText) {
    CObsZone zone;
    EXPECT_EQ(zone.FormatText(-1, L"ObsZone"),
              L"ObsZone=-1,Style=5,R1=0.010km,A1=180,R2=0.000km,A2=0,A12=0.0,Maxa=0m");
}

// Every text of the fixture reads into a zone that writes the same bytes back, under the
// process locale (the suite runs again under German, where the decimal mark is a comma).
TEST_F(ObsZoneText, FixtureTextsRoundTripByteForByte) {
    const std::vector<std::wstring> lines = FixtureLines("obs_zone_texts.txt");
    ASSERT_GE(lines.size(), 10U);
    for (const std::wstring& text : lines) {
        SCOPED_TRACE(Narrow(text));
        std::wstring prefix;
        int index = 0;
        SplitFirstField(text, prefix, index);
        CObsZone zone;
        ASSERT_TRUE(zone.ParseText(text));
        EXPECT_FALSE(zone.useDefaults);
        EXPECT_EQ(zone.FormatText(index, prefix), text);
    }
}

// The radii are written in the pilot's distance unit; a text written in any of them reads
// back into the same whole metres and the same text.
TEST_F(ObsZoneText, TextsInEveryDistanceUnitRoundTrip) {
    const struct {
        const wchar_t* unit;
        const wchar_t* text;
        int r1;
        int r2;
    } cases[] = {
        {L"km", L"ObsZone=0,Style=1,R1=3.000km,A1=45,R2=0.500km,A2=180,A12=0.0,Maxa=0m", 3000, 500},
        {L"ml", L"ObsZone=0,Style=1,R1=3.000ml,A1=45,R2=0.311ml,A2=180,A12=0.0,Maxa=0m", 4828, 501},
        {L"NM", L"ObsZone=0,Style=1,R1=1.620NM,A1=45,R2=0.010NM,A2=180,A12=0.0,Maxa=0m", 3002, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        UseDistanceUnit(c.unit);
        CObsZone zone;
        ASSERT_TRUE(zone.ParseText(c.text));
        EXPECT_EQ(zone.r1, c.r1);
        EXPECT_EQ(zone.r2, c.r2);
        EXPECT_EQ(zone.FormatText(0, L"ObsZone"), c.text);
    }
}

TEST_F(ObsZoneText, AreaAndLineParts) {
    CObsZone zone;
    zone.aat = true;
    zone.lat = 47.5 * kPi / 180.0;
    zone.lon = 8.5 * kPi / 180.0;
    EXPECT_EQ(zone.FormatText(2, L"ObsZone"),
              L"ObsZone=2,Style=5,R1=0.010km,A1=180,R2=0.000km,A2=0,A12=0.0,Maxa=0m,AAT=1,"
              L"Lat=4730.000N,Lon=00830.000E");

    // The line part comes before the area part; an unknown longitude is left out.
    zone.line = true;
    zone.lon = UnknownValue;
    const std::wstring text = zone.FormatText(2, L"ObsZone");
    EXPECT_NE(text.find(L",Maxa=0m,Line=1,AAT=1,Lat=4730.000N"), std::wstring::npos)
        << Narrow(text);
    EXPECT_EQ(text.find(L"Lon="), std::wstring::npos);
    CObsZone back;
    ASSERT_TRUE(back.ParseText(text));
    EXPECT_TRUE(back.aat);
    EXPECT_TRUE(back.line);
    EXPECT_NEAR(back.lat, zone.lat, 1e-9);
    EXPECT_UNKNOWN(back.lon);

    // A zone that is not an area never writes its centre.
    zone.aat = false;
    zone.lon = 8.5 * kPi / 180.0;
    EXPECT_EQ(zone.FormatText(2, L"ObsZone").find(L"Lat="), std::wstring::npos);
    EXPECT_EQ(zone.FormatText(2, L"ObsZone").find(L"Lon="), std::wstring::npos);
}

// A centre a hair east of 180 degrees west rounds to 180 degrees in the text: it is written
// as east, which reads (the readers refuse 180 degrees west).
TEST_F(ObsZoneText, CentreNextToTheDateLineReadsBack) {
    CObsZone zone;
    zone.aat = true;
    zone.lat = 0.5;
    zone.lon = -kPi + 1e-9;
    const std::wstring text = zone.FormatText(0, L"ObsZone");
    EXPECT_NE(text.find(L",Lon=18000.000E"), std::wstring::npos) << Narrow(text);
    CObsZone back;
    ASSERT_TRUE(back.ParseText(text));
    EXPECT_DOUBLE_EQ(back.lon, kPi);
    EXPECT_EQ(back.FormatText(0, L"ObsZone"), text);
    zone.lon = -kPi + 1e-5;
    EXPECT_NE(zone.FormatText(0, L"ObsZone").find(L",Lon=17959.966W"), std::wstring::npos);
}

TEST_F(ObsZoneText, CallersChooseThePrefixAndIndex) {
    CObsZone zone;
    for (const auto& [prefix, index] :
         {std::pair{L"ObsZone", 0}, std::pair{L"OZ", -1}, std::pair{L"LZMMOZ", 3}}) {
        const std::wstring text = zone.FormatText(index, prefix);
        EXPECT_EQ(text.substr(0, text.find(L',')),
                  std::wstring(prefix) + L"=" + std::to_wstring(index));
    }
}

TEST_F(ObsZoneText, ParseFieldsAfterTheFirst) {
    CObsZone zone;
    ASSERT_TRUE(zone.ParseText(L"ObsZone=3,R1=500m,A1=180"));
    EXPECT_EQ(zone.r1, 500);
    EXPECT_DOUBLE_EQ(zone.a1, kPi);
    EXPECT_FALSE(zone.useDefaults);
    // Everything else as after a reset.
    CObsZone reset;
    reset.useDefaults = false;
    reset.r1 = 500;
    EXPECT_EQ(zone.FormatText(3, L"ObsZone"), reset.FormatText(3, L"ObsZone"));
    EXPECT_EQ(zone.style, 5);
    EXPECT_FALSE(zone.line || zone.aat);
    EXPECT_UNKNOWN(zone.lat);
    EXPECT_UNKNOWN(zone.lon);
    EXPECT_EQ(zone.r2, 0);
    EXPECT_EQ(zone.a2, 0.0);
    EXPECT_EQ(zone.a12, 0.0);
    EXPECT_EQ(zone.maxa, 0.0);

    // Bad numbers keep the value, any Line value sets the flag, a field without "=" is skipped.
    ASSERT_TRUE(zone.ParseText(L"ObsZone=3,R1=abc,Line=0,A12=45.5,noequals"));
    EXPECT_EQ(zone.r1, 10);
    EXPECT_TRUE(zone.line);
    EXPECT_NEAR(zone.a12, 45.5 * kPi / 180.0, 1e-12);

    ASSERT_TRUE(zone.ParseText(L"ObsZone=3,noequals"));
    EXPECT_TRUE(zone.useDefaults);
    // An unknown key still clears the defaults flag.
    ASSERT_TRUE(zone.ParseText(L"ObsZone=3,Colour=red"));
    EXPECT_FALSE(zone.useDefaults);

    // Keys are matched without regard to case; MAXA, STYLE, LINE, LAT, LON and AAT anywhere in
    // the key, R1, R2, A1, A2 and A12 only as the whole key.
    ASSERT_TRUE(zone.ParseText(L"OZ=1,r2=2km,a2=90,maxalt=1200ft,ZoneStyle=3,aat=0,xr1=5"));
    EXPECT_EQ(zone.r2, 2000);
    EXPECT_DOUBLE_EQ(zone.a2, kPi / 2.0);
    EXPECT_NEAR(zone.maxa, 1200 * 0.3048, 1e-9);
    EXPECT_EQ(zone.style, 3);
    EXPECT_TRUE(zone.aat);
    EXPECT_EQ(zone.r1, 10);

    // A bare radius is metres; a bad A1 keeps the angle.
    ASSERT_TRUE(zone.ParseText(L"OZ=1,R1=1234.5,A1=x"));
    EXPECT_EQ(zone.r1, 1235);
    EXPECT_DOUBLE_EQ(zone.a1, kPi);

    // A bad latitude is the one failure; the other fields are still taken.
    EXPECT_FALSE(zone.ParseText(L"ObsZone=1,R1=2km,Lat=99xx"));
    EXPECT_EQ(zone.r1, 2000);
    EXPECT_FALSE(zone.ParseText(L""));

    // Huge radii stay within range.
    ASSERT_TRUE(zone.ParseText(L"ObsZone=1,R1=99999999999999m"));
    EXPECT_EQ(zone.r1, 2147483647);
}

// The waypoint file reader hands over its current record: the fields after the first are the
// zone's.
TEST_F(ObsZoneText, ParseFieldsOfAParsersRecord) {
    CFileParser parser(L"ObsZone=0,Style=2,R1=1.000km,Line=1", 100);
    ASSERT_TRUE(parser.ParseLine());
    CObsZone zone;
    EXPECT_TRUE(zone.ParseFields(parser));
    EXPECT_EQ(zone.style, 2);
    EXPECT_EQ(zone.r1, 1000);
    EXPECT_TRUE(zone.line);
}

// A centre off the globe or a number beyond the double range is refused on input: whatever a
// zone text leaves in the zone must format into a text that reads again (a latitude of 91
// degrees once was kept, and its text "Lat=9100.000N" then failed to read).
TEST_F(ObsZoneText, TextsOffTheGlobeAreRefused) {
    const std::wstring huge = L"1" + std::wstring(400, L'0');
    const struct {
        std::wstring text;
        bool ok;
    } cases[] = {
        {L",AAT=,Lat=91", false},
        {L"ObsZone=1,AAT=1,Lat=9000.001N", false},
        {L"ObsZone=1,AAT=1,Lat=9100.000S", false},
        {L"ObsZone=1,AAT=1,Lon=18000.001E", false},
        {L"ObsZone=1,AAT=1,Lon=999", false},
        {L"ObsZone=1,AAT=1,Lon=18000.000W", false},
        {L"ObsZone=1,AAT=1,Lat=91,Lon=181", false},
        {L"ObsZone=1,AAT=1,A12=" + huge, true},
        {L"ObsZone=1,AAT=1,A12=-" + huge + L",Maxa=" + huge, true},
        {L"ObsZone=1,AAT=1,R1=" + huge + L",R2=-" + huge, true},
        {L"ObsZone=1,AAT=1,Lat=9000.000N,Lon=18000.000E", true},
        {L"ObsZone=1,AAT=1,Lat=9000.000S,Lon=17959.999W", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text.substr(0, 60)));
        CObsZone zone;
        EXPECT_EQ(zone.ParseText(c.text), c.ok);
        EXPECT_TRUE(IsUnknown(zone.lat) || std::fabs(zone.lat) <= kPi / 2);
        EXPECT_TRUE(IsUnknown(zone.lon) || std::fabs(zone.lon) <= kPi);
        for (double v : {zone.a1, zone.a2, zone.a12, zone.maxa, zone.lat, zone.lon}) {
            EXPECT_TRUE(std::isfinite(v));
        }
        const std::wstring text = zone.FormatText(1, L"ObsZone");
        CObsZone back;
        EXPECT_TRUE(back.ParseText(text)) << Narrow(text);
        EXPECT_NEAR(back.lat, zone.lat, 1e-9);
        EXPECT_NEAR(back.lon, zone.lon, 1e-9);
        EXPECT_EQ(back.FormatText(1, L"ObsZone"), text);
    }
    CObsZone zone;
    EXPECT_FALSE(zone.ParseText(L",AAT=,Lat=91"));
    EXPECT_TRUE(zone.aat);
    EXPECT_UNKNOWN(zone.lat);
}

// The keys are ASCII and matched the same way under every locale: a Turkish upper case of
// "Line" ("LİNE") once lost the line flag.
TEST_F(ObsZoneText, KeysDoNotFollowTheProcessLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old != nullptr ? old : "C";
    if (std::setlocale(LC_ALL, "tr_TR.UTF-8") == nullptr) {
        GTEST_SKIP() << "no Turkish locale on this machine";
    }
    CObsZone zone;
    const bool ok = zone.ParseText(L"ObsZone=0,Style=2,R1=1.000km,Line=1,line=1");
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(ok);
    EXPECT_TRUE(zone.line);
}

TEST_F(ObsZoneText, CopyAndEquality) {
    CObsZone a;
    ASSERT_TRUE(a.ParseText(L"ObsZone=2,Style=0,R1=20.000km,A1=45,R2=1.000km,A2=180,A12=30.0,"
                            L"Maxa=1000m,AAT=1,Lat=4730.000N,Lon=00830.500E"));
    a.legDist = 1234.0;
    a.legBearing = 1.0;
    a.enterTime = 45000.5;
    a.AddTrackPoint(ZoneFix{45000.5, GeoPoint{a.lat, a.lon}});
    ASSERT_EQ(a.BuildOutline(), 62);

    // The shape only: the rest stays as it was.
    CObsZone shape;
    shape.CopyFrom(a, false);
    EXPECT_EQ(shape.style, 0);
    EXPECT_EQ(shape.r1, 20000);
    EXPECT_EQ(shape.r2, 1000);
    EXPECT_DOUBLE_EQ(shape.a12, a.a12);
    EXPECT_TRUE(shape.useDefaults);
    EXPECT_FALSE(shape.aat);
    EXPECT_UNKNOWN(shape.lat);
    EXPECT_EQ(shape.maxa, 0.0);
    EXPECT_EQ(shape.GetTrackCount(), 0);
    EXPECT_UNKNOWN(shape.enterTime);

    // Full: everything but the leg figures; the outline is rebuilt on next use.
    CObsZone full;
    full.BuildOutline();
    full.CopyFrom(a, true);
    EXPECT_EQ(full.GetOutlineCount(), 0);
    EXPECT_TRUE(full.IsEqual(a));
    EXPECT_EQ(full.FormatText(2, L"ObsZone"), a.FormatText(2, L"ObsZone"));
    EXPECT_EQ(full.enterTime, 45000.5);
    EXPECT_EQ(full.GetTrackCount(), 1);
    EXPECT_UNKNOWN(full.legDist);
    EXPECT_UNKNOWN(full.legBearing);

    // Equality: two defaults zones are equal whatever their shape; A12 counts for the fixed
    // style only; two unknown centres are equal.
    CObsZone d1;
    CObsZone d2;
    d2.r1 = 5000;
    EXPECT_TRUE(d1.IsEqual(d2));
    d1.useDefaults = false;
    EXPECT_FALSE(d1.IsEqual(d2));
    d2.useDefaults = false;
    d2.r1 = 10;
    EXPECT_TRUE(d1.IsEqual(d2));
    d2.a12 = 1.0;
    EXPECT_TRUE(d1.IsEqual(d2));
    d1.style = d2.style = CObsZone::kStyleFixed;
    EXPECT_FALSE(d1.IsEqual(d2));
    d2.a12 = d1.a12;
    for (auto change : {+[](CObsZone& z) { z.line = true; }, +[](CObsZone& z) { z.aat = true; },
                        +[](CObsZone& z) { z.lat = 0.5; }, +[](CObsZone& z) { z.r2 = 1; },
                        +[](CObsZone& z) { z.a1 = 1.0; }, +[](CObsZone& z) { z.a2 = 1e-7; },
                        +[](CObsZone& z) { z.maxa = 1.0; }, +[](CObsZone& z) { z.style = 1; }}) {
        CObsZone other;
        other.CopyFrom(d1, true);
        EXPECT_TRUE(other.IsEqual(d1));
        change(other);
        EXPECT_FALSE(other.IsEqual(d1));
    }
    // Differences within 1e-8 do not count.
    CObsZone near;
    near.CopyFrom(d1, true);
    near.a1 += 5e-9;
    EXPECT_TRUE(near.IsEqual(d1));
}

} // namespace
