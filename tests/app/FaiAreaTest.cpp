#include "app/FaiArea.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Geometry.h"
#include "core/geo/MapProjection.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
const GeoPoint kStart{47.0 * kDeg, 11.0 * kDeg};

// The leg's far end: `km` kilometres east-north-east of kStart.
GeoPoint LegEnd(double km) {
    return DestinationPoint(kStart, km * 1000.0, 70.0 * kDeg);
}

double Distance(const GeoPoint& a, const GeoPoint& b) {
    double d = 0;
    double course = 0;
    DistanceBearing(d, course, a, b);
    return d;
}

double Course(const GeoPoint& a, const GeoPoint& b) {
    double d = 0;
    double course = 0;
    DistanceBearing(d, course, a, b);
    return course;
}

// The points of both polygons as they were computed.
std::vector<GeoPoint> SmallPoints(const CFaiArea& area) {
    return {area.SmallPolygon().begin(), area.SmallPolygon().begin() + area.SmallCount()};
}
std::vector<GeoPoint> LargePoints(const CFaiArea& area) {
    return {area.LargePolygon().begin(), area.LargePolygon().begin() + area.LargeCount()};
}

TEST(FaiAreaTest, ClearForgetsTheArea) {
    CFaiArea& area = FaiArea();
    EXPECT_EQ(area.GetName(), L"FaiArea");
    EXPECT_EQ(&area, &FaiArea());
    EXPECT_FALSE(area.HasArea());

    const GeoPoint a{0.8, 0.15};
    const GeoPoint b{0.81, 0.17};
    area.SetFaiLeg(a, b, true);
    EXPECT_EQ(area.SmallCount(), CFaiArea::kNotComputed);
    EXPECT_EQ(area.LargeCount(), CFaiArea::kNotComputed);
    EXPECT_TRUE(area.HasArea());
    EXPECT_DOUBLE_EQ(area.P1().lat, a.lat);
    EXPECT_DOUBLE_EQ(area.P2().lon, b.lon);

    area.Clear();
    EXPECT_EQ(area.SmallCount(), 0);
    EXPECT_EQ(area.LargeCount(), 0);
    EXPECT_FALSE(area.HasArea());
    area.Clear(); // twice is harmless
    EXPECT_FALSE(area.HasArea());
}

TEST(FaiAreaTest, TheFlagChoosesTheSideOfTheLeg) {
    CFaiArea area;
    const GeoPoint a{0.8, 0.15};
    const GeoPoint b{0.81, 0.17};
    area.SetFaiLeg(a, b, false);
    EXPECT_DOUBLE_EQ(area.P1().lat, b.lat);
    EXPECT_DOUBLE_EQ(area.P2().lat, a.lat);
}

TEST(FaiAreaTest, LegLengthDecidesWhichAreasExist) {
    struct Case {
        double km;
        int small;
        int large;
    };
    const Case cases[] = {
        {0.0, 0, 0},     {5.0, 0, 0},     {9.99, 0, 0},   {10.5, 30, 0},   {100.0, 30, 0},
        {200.0, 30, 40}, {300.0, 30, 60}, {600.0, 0, 60}, {1000.0, 0, 60},
    };
    for (const Case& c : cases) {
        CFaiArea area;
        area.SetFaiLeg(kStart, LegEnd(c.km), true);
        area.Compute(FaiRules{});
        EXPECT_EQ(area.SmallCount(), c.small) << c.km << " km";
        EXPECT_EQ(area.LargeCount(), c.large) << c.km << " km";
        // Computed once: a second call changes nothing.
        area.Compute(FaiRules{.faiDist = 100.0});
        EXPECT_EQ(area.SmallCount(), c.small) << c.km << " km";
    }
}

TEST(FaiAreaTest, SmallAreaOfAHundredKilometreLegSpansTheFaiTotals) {
    CFaiArea area;
    const GeoPoint end = LegEnd(100.0);
    area.SetFaiLeg(kStart, end, true);
    area.Compute(FaiRules{});
    ASSERT_EQ(area.SmallCount(), 30);
    EXPECT_EQ(area.LargeCount(), 0);
    const double c = Distance(kStart, end);
    double lowest = 1e12;
    double highest = 0;
    for (const GeoPoint& x : SmallPoints(area)) {
        const double a = Distance(kStart, x);
        const double b = Distance(end, x);
        const double total = a + b + c;
        lowest = std::min(lowest, total);
        highest = std::max(highest, total);
        // Every side at least 28 % of the total (to the metre).
        EXPECT_GE(std::min({a, b, c}), 0.28 * total - 1.0);
    }
    EXPECT_NEAR(lowest, 100000.0 / 0.44, 500.0);  // about 227 km
    EXPECT_NEAR(highest, 100000.0 / 0.28, 500.0); // about 357 km
    // The mirror arc ends where the first began.
    EXPECT_NEAR(area.SmallPolygon()[29].lat, area.SmallPolygon()[0].lat, 1e-12);
    EXPECT_NEAR(area.SmallPolygon()[29].lon, area.SmallPolygon()[0].lon, 1e-12);
}

