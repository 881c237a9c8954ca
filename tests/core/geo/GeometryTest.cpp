#include "core/geo/Geometry.h"

#include "core/base/ZelTime.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

// Bearing difference wrapped into [-pi, pi], so 359.9 and 0.1 degrees are close.
double BearingError(double a, double b) {
    return std::fabs(std::remainder(a - b, 2.0 * kPi));
}

double GeodAzimuthToCourse(double aziDeg) {
    const double r = aziDeg * kDeg;
    return r < 0.0 ? r + 2.0 * kPi : r;
}

// --- Reference values on a sphere of the program's radius, from GeographicLib -------------
//
// Inverse problem (lat1 lon1 lat2 lon2 in degrees on each input line -> azi1 azi2 s12):
//   GeodSolve -e 6370775.019839136 0 -i -p 9
// Direct problem (lat1 lon1 azi1 s12 -> lat2 lon2 azi2):
//   GeodSolve -e 6370775.019839136 0 -p 9
// With flattening 0 GeodSolve solves the great-circle problem exactly. Feed the first four
// columns of a row to the command to regenerate the rest. On this sphere one degree of arc is
// 111191 m.

struct InverseCase {
    double lat1, lon1, lat2, lon2; // degrees
    double azi1;                   // degrees, GeodSolve's (-180, 180]
    double s12;                    // metres
    const char* what;
};

const InverseCase kInverse[] = {
    {0, 0, 1, 0, 0.0, 111191.000000000, "one degree north"},
    {0, 0, 0, 1, 90.0, 111191.000000000, "one degree east"},
    {0, 0, 0, -1, -90.0, 111191.000000000, "one degree west"},
    {0, 0, -1, 0, 180.0, 111191.000000000, "one degree south"},
    {47.5, 8.5, 47.500045, 8.5, 0.0, 5.003595000, "5 m north"},
    {47.5, 8.5, 47.500009, 8.5, 0.0, 1.000719000, "1 m north"},
    {47.5, 8.5, 47.5001, 8.5001, 34.04251299142833, 13.418783344, "13 m north-east"},
    {47.5, 8.5, 47.5, 8.5002, 89.99992627226632, 15.023910155, "15 m east"},
    {47.5, 8.5, 47.4999, 8.4998, -126.50480704690884, 18.690978868, "19 m south-west"},
    {47.5, 8.5, 47.5, 8.4997, -89.99988940839948, 22.535865232, "23 m west"},
    {47.5, 8.5, 48.2, 11.3, 68.53355222024591, 222939.358460962, "223 km leg"},
    {-45, 100, -44.9, 100.2, 54.82983641356346, 19270.037447684, "19 km, south"},
    {89, 0, 89, 180, 0.0, 222382.000000000, "across the north pole"},
    {80, 10, 90, 0, 0.0, 1111910.000000000, "to the north pole"},
    {-80, -45, -90, 0, 180.0, 1111910.000000000, "to the south pole"},
    {90, 0, 0, 0, 180.0, 10007189.999999998, "from the north pole"},
    {-90, 0, 10, 0, 0.0, 11119099.999999998, "from the south pole"},
    {0, 179.9, 0, -179.9, 90.0, 22238.199999999, "east across the antimeridian"},
    {10, -179.5, -5, 179.8, -177.30761558809743, 1669666.266921336, "west across it"},
    {51.5, -0.1, 40.7, -74, -71.66393644534671, 5572608.145309102, "London - New York"},
    {-33.9, 18.4, 35.7, 139.7, 70.25694869104058, 14733268.504763773, "Cape Town - Tokyo"},
    {10, 20, 10, 20, 0.0, 0.0, "same point"},
};

