// ctest-labels: threads;locale
#include "core/geo/Units.h"
#include "core/text/LocaleFreeFormat.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// Pins down how unit texts become SI numbers and how unit names, steps and zoom labels come back
// out of the units configuration. Most tests run a table of inputs through one parser and compare
// both the value and the error flag, which are independent results: a parser can return a usable
// number and still report an error. The later tests publish a configuration with SetUnits and then
// read it through getters and zoom tables, so the order of publishing, label building and freeing
// matters there. That program-wide state is shared between tests, which is why the fixture resets
// it on both sides. Angles are returned in radians, so the tables hold degrees and multiply by
// this factor.
constexpr double kDeg = 0.017453292519943295;

// Every test runs under the environment's locale (the locale run sets LC_ALL=de_DE.UTF-8) and
// leaves the program-wide units and zoom tables as it found them.
class UnitsAndParsers : public ::testing::Test {
protected:
    // Resetting here as well as in TearDown means a test does not rely on its predecessor. Several
    // tests need this start: they expect metric names or row texts that are still null.
    void SetUp() override {
        std::setlocale(LC_ALL, "");
        SetUnits(UnitConfig::Metric());
        FreeZoomTables();
    }
    void TearDown() override {
        SetUnits(UnitConfig::Metric());
        FreeZoomTables();
    }
};

// The parser skips to the first number and stops at the first character that cannot continue it,
// so "1-2" is 1. Three '-' before the 7 in "a-b-c-7" leave it negative. In "1.2.3" the digits add
// up to 123 while the restarted divisor counts only the last one: 123 / 10 = 12.3.
TEST_F(UnitsAndParsers, ParseDoubleReadsDigitsAndPointsOnly) {
    const struct {
        const wchar_t* text;
        double expected;
    } cases[] = {
        {L"", 0.0},         {L"abc", 0.0},
        {L"-", 0.0},        {L"1.5", 1.5},
        {L"-0.5", -0.5},    {L"--5", 5.0},    // every '-' before the number toggles the sign
        {L"a-b-c-7", -7.0}, {L"1.2.3", 12.3}, // a second point restarts the divisor
        {L"1e5", 1.0},                        // no exponent form
        {L"  +42x", 42.0},  {L"5.", 5.0},
        {L".5", 0.5},       {L"1,5", 1.0}, // only '.' is a decimal point, in every locale
        {L"N47", 47.0},     {L"007", 7.0},
        {L"1-2", 1.0},      {L"0.000000000000000000001", 1e-21},
    };
    for (const auto& c : cases) {
        // The streamed length helps to find the failing row; rows of equal length are told apart
        // by the expected value.
        EXPECT_DOUBLE_EQ(ParseDouble(c.text), c.expected) << std::wstring(c.text).size();
    }
    // EXPECT_DOUBLE_EQ treats -0.0 and 0.0 as equal, so the sign of a zero needs its own check.
    EXPECT_FALSE(std::signbit(ParseDouble(L"-0")));
    // Digits beyond 64 bits go on in floating point instead of overflowing.
    EXPECT_NEAR(ParseDouble(L"123456789012345678901234567890"), 1.2345678901234568e29, 1e15);
    // 10^1000 is beyond the range of a double. A digit sum and a divisor that both grew without
    // limit would end as infinity by infinity, which is NaN; digits too small to matter must leave
    // the result near -2.
    EXPECT_NEAR(ParseDouble(L"-1." + std::wstring(1000, L'9')), -2.0, 1e-15);
    // The whole part alone exceeds a double here, so no particular value is demanded, only that it
    // is not NaN.
    EXPECT_FALSE(std::isnan(ParseDouble(std::wstring(400, L'9') + L"." + std::wstring(400, L'9'))));
    // 1e-401 lies below the smallest double and reads as zero.
    EXPECT_DOUBLE_EQ(ParseDouble(L"0." + std::wstring(400, L'0') + L"1"), 0.0);
}

// The arguments are start and count. A count of -1 or one that is too large reads to the end of
// the text, a start past the end gives an empty range and so 0, and a negative start reads from
// the beginning.
TEST_F(UnitsAndParsers, ParseDoubleAtTakesARangeSafely) {
    EXPECT_DOUBLE_EQ(ParseDoubleAt(L"abc12.5xyz", 3, 4), 12.5);
    EXPECT_DOUBLE_EQ(ParseDoubleAt(L"abc12.5xyz", 3, -1), 12.5);
    EXPECT_DOUBLE_EQ(ParseDoubleAt(L"abc12.5xyz", 3, 100), 12.5);
    EXPECT_DOUBLE_EQ(ParseDoubleAt(L"abc12.5xyz", 99, 2), 0.0);
    EXPECT_DOUBLE_EQ(ParseDoubleAt(L"12", -5, -1), 12.0);
    // The result is a zero-based index, 5 for the 'k' behind "12.5 ", or -1 when nothing matches.
    // The search is case-sensitive, unlike the unit suffixes of the quantity parsers.
    EXPECT_EQ(FindSubstring(L"12.5 km", L"km"), 5);
    EXPECT_EQ(FindSubstring(L"12.5 km", L"KM"), -1);
}