TEST(FaiAreaTest, LargeAreaHoldsTrianglesFromTheFaiDistanceOn) {
    for (const double km : {300.0, 600.0}) {
        CFaiArea area;
        const GeoPoint end = LegEnd(km);
        area.SetFaiLeg(kStart, end, true);
        area.Compute(FaiRules{});
        ASSERT_EQ(area.LargeCount(), 60);
        const double c = Distance(kStart, end);
        for (const GeoPoint& x : LargePoints(area)) {
            const double a = Distance(kStart, x);
            const double b = Distance(end, x);
            const double total = a + b + c;
            EXPECT_GE(total, 750000.0 - 1.0) << km;
            EXPECT_GE(std::min({a, b, c}), 0.25 * total - 1.0) << km;
            EXPECT_LE(std::max({a, b, c}), 0.45 * total + 1.0) << km;
        }
    }
}

TEST(FaiAreaTest, AreaLiesClockwiseOfTheDirectionFromP1ToP2) {
    const GeoPoint end = LegEnd(300.0);
    const double leg = Course(kStart, end);
    for (const bool flag : {true, false}) {
        CFaiArea area;
        area.SetFaiLeg(kStart, end, flag);
        area.Compute(FaiRules{});
        std::vector<GeoPoint> points = SmallPoints(area);
        const std::vector<GeoPoint> large = LargePoints(area);
        points.insert(points.end(), large.begin(), large.end());
        ASSERT_EQ(points.size(), 90U);
        // Seen from the start of the leg as given: the right-hand side with the flag set,
        // the left-hand side without.
        const GeoPoint& from = flag ? kStart : end;
        for (const GeoPoint& x : points) {
            const double turn = std::fmod(
                Course(from, x) - (flag ? leg : Course(end, kStart)) + 2 * kTwoPi, kTwoPi);
            EXPECT_GT(turn, 0.0) << flag;
            EXPECT_LT(turn, kTwoPi / 2) << flag;
            // And relative to the leg A to B itself.
            const double side = std::fmod(Course(kStart, x) - leg + 2 * kTwoPi, kTwoPi);
            EXPECT_EQ(side < kTwoPi / 2, flag);
        }
    }
}

// Whether the segments p1-p2 and q1-q2 cross (touching ends do not count).
bool Cross(const ScreenPoint& p1, const ScreenPoint& p2, const ScreenPoint& q1,
           const ScreenPoint& q2) {
    const auto side = [](const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& c) {
        const long long v = static_cast<long long>(b.x - a.x) * (c.y - a.y) -
                            static_cast<long long>(b.y - a.y) * (c.x - a.x);
        return (v > 0) - (v < 0);
    };
    return side(p1, p2, q1) * side(p1, p2, q2) < 0 && side(q1, q2, p1) * side(q1, q2, p2) < 0;
}

TEST(FaiAreaTest, OutlinesNeverCrossThemselves) {
    for (const double km : {50.0, 100.0, 200.0, 300.0, 600.0}) {
        CFaiArea area;
        const GeoPoint end = LegEnd(km);
        area.SetFaiLeg(kStart, end, true);
        area.Compute(FaiRules{});
        // A fine flat projection around the leg, metres as pixels / 10.
        CMapProjection projection;
        projection.Setup(kStart.lat, kStart.lon, 1000.0 * km * 4, 4000, 2000, 2000, 0.0);
        for (const std::vector<GeoPoint>& polygon : {SmallPoints(area), LargePoints(area)}) {
            std::vector<ScreenPoint> s;
            for (const GeoPoint& p : polygon) {
                ScreenPoint q;
                projection.ToScreen(p.lon, p.lat, q.x, q.y);
                s.push_back(q);
            }
            const std::size_t n = s.size();
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t j = i + 2; j < n; ++j) {
                    if (i == 0 && j == n - 1) {
                        continue; // the closing edge shares point 0
                    }
                    EXPECT_FALSE(Cross(s[i], s[(i + 1) % n], s[j], s[(j + 1) % n]))
                        << km << " km, edges " << i << " and " << j;
                }
            }
        }
    }
}

