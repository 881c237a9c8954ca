#pragma once

#include "core/types/Unknown.h"

#include <gtest/gtest.h>

namespace test {

// Succeeds when value is exactly the unknown marker in its own type: -16384.0 for a double or
// a float, -16384 for an integer. As EXPECT_EQ(value, marker): no tolerance, NaN fails.
template <class T>
::testing::AssertionResult IsUnknownMarker(const char* expression, const T& value) {
    if (value == static_cast<T>(UnknownInt)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << expression << " is " << ::testing::PrintToString(value)
                                         << ", not the unknown marker " << UnknownInt;
}

} // namespace test

// EXPECT_UNKNOWN(d.latitude) << "context": the value is the unknown marker of its type.
#define EXPECT_UNKNOWN(value) EXPECT_PRED_FORMAT1(::test::IsUnknownMarker, value)
#define ASSERT_UNKNOWN(value) ASSERT_PRED_FORMAT1(::test::IsUnknownMarker, value)