// Spaces and tabs around the number are accepted, while any other stray character sets the flag
// without discarding the digits: "12.5" gives 12 and "x7" gives 7, both with an error. An empty
// text is a valid 0.
TEST_F(UnitsAndParsers, ParseIntSetsErrOnStrayCharacters) {
    const struct {
        const wchar_t* text;
        std::int32_t value;
        bool err;
    } cases[] = {
        {L"", 0, false},
        {L"-0012", -12, false},
        {L"12.5", 12, true},
        {L" 7 ", 7, false},
        {L"\t5\t", 5, false},
        {L"+7", 7, false},
        {L"--3", 3, false},
        {L"0", 0, false},
        {L"x7", 7, true},
        {L"7 8", 7, true},
        {L"2147483647", 2147483647, false},
        {L"-2147483648", std::numeric_limits<std::int32_t>::min(), false},
        // Values beyond 32 bits saturate and are reported.
        {L"2147483648", 2147483647, true},
        {L"-2147483649", std::numeric_limits<std::int32_t>::min(), true},
        {L"99999999999999999999", 2147483647, true},
    };
    for (const auto& c : cases) {
        // Declared inside the loop because a flag left set by one row would carry over into the
        // next.
        bool err = false;
        EXPECT_EQ(ParseInt(c.text, err), c.value) << std::wstring(c.text).size();
        EXPECT_EQ(err, c.err) << std::wstring(c.text).size();
    }
    bool err = true; // the flag is only ever set, never cleared
    ParseInt(L"5", err);
    EXPECT_TRUE(err);
    // The Or form replaces the partial result: 12 was read from "12.5", but the error makes it
    // return the default.
    EXPECT_EQ(ParseIntOr(L"12.5", -1), -1);
    EXPECT_EQ(ParseIntOr(L"12", -1), 12);
    // Arguments are text, start, count and default. Fixed columns are cut out first and then read
    // as an integer, so "4730000N" gives degrees 47 from column 0 and minutes 30 from column 2.
    EXPECT_EQ(ParseIgcDigits(L"4730000N", 0, 2, -1), 47);
    EXPECT_EQ(ParseIgcDigits(L"4730000N", 2, 2, -1), 30);
    EXPECT_EQ(ParseIgcDigits(L"4730000N", 5, 3, -1), -1); // "00N"
    EXPECT_EQ(ParseIgcDigits(L"47", 5, 3, -1), 0);        // past the end: empty, no error
}

// One row for a parser that takes a default factor. The factor is display units per SI unit, so a
// number without a known unit is divided by it: "3000" with 0.001 (kilometres per metre) is 3000 /
// 0.001 = 3000000 m.
struct QuantityCase {
    const wchar_t* text;
    double defaultFactor;
    double expected;
};

// A recognised suffix overrides the default factor, whatever its case: "5 NM" is 5 x 1853.181 =
// 9265.905 m although the default says kilometres. Without digits the result is 0, and no text in
// this table is an error.
TEST_F(UnitsAndParsers, ParseLengthBySuffix) {
    const QuantityCase cases[] = {
        {L"1.5 km", 0.001, 1500.0}, {L"5 NM", 0.001, 9265.905},
        {L"5 MILES", 0.001, 5.0}, // "ML" is the mile; MILES falls through to "M"
        {L"5ml", 1.0, 8046.715},    {L"3000", 0.001, 3000000.0},
        {L"1000 ft", 1.0, 304.8},   {L"1000 feet", 1.0, 304.8},
        {L"1000 Fuss", 1.0, 304.8}, {L"10 pied", 1.0, 3.048},
        {L"12 in", 1.0, 0.3048},    {L"12\"", 1.0, 0.3048},
        {L"5 mm", 1.0, 0.005},      {L"5 cm", 1.0, 0.05},
        {L"5 m", 0.001, 5.0},       {L"1000", 3.2808398950131235, 304.8},
        {L"", 0.001, 0.0},          {L"km", 0.001, 0.0},
        {L"abc", 0.001, 0.0},       {L"12", 0.0, 12.0}, // a zero factor leaves the number as it is
    };
    for (const auto& c : cases) {
        bool err = false;
        EXPECT_NEAR(ParseLength(c.text, err, c.defaultFactor), c.expected, 1e-9)
            << std::wstring(c.text).size();
        EXPECT_FALSE(err);
    }
    EXPECT_DOUBLE_EQ(ParseLengthOr(L"", 77.0, 1.0), 0.0); // never an error, so never the default
    // Start 2 and count 3 cut out "2km", so the surrounding letters cannot disturb the suffix
    // search.
    EXPECT_DOUBLE_EQ(ParseLengthOrAt(L"xx2kmyy", 2, 3, 77.0, 1.0), 2000.0);
    // A start past the end is read as an empty text, hence 0 and not the default 77.
    EXPECT_DOUBLE_EQ(ParseLengthOrAt(L"xx", 9, 3, 77.0, 1.0), 0.0);
}