TEST(FaiAreaTest, AngleArgumentIsClampedForSidesThatDoNotCloseATriangle) {
    // a + c < b: the argument is far below -1; a - c > b: above 1.
    EXPECT_DOUBLE_EQ(CFaiArea::AngleAtP1(0.01, 0.05, 0.01), std::numbers::pi);
    EXPECT_DOUBLE_EQ(CFaiArea::AngleAtP1(0.05, 0.01, 0.01), 0.0);
    EXPECT_DOUBLE_EQ(CFaiArea::AngleAtP1(0.0, 0.0, 0.01), 0.0); // no number at all
    // An equilateral triangle on the sphere, a little over 60 degrees.
    const double e = CFaiArea::AngleAtP1(0.01, 0.01, 0.01);
    EXPECT_NEAR(e, std::numbers::pi / 3, 1e-4);

    // A 28 % factor of 0.1 asks for sides that cannot close; the points stay numbers.
    CFaiArea area;
    area.SetFaiLeg(kStart, LegEnd(100.0), true);
    area.Compute(FaiRules{.faiDist = 750000.0, .fac28 = 0.1, .fac25 = 0.25, .fac45 = 0.45});
    ASSERT_EQ(area.SmallCount(), 30);
    for (const GeoPoint& x : SmallPoints(area)) {
        EXPECT_TRUE(std::isfinite(x.lat) && std::isfinite(x.lon));
    }
}

TEST(FaiAreaTest, LimitsThatAllowNoTriangleGiveNoArea) {
    const FaiRules bad[] = {
        {.faiDist = 750000.0, .fac28 = 0.5, .fac25 = 0.25, .fac45 = 0.45},
        {.faiDist = 750000.0, .fac28 = 0.0, .fac25 = 0.0, .fac45 = 0.45},
        {.faiDist = 750000.0, .fac28 = -0.2, .fac25 = 0.6, .fac45 = 0.45},
        {.faiDist = 100000.0, .fac28 = 0.28, .fac25 = 0.25, .fac45 = 0.45},
    };
    for (const FaiRules& rules : bad) {
        CFaiArea area;
        area.SetFaiLeg(kStart, LegEnd(100.0), true);
        area.Compute(rules);
        EXPECT_EQ(area.SmallCount(), 0) << rules.fac28;
        for (const GeoPoint& x : LargePoints(area)) {
            EXPECT_TRUE(std::isfinite(x.lat) && std::isfinite(x.lon));
        }
    }
}

// ---- drawing ------------------------------------------------------------------------------------

constexpr int kW = 240;
constexpr int kH = 320;
constexpr Color kOutline = 0x0000FF;
constexpr Color kFill = 0x00C000;

class FaiAreaDrawTest : public ::testing::Test {
protected:
    FaiAreaDrawTest() : m_surface(kW, kH, plat::Surface::Format::Rgb32), m_dc(m_surface) {
        CMapProfile& profile = m_settings.GetProfile(0);
        profile.faiFill.SetColor(kOutline, true, false);
        profile.faiFill.SetColor(kFill, false, true);
        // 800 km across the screen, centred on the middle of a 300 km leg.
        const GeoPoint middle = DestinationPoint(kStart, 150000.0, 70.0 * kDeg);
        m_projection.Setup(middle.lat, middle.lon, 800000.0, kW, kW / 2, kH / 2, 0.0);
        Clear(kBackground);
    }

    void Clear(Color color) { m_dc.FillRect(ScreenRect{0, 0, kW, kH}, color); }
    CMapProfile& Profile() { return m_settings.GetProfile(0); }
    // The mean of a polygon's points on the screen: inside these areas.
    ScreenPoint Inside(const GeoPoint* points, int count) const {
        double x = 0;
        double y = 0;
        for (int i = 0; i < count; ++i) {
            int px = 0;
            int py = 0;
            m_projection.ToScreen(points[i].lon, points[i].lat, px, py);
            x += px;
            y += py;
        }
        return ScreenPoint{static_cast<int>(x / count), static_cast<int>(y / count)};
    }
    int Count(Color c) const {
        int n = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                n += m_dc.GetPixel(x, y) == c ? 1 : 0;
            }
        }
        return n;
    }

    static constexpr Color kBackground = 0xFFFFFF;
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_useSettings{m_settings};
    CMapProjection m_projection;
    plat::Surface m_surface;
    plat::DC m_dc;
    const GeoPoint m_end = LegEnd(300.0);
};

