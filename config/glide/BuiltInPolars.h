#pragma once

#include "config/glide/GliderPolar.h"

#include <cstddef>
#include <span>

// The polars that come with the program, in page form: sink in m/s at airspeed v in km/h is
// a (v/100)^2 + b (v/100) + c. Flags are 0. The generic class rows come first; their names
// begin with a blank so that a sorted list shows them on top.
//
// The rows are built on first use and live for the whole run.
std::span<const CGliderPolar> BuiltInPolars();

inline constexpr std::size_t kBuiltInPolarCount = 137;

// Conversions between page form (x = km/h / 100) and the SI form of the flight computer
// (v in m/s): only a and b change.
inline constexpr double kPolarPageToSiA = 0.001296;
inline constexpr double kPolarPageToSiB = 0.036;
inline constexpr double kPolarSiToPageA = 771.604938271605;
inline constexpr double kPolarSiToPageB = 27.77777777777778;

CGliderPolar PolarPageToSi(const CGliderPolar& page);
CGliderPolar PolarSiToPage(const CGliderPolar& si);

// Whether a page- or SI-form polar has a minimum sink and a best glide: every figure finite,
// a > 0, c > 0 and 2 sqrt(a c) + b > 0.
bool IsFlyablePolar(double a, double b, double c);