// The parsers share one signature, so a function pointer in each row lets a single loop cover
// them. Each row names its own tolerance because the expected values are rounded to different
// precision; a tolerance of 0 demands equality.
TEST_F(UnitsAndParsers, ParseSpeedPressureWingLoadAndScaled) {
    const struct {
        double (*parse)(std::wstring_view, bool&, double);
        QuantityCase c;
        double tolerance;
    } cases[] = {
        {ParseSpeed, {L"100 kts", 3.6, 51.47724242}, 1e-9},
        {ParseSpeed, {L"100 NM/H", 3.6, 51.47724242}, 1e-9},
        {ParseSpeed, {L"10 m/s", 3.6, 10.0}, 1e-12},
        {ParseSpeed, {L"36 km/h", 1.0, 9.9999999972}, 1e-9},
        {ParseSpeed, {L"36 km/t", 1.0, 9.9999999972}, 1e-9},
        {ParseSpeed, {L"36 kph", 1.0, 9.9999999972}, 1e-9},
        {ParseSpeed, {L"60 mph", 1.0, 26.822383332}, 1e-9},
        {ParseSpeed, {L"60 ml/h", 1.0, 26.822383332}, 1e-9},
        {ParseSpeed, {L"1000 fpm", 1.0, 5.0799999}, 1e-9},
        {ParseSpeed, {L"1000 ft/min", 1.0, 5.0799999}, 1e-9},
        {ParseSpeed, {L"  36  ", 3.6, 10.0}, 1e-12},
        {ParseSpeed, {L"   ", 3.6, 0.0}, 0.0},
        {ParseSpeed, {L"", 3.6, 0.0}, 0.0},
        {ParsePressure, {L"29.92 inHg", 0.01, 101320.75}, 0.01},
        {ParsePressure, {L"1013 mbar", 1.0, 101300.0}, 1e-9},
        {ParsePressure, {L"1013 hPa", 1.0, 101300.0}, 1e-9},
        {ParsePressure, {L"760 mmHg", 1.0, 101325.0164}, 1e-6},
        {ParsePressure, {L"500 Pa", 0.01, 500.0}, 1e-12},
        {ParsePressure, {L"1013", 0.01, 101300.0}, 1e-9},
        {ParseWingLoad, {L"40 kg/m2", 0.5, 40.0}, 1e-12},
        {ParseWingLoad, {L"10 lb/ft2", 1.0, 48.824276}, 1e-9},
        {ParseWingLoad, {L"8", 1.0 / 4.8824276, 39.0594208}, 1e-9},
        {ParseScaled, {L"90\u00B0", 1000.0, 90 * kDeg}, 1e-12},
        {ParseScaled, {L"5", 2.0, 2.5}, 1e-12},
        {ParseScaled, {L"x", 2.0, 0.0}, 0.0},
    };
    for (const auto& c : cases) {
        bool err = false;
        EXPECT_NEAR(c.parse(c.c.text, err, c.c.defaultFactor), c.c.expected, c.tolerance)
            << std::wstring(c.c.text).size();
        EXPECT_FALSE(err);
    }
    // Blank text is a valid zero speed, so the default 5 is not used.
    EXPECT_DOUBLE_EQ(ParseSpeedOr(L"", 5.0, 3.6), 0.0);
    EXPECT_DOUBLE_EQ(ParseScaledOr(L"4", 5.0, 2.0), 2.0);
    bool err = false;
    // ParseAngle has no default factor: a bare number already counts as degrees, and the degree
    // mark changes nothing.
    EXPECT_NEAR(ParseAngle(L"90", err), 90 * kDeg, 1e-12);
    EXPECT_NEAR(ParseAngle(L"90\u00B0", err), 90 * kDeg, 1e-12);
    EXPECT_DOUBLE_EQ(ParseAngle(L"", err), 0.0);
    EXPECT_DOUBLE_EQ(ParseAngle(L"north", err), 0.0);
    EXPECT_FALSE(err);
}

// A hemisphere letter of the right axis selects the form with marks, where each part counts only
// if its mark follows: "N47°30'05\"" is 47 + 30/60 + 5/3600 degrees. Any other text is read as
// signed decimal degrees. Out-of-range values are still returned, with the flag set, and dashes in
// place of digits mean an unknown position without an error.
TEST_F(UnitsAndParsers, ParseDisplayCoordinates) {
    const struct {
        bool latitude;
        const wchar_t* text;
        double degrees; // NAN: UnknownValue expected
        bool err;
    } cases[] = {
        {true, L"N47\u00B030'", 47.5, false},
        {true, L"n47\u00B030'", 47.5, false},
        {true, L"S 47\u00B030.5'", -47.508333333333333, false},
        {true, L"N47\u00B030'05\"", 47.501388888888889, false},
        {true, L"N30'", 0.5, false},  // a missing mark skips its part
        {true, L"N47.5", 0.0, false}, // a bare number after the letter has no mark
        {true, L"47.5", 47.5, false},
        {true, L"-47.5", -47.5, false},
        {true, L"E8\u00B0", 8.0, false}, // not a latitude letter: signed decimal degrees
        {true, L"95", 95.0, true},
        {true, L"S95\u00B0", -95.0, true},
        {true, L"", 0.0, true},
        {true, L"N--\u00B0--'--\"", NAN, false},
        {true, L"N--.----\u00B0", NAN, false},
        {false, L"W8\u00B030'", -8.5, false},
        {false, L"E008\u00B030.500'", 8.508333333333333, false},
        {false, L"E190", 0.0, false},
        {false, L"190", 190.0, true},
        {false, L"-180", -180.0, false},
        {false, L"E---\u00B0--.---'", NAN, false},
    };
    for (const auto& c : cases) {
        bool err = false;
        const double value = c.latitude ? ParseLatitude(c.text, err) : ParseLongitude(c.text, err);
        // NAN only marks the row. It has to be tested first, since EXPECT_NEAR against NaN fails
        // for every value.
        if (std::isnan(c.degrees)) {
            EXPECT_UNKNOWN(value) << std::wstring(c.text).size();
        } else {
            EXPECT_NEAR(value, c.degrees * kDeg, 1e-12) << std::wstring(c.text).size();
        }
        EXPECT_EQ(err, c.err) << std::wstring(c.text).size();
    }
    // The default is handed back as it is, in radians. It replaces the 95 degrees that were read,
    // because the range check set the flag.
    EXPECT_DOUBLE_EQ(ParseLatitudeOr(L"95", 1.0), 1.0);
    EXPECT_NEAR(ParseLatitudeOr(L"N47\u00B0", 1.0), 47 * kDeg, 1e-12);
    EXPECT_DOUBLE_EQ(ParseLongitudeOr(L"", 2.0), 2.0);
    // "W10" has no degree mark, so it reads as 0 without an error and the default 2.0 stays
    // unused.
    EXPECT_NEAR(ParseLongitudeOr(L"W10", 2.0), 0.0, 1e-12);
}

