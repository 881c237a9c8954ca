#include "navdata/igc/Fixes.h"
#include "core/geo/Units.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

CFixRecord At(double lat, double lon, double time = 0.0) {
    CFixRecord fix;
    CFixes::InitFix(fix);
    fix.lat = lat;
    fix.lon = lon;
    fix.time = time;
    return fix;
}

TEST(Fixes, InitFixMarksEverythingUnknown) {
    CFixRecord fix;
    fix.enl = 7;
    fix.time = 3.0;
    CFixes::InitFix(fix);
    EXPECT_UNKNOWN(fix.lat);
    EXPECT_UNKNOWN(fix.lon);
    EXPECT_EQ(fix.time, 0.0);
    EXPECT_EQ(fix.enl, 0);
    EXPECT_EQ(fix.fxa, 0);
    EXPECT_EQ(fix.flags, CFixRecord::kNoValidity);
    for (float v :
         {fix.pressAlt, fix.gpsAlt, fix.vario, fix.groundSpeed, fix.tas, fix.heading, fix.track}) {
        EXPECT_EQ(v, static_cast<float>(UnknownValue));
    }
}

TEST(Fixes, AddFixKeepsOnlyPositionsOnTheGlobe) {
    constexpr double pi = std::numbers::pi;
    struct Case {
        double lat, lon;
        bool added;
    };
    const Case cases[] = {
        {0.0, 0.0, true},           {pi / 2, pi, true},
        {-pi / 2, -pi, true},       {pi / 2 + 1e-9, 0.0, false},
        {0.0, -pi - 1e-9, false},   {UnknownValue, 0.0, false},
        {0.0, std::nan(""), false}, {std::nan(""), 0.0, false},
    };
    CFixes fixes(L"fixes");
    int expected = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(fixes.AddFix(At(c.lat, c.lon)), c.added) << c.lat << " " << c.lon;
        expected += c.added ? 1 : 0;
        EXPECT_EQ(fixes.GetCount(), expected);
    }
}

TEST(Fixes, GrowsInStepsOfFiftyAndRemoves) {
    CFixes fixes;
    EXPECT_EQ(fixes.GetAllocated(), 0);
    EXPECT_UNKNOWN(fixes.GetLast().lat); // no fix: an empty record, no crash
    EXPECT_EQ(fixes.GetAt(0).flags, CFixRecord::kNoValidity);
    for (int i = 0; i < 51; ++i) {
        ASSERT_TRUE(fixes.AddFix(At(0.001 * i, 0.0, i)));
        EXPECT_EQ(fixes.GetAllocated(), i < 50 ? 50 : 100);
    }
    EXPECT_EQ(fixes.GetLast().time, 50.0);
    fixes.RemoveAt(0);
    fixes.RemoveAt(49);
    fixes.RemoveAt(-1);
    fixes.RemoveAt(49);
    ASSERT_EQ(fixes.GetCount(), 49);
    EXPECT_EQ(fixes.GetAt(0).time, 1.0);
    EXPECT_EQ(fixes.GetAt(48).time, 49.0);
    EXPECT_EQ(fixes.GetData()[10].time, 11.0);

    fixes.Reserve(7);
    EXPECT_EQ(fixes.GetCount(), 0);
    EXPECT_EQ(fixes.GetAllocated(), 7);
    fixes.Grow();
    EXPECT_EQ(fixes.GetAllocated(), 57);
    fixes.Reserve(-3);
    EXPECT_EQ(fixes.GetAllocated(), 0);
    EXPECT_TRUE(fixes.AddFix(At(0.1, 0.1)));
    fixes.RemoveAll();
    EXPECT_EQ(fixes.GetCount(), 0);
    EXPECT_EQ(fixes.GetAllocated(), 0);
}

} // namespace