TEST(Geometry, DistanceBearingAgreesWithGeodSolveOnTheSphere) {
    // Tolerances: distance 1 mm on every leg, from 1 m to half the globe; course 5e-7 rad
    // (about 0.00003 degrees: acos of the course formula is ill-conditioned near due north
    // and due south). Below 10 m the course is 0 by design.
    for (const auto& t : kInverse) {
        SCOPED_TRACE(t.what);
        double dist = 0.0;
        double course = 0.0;
        ASSERT_TRUE(DistanceBearing(dist, course, GeoPoint{t.lat1 * kDeg, t.lon1 * kDeg},
                                    GeoPoint{t.lat2 * kDeg, t.lon2 * kDeg}));
        EXPECT_NEAR(dist, t.s12, 1e-3);
        EXPECT_GE(course, 0.0);
        EXPECT_LT(course, 2.0 * kPi);
        if (t.s12 < 10.0) {
            EXPECT_EQ(course, 0.0);
        } else {
            EXPECT_LE(BearingError(course, GeodAzimuthToCourse(t.azi1)), 5e-7)
                << "course " << course / kDeg << " deg, GeodSolve " << t.azi1;
        }
    }
}

struct DirectCase {
    double lat1, lon1, azi1, s12; // degrees, metres
    double lat2, lon2;            // degrees
    const char* what;
};

const DirectCase kDirect[] = {
    {0, 179.9, 90, 50000, 0.0, -179.65032331753468, "east across the antimeridian"},
    {47.5, 8.5, 45, 15, 47.50009539074280, 8.50014119654444, "15 m north-east"},
    {47.5, 8.5, 271, 1234.5, 47.50019259207808, 8.48356863820450, "1.2 km west"},
    {80, 10, 0, 2223820, 80.0, -170.0, "20 degrees north, over the pole"},
    {89.9, 0, 0, 100000, 89.20064663506938, 180.0, "over the pole to longitude 180"},
    {-60, -170, 200, 3000000, -80.04086934716598, 126.20468031223442, "south-west, wrapped"},
    {10, 20, 135, 0, 10.0, 20.0, "no distance"},
    {0, 0, 0, 10007190, 90.0, 0.0, "onto the north pole"},
    {45, -179.99, 270, 5000, 44.99998235392912, 179.94640612675462, "west across it"},
    {-33.9, 18.4, 60, 12000000, 34.50664313045947, 107.71015971287483, "12000 km"},
    {-89.5, 30, 180, 111191, -89.5, -150.0, "over the south pole"},
};

TEST(Geometry, DestinationPointAgreesWithGeodSolveOnTheSphere) {
    // Tolerance 2e-9 rad (about 1 cm) in latitude and in longitude times cos(latitude); the
    // longitude of a pole is 0 by design and not compared. Longitudes lie in (-pi, pi].
    for (const auto& t : kDirect) {
        SCOPED_TRACE(t.what);
        const GeoPoint end =
            DestinationPoint(GeoPoint{t.lat1 * kDeg, t.lon1 * kDeg}, t.s12, t.azi1 * kDeg);
        const double lon = end.lon;
        const double lat = end.lat;
        EXPECT_NEAR(lat, t.lat2 * kDeg, 2e-9);
        EXPECT_GT(lon, -kPi);
        EXPECT_LE(lon, kPi);
        if (std::fabs(t.lat2) == 90.0) {
            EXPECT_EQ(lon, 0.0);
        } else {
            EXPECT_LE(std::fabs(std::remainder(lon - t.lon2 * kDeg, 2.0 * kPi)) *
                          std::cos(t.lat2 * kDeg),
                      2e-9)
                << "lon " << lon / kDeg << " deg";
        }
    }
}

// --- A wider sweep against GeodSolve run now, when it is installed ------------------------

std::string FormatDouble(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Runs GeodSolve with the given options on the input lines; empty when it cannot run.
std::vector<std::vector<double>> RunGeodSolve(const std::string& options,
                                              const std::string& input) {
    std::vector<std::vector<double>> rows;
    test::TempDir dir;
    const auto in = dir / "in.txt";
    test::WriteFileBytes(in, input);
    const std::string cmd =
        "GeodSolve -e 6370775.019839136 0 -p 9 " + options + " < '" + in.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (pipe == nullptr) {
        return rows;
    }
    std::string out;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) {
        out.append(buf, n);
    }
    if (::pclose(pipe) != 0) {
        return {};
    }
    size_t pos = 0;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos) {
            end = out.size();
        }
        std::vector<double> row;
        const char* p = out.data() + pos;
        const char* e = out.data() + end;
        while (p < e) {
            while (p < e && *p == ' ') {
                ++p;
            }
            double v = 0.0;
            const auto r = std::from_chars(p, e, v);
            if (r.ec != std::errc()) {
                break;
            }
            row.push_back(v);
            p = r.ptr;
        }
        rows.push_back(row);
        pos = end + 1;
    }
    return rows;
}

