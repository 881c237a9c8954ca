#include "core/geo/MapProjection.h"

#include "core/geo/Geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

TEST(MapProjection, SetupPlacesTheReferenceAndScales) {
    CMapProjection p;
    ASSERT_TRUE(p.Setup(0.0, 0.0, 24000.0, 240, 120, 160, 0.0));
    EXPECT_EQ(p.GetMetresPerPixel(), 100.0);
    int x = 0;
    int y = 0;
    p.ToScreen(0.0, 0.0, x, y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 160);
    p.ToScreen(0.0, 1000.0 * EarthRadiusInv, x, y); // 1000 m north
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 150);
    p.ToScreen(1000.0 * EarthRadiusInv, 0.0, x, y); // 1000 m east
    EXPECT_EQ(x, 130);
    EXPECT_EQ(y, 160);
}

TEST(MapProjection, RotationTurnsTheCourseUpwards) {
    // With the map turned by r, a point straight ahead on course r is drawn straight up.
    const double lat0 = 47.3 * kDeg;
    const double lon0 = 8.5 * kDeg;
    for (double rotDeg : {0.0, 90.0, 271.0, 45.0, 180.0}) {
        SCOPED_TRACE(rotDeg);
        CMapProjection p;
        ASSERT_TRUE(p.Setup(lat0, lon0, 24000.0, 240, 120, 160, rotDeg * kDeg));
        GeoPoint ahead = DestinationPoint(GeoPoint{lat0, lon0}, 1000.0, rotDeg * kDeg);
        int x = 0;
        int y = 0;
        p.ToScreen(ahead.lon, ahead.lat, x, y);
        EXPECT_EQ(x, 120);
        EXPECT_EQ(y, 150);
        // And the course 90 degrees right of it points right.
        ahead = DestinationPoint(GeoPoint{lat0, lon0}, 1000.0, (rotDeg + 90.0) * kDeg);
        p.ToScreen(ahead.lon, ahead.lat, x, y);
        EXPECT_EQ(x, 130);
        EXPECT_EQ(y, 160);
    }
    // Track-up flying east: east is up and north is to the left.
    CMapProjection p;
    ASSERT_TRUE(p.Setup(0.0, 0.0, 24000.0, 240, 120, 160, kPi / 2));
    int x = 0;
    int y = 0;
    p.ToScreen(0.001, 0.0, x, y);
    EXPECT_LT(y, 160);
    EXPECT_EQ(x, 120);
    p.ToScreen(0.0, 0.001, x, y);
    EXPECT_LT(x, 120);
    EXPECT_EQ(y, 160);
}

// Geographic error of a round trip measured in pixels of the unturned map.
double PixelError(double lon, double lat, double lon2, double lat2, double lat0, double mpp) {
    const double ex = (lon2 - lon) * std::cos(lat0) * EarthRadius / mpp;
    const double ey = (lat2 - lat) * EarthRadius / mpp;
    return std::hypot(ex, ey);
}

TEST(MapProjection, RoundTripsAtSeveralRotations) {
    const double lat0 = -33.9 * kDeg;
    const double lon0 = 151.2 * kDeg;
    for (double rotDeg : {0.0, 90.0, 271.0}) {
        SCOPED_TRACE(rotDeg);
        CMapProjection p;
        ASSERT_TRUE(p.Setup(lat0, lon0, 31000.0, 480, 240, 400, rotDeg * kDeg));
        // Screen -> position -> screen is exact for every pixel.
        for (int x = -50; x <= 530; x += 7) {
            for (int y = -50; y <= 850; y += 9) {
                double lon = 0.0;
                double lat = 0.0;
                p.ToLatLon(x, y, lon, lat);
                int x2 = 0;
                int y2 = 0;
                p.ToScreen(lon, lat, x2, y2);
                ASSERT_EQ(x2, x);
                ASSERT_EQ(y2, y);
            }
        }
        // Position -> screen -> position comes back within half a pixel in each screen axis.
        for (int i = -20; i <= 20; ++i) {
            for (int j = -20; j <= 20; ++j) {
                const double lon = lon0 + i * 0.00123;
                const double lat = lat0 + j * 0.00097;
                int x = 0;
                int y = 0;
                p.ToScreen(lon, lat, x, y);
                double lon2 = 0.0;
                double lat2 = 0.0;
                p.ToLatLon(x, y, lon2, lat2);
                ASSERT_LE(PixelError(lon, lat, lon2, lat2, lat0, p.GetMetresPerPixel()),
                          std::sqrt(0.5) + 1e-9);
            }
        }
    }
}

