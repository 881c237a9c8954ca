/*
 * Each helper reads two stores through const references and reports differences as test failures,
 * with exact comparison and no tolerance. Counts are asserted before elements, so indexing stays
 * within both stores. A failed ASSERT leaves only the helper; the calling test runs on.
 */
#pragma once

// Comparisons of a store restored from its recovery file with the store that wrote it.

#include "live/computer/FlightStat.h"
#include "live/computer/HistBuf.h"
#include "live/computer/Thermals.h"
#include "live/computer/WindContainer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace test {

inline bool SameSample(const HistSample& a, const HistSample& b) {
    // Compares bytes, not values: identical NaN patterns match, 0.0 and -0.0 differ, and any
    // padding counts.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline void ExpectSameWind(const CWindContainer& a, const CWindContainer& b) {
    for (int i = 0; i < CWindContainer::kLayerCount; ++i) {
        ASSERT_EQ(a.GetLayer(i), b.GetLayer(i)) << i;
    }
}

inline void ExpectSameThermals(const CThermals& recovered, const CThermals& flown) {
    const ThermalRing a = recovered.Snapshot();
    const ThermalRing b = flown.Snapshot();
    ASSERT_EQ(a.count, b.count);
    // An equal head demands the same ring position, not merely the same entries in order.
    ASSERT_EQ(a.head, b.head);
    for (int k = 0; k < a.count; ++k) {
        const ThermalEntry& x = *a.Newest(k);
        const ThermalEntry& y = *b.Newest(k);
        EXPECT_EQ(x.entryAltitude, y.entryAltitude) << k;
        EXPECT_EQ(x.exitAltitude, y.exitAltitude) << k;
        EXPECT_EQ(x.startTime, y.startTime) << k;
        EXPECT_EQ(x.endTime, y.endTime) << k;
        EXPECT_EQ(x.averageClimb, y.averageClimb) << k;
    }
}

inline void ExpectSameStatistics(const CFlightStat& recovered, const CFlightStat& flown) {
    const FlightStatState a = recovered.GetState();
    const FlightStatState b = flown.GetState();
    // EXPECT lets one run report every differing field.
    EXPECT_EQ(a.startTime, b.startTime);
    EXPECT_EQ(a.lastGroundTime, b.lastGroundTime);
    EXPECT_EQ(a.takeOffTime, b.takeOffTime);
    EXPECT_EQ(a.lastFlyingTime, b.lastFlyingTime);
    EXPECT_EQ(a.referenceAltitude, b.referenceAltitude);
    EXPECT_EQ(a.referenceLatitude, b.referenceLatitude);
    EXPECT_EQ(a.referenceLongitude, b.referenceLongitude);
    EXPECT_EQ(a.firstFix, b.firstFix);
}

// The recovered history is the flown one less at most `lost` of its newest samples.
inline void ExpectSameHistory(const CHistBuf& recovered, const CHistBuf& flown, std::int32_t lost) {
    ASSERT_LE(recovered.GetCount(), flown.GetCount());
    // With 300 flown samples and lost = 10, recovered counts from 290 to 300 pass.
    ASSERT_GE(recovered.GetCount(), flown.GetCount() - lost);
    // Both indexes start at the oldest sample, so a gap anywhere but the newest end shows as a
    // mismatch.
    for (std::int32_t i = 0; i < recovered.GetCount(); ++i) {
        HistSample a;
        HistSample b;
        ASSERT_TRUE(recovered.GetSample(i, a));
        ASSERT_TRUE(flown.GetSample(i, b));
        ASSERT_TRUE(SameSample(a, b)) << i;
    }
}

} // namespace test