// File coordinates sit in fixed columns: degrees (two digits for latitude, three for longitude),
// two digits of minutes, one skipped character, three digits of thousandths, then the letter.
// "00830.500E" is 8 + 30.500/60 = 8.508333 degrees. Columns that are missing or unreadable count
// as zero without setting the flag; only the range sets it.
TEST_F(UnitsAndParsers, ParseFileCoordinates) {
    const struct {
        bool latitude;
        const wchar_t* text;
        double degrees; // NAN: UnknownValue expected
        bool err;
    } cases[] = {
        {false, L"00830.500E", 8.508333333333333, false},
        {false, L"00830.500W", -8.508333333333333, false},
        {false, L"n/a", NAN, false},
        {true, L"N/A", NAN, false},
        {false, L"18000.000W", -180.0, true}, // 180 W refused, 180 E accepted
        {false, L"18000.000E", 180.0, false},
        {true, L"4730.000N", 47.5, false},
        {true, L"4730.000S", -47.5, false},
        {true, L"4730.000s", 47.5, false}, // only upper-case letters negate
        {true, L"4730x000N", 47.5, false}, // the point is not checked
        {true, L"9100.000N", 91.0, true},
        {true, L"9000.000S", -90.0, false},
        {true, L"4730000N", 47.5, false}, // the IGC form: "00N" gives no thousandths
        {true, L"47", 47.0, false},       // short texts read as zeros, never past the end
        {true, L"", 0.0, false},
    };
    for (const auto& c : cases) {
        bool err = false;
        const double value =
            c.latitude ? ParseLatitudeFile(c.text, err) : ParseLongitudeFile(c.text, err);
        if (std::isnan(c.degrees)) {
            EXPECT_UNKNOWN(value) << std::wstring(c.text).size();
        } else {
            EXPECT_NEAR(value, c.degrees * kDeg, 1e-12) << std::wstring(c.text).size();
        }
        EXPECT_EQ(err, c.err) << std::wstring(c.text).size();
    }
}

// TextIsTrue looks for "true" anywhere in the text and ignores case, so a plain "1" is not true.
TEST_F(UnitsAndParsers, TextIsTrueAndDuration) {
    EXPECT_TRUE(TextIsTrue(L"true"));
    EXPECT_TRUE(TextIsTrue(L"isTRUEish"));
    EXPECT_FALSE(TextIsTrue(L"false"));
    EXPECT_FALSE(TextIsTrue(L"1"));
    EXPECT_FALSE(TextIsTrue(L""));

    // With colons the fields are hours, minutes and seconds, and an empty field is 0: "1::20" is
    // 3600 + 0 + 20. Fields are not limited to 59, as "99999:99999:99999" shows with 359996400 +
    // 5999940 + 99999 seconds. Without colons a unit letter scales the number, no unit means
    // seconds, and 0.5 rounds up to 1. Totals beyond 32 bits saturate.
    const struct {
        const wchar_t* text;
        std::int32_t seconds;
    } cases[] = {
        {L"1:30", 5400},
        {L"1:30:15", 5415},
        {L"90", 90},
        {L"1.5 h", 5400},
        {L"2 min", 120},
        {L"2 hours", 2}, // any 's' is the seconds unit
        {L"45 sec", 45},
        {L"  10S ", 10},
        {L"0.5 s", 1},
        {L":30", 1800},
        {L"1:", 3600},
        {L"1::20", 3620},
        {L"", 0},
        {L"99999999 h", 2147483647},
        {L"999999:0", 2147483647},
        {L"99999:99999:99999", 366096339},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDuration(c.text), c.seconds) << std::wstring(c.text).size();
    }
}

// The text is cut behind its last digit, so a space before the unit stays with the unit. "12.5km2"
// ends in a digit and therefore has no suffix; "km" has no digit at all and stays whole as the
// number part.
TEST_F(UnitsAndParsers, SplitUnitSuffix) {
    const struct {
        const wchar_t* text;
        const wchar_t* number;
        const wchar_t* unit;
    } cases[] = {
        {L"12.5km", L"12.5", L"km"},
        {L"km", L"km", L""},
        {L"12 km", L"12", L" km"},
        {L"-3", L"-3", L""},
        {L"1,5 m/s", L"1,5", L" m/s"},
        {L"12.5km2", L"12.5km2", L""},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        std::wstring text = c.text;
        // A non-empty start value shows that the unit is overwritten even when no suffix is found.
        std::wstring unit = L"old";
        SplitUnitSuffix(text, unit);
        EXPECT_EQ(text, c.number);
        EXPECT_EQ(unit, c.unit);
    }
}

