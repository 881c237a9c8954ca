#include "navdata/target/TeamPoint.h"

#include "core/geo/Geometry.h"
#include "navdata/NavTestSupport.h"
#include "navdata/target/TargetData.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace navtest;

const GeoPoint kReference{Deg(47.5), Deg(8.5)};
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

TeamSettings Team(std::int32_t pwd) {
    return TeamSettings{kReference.lon, kReference.lat, pwd};
}

// The position at distance metres and bearing degrees from the reference point.
GeoPoint From(double metres, double bearingDeg) {
    return DestinationPoint(kReference, metres, Deg(bearingDeg));
}

std::wstring EncodeAt(double metres, double bearingDeg, std::int32_t pwd) {
    const GeoPoint p = From(metres, bearingDeg);
    return CTeamPoint::Encode(p.lon, p.lat, Team(pwd));
}

TEST(TeamCode, EncodeNumber) {
    const struct {
        std::int64_t value;
        std::int32_t shift;
        const wchar_t* text;
    } cases[] =
        {
            {0, 0, L"0"},    {0, 5, L"5"},       {-7, 5, L"5"},     {9, 0, L"9"},
            {10, 0, L"A"},   {35, 0, L"Z"},      {36, 0, L"10"},    {18, 0, L"I"},
            {162, 0, L"4I"}, {123, 0, L"3F"},    {162, 1, L"5J"},   {123, 1, L"4G"},
            {35, 1, L"0"},   {1295, 0, L"ZZ"},   {1296, 0, L"100"}, {0, -1, L"Z"},
            {0, 36, L"0"},   {0, 1679615, L"Z"}, // "ZZZZ", the largest shift the team page takes
        };
    for (const auto& c : cases) {
        EXPECT_EQ(CTeamPoint::EncodeNumber(c.value, c.shift), c.text)
            << c.value << " shift " << c.shift;
    }
}

TEST(TeamCode, DecodeNumberReadsBackEveryValueAndShift) {
    for (const std::int32_t shift : {0, 1, 5, 17, 35, 36, 1679615, -7, kInt32Min, kInt32Max}) {
        for (std::int64_t value = 0; value < 5000; value += 7) {
            const std::wstring text = CTeamPoint::EncodeNumber(value, shift);
            ASSERT_EQ(CTeamPoint::DecodeNumber(text, shift), value) << text << " " << shift;
        }
    }
    EXPECT_EQ(CTeamPoint::DecodeNumber(L"4i", 0), 162); // any case
    EXPECT_EQ(CTeamPoint::DecodeNumber(L"5j", 1), 162);
}

// A character that is no base-36 digit, no text at all, or more digits than an int32 holds
// give no number.
TEST(TeamCode, DecodeNumberRefusesWhatIsNoNumber) {
    for (const wchar_t* text : {L"", L"4_", L"-1", L"4 I", L"\u00C4", L"ZZZZZZ"}) {
        EXPECT_EQ(CTeamPoint::DecodeNumber(text, 0), UnknownInt) << text;
    }
    EXPECT_EQ(CTeamPoint::DecodeNumber(L"ZIK0ZJ", 0), 2147483647); // the largest int32
    EXPECT_EQ(CTeamPoint::DecodeNumber(L"ZIK0ZK", 0), UnknownInt);
}

TEST(TeamCode, CleanCode) {
    const struct {
        const wchar_t* text;
        int maxLength;
        const wchar_t* clean;
    } cases[] = {
        {L"4i-3f", 4, L"4I3F"}, {L" ab - cd - ef ", 4, L"ABCD"},
        {L"5j4g", 10, L"5J4G"}, {L"\u00E4x\u00DFy", 4, L"XY"},
        {L"", 4, L""},
    };
    for (const auto& c : cases) {
        std::wstring text = c.text;
        CTeamPoint::CleanCode(text, c.maxLength);
        EXPECT_EQ(text, c.clean) << c.text;
    }
}

// The examples of the team page: 162 bearing units and 123 distance units.
TEST(TeamCode, EncodeExamples) {
    EXPECT_EQ(EncodeAt(12340.0, 45.1, 0), L"4I3F");
    EXPECT_EQ(EncodeAt(12340.0, 45.1, 1), L"5J4G");
    EXPECT_EQ(EncodeAt(50.0, 0.0, 5), L"555"); // due north within 100 m
    EXPECT_EQ(EncodeAt(5000.0, 10.1, 0).substr(0, 2), L"10");
    EXPECT_EQ(EncodeAt(5000.0, 5.1, 0).substr(0, 2), L"0I"); // always two bearing digits
    EXPECT_EQ(EncodeAt(5000.0, 359.99, 0).substr(0, 2), L"ZZ");
}

