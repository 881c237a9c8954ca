#pragma once

#include "core/text/TextConverter.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace gpsr {

// The plug-in's text converter for the coordinate, length, distance and duration texts of its
// waypoint, task and IGC files. It reads every number under English (United States) rules,
// whatever the user's locale, and knows the distance unit of the user's locale ("km", or "ml"
// where the locale measures in U.S. units), which never changes afterwards.
//
// The operations below take an optional error flag that they only ever set: callers clear it
// before the call. Unlike the program's own parsers, a number that does not read sets the flag.
class CUnitConverter : public CTextConverter {
public:
    // The distance unit of the user's locale.
    CUnitConverter();
    // The distance unit of a measurement-system answer: text beginning with '1' is the U.S.
    // system ("ml"), anything else metric ("km").
    explicit CUnitConverter(std::wstring_view measurementSystem);
    ~CUnitConverter() override;

    const std::wstring& DistanceUnit() const { return m_distanceUnit; }
    // Display units per metre (0.001 for "km").
    double DistanceFactor() const { return m_distanceFactor; }

private:
    std::wstring m_distanceUnit;
    double m_distanceFactor = 0.001;
};

// The measurement system of the user's locale: "1" for U.S. units, "0" for metric (also when
// it cannot be read).
std::wstring LocaleMeasurementSystem();

// Coordinates in radians, north and east positive. The zmp form is DDMM.mmmN / DDDMM.mmmE,
// the IGC form DDMMmmmN / DDDMMmmmE; both rounded to the thousandth of a minute. The unknown
// value gives "N/A".
std::wstring FormatLatitudeFile(const CUnitConverter& converter, double latitude, bool zmpForm);
std::wstring FormatLongitudeFile(const CUnitConverter& converter, double longitude, bool zmpForm);

// Reads the zmp form ("N/A" gives the unknown value). The flag is set for a damaged field and
// for a value out of range (latitude beyond +-90 degrees, longitude above 180 or at or below
// -180); the value is returned also then.
double ParseLatitudeFile(const CUnitConverter& converter, std::wstring_view text,
                         bool* error = nullptr);
double ParseLongitudeFile(const CUnitConverter& converter, std::wstring_view text,
                          bool* error = nullptr);

// The integer in `count` characters of the text from `start` (to the end for a negative
// count; the whole text for a negative start); 0 and the flag set when it does not read.
std::int32_t ParseIgcDigits(const CUnitConverter& converter, std::wstring_view text, int start,
                            int count, bool* error = nullptr);

// Metres of a length text with an optional unit suffix (KM, ML, NM, F, PIED, IN, ", MM, CM,
// M, in any case); without one the number is in the unit whose factor (units per metre) is
// `defaultFactor`. A number that does not read gives 0 and sets the flag.
double ParseLength(const CUnitConverter& converter, std::wstring_view text, double defaultFactor,
                   bool* error = nullptr);
// ParseLength, or `defaultValue` when the number does not read.
double ParseLengthOr(const CUnitConverter& converter, std::wstring_view text, double defaultValue,
                     double defaultFactor);

// A distance in metres in the converter's distance unit with a printf format of one double
// ("%.3f"); the unknown value gives "---". The unit name follows when asked ("12.500km").
std::wstring FormatDistanceFmt(const CUnitConverter& converter, std::wstring_view format,
                               double distance, bool withUnit);

// Whole seconds of "5400", "90 s", "30min", "1.5h" (suffixes in lower case only) or "1:30" /
// "1:30:15" (h:mm, h:mm:ss).
std::int32_t ParseDuration(const CUnitConverter& converter, std::wstring_view text,
                           bool* error = nullptr);

} // namespace gpsr
