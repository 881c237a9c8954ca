#include "live/devices/HwData.h"

#include "live/computer/ComputerTestSupport.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(HwDataTest, StartsUnknownAndCopiesItsFourValues) {
    CHwData a(L"A");
    EXPECT_UNKNOWN(a.mc);
    EXPECT_UNKNOWN(a.bugs);
    EXPECT_UNKNOWN(a.ballast);
    EXPECT_UNKNOWN(a.altitudeOffset);
    a.mc = 1.0;
    a.bugs = 2.0;
    a.ballast = 1.5;
    a.altitudeOffset = -20.0;
    CHwData b(L"B");
    b.CopyFrom(a);
    EXPECT_EQ(b.GetName(), L"B");
    EXPECT_DOUBLE_EQ(b.ballast, 1.5);
    EXPECT_DOUBLE_EQ(b.altitudeOffset, -20.0);
    b.Reset();
    EXPECT_UNKNOWN(b.mc);
}

TEST(HwDataTest, ValuesGoIntoTheSettingsOnlyWhenFiniteAndInRange) {
    test::LiveSettings settings;
    settings->flightProps.mc = 0.5;
    settings->flightProps.bugs = 5.0;
    settings->flightProps.load = 3.0;
    settings->qnhCorrection = 10.0;
    settings->altOffset = 4.0;
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double mc, bugs, ballast, offset;
    };
    for (const Case& c :
         {Case{UnknownValue, UnknownValue, UnknownValue, UnknownValue}, Case{nan, nan, nan, nan},
          Case{inf, inf, inf, inf}, Case{-inf, -inf, -inf, -inf}, Case{10.5, -1.0, 0.9, 2000.5},
          Case{-0.1, 100.5, 4.5, -2500.0}}) {
        CHwData values;
        values.mc = c.mc;
        values.bugs = c.bugs;
        values.ballast = c.ballast;
        values.altitudeOffset = c.offset;
        EXPECT_FALSE(ApplyHwDataToSettings(values, *settings)) << c.mc;
        EXPECT_DOUBLE_EQ(settings->flightProps.mc, 0.5);
        EXPECT_DOUBLE_EQ(settings->flightProps.bugs, 5.0);
        EXPECT_DOUBLE_EQ(settings->flightProps.load, 3.0);
        EXPECT_DOUBLE_EQ(settings->qnhCorrection, 10.0);
    }

    CHwData values;
    values.mc = 2.0;
    values.bugs = 42.0; // the settings hold at most 30 %
    values.ballast = 1.5;
    values.altitudeOffset = -30.48;
    EXPECT_TRUE(ApplyHwDataToSettings(values, *settings));
    EXPECT_DOUBLE_EQ(settings->flightProps.mc, 2.0);
    EXPECT_DOUBLE_EQ(settings->flightProps.bugs, 30.0);
    // The default polar's minimum wing loading is 30 kg/m2.
    EXPECT_DOUBLE_EQ(settings->flightProps.load, 15.0);
    EXPECT_DOUBLE_EQ(settings->qnhCorrection, -34.48);
    EXPECT_GT(settings->workingPolar.A, 0.0); // the polar was updated
    EXPECT_FALSE(ApplyHwDataToSettings(values, *settings));

    values.altitudeOffset = 12.0;
    for (const double manual : {nan, UnknownValue}) {
        settings->altOffset = manual;
        EXPECT_FALSE(ApplyHwDataToSettings(values, *settings));
        EXPECT_DOUBLE_EQ(settings->qnhCorrection, -34.48);
    }
}

} // namespace