// The rule depends on the quantity as well as the name: "km" steps by 0.1 as a distance but by
// 0.001 with three decimals as an altitude, which is the same one metre as the small step of "m".
// An unknown name takes the fallback of its quantity. Where two names occur, as in "lb/ft2 kg/m2",
// the kg/m2 rule wins.
TEST_F(UnitsAndParsers, StepRulesByUnitName) {
    using Q = UnitQuantity;
    const struct {
        Q quantity;
        const wchar_t* name;
        double smallStep;
        double largeStep;
        int decimals;
    } cases[] = {
        {Q::Distance, L"km", 0.1, 1, 1},
        {Q::Distance, L"ml", 0.1, 1, 1},
        {Q::Distance, L"NM", 0.1, 1, 1},
        {Q::Distance, L"ft", 100, 1000, 0},
        {Q::Distance, L"in", 1000, 10000, 0},
        {Q::Distance, L"\"", 1000, 10000, 0},
        {Q::Distance, L"mm", 100000, 1000000, 0},
        {Q::Distance, L"cm", 10000, 100000, 0},
        {Q::Distance, L"m", 10, 100, 0},
        {Q::Distance, L"xyz", 100, 1000, 0},
        {Q::Altitude, L"km", 0.001, 0.01, 3},
        {Q::Altitude, L"ft", 10, 200, 0},
        {Q::Altitude, L"in", 100, 2000, 0},
        {Q::Altitude, L"mm", 1000, 10000, 0},
        {Q::Altitude, L"cm", 100, 100000, 0},
        {Q::Altitude, L"m", 1, 10, 0},
        {Q::Speed, L"m/s", 1, 10, 0},
        {Q::Speed, L"km/h", 3, 30, 0},
        {Q::Speed, L"kph", 3, 30, 0},
        {Q::XcSpeed, L"kts", 1, 10, 0},
        {Q::XcSpeed, L"mph", 1, 10, 0},
        {Q::Speed, L"fpm", 100, 1000, 0},
        {Q::Speed, L"ft/min", 100, 1000, 0},
        {Q::Speed, L"xyz", 1, 10, 0},
        {Q::Vario, L"m/s", 0.1, 0.5, 1},
        {Q::Vario, L"km/h", 1, 10, 1},
        {Q::Vario, L"kts", 0.2, 1, 1},
        {Q::Vario, L"mph", 1, 10, 1},
        {Q::Vario, L"ml/h", 1, 10, 1},
        {Q::Vario, L"NM/H", 1, 10, 1},
        {Q::Vario, L"ft/min", 10, 100, 0},
        {Q::Vario, L"xyz", 0.1, 1, 1},
        {Q::Pressure, L"mbar", 0.1, 1, 0},
        {Q::Pressure, L"hPa", 1, 10, 0},
        {Q::Pressure, L"mmHg", 1, 10, 0},
        {Q::Pressure, L"inHg", 0.01, 0.1, 0},
        {Q::Pressure, L"Pa", 10, 100, 0},
        {Q::Pressure, L"xyz", 1, 10, 0},
        {Q::WingLoad, L"lb/ft2", 0.1, 1, 1},
        {Q::WingLoad, L"kg/m2", 1, 10, 0},
        {Q::WingLoad, L"lb/ft2 kg/m2", 1, 10, 0},
    };
    for (const auto& c : cases) {
        // No row expects -1, so an output that was left unwritten shows up as a failure.
        double smallStep = -1, largeStep = -1;
        int decimals = -1;
        GetUnitSteps(c.quantity, c.name, smallStep, largeStep, decimals);
        EXPECT_DOUBLE_EQ(smallStep, c.smallStep) << static_cast<int>(c.quantity);
        EXPECT_DOUBLE_EQ(largeStep, c.largeStep) << static_cast<int>(c.quantity);
        EXPECT_EQ(decimals, c.decimals) << static_cast<int>(c.quantity);
    }
}

// A factor turns an SI value into the displayed one by multiplication, so a unit of 1609.343 m has
// the factor 1 / 1609.343.
TEST_F(UnitsAndParsers, DerivedFactorsOfBothColumns) {
    const UnitConfig metric = UnitConfig::Metric();
    EXPECT_DOUBLE_EQ(metric.distance.factor, 0.001);
    EXPECT_DOUBLE_EQ(metric.altitude.factor, 1.0);
    // The km/h constant is slightly rounded (36 km/h reads as 9.9999999972 m/s), so its inverse is
    // about 3.600000001 and needs a tolerance.
    EXPECT_NEAR(metric.speed.factor, 3.6, 1e-8);
    EXPECT_NEAR(metric.xcSpeed.factor, 3.6, 1e-8);
    EXPECT_DOUBLE_EQ(metric.vario.factor, 1.0);
    EXPECT_DOUBLE_EQ(metric.pressure.factor, 0.01);
    EXPECT_DOUBLE_EQ(metric.wingLoad.factor, 1.0);
    EXPECT_EQ(metric.latLonFormat, 0);
    EXPECT_EQ(metric.distance.decimals, 1);

    const UnitConfig us = UnitConfig::UsCustomary();
    EXPECT_DOUBLE_EQ(us.distance.factor, 1.0 / 1609.343);
    EXPECT_DOUBLE_EQ(us.altitude.factor, 1.0 / 0.3048);
    EXPECT_DOUBLE_EQ(us.speed.factor, 1.0 / 0.4470397222);
    EXPECT_DOUBLE_EQ(us.vario.factor, 1.0 / 0.5147724242);
    EXPECT_DOUBLE_EQ(us.pressure.factor, 1.0 / 3386.38866666);
    EXPECT_DOUBLE_EQ(us.wingLoad.factor, 1.0 / 4.8824276);
    EXPECT_EQ(us.vario.name, L"kts");

    // An unrecognised name keeps the current factor for lengths and speeds, gives the SI unit
    // for pressure and wing load.
    EXPECT_DOUBLE_EQ(DeriveUnitFactor(UnitQuantity::Distance, L"xyz", 0.25), 0.25);
    EXPECT_DOUBLE_EQ(DeriveUnitFactor(UnitQuantity::Speed, L"xyz", 0.25), 0.25);
    EXPECT_DOUBLE_EQ(DeriveUnitFactor(UnitQuantity::Pressure, L"xyz", 0.25), 1.0);
    EXPECT_DOUBLE_EQ(DeriveUnitFactor(UnitQuantity::WingLoad, L"xyz", 0.25), 1.0);
    // A name whose digits would make the factor zero keeps the current one.
    const std::wstring digits(1000, L'9');
    EXPECT_DOUBLE_EQ(DeriveUnitFactor(UnitQuantity::Speed, digits, 0.25), 0.25);
    // An unknown pressure name gives 1.0 above, but this one keeps 0.25: the zero check takes
    // precedence over the SI fallback.
    EXPECT_DOUBLE_EQ(DeriveUnitFactor(UnitQuantity::Pressure, digits, 0.25), 0.25);

    // The format index is derived from the mask, and changing the mask alone does not refresh it;
    // Update has to run afterwards. Unknown and empty masks give index 0, the one the metric
    // configuration has.
    UnitConfig config = metric;
    config.latLonMask = L"ddmmmmm";
    config.Update();
    EXPECT_EQ(config.latLonFormat, 1);
    EXPECT_EQ(LatLonFormatIndex(L"DDdddd"), 2);
    EXPECT_EQ(LatLonFormatIndex(L"bogus"), 0);
    EXPECT_EQ(LatLonFormatIndex(L""), 0);
}

