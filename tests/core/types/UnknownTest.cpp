#include "core/types/Unknown.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

TEST(Unknown, TheMarkerIsMinus16384InEveryType) {
    static_assert(UnknownValue == -16384.0);
    static_assert(UnknownFloat == -16384.0F);
    static_assert(UnknownInt == -16384);
    EXPECT_EQ(static_cast<double>(UnknownFloat), UnknownValue);
    EXPECT_EQ(static_cast<double>(UnknownInt), UnknownValue);
}

TEST(Unknown, IsUnknownComparesExactly) {
    EXPECT_TRUE(IsUnknown(UnknownValue));
    EXPECT_TRUE(IsUnknown(UnknownFloat));
    EXPECT_TRUE(IsUnknown(UnknownInt));
    EXPECT_FALSE(IsUnknown(-16383.9995)); // no tolerance
    EXPECT_FALSE(IsUnknown(0.0));
    EXPECT_FALSE(IsUnknown(std::nan(""))); // a NaN is not the marker
    EXPECT_FALSE(IsUnknown(-16383));
    EXPECT_FALSE(IsUnknown(std::int32_t{0}));
}

TEST(Unknown, TheTestMacroTakesEachTypeExactly) {
    EXPECT_UNKNOWN(UnknownValue);
    EXPECT_UNKNOWN(UnknownFloat);
    EXPECT_UNKNOWN(UnknownInt);
    EXPECT_UNKNOWN(std::int16_t{-16384});
    EXPECT_FALSE(test::IsUnknownMarker("v", -16383.9995));
    EXPECT_FALSE(test::IsUnknownMarker("v", std::nan("")));
    EXPECT_FALSE(test::IsUnknownMarker("v", 16384));
}

} // namespace
