#include "core/types/GeoPoint.h"

#include <gtest/gtest.h>

namespace {

TEST(GeoPoint, LatitudeComesFirst) {
    const GeoPoint p{0.8, 0.15};
    EXPECT_EQ(p.lat, 0.8);
    EXPECT_EQ(p.lon, 0.15);
    EXPECT_EQ(GeoPoint{}, (GeoPoint{0.0, 0.0}));
    EXPECT_NE(p, (GeoPoint{0.15, 0.8}));
}

TEST(GeoRect, IsStoredNorthSouthWestEast) {
    const GeoRect r{0.9, 0.7, 0.1, 0.3};
    EXPECT_EQ(r.north, 0.9);
    EXPECT_EQ(r.south, 0.7);
    EXPECT_EQ(r.west, 0.1);
    EXPECT_EQ(r.east, 0.3);
}

} // namespace