// The getters look up the configuration at each call, so the same call answers 0.1 for m/s before
// SetUnits and 0.2 for kts after it.
TEST_F(UnitsAndParsers, StepGettersReadThePublishedUnits) {
    double smallStep = 0, largeStep = 0;
    int decimals = -1;
    GetVarioSteps(smallStep, largeStep, decimals);
    EXPECT_DOUBLE_EQ(smallStep, 0.1);
    SetUnits(UnitConfig::UsCustomary());
    EXPECT_EQ(Units()->distance.name, L"ml");
    GetVarioSteps(smallStep, largeStep, decimals);
    EXPECT_DOUBLE_EQ(smallStep, 0.2);
    EXPECT_EQ(decimals, 1);
    GetDistanceSteps(smallStep, largeStep, decimals);
    EXPECT_DOUBLE_EQ(largeStep, 1.0);
    GetAltitudeSteps(smallStep, largeStep, decimals);
    EXPECT_DOUBLE_EQ(largeStep, 200.0);
    GetSpeedSteps(smallStep, largeStep, decimals);
    EXPECT_DOUBLE_EQ(largeStep, 10.0);
    GetXcSpeedSteps(smallStep, largeStep, decimals);
    EXPECT_DOUBLE_EQ(largeStep, 10.0);
    GetPressureSteps(smallStep, largeStep, decimals);
    EXPECT_DOUBLE_EQ(smallStep, 0.01);
    GetWingLoadSteps(smallStep, largeStep, decimals);
    EXPECT_DOUBLE_EQ(smallStep, 0.1);
}

// One thread alternates between two configurations while this one checks that the names it reads
// belong together. Metric pairs "km" with "m"; any other pairing of the two comparisons means
// parts of both were seen.
TEST_F(UnitsAndParsers, ReadersSeeWholeConfigurationsWhileAnotherThreadPublishes) {
    const UnitConfig metric = UnitConfig::Metric();
    const UnitConfig us = UnitConfig::UsCustomary();
    // Atomic because it is written by one thread and polled by the other; a plain bool would be a
    // data race.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            SetUnits(i % 2 ? us : metric);
        }
        stop = true;
    });
    int torn = 0;
    while (!stop) {
        // Both names must come from this one snapshot. Calling Units() once for each name could
        // give two different configurations and count a tear that did not happen.
        const auto units = Units();
        const bool isMetric = units->distance.name == L"km";
        if (isMetric != (units->altitude.name == L"m")) {
            ++torn;
        }
    }
    // The writer uses locals by reference, and destroying a joinable std::thread terminates the
    // program, so the join comes before anything can leave the scope.
    writer.join();
    EXPECT_EQ(torn, 0);
}

// GetCount leaves out the closing row, which is why Rows()[12], one behind the last of 12 rows,
// can be read and has id -1. Negative values such as -102 belong to special rows and are not
// scales.
TEST_F(UnitsAndParsers, ZoomTablesHoldTheirRows) {
    ASSERT_EQ(ZoomLimitTable().GetCount(), 12);
    EXPECT_EQ(std::wstring(ZoomLimitTable().GetRow(0).text), L"never");
    EXPECT_EQ(ZoomLimitTable().GetRow(11).stringId, 45320);
    EXPECT_EQ(ZoomLimitTable().Rows()[12].id, -1);
    ASSERT_EQ(ZoomStepTable().GetCount(), 15);
    EXPECT_EQ(ZoomStepTable().GetRow(8).stringId, 45216);
    EXPECT_DOUBLE_EQ(ZoomStepTable().GetRow(8).value, -102.0);
    EXPECT_DOUBLE_EQ(ZoomStepTable().GetRow(9).value, 0.1);
    EXPECT_EQ(&CurrentZoomSteps(), &ZoomStepTable());
}

