// ctest-labels: locale
#include "core/text/Format.h"

#include "core/text/LoadStr.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cmath>
#include <string>

namespace {

constexpr double kDeg = 0.017453292519943295;

// Runs under the environment's locale (the locale run sets LC_ALL=de_DE.UTF-8) and restores
// the program-wide units afterwards.
class Format : public ::testing::Test {
protected:
    void SetUp() override {
        std::setlocale(LC_ALL, "");
        SetUnits(UnitConfig::Metric());
    }
    void TearDown() override {
        SetUnits(UnitConfig::Metric());
        ClearStringTable();
    }

    static void Use(UnitQuantity quantity, const wchar_t* name) {
        UnitConfig config = *Units();
        config.Get(quantity).name = name;
        config.Update();
        SetUnits(config);
    }
    static void UseLatLonFormat(const wchar_t* mask) {
        UnitConfig config = *Units();
        config.latLonMask = mask;
        config.Update();
        SetUnits(config);
    }
};

struct Case {
    std::wstring actual;
    const wchar_t* expected;
};

void Check(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        EXPECT_EQ(c->actual, c->expected) << "case " << (c - begin);
    }
}

TEST_F(Format, ShortDisplayFormsPickTheirFormatBySignedValue) {
    const Case metric[] = {
        {FormatDistance(500.0, false), L"0.50"},
        {FormatDistance(12340.0, false), L"12.3"},
        {FormatDistance(150000.0, false), L"150"},
        {FormatDistance(-3000.0, false), L"-3.00"},
        {FormatDistance(-300000.0, false), L"-300.00"}, // every negative value takes %.2f
        {FormatDistance(12340.0, true), L"12.3km"},
        {FormatDistance(UnknownValue, false), L"---"},
        {FormatDistance(UnknownValue, true), L"---km"},
        {FormatVarioSigned(1.2, false), L"+1.2"},
        {FormatVarioSigned(0.0, false), L"+0.0"},
        {FormatVarioSigned(-0.6, true), L"-0.6m/s"},
        {FormatVarioSigned(150.0, false), L"+150"},
        {FormatSpeedShort(2.0, false), L"7.2"},
        {FormatSpeedShort(20.0, true), L"72km/h"},
        {FormatSpeedShort(UnknownValue, true), L"---km/h"},
        {FormatXcSpeedShort(25.0, false), L"90"},
        {FormatWingLoadShort(9.94, true), L"9.9kg/m2"},
        {FormatWingLoadShort(35.0, false), L"35"},
    };
    Check(std::begin(metric), std::end(metric));

    Use(UnitQuantity::Vario, L"ft/min");
    const Case feet[] = {
        {FormatVarioSigned(1.0, false), L"+197"},
        {FormatVarioSigned(-0.6, false), L"-118.1"}, // negative: always one decimal
        {FormatVarioSigned(-200.0, false), L"-39370.1"},
    };
    Check(std::begin(feet), std::end(feet));
}

TEST_F(Format, CallerFormatsWithTheQuantitysUnit) {
    Use(UnitQuantity::Altitude, L"ft");
    Use(UnitQuantity::Pressure, L"inHg");
    const Case cases[] = {
        {FormatAltitude(L"%.0f", 1000.0, true), L"3281ft"},
        {FormatAltitude(L"%5.0f", 1000.0, false), L" 3281"},
        {FormatAltitude(L"%.0f", UnknownValue, true), L"---ft"},
        {FormatPressure(L"%.2f", 101325.0, true), L"29.92inHg"},
        {FormatDistanceFmt(L"%.1f", 1500.0, true), L"1.5km"},
        {FormatSpeed(L"%.1f", 10.0, true), L"36.0km/h"},
        {FormatXcSpeed(L"%.0f", 25.0, false), L"90"},
        {FormatVario(L"%+.1f", 2.5, true), L"+2.5m/s"},
        {FormatWingLoad(L"%.1f", 33.3, true), L"33.3kg/m2"},
        {FormatQuantity(UnitQuantity::Pressure, L"%.1f", 101325.0, false), L"29.9"},
    };
    Check(std::begin(cases), std::end(cases));
}