bool HaveGeodSolve() {
    return std::system("GeodSolve --version >/dev/null 2>&1") == 0;
}

TEST(Geometry, RandomLegsAgreeWithGeodSolveRunNow) {
    if (!HaveGeodSolve()) {
        GTEST_SKIP() << "GeodSolve (geographiclib-tools) is not installed";
    }
    // Fixed seed: the same legs on every run. Half are long legs anywhere on the globe, half
    // short legs of 12 m to 2 km, which is where the navigation works. Tolerances as in the
    // table above.
    std::mt19937_64 rng(20240611);
    auto uniform = [&rng](double lo, double hi) {
        return lo + (hi - lo) * (static_cast<double>(rng() >> 11) * 0x1.0p-53);
    };
    struct Leg {
        double lon1, lat1, lon2, lat2, dist, course;
    };
    std::vector<Leg> legs;
    std::string inverseInput;
    std::string directInput;
    for (int i = 0; i < 400; ++i) {
        Leg leg{};
        leg.lon1 = uniform(-180.0, 180.0);
        leg.lat1 = uniform(-88.0, 88.0);
        if (i % 2 == 0) {
            leg.lon2 = uniform(-180.0, 180.0);
            leg.lat2 = uniform(-88.0, 88.0);
        } else {
            const double distance = uniform(12.0, 2000.0);
            const GeoPoint end = DestinationPoint(GeoPoint{leg.lat1 * kDeg, leg.lon1 * kDeg},
                                                  distance, uniform(0.0, 2.0 * kPi));
            leg.lon2 = end.lon / kDeg;
            leg.lat2 = end.lat / kDeg;
        }
        leg.dist = uniform(0.0, 5e6);
        leg.course = uniform(0.0, 360.0);
        legs.push_back(leg);
        inverseInput += FormatDouble(leg.lat1) + " " + FormatDouble(leg.lon1) + " " +
                        FormatDouble(leg.lat2) + " " + FormatDouble(leg.lon2) + "\n";
        directInput += FormatDouble(leg.lat1) + " " + FormatDouble(leg.lon1) + " " +
                       FormatDouble(leg.course) + " " + FormatDouble(leg.dist) + "\n";
    }
    const auto inverse = RunGeodSolve("-i", inverseInput);
    const auto direct = RunGeodSolve("", directInput);
    ASSERT_EQ(inverse.size(), legs.size());
    ASSERT_EQ(direct.size(), legs.size());
    for (size_t i = 0; i < legs.size(); ++i) {
        const Leg& leg = legs[i];
        SCOPED_TRACE("leg " + std::to_string(i));
        ASSERT_EQ(inverse[i].size(), 3u);
        ASSERT_EQ(direct[i].size(), 3u);
        double dist = 0.0;
        double course = 0.0;
        ASSERT_TRUE(DistanceBearing(dist, course, GeoPoint{leg.lat1 * kDeg, leg.lon1 * kDeg},
                                    GeoPoint{leg.lat2 * kDeg, leg.lon2 * kDeg}));
        const double s12 = inverse[i][2];
        EXPECT_NEAR(dist, s12, 1e-3);
        EXPECT_LE(BearingError(course, GeodAzimuthToCourse(inverse[i][0])), 5e-7);

        const GeoPoint end = DestinationPoint(GeoPoint{leg.lat1 * kDeg, leg.lon1 * kDeg}, leg.dist,
                                              leg.course * kDeg);
        const double lon = end.lon;
        const double lat = end.lat;
        EXPECT_NEAR(lat, direct[i][0] * kDeg, 2e-9);
        EXPECT_LE(std::fabs(std::remainder(lon - direct[i][1] * kDeg, 2.0 * kPi)) * std::cos(lat),
                  2e-9);
    }
}

// --- The rest of the sphere ----------------------------------------------------------------