// A value of 0.5 keeps its fraction, with a point even where the locale writes a comma. From the
// larger samples the fraction is cut and not rounded (2.9 gives 2), and from 1000 on a space
// separates number and unit.
TEST_F(UnitsAndParsers, ScaleLabelsAreBuiltInTheDistanceUnitWithoutTheLocale) {
    EXPECT_EQ(BuildScaleLabel(0.5, L"km"), L"0.5km");
    EXPECT_EQ(BuildScaleLabel(2.9, L"km"), L"2km");
    EXPECT_EQ(BuildScaleLabel(999.0, L"km"), L"999km");
    EXPECT_EQ(BuildScaleLabel(1000.0, L"km"), L"1000 km");
    EXPECT_EQ(BuildScaleLabel(1500.7, L"ml"), L"1500 ml");

    int index = 99;
    // Besides finding the row, this call fills in the missing labels of the table, which the row
    // texts below depend on. The null texts left by SetUp would otherwise still be there.
    GetScaleIndex(false, 10000.0, index, &ZoomStepTable());
    EXPECT_EQ(index, 2); // 10 km
    const ZoomTable& steps = ZoomStepTable();
    EXPECT_EQ(std::wstring(steps.GetRow(0).text), L"2km");
    EXPECT_EQ(std::wstring(steps.GetRow(11).text), L"0.5km");
    EXPECT_EQ(std::wstring(steps.GetRow(8).text), L"Target"); // special rows keep their text
    // Widths are in metres, the row's number times the distance unit: 0.5 x 1000 = 500, and -102 x
    // 1000 for the special row. An index outside the table gives 0.
    EXPECT_DOUBLE_EQ(ZoomRowWidth(steps, 11), 500.0);
    EXPECT_DOUBLE_EQ(ZoomRowWidth(steps, 8), -102000.0);
    EXPECT_DOUBLE_EQ(ZoomRowWidth(steps, 15), 0.0);
    EXPECT_DOUBLE_EQ(ZoomRowWidth(steps, -1), 0.0);

    GetScaleIndex(false, -102000.0, index, &ZoomStepTable());
    EXPECT_EQ(index, 8);
    GetScaleIndex(false, 1500.0, index, &ZoomStepTable()); // 1 km and 2 km equally near
    EXPECT_EQ(index, 0);                                   // 2 km comes first in this table
}

// Without a table argument the zoom limit table is searched. The first call builds its labels in
// kilometres, and the later steps rely on those labels being there.
TEST_F(UnitsAndParsers, ScaleIndexRebuildsLabelsOnlyWhenAsked) {
    int index = -5;
    GetScaleIndex(false, 0.0, index);
    EXPECT_EQ(index, 0); // "never"
    GetScaleIndex(false, 1500.0, index);
    EXPECT_EQ(index, 1); // 1 km beats 2 km on equal distance: the earlier row wins
    // Nothing lies above the last row's 999999000 m, so any larger width ends there.
    GetScaleIndex(false, 5e9, index);
    EXPECT_EQ(index, 11); // "always" = 999999 x 1000 m

    // Publishing units does not touch labels already built. Row 3 still says "5km", so 8046 m is
    // 3046 m away from it and only 1954 m from the 10 km row. After a rebuild the row says "5ml",
    // 8046.715 m, and wins.
    SetUnits(UnitConfig::UsCustomary());
    GetScaleIndex(false, 8046.0, index);
    EXPECT_EQ(std::wstring(ZoomLimitTable().GetRow(3).text), L"5km"); // kept
    EXPECT_EQ(index, 4);                                              // 10 km is nearest
    GetScaleIndex(true, 8046.0, index);
    EXPECT_EQ(std::wstring(ZoomLimitTable().GetRow(3).text), L"5ml");
    EXPECT_EQ(index, 3);
    EXPECT_NEAR(ZoomRowWidth(ZoomLimitTable(), 3), 8046.715, 1e-9);
    EXPECT_EQ(FindNearestZoomLimit(8046.0), 3);
}

// The search works out a label for a row without storing it, so the row text is null before and
// after. Widths below zero go to row 0, whose width is 0.
TEST_F(UnitsAndParsers, FindNearestZoomLimitNeedsNoBuiltLabels) {
    EXPECT_EQ(ZoomLimitTable().GetRow(4).text, nullptr);
    EXPECT_EQ(FindNearestZoomLimit(9000.0), 4); // 10 km, from the label the row would get
    EXPECT_EQ(ZoomLimitTable().GetRow(4).text, nullptr);
    EXPECT_EQ(FindNearestZoomLimit(-5.0), 0);
}

// A table without rows and one holding only the closing row behave alike: the index is overwritten
// with -1, so callers must check it before using it.
TEST_F(UnitsAndParsers, EmptyTableLeavesIndexAtMinusOne) {
    ZoomTable empty;
    int index = 7;
    GetScaleIndex(true, 1000.0, index, &empty);
    EXPECT_EQ(index, -1);
    const ComboTableRow onlyEnd[] = {kComboTableEnd};
    ZoomTable fromRows(onlyEnd);
    index = 7;
    GetScaleIndex(false, 1000.0, index, &fromRows);
    EXPECT_EQ(index, -1);
}