TEST_F(Format, GlideRatios) {
    const Case cases[] = {
        {FormatGlideRatio(19.96), L"20.0"},
        {FormatGlideRatio(45.4), L"45"},
        {FormatGlideRatio(998.4), L"998"},
        {FormatGlideRatio(999.0), L"INF"},
        {FormatGlideRatio(-5.0), L"-5.0"},
        {FormatGlideRatio(-45.4), L"-45"},
        {FormatGlideRatio(-1000.0), L"INF"},
        {FormatGlideRatio(UnknownValue), L"N/A"},
        {FormatGlideRatioOf(1000.0, 0.0), L"INF"},
        {FormatGlideRatioOf(1000.0, 50.0), L"20"},
        {FormatGlideRatioOf(1000.0, -80.0), L"-12.5"},
    };
    Check(std::begin(cases), std::end(cases));
}

TEST_F(Format, BearingsAndCompass) {
    const Case cases[] = {
        {FormatBearing(0.0, false, true), L"360"},
        {FormatBearing(0.0, false, false), L"0"},
        {FormatBearing(-90 * kDeg, false, false), L"270"},
        {FormatBearing(359.7 * kDeg, false, false), L"359"}, // truncated, not rounded
        {FormatBearing(90 * kDeg, true, false), L"90\u00B0"},
        {FormatBearing(UnknownValue, false, false), L"---"},
        {FormatBearing(UnknownValue, true, false), L"---\u00B0"},
        {FormatBearing(-400.5 * kDeg, false, false), L"320"}, // more than a turn below zero
        {FormatBearing(720.5 * kDeg, false, true), L"360"},
        {FormatBearing(NAN, false, false), L"---"},
        {BearingToCompass(-10 * kDeg), L"N"},
        {BearingToCompass(337.5 * kDeg), L"N"},
        {BearingToCompass(22.4 * kDeg), L"N"},
        {BearingToCompass(22.5 * kDeg), L"NE"},
        {BearingToCompass(90 * kDeg), L"E"},
        {BearingToCompass(135 * kDeg), L"SE"},
        {BearingToCompass(180 * kDeg), L"S"},
        {BearingToCompass(225 * kDeg), L"SW"},
        {BearingToCompass(270 * kDeg), L"W"},
        {BearingToCompass(315 * kDeg), L"NW"},
        {BearingToCompass(765 * kDeg), L"NE"},
        {FormatDegrees(45 * kDeg, 1), L"45.0\u00B0"},
        {FormatDegrees(45 * kDeg, 0), L"45\u00B0"},
        {FormatDegrees(-12.3456 * kDeg, 3), L"-12.346\u00B0"},
    };
    Check(std::begin(cases), std::end(cases));

    SetStringTable({{45517u, L"Ost"}});
    EXPECT_EQ(BearingToCompass(90 * kDeg), L"Ost");
    EXPECT_EQ(BearingToCompass(0.0), L"N");
}

TEST_F(Format, DisplayCoordinatesInEachFormat) {
    const Case format0[] = {
        {FormatLatitude(47.50139 * kDeg), L"N47\u00B030'05\""},
        {FormatLatitude(47.99999999 * kDeg), L"N48\u00B000'00\""}, // seconds carry over
        {FormatLongitude(-8.5 * kDeg), L"W008\u00B030'00\""},
        {FormatLatitude(UnknownValue), L"N--\u00B0--'--\""},
        {FormatLongitude(UnknownValue), L"E---\u00B0--'--\""},
        {FormatLatitude(1e300), L"N--\u00B0--'--\""}, // nothing that fits: the placeholder
    };
    Check(std::begin(format0), std::end(format0));

    UseLatLonFormat(L"DDMMmmm");
    const Case format1[] = {
        {FormatLatitude(-33.25 * kDeg), L"S33\u00B015.000'"},
        {FormatLongitude(8.508333333 * kDeg), L"E008\u00B030.500'"},
        {FormatLatitude(UnknownValue), L"N--\u00B0--.---'"},
        {FormatLongitude(UnknownValue), L"E---\u00B0--.---'"},
    };
    Check(std::begin(format1), std::end(format1));

    UseLatLonFormat(L"DDdddd");
    const Case format2[] = {
        {FormatLatitude(47.5 * kDeg), L"N47.5000\u00B0"},
        {FormatLatitude(-5.25 * kDeg), L"S05.2500\u00B0"},
        {FormatLongitude(-8.5 * kDeg), L"W008.5000\u00B0"},
        {FormatLongitude(123.45678 * kDeg), L"E123.4568\u00B0"},
        {FormatLatitude(UnknownValue), L"N--.----\u00B0"},
        {FormatLongitude(UnknownValue), L"E---.----\u00B0"},
    };
    Check(std::begin(format2), std::end(format2));
}

