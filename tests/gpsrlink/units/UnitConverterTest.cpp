#include "gpsrlink/units/UnitConverter.h"

#include "core/types/Unknown.h"
#include "support/EnvVar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using gpsr::CUnitConverter;

constexpr double kPi = 3.14159265358979323846;

double Radians(double degrees) {
    return degrees * kPi / 180.0;
}

std::string Show(std::wstring_view text) {
    return testing::PrintToString(std::wstring(text));
}

TEST(UnitConverter, TheDistanceUnitFollowsTheMeasurementSystem) {
    const CUnitConverter metric(L"0");
    EXPECT_EQ(metric.DistanceUnit(), L"km");
    EXPECT_DOUBLE_EQ(metric.DistanceFactor(), 0.001);
    const CUnitConverter us(L"1");
    EXPECT_EQ(us.DistanceUnit(), L"ml");
    EXPECT_DOUBLE_EQ(us.DistanceFactor(), 1.0 / 1609.343);
    EXPECT_EQ(CUnitConverter(L"").DistanceUnit(), L"km");
    EXPECT_EQ(CUnitConverter(L"2").DistanceUnit(), L"km");
    // The converter reads numbers as in the United States, whatever the user's locale.
    EXPECT_EQ(metric.GetLocale(), CTextConverter::kLocaleEnglishUs);
}

TEST(UnitConverter, TheDefaultConverterAsksTheLocale) {
    {
        test::EnvVar all("LC_ALL", "C");
        EXPECT_EQ(gpsr::LocaleMeasurementSystem(), L"0");
        EXPECT_EQ(CUnitConverter().DistanceUnit(), L"km");
    }
    {
        // A locale that is not installed cannot be read: metric.
        test::EnvVar all("LC_ALL", "xx_NOWHERE.UTF-8");
        EXPECT_EQ(gpsr::LocaleMeasurementSystem(), L"0");
    }
}

TEST(UnitConverter, CoordinatesInBothFileForms) {
    const CUnitConverter units(L"0");
    struct Case {
        bool latitude;
        double degrees;
        const wchar_t* zmp;
        const wchar_t* igc;
    };
    const Case cases[] = {
        {true, 48.0 + 7.123 / 60.0, L"4807.123N", L"4807123N"},
        {true, -(48.0 + 7.123 / 60.0), L"4807.123S", L"4807123S"},
        {true, 0.0, L"0000.000N", L"0000000N"},
        {true, 90.0, L"9000.000N", L"9000000N"},
        // Just short of 690000 thousandths: rounded, not cut.
        {false, -11.5, L"01130.000W", L"01130000W"},
        {false, 8.5 + 0.0006 / 60.0, L"00830.001E", L"00830001E"},
        {false, 180.0, L"18000.000E", L"18000000E"},
        {false, -179.99999, L"17959.999W", L"17959999W"},
    };
    for (const Case& c : cases) {
        const double angle = Radians(c.degrees);
        const auto format = c.latitude ? gpsr::FormatLatitudeFile : gpsr::FormatLongitudeFile;
        EXPECT_EQ(format(units, angle, true), c.zmp) << c.degrees;
        EXPECT_EQ(format(units, angle, false), c.igc) << c.degrees;
    }
    // The case above is a real test of rounding: the product falls short of the whole number.
    EXPECT_LT(std::fabs(Radians(-11.5) * 3437746.770784939), 690000.0);
    for (bool zmp : {true, false}) {
        EXPECT_EQ(gpsr::FormatLatitudeFile(units, UnknownValue, zmp), L"N/A");
        EXPECT_EQ(gpsr::FormatLongitudeFile(units, UnknownValue, zmp), L"N/A");
    }
}

TEST(UnitConverter, ReadingCoordinates) {
    const CUnitConverter units(L"0");
    struct Case {
        bool latitude;
        const wchar_t* text;
        double degrees;
        bool error;
    };
    const Case cases[] = {
        {true, L"4807.123N", 2887123.0 / 60000.0, false},
        {true, L"4807.123S", -2887123.0 / 60000.0, false},
        {true, L"4807.123s", 2887123.0 / 60000.0, false}, // upper case only
        {true, L"4807.123", 2887123.0 / 60000.0, false},
        {true, L"4807,123N", 2887123.0 / 60000.0, false}, // the separator is not examined
        {true, L"9000.000S", -90.0, false},
        {true, L"9100.000N", 91.0, true},
        {true, L"4807.12xN", 48.0 + 7.0 / 60.0, true}, // the thousandths do not convert
        {true, L"48", 48.0, true},                     // the minutes are missing
        {true, L"", 0.0, true},
        {false, L"01130.000W", -11.5, false},
        {false, L"18000.000E", 180.0, false},
        {false, L"18000.000W", -180.0, true},
        {false, L"18000.001E", 180.0 + 1.0 / 60000.0, true},
        {false, L"0a830.500E", 30.5 / 60.0, true},
    };
    for (const Case& c : cases) {
        bool error = false;
        const auto parse = c.latitude ? gpsr::ParseLatitudeFile : gpsr::ParseLongitudeFile;
        const double value = parse(units, c.text, &error);
        EXPECT_NEAR(value, Radians(c.degrees), 1e-12) << Show(c.text);
        EXPECT_EQ(error, c.error) << Show(c.text);
        // Without a flag the value is the same.
        EXPECT_DOUBLE_EQ(parse(units, c.text, nullptr), value);
    }
    for (const wchar_t* text : {L"N/A", L"N/A anything", L"N/A,"}) {
        bool error = false;
        EXPECT_EQ(gpsr::ParseLatitudeFile(units, text, &error), UnknownValue);
        EXPECT_EQ(gpsr::ParseLongitudeFile(units, text, &error), UnknownValue);
        EXPECT_FALSE(error);
    }
    // The flag is only ever set.
    bool error = true;
    gpsr::ParseLatitudeFile(units, L"4807.123N", &error);
    EXPECT_TRUE(error);
}