// Covers a table filled at run time: AddRow takes id, string id, text and value, and an empty text
// is stored as null, which marks the label as still to be built.
TEST_F(UnitsAndParsers, LoadedTablesOwnTheirLabelsAndFreeingIsSafe) {
    auto loaded = std::make_unique<ZoomTable>();
    loaded->AddRow(0, 0, L"stored", 3.0);
    loaded->AddRow(1, 45216, L"Target", -102.0);
    loaded->AddRow(2, 0, L"", 7.0);
    // Ownership moves into SetCurrentZoomSteps, so this pointer is the only way to reach the table
    // by name afterwards. It is not used again once FreeZoomTables has put the built-in table
    // back.
    ZoomTable* raw = loaded.get();
    SetCurrentZoomSteps(std::move(loaded));
    EXPECT_EQ(&CurrentZoomSteps(), raw);
    EXPECT_EQ(std::wstring(raw->GetRow(0).text), L"stored");
    EXPECT_EQ(raw->GetRow(2).text, nullptr);

    int index = -1;
    // Only row 2 lacks a label, so it gets "7km" from its value 7.0 and matches 7000 m exactly.
    GetScaleIndex(false, 7000.0, index, raw);
    EXPECT_EQ(std::wstring(raw->GetRow(0).text), L"stored"); // has a label: kept
    EXPECT_EQ(std::wstring(raw->GetRow(2).text), L"7km");
    EXPECT_EQ(index, 2);

    // Labels have a length limit: 40 characters are cut to 29.
    raw->SetLabel(0, std::wstring(40, L'x'));
    EXPECT_EQ(std::wstring(raw->GetRow(0).text).size(), 29u);

    // With false the special row keeps its text while ordinary labels are freed; with true the
    // special row's text goes too.
    FreeTableLabels(*raw, false);
    EXPECT_EQ(raw->GetRow(0).text, nullptr);
    EXPECT_NE(raw->GetRow(1).text, nullptr);
    FreeTableLabels(*raw, true);
    EXPECT_EQ(raw->GetRow(1).text, nullptr);

    // Freeing all labels of a built-in table keeps its constant texts.
    GetScaleIndex(true, 0.0, index);
    FreeTableLabels(ZoomLimitTable(), true);
    EXPECT_EQ(ZoomLimitTable().GetRow(1).text, nullptr);
    EXPECT_EQ(std::wstring(ZoomLimitTable().GetRow(0).text), L"never");

    // Labels are built once more so that FreeZoomTables has something to free in the step table.
    GetScaleIndex(true, 0.0, index, &ZoomStepTable());
    FreeZoomTables();
    EXPECT_EQ(&CurrentZoomSteps(), &ZoomStepTable());
    EXPECT_EQ(ZoomStepTable().GetRow(0).text, nullptr);
    EXPECT_EQ(std::wstring(ZoomStepTable().GetRow(8).text), L"Target");
}

} // namespace

// A unit name is written right behind its number and read back from there (the radii of the
// task zones): one that would read as more of the number, or a distance or altitude name the
// length reader does not know (it would read the number as metres), would change the value at
// every save and load, so it gives way to the metric name.
TEST(UnitConfig, NamesThatDoNotReadBackGiveWayToTheMetricOnes) {
    // The name is what goes into the setting, kept is the name expected after Update.
    struct Case {
        UnitQuantity quantity;
        std::wstring name;
        std::wstring kept;
    };
    // "303EA" behind "3.000" would read as 3.000303 and then some, and ".5km" or "e3ft" would
    // extend the number in the same way. Names holding a comma, '=' or a line break are replaced
    // too. A known name keeps its own spelling, as "Km" does.
    const std::vector<Case> cases = {
        {UnitQuantity::Distance, L"303EA", L"km"},
        {UnitQuantity::Distance, L".5km", L"km"},
        {UnitQuantity::Altitude, L"e3ft", L"m"},
        {UnitQuantity::Speed, L"-kts", L"km/h"},
        {UnitQuantity::Vario, L"m/s,x", L"m/s"},
        {UnitQuantity::Pressure, L"hPa=1", L"mbar"},
        {UnitQuantity::WingLoad, L"kg\nm2", L"kg/m2"},
        {UnitQuantity::Distance, L"nm", L"nm"},
        {UnitQuantity::Altitude, L"ft", L"ft"},
        {UnitQuantity::Speed, L"kts", L"kts"},
        // Lengths the reader does not know; those it knows stay, foreign ones too.
        {UnitQuantity::Distance, L"B130009473", L"km"},
        {UnitQuantity::Distance, L"", L"km"},
        {UnitQuantity::Altitude, L"yd", L"m"},
        {UnitQuantity::Distance, L"mm", L"mm"},
        {UnitQuantity::Altitude, L"Km", L"Km"},
        // Speeds are not read back from such texts: an unknown one keeps its factor.
        {UnitQuantity::Speed, L"xyz", L"xyz"},
    };
    for (const Case& c : cases) {
        const std::string trace(c.name.begin(), c.name.end());
        // Starting from the US units makes a fallback visible, since the metric name differs from
        // the one that was there.
        UnitConfig units = UnitConfig::UsCustomary();
        units.Get(c.quantity).name = c.name;
        units.Update();
        EXPECT_EQ(units.Get(c.quantity).name, c.kept) << trace;
        // Built by setting the kept name directly, so the comparison shows that the factor belongs
        // to the name that remains and not to the rejected one. For speed "xyz" both sides keep
        // the US factor.
        const UnitConfig expected = [&] {
            UnitConfig u = UnitConfig::UsCustomary();
            u.Get(c.quantity).name = c.kept;
            u.Update();
            return u;
        }();
        EXPECT_EQ(units.Get(c.quantity).factor, expected.Get(c.quantity).factor) << trace;
        if (c.quantity == UnitQuantity::Distance || c.quantity == UnitQuantity::Altitude) {
            // 3 km, written as a zone radius is ("%.3f" and the name), reads back as 3 km.
            const UnitSetting& unit = units.Get(c.quantity);
            bool err = false;
            const std::wstring text = StrPrintf(L"%.3f%s", 3000.0 * unit.factor, unit.name);
            // Three decimals set the tolerance: half of 0.001 nm is about 0.93 m, the coarsest
            // rounding among these names. The default factor 1.0 would turn an unrecognised
            // "3.000" into 3 m, far outside it.
            EXPECT_NEAR(ParseLength(text, err, 1.0), 3000.0, 1.0) << trace;
        }
    }
}