TEST(Geometry, DistanceBearingRefusesUnknownCoordinates) {
    const double ok = 0.1;
    const GeoPoint cases[][2] = {
        {{ok, UnknownValue}, {ok, ok}}, {{UnknownValue, ok}, {ok, ok}},
        {{ok, ok}, {ok, UnknownValue}}, {{ok, ok}, {UnknownValue, ok}},
        {{ok, ok}, {std::nan(""), ok}},
    };
    for (const auto& c : cases) {
        double dist = 1.0;
        double course = 1.0;
        EXPECT_FALSE(DistanceBearing(dist, course, c[0], c[1]));
        EXPECT_UNKNOWN(dist);
        EXPECT_UNKNOWN(course);
    }
}

TEST(Geometry, DistanceBearingCompassPoints) {
    struct Case {
        double lon2, lat2, course;
    } const cases[] = {
        {0.0, 1.0, 0.0},
        {1.0, 0.0, kPi / 2},
        {0.0, -1.0, kPi},
        {-1.0, 0.0, 3 * kPi / 2},
    };
    for (const auto& c : cases) {
        double dist = 0.0;
        double course = 0.0;
        ASSERT_TRUE(DistanceBearing(dist, course, GeoPoint{0.0, 0.0},
                                    GeoPoint{c.lat2 * kDeg, c.lon2 * kDeg}));
        EXPECT_NEAR(course, c.course, 1e-12);
        EXPECT_NEAR(dist, 111191.0, 1e-6);
    }
    // Identical points are exactly 0 apart (the law of cosines would say 9.5 cm here).
    double dist = 1.0;
    double course = 1.0;
    ASSERT_TRUE(DistanceBearing(dist, course, GeoPoint{10 * kDeg, 20 * kDeg},
                                GeoPoint{10 * kDeg, 20 * kDeg}));
    EXPECT_EQ(dist, 0.0);
    EXPECT_EQ(course, 0.0);
}

TEST(Geometry, AngularDistanceFlatAndSphericalBranches) {
    // Identical points: exactly 0 (also with a garbage factor, nothing is computed).
    EXPECT_EQ(AngularDistance(GeoPoint{0.8, 0.2}, GeoPoint{0.8, 0.2}, 123.0), 0.0);
    // Half a degree of latitude: flat branch.
    EXPECT_NEAR(AngularDistance(GeoPoint{0.5, 0.1}, GeoPoint{0.5 + 0.5 * kDeg, 0.1}), 0.0087266,
                1e-7);
    // Ten degrees along the equator: spherical branch.
    EXPECT_NEAR(AngularDistance(GeoPoint{0.0, 0.0}, GeoPoint{0.0, 10 * kDeg}), 0.1745329, 1e-7);
    // The given factor is used as is in the flat branch.
    EXPECT_DOUBLE_EQ(AngularDistance(GeoPoint{0.0, 0.0}, GeoPoint{0.0, 0.001}, 0.5), 0.0005);
    EXPECT_DOUBLE_EQ(AngularDistance(GeoPoint{1.0, 0.0}, GeoPoint{1.0, 0.001}),
                     0.001 * std::cos(1.0));
    // Across the antimeridian the longitude difference is large: the spherical branch
    // measures the short way.
    EXPECT_NEAR(AngularDistance(GeoPoint{0.0, 179.9 * kDeg}, GeoPoint{0.0, -179.9 * kDeg}),
                0.2 * kDeg, 1e-12);
    // At 100 km the two branches meet within the flat error.
    const double limit = 100000.0 * EarthRadiusInv;
    EXPECT_NEAR(AngularDistance(GeoPoint{0.7, 0.0}, GeoPoint{0.7 + limit * 1.0001, 0.0}),
                limit * 1.0001, 1e-12);
    EXPECT_EQ(CosMeanLat(0.2, 0.4), std::cos(0.3));
}

TEST(Geometry, DegMinToRad) {
    EXPECT_NEAR(DegMinToRad(47.30), 47.5 * kDeg, 1e-12);
    EXPECT_NEAR(DegMinToRad(8.3050), (8.0 + 30.5 / 60.0) * kDeg, 1e-12);
    EXPECT_EQ(DegMinToRad(0.0), 0.0);
    EXPECT_NEAR(DegMinToRad(179.5999), (179.0 + 59.99 / 60.0) * kDeg, 1e-12);
}