TEST(UnitConverter, IgcDigitFields) {
    const CUnitConverter units(L"0");
    struct Case {
        const wchar_t* text;
        int start;
        int count;
        int value;
        bool error;
    };
    const Case cases[] = {
        {L"B1234564807123N", 1, 2, 12, false},
        {L"B1234564807123N", 7, -1, 0, true}, // to the end: "4807123N"
        {L"B1234564807123N", 7, 7, 4807123, false},
        {L"123", -1, 2, 123, false}, // a negative start reads the whole text
        {L"123", 3, 2, 0, true},     // nothing left
        {L"123", 99, 2, 0, true},
        {L"12", 0, 99, 12, false},
        {L" 7 ", 0, -1, 7, false},
        {L"", 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        bool error = false;
        EXPECT_EQ(gpsr::ParseIgcDigits(units, c.text, c.start, c.count, &error), c.value)
            << Show(c.text) << " " << c.start << " " << c.count;
        EXPECT_EQ(error, c.error) << Show(c.text) << " " << c.start << " " << c.count;
    }
}

TEST(UnitConverter, LengthsWithAndWithoutSuffix) {
    const CUnitConverter units(L"0");
    struct Case {
        const wchar_t* text;
        double defaultFactor;
        double metres;
        bool error;
    };
    const Case cases[] = {
        {L"1.5km", 1.0, 1500.0, false},
        {L"300FT", 1.0, 91.44, false},
        {L"2nm", 1.0, 3706.362, false},
        {L"12", 1.0, 12.0, false},
        {L"12", 0.001, 12000.0, false}, // a plain number is in the default unit
        {L"12", 0.0, 12.0, false},      // a zero factor leaves the number as it is
        {L"abc", 1.0, 0.0, true},
        {L"5MILES", 1.0, 5.0, false}, // none of the earlier suffixes: cut at its M
        {L"3ml", 1.0, 3.0 * 1609.343, false},
        {L"10\"", 1.0, 0.254, false},
        {L"250 cm", 1.0, 2.5, false},
        {L"1,000m", 1.0, 1000.0, false}, // digit groups as in the United States
        {L"1.5.2m", 1.0, 0.0, true},
        {L"", 1.0, 0.0, true},
        {L"m", 1.0, 0.0, true},
    };
    for (const Case& c : cases) {
        bool error = false;
        EXPECT_NEAR(gpsr::ParseLength(units, c.text, c.defaultFactor, &error), c.metres, 1e-9)
            << Show(c.text);
        EXPECT_EQ(error, c.error) << Show(c.text);
        EXPECT_NEAR(gpsr::ParseLengthOr(units, c.text, -1.0, c.defaultFactor),
                    c.error ? -1.0 : c.metres, 1e-9)
            << Show(c.text);
    }
}

TEST(UnitConverter, DistancesInTheLocalesUnit) {
    const CUnitConverter metric(L"0");
    const CUnitConverter us(L"1");
    EXPECT_EQ(gpsr::FormatDistanceFmt(metric, L"%.3f", 500.0, true), L"0.500km");
    EXPECT_EQ(gpsr::FormatDistanceFmt(us, L"%.3f", 500.0, true), L"0.311ml");
    EXPECT_EQ(gpsr::FormatDistanceFmt(metric, L"%.3f", 500.0, false), L"0.500");
    EXPECT_EQ(gpsr::FormatDistanceFmt(metric, L"%.3f", UnknownValue, true), L"---km");
    EXPECT_EQ(gpsr::FormatDistanceFmt(us, L"%.3f", UnknownValue, true), L"---ml");
    EXPECT_EQ(gpsr::FormatDistanceFmt(us, L"%.3f", UnknownValue, false), L"---");
    // Radii written this way read back with the length parser.
    bool error = false;
    EXPECT_NEAR(
        gpsr::ParseLength(us, gpsr::FormatDistanceFmt(us, L"%.3f", 3000.0, true), 1.0, &error),
        3000.0, 1.0);
    EXPECT_FALSE(error);
}

TEST(UnitConverter, Durations) {
    const CUnitConverter units(L"0");
    struct Case {
        const wchar_t* text;
        int seconds;
        bool error;
    };
    const Case cases[] = {
        {L"5400", 5400, false},
        {L"5400s", 5400, false},
        {L"5400sec", 5400, false}, // cut at the first s
        {L"90min", 5400, false},
        {L"1.5h", 5400, false},
        {L"  90min\t", 5400, false},
        {L"0.5s", 1, false}, // rounded half up
        {L"1:30:15", 5415, false},
        {L"1::15", 3615, false},
        {L"1:30", 5400, false}, // no seconds part
        {L" 2 : 05 ", 7500, false},
        {L"5400S", 0, true}, // suffixes match in the case given
        {L"10 mins", 0, true},
        {L"x:10", 600, true},
        {L"", 0, true},
        {L"1e12", 2147483647, false}, // saturates instead of overflowing
        {L"999999:0:0", 2147483647, false},
    };
    for (const Case& c : cases) {
        bool error = false;
        EXPECT_EQ(gpsr::ParseDuration(units, c.text, &error), c.seconds) << Show(c.text);
        EXPECT_EQ(error, c.error) << Show(c.text);
    }
}

} // namespace