TEST(TeamCode, UnknownPositionOrReferenceGivesDashes) {
    const GeoPoint p = From(1000.0, 90.0);
    EXPECT_EQ(CTeamPoint::Encode(p.lon, p.lat, TeamSettings{}), L"----");
    EXPECT_EQ(CTeamPoint::Encode(UnknownValue, p.lat, Team(0)), L"----");
    EXPECT_EQ(CTeamPoint::Encode(p.lon, UnknownValue, Team(0)), L"----");
    // Without live settings there is no reference point.
    EXPECT_EQ(CTeamPoint::Encode(p.lon, p.lat), L"----");
}

TEST(TeamCode, DecodeExamples) {
    CTargetData target;
    ASSERT_TRUE(CTeamPoint::Decode(target, L"5J4G", Team(1)));
    double dist = 0.0;
    double bearing = 0.0;
    ASSERT_TRUE(DistanceBearing(dist, bearing, kReference, GeoPoint{target.lat, target.lon}));
    EXPECT_NEAR(dist, 12300.0, 1e-6);
    EXPECT_NEAR(bearing, Deg(45.0), 1e-9);

    ASSERT_TRUE(CTeamPoint::Decode(target, L"555", Team(5)));
    EXPECT_NEAR(target.lat, kReference.lat, 1e-12);
    EXPECT_NEAR(target.lon, kReference.lon, 1e-12);
}

// Encoded and decoded again, a position comes back to within 100 m and 1/1296 of a turn.
TEST(TeamCode, RoundTripOnATable) {
    const double bearingQuantum = 2.0 * kPi / 1296.0;
    for (const double metres : {0.0, 99.0, 100.0, 12340.0, 87654.0, 400000.0}) {
        for (const double bearingDeg : {0.0, 0.2, 45.1, 90.0, 179.9, 271.3, 359.9}) {
            for (const std::int32_t pwd : {0, 1, 22, 35, 46655}) {
                const GeoPoint p = From(metres, bearingDeg);
                const std::wstring code = CTeamPoint::Encode(p.lon, p.lat, Team(pwd));
                SCOPED_TRACE(testing::Message() << metres << " m " << bearingDeg << " deg pwd "
                                                << pwd << " code " << code);
                CTargetData target;
                ASSERT_TRUE(CTeamPoint::Decode(target, code, Team(pwd)));
                double dist = 0.0;
                double bearing = 0.0;
                DistanceBearing(dist, bearing, kReference, GeoPoint{target.lat, target.lon});
                EXPECT_LE(metres - dist, 100.0 + 1e-6);
                EXPECT_GE(metres - dist, -1e-6);
                if (dist >= 10.0) {
                    // Courses over 100 m are good to a few microradians.
                    const double behind = std::remainder(Deg(bearingDeg) - bearing, 2.0 * kPi);
                    EXPECT_GE(behind, -1e-5);
                    EXPECT_LT(behind, bearingQuantum + 1e-5);
                }
            }
        }
    }
}

// A code too short or holding a character that is no base-36 digit, or an unknown reference
// point, places nothing: false, the target reset.
TEST(TeamCode, DecodeRefusesWhatIsNoCode) {
    for (const wchar_t* code : {L"", L"5J", L"5J-4", L"5J 4G", L"__1", L"5JZZZZZZZ"}) {
        CTargetData target;
        target.name = L"old";
        target.lat = 1.0;
        EXPECT_FALSE(CTeamPoint::Decode(target, code, Team(1))) << code;
        EXPECT_TRUE(target.name.empty());
        EXPECT_UNKNOWN(target.lat);
        EXPECT_UNKNOWN(target.lon);
    }
    CTargetData target;
    EXPECT_FALSE(CTeamPoint::Decode(target, L"5J4G", TeamSettings{}));
    EXPECT_UNKNOWN(target.lat);
}

// As a go-to target a team code is decoded with the live settings.
TEST(TeamCode, TeamPointAsTarget) {
    ScopedSettings settings;
    settings->team.origLat = kReference.lat;
    settings->team.origLon = kReference.lon;
    settings->team.pwd = 1;
    FakeEnvironment environment;
    environment.elevation = 620.0;

    CTargetData target;
    target.SetFrom(CTeamPoint(L"5J4G"), false);
    EXPECT_EQ(target.kind, kTargetTeamCode);
    EXPECT_EQ(target.source, nullptr);
    EXPECT_EQ(target.name, L"5J4G");
    EXPECT_EQ(target.elev, 620.0);
    double dist = 0.0;
    double bearing = 0.0;
    DistanceBearing(dist, bearing, kReference, GeoPoint{target.lat, target.lon});
    EXPECT_NEAR(dist, 12300.0, 1e-6);

    // A bad code still names the target, but places it nowhere.
    target.SetFrom(CTeamPoint(L"5J-G"), false);
    EXPECT_EQ(target.kind, kTargetTeamCode);
    EXPECT_EQ(target.name, L"5J-G");
    EXPECT_UNKNOWN(target.lat);
}

} // namespace