TEST(Geometry, AngleDiffAndModFloor) {
    struct Case {
        double from, to, diff;
    } const cases[] = {
        {350, 10, 20}, {10, 350, -20}, {0, 0, 0}, {90, 45, -45}, {181, 0, 179}, {0, 181, -179},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(AngleDiff(c.from * kDeg, c.to * kDeg), c.diff * kDeg, 1e-12)
            << c.from << " -> " << c.to;
    }
    // Half a turn stays as it is: +pi forwards, -pi backwards. (In degrees, 190 - 10 may come
    // out an ulp beyond pi and flip sign; either sign is half a turn.)
    EXPECT_EQ(AngleDiff(0.0, kPi), kPi);
    EXPECT_EQ(AngleDiff(kPi, 0.0), -kPi);
    EXPECT_NEAR(std::fabs(AngleDiff(10 * kDeg, 190 * kDeg)), kPi, 1e-12);
    EXPECT_NEAR(std::fabs(AngleDiff(190 * kDeg, 10 * kDeg)), kPi, 1e-12);
    EXPECT_EQ(ModFloor(7.0, 3.0), 1.0);
    EXPECT_EQ(ModFloor(-7.0, 3.0), 2.0);
    EXPECT_EQ(ModFloor(7.0, -3.0), -2.0);
    EXPECT_EQ(ModFloor(6.0, 3.0), 0.0);
}

TEST(Geometry, BisectorDirectionHalvesTheSmallerAngle) {
    struct Case {
        double in, out, expected;
    } const cases[] = {
        {0, 90, 135}, {0, 270, 225}, {0, 0, 270},   {90, 90, 0},    {180, 180, 90},
        {180, 0, 0},  {270, 0, 45},  {350, 10, 90}, {45, 135, 180},
    };
    for (const auto& c : cases) {
        const double r = BisectorDirection(c.in * kDeg, c.out * kDeg);
        EXPECT_LE(BearingError(r, c.expected * kDeg), 1e-12)
            << c.in << " -> " << c.out << " gave " << r / kDeg;
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 2 * kPi);
    }
}

TEST(Geometry, GeoRects) {
    GeoRect r;
    MakeGeoRect(r, /*west*/ 0.1, /*north*/ 0.9, /*east*/ 0.3, /*south*/ 0.7);
    EXPECT_EQ(r.north, 0.9);
    EXPECT_EQ(r.south, 0.7);
    EXPECT_EQ(r.west, 0.1);
    EXPECT_EQ(r.east, 0.3);

    struct Case {
        double west, north, east, south;
        bool overlaps;
    } const cases[] = {
        {0.2, 0.8, 0.4, 0.6, true},     // corner overlap
        {0.15, 0.85, 0.25, 0.75, true}, // inside
        {0.3, 0.9, 0.5, 0.7, true},     // touches the east edge
        {0.0, 0.7, 0.1, 0.5, true},     // touches at a corner
        {0.31, 0.9, 0.5, 0.7, false},   // east of it
        {0.1, 0.69, 0.3, 0.5, false},   // south of it
        {0.1, 1.2, 0.3, 0.91, false},   // north of it
    };
    for (const auto& c : cases) {
        GeoRect o;
        MakeGeoRect(o, c.west, c.north, c.east, c.south);
        EXPECT_EQ(GeoRectsOverlap(r, o), c.overlaps) << c.west << " " << c.north;
        EXPECT_EQ(GeoRectsOverlap(o, r), c.overlaps);
    }
}

TEST(Geometry, ScreenVectors) {
    double dx = 0.0;
    double dy = 0.0;
    ScreenDelta(ScreenPoint{10, 20}, ScreenPoint{13, 16}, dx, dy);
    EXPECT_EQ(dx, 3.0);
    EXPECT_EQ(dy, 4.0); // y up
    EXPECT_EQ(VectorLength(dx, dy), 5.0);
    ScreenDelta(ScreenPoint{INT32_MIN, INT32_MAX}, ScreenPoint{INT32_MAX, INT32_MIN}, dx, dy);
    EXPECT_EQ(dx, 4294967295.0);
    EXPECT_EQ(dy, 4294967295.0);

    struct Case {
        double dx, dy, angle;
    } const cases[] = {
        {0, 1, 0}, {1, 0, 90}, {0, -1, 180}, {-1, 0, 270}, {1, 1, 45}, {-1, 1, 315}, {0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(VectorAngle(c.dx, c.dy), c.angle * kDeg, 1e-12);
    }
    // Just west of north: close to a whole turn, but never reaching it.
    const double a = VectorAngle(-1e-300, 1.0);
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, 2 * kPi);
}