TEST(MapProjection, OffsetMovesEveryPoint) {
    CMapProjection p;
    ASSERT_TRUE(p.Setup(0.8, 0.1, 50000.0, 240, 120, 160, 1.0));
    CMapProjection q;
    q.CopyFrom(p);
    q.Offset(5, -3);
    for (double d : {-0.01, 0.0, 0.003, 0.02}) {
        int x1 = 0;
        int y1 = 0;
        int x2 = 0;
        int y2 = 0;
        p.ToScreen(0.1 + d, 0.8 - d / 2, x1, y1);
        q.ToScreen(0.1 + d, 0.8 - d / 2, x2, y2);
        EXPECT_EQ(x2, x1 + 5);
        EXPECT_EQ(y2, y1 - 3);
        double lon = 0.0;
        double lat = 0.0;
        q.ToLatLon(x2, y2, lon, lat);
        double lon1 = 0.0;
        double lat1 = 0.0;
        p.ToLatLon(x1, y1, lon1, lat1);
        EXPECT_NEAR(lon, lon1, 1e-12);
        EXPECT_NEAR(lat, lat1, 1e-12);
    }
}

TEST(MapProjection, SetupToFitUsesTheTighterSide) {
    struct Case {
        ScreenRect screen;
        double latSpanM, lonSpanM; // metres of the box north-south and east-west
        bool heightLimits;
        const char* what;
    } const cases[] = {
        {{0, 0, 240, 320}, 10000.0, 1000.0, true, "tall narrow box"},
        {{0, 0, 240, 320}, 1000.0, 10000.0, false, "wide flat box"},
        {{10, 20, 250, 100}, 1000.0, 2000.0, true, "flat screen, squarish box"},
        {{0, 100, 240, 100}, 100.0, 1000.0, true, "no height: counts as 2 pixels"},
    };
    const double lat0 = 46.0 * kDeg;
    const double lon0 = 7.0 * kDeg;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double dLat = c.latSpanM * EarthRadiusInv;
        const double dLon = c.lonSpanM * EarthRadiusInv / std::cos(lat0);
        CMapProjection p;
        // Latitudes and longitudes each in either order.
        const double metres = p.SetupToFit(c.screen, lat0 + dLat / 2, lat0 - dLat / 2,
                                           lon0 + dLon / 2, lon0 - dLon / 2, 1.0, 0.0);
        const int width = c.screen.right - c.screen.left;
        const int height = c.screen.top == c.screen.bottom ? 2 : c.screen.bottom - c.screen.top;
        EXPECT_NEAR(metres, c.heightLimits ? c.latSpanM * width / height : c.lonSpanM,
                    1e-6 * metres);
        EXPECT_NEAR(p.GetMetresPerPixel(), metres / width, 1e-12);
        // The box's corners land on the screen rectangle, the limiting side edge to edge.
        int x1 = 0;
        int y1 = 0;
        int x2 = 0;
        int y2 = 0;
        p.ToScreen(lon0 - dLon / 2, lat0 + dLat / 2, x1, y1);
        p.ToScreen(lon0 + dLon / 2, lat0 - dLat / 2, x2, y2);
        if (c.heightLimits) {
            EXPECT_NEAR(y2 - y1, height, 1);
            EXPECT_LE(x2 - x1, width + 1);
        } else {
            EXPECT_NEAR(x2 - x1, width, 1);
            EXPECT_LE(y2 - y1, height + 1);
        }
        EXPECT_NEAR((x1 + x2) / 2.0, (c.screen.left + c.screen.right) / 2, 1.0);
        EXPECT_NEAR((y1 + y2) / 2.0, (c.screen.top + c.screen.bottom) / 2, 1.0);
    }
    // A factor above 1 zooms in, below 1 leaves a margin.
    CMapProjection p;
    const double m1 = p.SetupToFit({0, 0, 240, 320}, 0.8, 0.801, 0.1, 0.1005, 1.0, 0.0);
    const double m2 = p.SetupToFit({0, 0, 240, 320}, 0.8, 0.801, 0.1, 0.1005, 0.95, 0.0);
    EXPECT_NEAR(m2, m1 / 0.95, 1e-9 * m1);
}

