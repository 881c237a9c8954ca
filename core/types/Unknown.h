#pragma once

#include <cmath>
#include <cstdint>

// The unknown marker of the program: a value that was never measured, read or computed holds
// -16384 instead, in whichever type it has. It is compared exactly (no tolerance), and a NaN is
// not the marker; code that must also reject NaN or infinities tests for those itself.

// The marker of every double value.
inline constexpr double UnknownValue = -16384.0;
// The same marker in a float (exact: -16384 is representable).
inline constexpr float UnknownFloat = -16384.0F;
// The same marker in an integer value (counts, indexes, stored integer settings).
inline constexpr std::int32_t UnknownInt = -16384;

// True for the marker, and only for it.
constexpr bool IsUnknown(double value) {
    return value == UnknownValue;
}
constexpr bool IsUnknown(std::int32_t value) {
    return value == UnknownInt;
}

// A value to compute with: neither the marker nor a NaN or an infinity.
inline bool IsKnown(double value) {
    return !IsUnknown(value) && std::isfinite(value);
}
