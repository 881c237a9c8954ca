#pragma once

#include "core/geo/Units.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// SI values to texts for the screen, the waypoint and task files and IGC records. Display
// formatters convert with the configured unit of their quantity (Units()), show the unknown
// value as "---" and can append the unit name directly ("12.5km", also "---km"). Format texts
// are printf-style and applied without the process locale (StrPrintf).

// value x factor of the quantity's unit printed with the caller's format (one double).
std::wstring FormatQuantity(UnitQuantity quantity, std::wstring_view format, double value,
                            bool withUnit);

std::wstring FormatDistanceFmt(std::wstring_view format, double value, bool withUnit);
std::wstring FormatAltitude(std::wstring_view format, double value, bool withUnit);
std::wstring FormatVario(std::wstring_view format, double value, bool withUnit);
std::wstring FormatSpeed(std::wstring_view format, double value, bool withUnit);
std::wstring FormatXcSpeed(std::wstring_view format, double value, bool withUnit);
std::wstring FormatPressure(std::wstring_view format, double value, bool withUnit);
std::wstring FormatWingLoad(std::wstring_view format, double value, bool withUnit);

// Formats chosen by the signed display value (every negative value takes the first):
// "%.2f" below 10, "%.1f" below 100, else "%.0f".
std::wstring FormatDistance(double value, bool withUnit);
// "%+.1f" below 100, else "%+.0f".
std::wstring FormatVarioSigned(double value, bool withUnit);
// "%.1f" below 10, else "%.0f".
std::wstring FormatSpeedShort(double value, bool withUnit);
std::wstring FormatXcSpeedShort(double value, bool withUnit);
std::wstring FormatWingLoadShort(double value, bool withUnit);

// "N/A" when unknown; "%.1f" for a magnitude below 20, "%.0f" below 999, else "INF".
std::wstring FormatGlideRatio(double ratio);
// FormatGlideRatio(distance / height); a height of exactly 0 gives "INF".
std::wstring FormatGlideRatioOf(double distance, double height);

// Whole degrees 0..359 of a bearing in radians, truncated (359.7 shows 359); 360 for 0 when
// asked; "---" when unknown; the degree sign appended when asked (also after "---").
std::wstring FormatBearing(double bearing, bool degreeSign, bool zeroAs360);
// One of the eight compass texts N NE E SE S SW W NW (string table 45515-45522).
std::wstring BearingToCompass(double bearing);
// The angle in degrees with that many decimals and the degree sign.
std::wstring FormatDegrees(double angle, int decimals);

// Display coordinates in the configured format: 0 N47°30'05", 1 E008°30.500', 2 N47.5000°;
// the unknown value gives the format's placeholder (N--°--'--", N--°--.---', N--.----°).
std::wstring FormatLatitude(double angle);
std::wstring FormatLongitude(double angle);

// File and IGC forms: 4730.000N (point), 4730000N (no point), 4730.000,N (comma);
// 00830.500E for longitudes; "N/A" when unknown. Rounded to the thousandth of a minute.
std::wstring FormatLatitudeFile(double angle, bool withPoint, bool withComma);
std::wstring FormatLongitudeFile(double angle, bool withPoint, bool withComma);

// The same forms (without comma) written into a caller's buffer, truncated instead of
// rounded. The text is cut to the buffer and always ended by a zero; the result is the
// number of characters written before the zero.
std::size_t FormatLatitudeBuf(std::span<wchar_t> buffer, double angle, bool withPoint);
std::size_t FormatLongitudeBuf(std::span<wchar_t> buffer, double angle, bool withPoint);
std::size_t FormatLatitudeBuf(std::span<char> buffer, double angle, bool withPoint);
std::size_t FormatLongitudeBuf(std::span<char> buffer, double angle, bool withPoint);