TEST(MapProjection, DegenerateSetupsLeaveTheProjectionAlone) {
    CMapProjection p;
    ASSERT_TRUE(p.Setup(0.8, 0.1, 24000.0, 240, 120, 160, 0.0));
    const CMapProjection before = p;
    EXPECT_FALSE(p.Setup(0.8, 0.1, 24000.0, 0, 120, 160, 0.0));
    EXPECT_FALSE(p.Setup(0.8, 0.1, 0.0, 240, 120, 160, 0.0));
    EXPECT_FALSE(p.Setup(0.8, 0.1, -5.0, 240, 120, 160, 0.0));
    EXPECT_FALSE(p.Setup(std::nan(""), 0.1, 24000.0, 240, 120, 160, 0.0));
    EXPECT_EQ(p.SetupToFit({0, 0, 240, 320}, 0.8, 0.8, 0.1, 0.1, 1.0, 0.0), 0.0); // a point
    EXPECT_EQ(p.SetupToFit({0, 0, 0, 320}, 0.8, 0.81, 0.1, 0.11, 1.0, 0.0), 0.0); // no width
    EXPECT_EQ(p.SetupToFit({0, 0, 240, 320}, 0.8, 0.81, 0.1, 0.11, 0.0, 0.0), 0.0);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
}

TEST(MapProjection, FarAndUnknownPointsSaturateOffTheScreen) {
    CMapProjection p;
    ASSERT_TRUE(p.Setup(0.8, 0.1, 240.0, 240, 120, 160, 0.0)); // 1 m per pixel
    int x = 0;
    int y = 0;
    p.ToScreen(UnknownValue, UnknownValue, x, y);
    EXPECT_EQ(x, INT_MIN);
    EXPECT_EQ(y, INT_MAX);
    p.ToScreen(0.1 + kPi, 0.8, x, y); // 20000 km east
    EXPECT_GT(x, 10000000);
    EXPECT_EQ(y, 160);
}

TEST(MapProjection, RebaseProjectsGridCells) {
    // A terrain tile: cells of 30 arc seconds from an origin south-west of the reference.
    const double lat0 = 46.5 * kDeg;
    const double lon0 = 8.0 * kDeg;
    const double cell = 30.0 / 3600.0 * kDeg;
    const double lonOrigin = lon0 - 0.05;
    const double latOrigin = lat0 - 0.04;
    for (double rotDeg : {0.0, 90.0, 271.0}) {
        SCOPED_TRACE(rotDeg);
        CMapProjection p;
        ASSERT_TRUE(p.Setup(lat0, lon0, 40000.0, 240, 120, 160, rotDeg * kDeg));
        CMapProjection grid = p;
        grid.Rebase(cell, cell, lonOrigin, latOrigin);
        for (int u = 0; u <= 300; u += 17) {
            for (int v = 0; v <= 300; v += 13) {
                int x1 = 0;
                int y1 = 0;
                int x2 = 0;
                int y2 = 0;
                p.ToScreen(lonOrigin + cell * u, latOrigin + cell * v, x1, y1);
                grid.ToScreen(u, v, x2, y2);
                // The origin is rounded to a whole pixel: one pixel apart at most.
                EXPECT_LE(std::abs(x2 - x1), 1);
                EXPECT_LE(std::abs(y2 - y1), 1);
            }
        }
        // The grid's inverse gives grid coordinates.
        int x = 0;
        int y = 0;
        grid.ToScreen(40.0, 70.0, x, y);
        double u = 0.0;
        double v = 0.0;
        grid.ToLatLon(x, y, u, v);
        EXPECT_NEAR(u, 40.0, 1.0);
        EXPECT_NEAR(v, 70.0, 1.0);
    }
}

TEST(MapProjectionInt, AgreesWithTheFloatingProjectionWithinAPixel) {
    // Fixed point truncates where the floating projection rounds: one pixel apart at most.
    const double lat0 = 47.3 * kDeg;
    const double lon0 = -122.3 * kDeg;
    for (double rotDeg : {0.0, 90.0, 271.0}) {
        SCOPED_TRACE(rotDeg);
        CMapProjection p;
        ASSERT_TRUE(p.Setup(lat0, lon0, 24000.0, 240, 120, 160, rotDeg * kDeg));
        CMapProjectionInt fromSetup;
        ASSERT_TRUE(fromSetup.Setup(lat0, lon0, 24000.0, 240, 120, 160, rotDeg * kDeg));
        CMapProjectionInt fromFloat;
        fromFloat.FromProjection(p);
        EXPECT_EQ(fromSetup.GetMetresPerPixel(), 100.0);
        EXPECT_EQ(fromFloat.GetMetresPerPixel(), 100.0);
        int x = 0;
        int y = 0;
        fromSetup.ToScreen(lon0, lat0, x, y);
        EXPECT_EQ(x, 120);
        EXPECT_EQ(y, 160);
        for (int i = -15; i <= 15; ++i) {
            for (int j = -15; j <= 15; ++j) {
                const double lon = lon0 + i * 0.00031;
                const double lat = lat0 + j * 0.00023;
                int xf = 0;
                int yf = 0;
                p.ToScreen(lon, lat, xf, yf);
                for (const CMapProjectionInt* q : {&fromSetup, &fromFloat}) {
                    int xi = 0;
                    int yi = 0;
                    q->ToScreen(lon, lat, xi, yi);
                    ASSERT_LE(std::abs(xi - xf), 1) << i << " " << j;
                    ASSERT_LE(std::abs(yi - yf), 1) << i << " " << j;
                }
            }
        }
    }
}