TEST_F(FaiAreaDrawTest, FillStylesOutlineOpaqueAndSeeThrough) {
    struct Case {
        int style;
        Color background;
        Color inside; // expected colour inside the small area
    };
    const Case cases[] = {
        {0, 0x3366CC, 0x3366CC},                      // outline only
        {2, 0x3366CC, kFill},                         // opaque
        {7, 0x3366CC, kFill},                         // any other value: opaque
        {1, 0x3366CC, (0x3366CC & 0xC0C0C0) | kFill}, // masked with silver, merged
        {1, 0xFFFFFF, 0xC0C0C0 | kFill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Clear(c.background);
        Profile().faiFillStyle = c.style;
        CFaiArea area;
        area.SetFaiLeg(kStart, m_end, true);
        area.DrawFaiArea(m_dc, m_projection, Profile());
        ASSERT_EQ(area.SmallCount(), 30);
        const ScreenPoint p = Inside(area.SmallPolygon().data(), area.SmallCount());
        EXPECT_EQ(m_dc.GetPixel(p.x, p.y), c.inside);
        EXPECT_GT(Count(kOutline), 50);
        EXPECT_EQ(Count(kFill) > 0, c.style == 2 || c.style == 7);
        EXPECT_EQ(m_dc.GetDrawMode(), plat::DrawMode::Copy);
    }
}

TEST_F(FaiAreaDrawTest, SwappedFlagDrawsOnTheOtherSideOfTheLeg) {
    Profile().faiFillStyle = 2;
    int sx = 0;
    int sy = 0;
    int ex = 0;
    int ey = 0;
    m_projection.ToScreen(kStart.lon, kStart.lat, sx, sy);
    m_projection.ToScreen(m_end.lon, m_end.lat, ex, ey);
    int sides[2] = {0, 0};
    for (const bool flag : {true, false}) {
        Clear(kBackground);
        CFaiArea area;
        area.SetFaiLeg(kStart, m_end, flag);
        area.DrawFaiArea(m_dc, m_projection, Profile());
        const ScreenPoint p = Inside(area.SmallPolygon().data(), area.SmallCount());
        EXPECT_EQ(m_dc.GetPixel(p.x, p.y), kFill);
        // Which side of the leg's line on the screen (y grows downward).
        const long cross =
            static_cast<long>(ex - sx) * (p.y - sy) - static_cast<long>(ey - sy) * (p.x - sx);
        sides[flag ? 0 : 1] = cross > 0 ? 1 : -1;
    }
    EXPECT_EQ(sides[0], 1); // clockwise of start to end: to the right on a north-up map
    EXPECT_EQ(sides[1], -1);
}

TEST_F(FaiAreaDrawTest, ClearedOrShortLegDrawsNothing) {
    Profile().faiFillStyle = 2;
    CFaiArea area;
    area.DrawFaiArea(m_dc, m_projection, Profile()); // never set
    area.SetFaiLeg(kStart, m_end, true);
    area.Clear();
    area.DrawFaiArea(m_dc, m_projection, Profile());
    area.SetFaiLeg(kStart, LegEnd(8.0), true);
    area.DrawFaiArea(m_dc, m_projection, Profile());
    EXPECT_EQ(Count(kBackground), kW * kH);
    EXPECT_EQ(area.SmallCount(), 0);
    EXPECT_EQ(area.LargeCount(), 0);
}

TEST_F(FaiAreaDrawTest, SnapshotOverABlankMap) {
    struct Case {
        double km;
        double across; // metres across the screen
        int small;
        int large;
        const char* name;
    };
    const Case cases[] = {
        {300.0, 800000.0, 30, 60, "FaiArea_300km"},
        {100.0, 300000.0, 30, 0, "FaiArea_100km"},
    };
    for (const Case& c : cases) {
        const GeoPoint end = LegEnd(c.km);
        const GeoPoint middle = DestinationPoint(kStart, c.km * 500.0, 70.0 * kDeg);
        m_projection.Setup(middle.lat, middle.lon, c.across, kW, kW / 2, kH / 3, 0.0);
        Clear(0xE8F0E8);
        Profile().faiFillStyle = 1;
        Profile().faiFill.SetColor(0xFF8080);
        CFaiArea area;
        area.SetFaiLeg(kStart, end, true);
        area.DrawFaiArea(m_dc, m_projection, Profile());
        EXPECT_EQ(area.SmallCount(), c.small);
        EXPECT_EQ(area.LargeCount(), c.large);
        int sx = 0;
        int sy = 0;
        int ex = 0;
        int ey = 0;
        m_projection.ToScreen(kStart.lon, kStart.lat, sx, sy);
        m_projection.ToScreen(end.lon, end.lat, ex, ey);
        m_dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 2, 0x000000});
        m_dc.MoveTo(sx, sy);
        m_dc.LineTo(ex, ey);
        EXPECT_TRUE(test::WriteSnapshot(m_surface.Image(), c.name));
    }
}

} // namespace