// --- Sun times -----------------------------------------------------------------------------

TEST(Geometry, SunTimesAgreeWithTheAlmanacWithinMinutes) {
    // Reference times (UTC, to the minute) from the NOAA solar calculator's algorithm, which is
    // good to about a minute; the whole-year approximation holds them within 3 minutes.
    struct Case {
        int year, month, day;
        double lonDeg, latDeg;
        int riseMin, setMin; // minutes after 00:00 UTC
        const char* what;
    } const cases[] = {
        {2024, 6, 21, 0.0, 51.48, 3 * 60 + 43, 20 * 60 + 21, "Greenwich, midsummer"},
        {2024, 12, 21, 0.0, 51.48, 8 * 60 + 3, 15 * 60 + 53, "Greenwich, midwinter"},
        {2024, 3, 20, 0.0, 0.0, 6 * 60 + 4, 18 * 60 + 11, "equator, equinox"},
        {2024, 6, 21, 8.55, 47.37, 3 * 60 + 29, 19 * 60 + 26, "Zurich, midsummer"},
        {2024, 12, 21, 151.21, -33.87, 18 * 60 + 41 - 24 * 60, 9 * 60 + 5,
         "Sydney, midsummer (sunrise the UTC day before)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double rise = 0.0;
        double set = 0.0;
        GetSunTimes(GeoPoint{c.latDeg * kDeg, c.lonDeg * kDeg}, DateFromYmd(c.year, c.month, c.day),
                    rise, set);
        ASSERT_NE(rise, UnknownValue);
        ASSERT_NE(set, UnknownValue);
        EXPECT_NEAR(rise * 1440.0, c.riseMin, 3.0);
        EXPECT_NEAR(set * 1440.0, c.setMin, 3.0);
        // Whole seconds.
        EXPECT_NEAR(rise * 86400.0, std::round(rise * 86400.0), 1e-6);
        EXPECT_NEAR(set * 86400.0, std::round(set * 86400.0), 1e-6);
    }
}

TEST(Geometry, SunTimesUnknownWithoutSunriseOrOutsideTheYearTable) {
    struct Case {
        double lonDeg, latDeg;
        int year, month, day;
        bool known;
        const char* what;
    } const cases[] = {
        {10, 80, 2023, 6, 21, false, "midnight sun"},
        {10, -80, 2023, 6, 21, false, "polar night"},
        {10, 80, 2023, 12, 21, false, "polar night in the north"},
        {10, 50, 2023, 12, 31, false, "day 365"},
        {10, 50, 2024, 12, 30, false, "day 365 of a leap year"},
        {10, 50, 2024, 12, 31, false, "day 366"},
        {10, 50, 2023, 12, 30, true, "day 364"},
        {10, 50, 2023, 1, 1, true, "day 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double rise = 0.0;
        double set = 0.0;
        GetSunTimes(GeoPoint{c.latDeg * kDeg, c.lonDeg * kDeg}, DateFromYmd(c.year, c.month, c.day),
                    rise, set);
        EXPECT_EQ(rise != UnknownValue, c.known);
        EXPECT_EQ(set != UnknownValue, c.known);
    }
    double rise = 0.0;
    double set = 0.0;
    GetSunTimes(GeoPoint{0.8, UnknownValue}, DateFromYmd(2023, 6, 1), rise, set);
    EXPECT_UNKNOWN(rise);
    EXPECT_UNKNOWN(set);
    GetSunTimes(GeoPoint{UnknownValue, 0.1}, DateFromYmd(2023, 6, 1), rise, set);
    EXPECT_UNKNOWN(rise);
    EXPECT_UNKNOWN(set);
}

// --- FAI triangles --------------------------------------------------------------------------

TEST(Geometry, FaiRuleOnLegShares) {
    struct Case {
        double a, b, c; // km
        bool fai;
        const char* what;
    } const cases[] = {
        {200, 200, 200, true, "small equilateral"},
        {162, 219, 219, false, "600 km with a 27 % leg"},
        {168, 216, 216, true, "600 km with a leg of exactly 28 %"},
        {208, 280, 312, true, "800 km: 26 % is enough"},
        {156, 222, 222, false, "600 km: 26 % is too short below 750 km"},
        {208, 224, 368, false, "800 km, legs 26 %, 28 %, 46 %"},
        {200, 240, 360, true, "800 km, legs 25 %, 30 %, 45 %"},
        {190, 300, 310, false, "800 km, 190 below 25 %"},
        {200, 300, 300, true, "800 km, 200 not below 25 %"},
        {150, 250, 350, false, "750 km starts the large rule: 20 %"},
        {200, 250, 300, true, "750 km: 26.7 % is enough there"},
        {0, 0, 0, false, "no triangle at all"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MeetsFaiRule(c.a * 1000, c.b * 1000, c.c * 1000, (c.a + c.b + c.c) * 1000), c.fai)
            << c.what;
    }
    // The limits come from the task options.
    FaiRules loose;
    loose.fac28 = 0.2;
    EXPECT_TRUE(MeetsFaiRule(130e3, 235e3, 235e3, 600e3, loose));
    EXPECT_FALSE(MeetsFaiRule(130e3, 235e3, 235e3, 600e3));
    FaiRules low;
    low.faiDist = 500000; // 600 km now falls under the large rule, where 26 % is enough
    EXPECT_TRUE(MeetsFaiRule(156e3, 210e3, 234e3, 600e3, low));
    EXPECT_FALSE(MeetsFaiRule(156e3, 210e3, 234e3, 600e3));
}

// Third point of a triangle with legs P1P2 = c, P2P3 = a, P1P3 = b (metres) on the sphere.
void TrianglePoints(double c, double a, double b, GeoPoint pts[3]) {
    pts[0] = GeoPoint{47.0 * kDeg, 8.0 * kDeg};
    pts[1] = DestinationPoint(pts[0], c, kPi / 2);
    const double cr = c * EarthRadiusInv;
    const double ar = a * EarthRadiusInv;
    const double br = b * EarthRadiusInv;
    // Angle at P1 from the spherical law of cosines.
    const double gamma =
        std::acos((std::cos(ar) - std::cos(cr) * std::cos(br)) / (std::sin(cr) * std::sin(br)));
    pts[2] = DestinationPoint(pts[0], b, kPi / 2 - gamma);
}

TEST(Geometry, IsFaiTriangleMeasuresTheLegsOnTheSphere) {
    for (double side : {1000.0, 50000.0, 250000.0, 400000.0, 900000.0}) {
        GeoPoint pts[3];
        TrianglePoints(side, side, side, pts);
        double perimeter = 0.0;
        EXPECT_TRUE(IsFaiTriangle(pts[0], pts[1], pts[2], perimeter)) << side;
        EXPECT_NEAR(perimeter, 3 * side, 1e-6 * side);
    }
    struct Case {
        double c, a, b; // km
        bool fai;
    } const cases[] = {
        {162, 219, 219, false}, {174, 213, 213, true},  {190, 300, 310, false},
        {220, 280, 300, true},  {208, 224, 368, false},
    };
    for (const auto& t : cases) {
        GeoPoint pts[3];
        TrianglePoints(t.c * 1000, t.a * 1000, t.b * 1000, pts);
        double perimeter = 0.0;
        EXPECT_EQ(IsFaiTriangle(pts[0], pts[1], pts[2], perimeter), t.fai)
            << t.c << " " << t.a << " " << t.b;
        EXPECT_NEAR(perimeter, (t.a + t.b + t.c) * 1000, 1.0);
    }
    double perimeter = 0.0;
    EXPECT_FALSE(IsFaiTriangle(GeoPoint{0.8, 0.1}, GeoPoint{0.8, UnknownValue}, GeoPoint{0.81, 0.1},
                               perimeter));
    EXPECT_UNKNOWN(perimeter);
}

} // namespace