TEST(MapProjectionInt, RebaseAndSetupToFitFollowTheFloatingOnes) {
    const double lat0 = 46.5 * kDeg;
    const double lon0 = 8.0 * kDeg;
    const double cell = 3.0 / 3600.0 * kDeg; // 3 arc seconds, about 90 m
    const double lonOrigin = lon0 - 0.002;
    const double latOrigin = lat0 - 0.003;
    for (double rotDeg : {0.0, 90.0, 271.0}) {
        SCOPED_TRACE(rotDeg);
        CMapProjection p;
        ASSERT_TRUE(p.Setup(lat0, lon0, 24000.0, 240, 120, 160, rotDeg * kDeg));
        CMapProjectionInt q;
        q.FromProjection(p);
        q.Rebase(cell, cell, lonOrigin, latOrigin);
        for (int u = 0; u <= 120; u += 7) {
            for (int v = 0; v <= 120; v += 11) {
                int xf = 0;
                int yf = 0;
                p.ToScreen(lonOrigin + cell * u, latOrigin + cell * v, xf, yf);
                int xi = 0;
                int yi = 0;
                q.GridToScreen(u, v, xi, yi);
                // Origin and cell scale each truncated: two pixels over a 120-cell tile.
                EXPECT_LE(std::abs(xi - xf), 2) << u << " " << v;
                EXPECT_LE(std::abs(yi - yf), 2) << u << " " << v;
                int xd = 0;
                int yd = 0;
                q.ToScreen(static_cast<double>(u), static_cast<double>(v), xd, yd);
                EXPECT_EQ(xd, xi);
                EXPECT_EQ(yd, yi);
            }
        }
        CMapProjection pf;
        CMapProjectionInt qf;
        const ScreenRect screen{0, 0, 240, 320};
        const double m1 = pf.SetupToFit(screen, 0.8, 0.801, 0.1, 0.1005, 1.0, rotDeg * kDeg);
        const double m2 = qf.SetupToFit(screen, 0.8, 0.801, 0.1, 0.1005, 1.0, rotDeg * kDeg);
        EXPECT_EQ(m1, m2);
        EXPECT_EQ(qf.GetMetresPerPixel(), pf.GetMetresPerPixel());
    }
}

TEST(MapProjectionInt, FineScalesSaturateInsteadOfOverflowing) {
    CMapProjectionInt q;
    ASSERT_TRUE(q.Setup(0.0, 3.0, 24.0, 240, 120, 160, 0.0)); // 0.1 m per pixel
    EXPECT_EQ(q.a, INT_MAX);
    EXPECT_EQ(q.d, INT_MIN);
    int x = 0;
    int y = 0;
    q.ToScreen(3.1, 0.0, x, y);
    q.GridToScreen(INT_MAX, INT_MIN, x, y);
    EXPECT_GT(x, 0);
}

TEST(MapProjection, GeoBoundsOfScreenRectCoversTheTurnedScreen) {
    CMapProjection p;
    const double lat0 = 47.0 * kDeg;
    const double lon0 = 8.0 * kDeg;
    ASSERT_TRUE(p.Setup(lat0, lon0, 24000.0, 240, 120, 160, 30.0 * kDeg));
    GeoRect box;
    GeoBoundsOfScreenRect(ScreenRect{0, 0, 240, 320}, p, box);
    EXPECT_LT(box.south, lat0);
    EXPECT_GT(box.north, lat0);
    EXPECT_LT(box.west, lon0);
    EXPECT_GT(box.east, lon0);
    // Every pixel of the screen lies within the box, and each side is reached by a corner.
    for (int x = 0; x <= 240; x += 8) {
        for (int y = 0; y <= 320; y += 8) {
            double lon = 0.0;
            double lat = 0.0;
            p.ToLatLon(x, y, lon, lat);
            EXPECT_LE(lat, box.north + 1e-15);
            EXPECT_GE(lat, box.south - 1e-15);
            EXPECT_GE(lon, box.west - 1e-15);
            EXPECT_LE(lon, box.east + 1e-15);
        }
    }
    double lon = 0.0;
    double lat = 0.0;
    p.ToLatLon(0, 0, lon, lat); // turned 30 degrees right: the top left corner is the northmost
    EXPECT_EQ(lat, box.north);
}

} // namespace