TEST_F(Format, FileCoordinatesRoundAndReadBack) {
    const double lon = 8.508333333 * kDeg;
    const Case cases[] = {
        {FormatLatitudeFile(47.5 * kDeg, true, false), L"4730.000N"},
        {FormatLatitudeFile(47.5 * kDeg, false, false), L"4730000N"},
        {FormatLatitudeFile(47.5 * kDeg, true, true), L"4730.000,N"},
        {FormatLatitudeFile(-47.5 * kDeg, true, false), L"4730.000S"},
        {FormatLongitudeFile(lon, true, false), L"00830.500E"},
        {FormatLongitudeFile(lon, false, false), L"00830500E"},
        {FormatLongitudeFile(-lon, false, true), L"00830500,W"},
        {FormatLatitudeFile(UnknownValue, true, false), L"N/A"},
        {FormatLongitudeFile(UnknownValue, false, true), L"N/A"},
        // The letter follows the sign of the angle, also when it rounds to zero.
        {FormatLatitudeFile(-1e-9, true, false), L"0000.000S"},
    };
    Check(std::begin(cases), std::end(cases));

    for (double degrees : {0.0, 12.3456, -33.999999, 89.9999, -0.0001}) {
        bool err = false;
        EXPECT_NEAR(ParseLatitudeFile(FormatLatitudeFile(degrees * kDeg, true, false), err),
                    degrees * kDeg, 0.5 / 60000 * kDeg);
        EXPECT_NEAR(ParseLongitudeFile(FormatLongitudeFile(degrees * kDeg, true, false), err),
                    degrees * kDeg, 0.5 / 60000 * kDeg);
        EXPECT_FALSE(err);
    }
}

TEST_F(Format, BufferFormsTruncateAndStayInsideTheBuffer) {
    std::array<wchar_t, 16> wide{};
    EXPECT_EQ(FormatLatitudeBuf(wide, 47.5 * kDeg, true), 9u);
    EXPECT_EQ(std::wstring(wide.data()), L"4730.000N");
    EXPECT_EQ(FormatLongitudeBuf(wide, -8.508333 * kDeg, true), 10u);
    EXPECT_EQ(std::wstring(wide.data()), L"00830.499W"); // truncated, where the file form rounds
    EXPECT_EQ(FormatLongitudeBuf(wide, -8.508333 * kDeg, false), 9u);
    EXPECT_EQ(std::wstring(wide.data()), L"00830499W");
    EXPECT_EQ(FormatLatitudeBuf(wide, UnknownValue, true), 3u);
    EXPECT_EQ(std::wstring(wide.data()), L"N/A");

    std::array<char, 10> narrow{};
    EXPECT_EQ(FormatLatitudeBuf(narrow, -47.5 * kDeg, false), 8u);
    EXPECT_EQ(std::string(narrow.data()), "4730000S");
    std::array<char, 5> small{};
    small.fill('#');
    EXPECT_EQ(FormatLongitudeBuf(small, 8.5 * kDeg, true), 4u);
    EXPECT_EQ(std::string(small.data()), "0083");
    EXPECT_EQ(FormatLatitudeBuf(std::span<char>(), 1.0, true), 0u);
}

} // namespace
