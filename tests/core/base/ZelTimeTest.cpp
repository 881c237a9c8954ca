// ctest-labels: locale
#include "core/base/ZelTime.h"
#include "core/types/Unknown.h"
#include "platform/os/Clock.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

namespace {

using namespace std::chrono;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An OLE date with a time of day: before day 0 the time is written with the sign of the day
// (1899-12-29 06:00 is -1.25).
double WithTime(double day, double frac) {
    return day >= 0 ? day + frac : day - frac;
}

TEST(ZelTime, DateFromYmdKnownDaysAndInvalidInput) {
    struct Case {
        int y, m, d;
        double expected;
        bool valid;
    };
    const Case cases[] = {
        {1899, 12, 30, 0.0, true},    {1900, 1, 1, 2.0, true},    {2000, 2, 29, 36585.0, true},
        {2005, 4, 15, 38457.0, true}, {1, 1, 1, -693593.0, true}, {9999, 12, 31, 2958465.0, true},
        {1900, 2, 29, 0.0, false},    {2001, 2, 29, 0.0, false},  {10000, 1, 1, 0.0, false},
        {0, 12, 31, 0.0, false},      {-5, 1, 1, 0.0, false},     {2000, 0, 1, 0.0, false},
        {2000, 13, 1, 0.0, false},    {2000, 1, 0, 0.0, false},   {2000, 4, 31, 0.0, false},
        {2000, 1, 32, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        double date = -1.0;
        EXPECT_EQ(TryDateFromYmd(c.y, c.m, c.d, date), c.valid);
        EXPECT_EQ(DateFromYmd(c.y, c.m, c.d), c.expected);
        if (c.valid) {
            EXPECT_EQ(date, c.expected);
        } else {
            EXPECT_EQ(date, -1.0); // left alone
        }
    }
}

// Every day of the calendar, both directions, against the standard library's calendar.
TEST(ZelTime, EveryDayFromYear1To9999AgreesWithStdChrono) {
    const sys_days oleEpoch = year{1899} / December / 30;
    long count = 0;
    for (sys_days day = year{1} / January / 1; day <= sys_days{year{9999} / December / 31};
         day += days{1}) {
        const year_month_day ymd{day};
        const int y = static_cast<int>(ymd.year());
        const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
        const int d = static_cast<int>(static_cast<unsigned>(ymd.day()));
        const auto expected = static_cast<double>((day - oleEpoch).count());
        const int expectedWeekday = static_cast<int>(weekday{day}.c_encoding());

        double date = 0.0;
        ASSERT_TRUE(TryDateFromYmd(y, m, d, date)) << y << "-" << m << "-" << d;
        ASSERT_EQ(date, expected) << y << "-" << m << "-" << d;

        int ry = 0, rm = 0, rd = 0, rw = -1;
        // A time of day must not change the day.
        ASSERT_TRUE(DateToYmdWeekday(WithTime(expected, 0.75), ry, rm, rd, rw));
        ASSERT_EQ(ry, y);
        ASSERT_EQ(rm, m);
        ASSERT_EQ(rd, d);
        ASSERT_EQ(rw, expectedWeekday) << y << "-" << m << "-" << d;
        ++count;
    }
    EXPECT_EQ(count, 3652059);
}

// {year, month, day, OLE day, weekday}: OLE day = Python's date.toordinal() - 693594 and
// weekday = date.isoweekday() % 7, computed with Python for random days and a few landmarks.
struct SpotDay {
    int y, m, d, ole, weekday;
};
const SpotDay kSpotDays[] = {
    {1, 1, 1, -693593, 1},      {31, 7, 23, -682433, 3},    {39, 3, 12, -679644, 6},
    {114, 5, 12, -652190, 6},   {125, 11, 12, -647988, 1},  {197, 11, 1, -621701, 3},
    {200, 9, 17, -620651, 3},   {348, 3, 27, -566769, 6},   {357, 3, 14, -563495, 4},
    {524, 6, 1, -502420, 4},    {557, 6, 15, -490353, 3},   {574, 6, 17, -484142, 5},
    {590, 11, 21, -478141, 0},  {631, 1, 29, -463463, 6},   {641, 5, 30, -459689, 0},
    {664, 8, 18, -451208, 4},   {687, 3, 7, -442972, 1},    {716, 3, 14, -432373, 2},
    {819, 9, 1, -394582, 0},    {863, 5, 3, -378632, 4},    {896, 11, 18, -366379, 0},
    {967, 9, 22, -340505, 2},   {995, 11, 7, -330232, 6},   {1095, 9, 22, -293754, 0},
    {1124, 5, 16, -283291, 5},  {1338, 9, 26, -204996, 5},  {1427, 12, 30, -172395, 0},
    {1433, 11, 11, -170252, 1}, {1552, 1, 27, -127077, 0},  {1582, 10, 4, -115869, 1},
    {1582, 10, 15, -115858, 5}, {1677, 9, 1, -81203, 3},    {1695, 12, 11, -74528, 0},
    {1721, 9, 16, -65118, 2},   {1735, 12, 17, -59913, 6},  {1815, 12, 6, -30705, 3},
    {1899, 12, 30, 0, 6},       {1900, 2, 28, 60, 3},       {1900, 3, 1, 61, 4},
    {1920, 4, 24, 7420, 6},     {2000, 2, 29, 36585, 2},    {2064, 8, 30, 60144, 6},
    {2087, 4, 22, 68414, 2},    {2116, 9, 23, 79160, 3},    {2132, 10, 31, 85042, 5},
    {2219, 5, 12, 116645, 3},   {2331, 11, 7, 157731, 6},   {2394, 9, 23, 180697, 5},
    {2413, 10, 21, 187665, 1},  {2491, 5, 29, 216009, 2},   {2503, 7, 4, 220427, 3},
    {2548, 12, 9, 237022, 1},   {2624, 8, 28, 264677, 6},   {2660, 8, 16, 277814, 4},
    {2698, 8, 26, 291703, 5},   {2727, 8, 17, 302285, 3},   {2739, 8, 16, 306667, 3},
    {2832, 8, 31, 340651, 2},   {2852, 8, 13, 347938, 2},   {2904, 7, 28, 366914, 1},
    {2969, 2, 12, 390489, 0},   {2973, 7, 10, 392098, 6},   {3018, 4, 2, 408434, 4},
    {3047, 5, 9, 419063, 0},    {3203, 4, 26, 476028, 6},   {3274, 5, 22, 501987, 2},
    {3300, 7, 7, 511529, 3},    {3305, 1, 1, 513168, 4},    {3338, 6, 24, 525395, 2},
    {3439, 9, 22, 562374, 0},   {3444, 6, 1, 564088, 6},    {3458, 9, 14, 569306, 2},
    {3495, 1, 24, 582587, 4},   {3611, 1, 23, 624954, 0},   {3708, 7, 16, 660557, 1},
    {3740, 11, 15, 672367, 2},  {3752, 10, 3, 676707, 2},   {3778, 12, 27, 686288, 0},
    {3803, 11, 23, 695384, 3},  {3841, 7, 8, 709126, 4},    {3844, 1, 26, 710058, 5},
    {3855, 7, 2, 714233, 1},    {3877, 9, 12, 722341, 3},   {3999, 5, 22, 766787, 6},
    {4113, 8, 3, 808498, 4},    {4128, 1, 26, 813787, 1},   {4147, 1, 6, 820707, 5},
    {4150, 7, 11, 821989, 6},   {4199, 3, 17, 839770, 0},   {4236, 3, 22, 853289, 2},
    {4254, 3, 9, 859850, 4},    {4266, 8, 6, 864383, 1},    {4276, 3, 19, 867896, 0},
    {4300, 7, 4, 876768, 3},    {4310, 2, 10, 880276, 4},   {4317, 11, 20, 883116, 2},
    {4320, 6, 29, 884068, 2},   {4331, 3, 16, 887980, 1},   {4601, 5, 8, 986649, 5},
    {4665, 9, 30, 1010170, 6},  {4675, 5, 19, 1013688, 3},  {4728, 11, 29, 1033240, 4},
    {4738, 12, 11, 1036904, 0}, {4763, 5, 8, 1045818, 3},   {4767, 7, 18, 1047350, 2},
    {4767, 8, 31, 1047394, 4},  {4892, 3, 23, 1092890, 0},  {4923, 5, 17, 1104266, 1},
    {5041, 3, 7, 1147294, 0},   {5069, 1, 20, 1157475, 3},  {5115, 4, 9, 1174354, 5},
    {5212, 7, 22, 1209888, 0},  {5309, 10, 1, 1245387, 2},  {5367, 7, 3, 1266481, 5},
    {5663, 7, 15, 1374605, 0},  {5958, 10, 27, 1482455, 1}, {5988, 12, 24, 1493471, 6},
    {6054, 11, 16, 1517539, 1}, {6135, 10, 1, 1547077, 6},  {6225, 1, 25, 1579700, 2},
    {6331, 5, 4, 1618514, 1},   {6375, 2, 20, 1634512, 4},  {6484, 10, 3, 1674550, 2},
    {6562, 12, 29, 1703125, 3}, {6825, 8, 29, 1799062, 5},  {6911, 1, 24, 1830255, 6},
    {6929, 2, 8, 1836845, 2},   {6981, 2, 21, 1855851, 3},  {7055, 2, 5, 1882862, 1},
    {7105, 5, 24, 1901232, 3},  {7141, 7, 28, 1914446, 1},  {7143, 2, 4, 1915002, 4},
    {7150, 7, 19, 1917724, 3},  {7170, 10, 25, 1925127, 0}, {7586, 10, 7, 2077050, 2},
    {7621, 3, 17, 2089630, 3},  {7642, 12, 13, 2097571, 6}, {7646, 11, 27, 2099016, 2},
    {7694, 11, 27, 2116548, 6}, {7737, 12, 10, 2132266, 2}, {7786, 11, 18, 2150141, 6},
    {7842, 10, 28, 2170573, 5}, {7855, 10, 27, 2175320, 6}, {7867, 7, 9, 2179593, 2},
    {7884, 7, 23, 2185817, 3},  {7943, 10, 17, 2207451, 0}, {7971, 10, 23, 2217684, 6},
    {7989, 8, 21, 2224196, 1},  {8014, 9, 13, 2233350, 6},  {8026, 3, 21, 2237557, 6},
    {8051, 1, 31, 2246639, 2},  {8065, 7, 22, 2251925, 3},  {8103, 6, 9, 2265760, 6},
    {8148, 2, 7, 2282074, 3},   {8164, 2, 22, 2287933, 3},  {8197, 5, 24, 2300078, 3},
    {8235, 1, 9, 2313821, 5},   {8249, 1, 12, 2318938, 5},  {8340, 10, 3, 2352439, 4},
    {8343, 2, 28, 2353317, 0},  {8386, 1, 26, 2368990, 0},  {8421, 1, 9, 2381757, 6},
    {8521, 2, 15, 2418318, 6},  {8533, 12, 25, 2423014, 5}, {8580, 4, 26, 2439938, 3},
    {8600, 10, 13, 2447412, 1}, {8696, 4, 30, 2482310, 4},  {8699, 1, 2, 2483287, 1},
    {8805, 3, 4, 2522064, 5},   {8853, 10, 26, 2539832, 0}, {8855, 5, 10, 2540393, 1},
    {8864, 12, 24, 2543909, 3}, {8907, 1, 2, 2559257, 0},   {9016, 12, 15, 2599416, 0},
    {9066, 12, 20, 2617683, 4}, {9105, 8, 11, 2631796, 5},  {9160, 9, 27, 2651932, 2},
    {9180, 6, 9, 2659127, 1},   {9236, 3, 4, 2679484, 2},   {9288, 9, 15, 2698672, 3},
    {9306, 10, 23, 2705283, 6}, {9397, 1, 7, 2738232, 6},   {9397, 3, 8, 2738292, 3},
    {9397, 5, 14, 2738359, 0},  {9405, 7, 17, 2741344, 3},  {9460, 6, 23, 2761409, 6},
    {9461, 11, 4, 2761908, 1},  {9471, 6, 12, 2765415, 1},  {9474, 7, 15, 2766544, 3},
    {9577, 10, 8, 2804249, 6},  {9612, 7, 10, 2816943, 2},  {9625, 2, 20, 2821551, 4},
    {9644, 7, 16, 2828637, 6},  {9781, 12, 5, 2878817, 3},  {9829, 3, 18, 2896086, 3},
    {9863, 2, 1, 2908459, 0},   {9928, 5, 17, 2932305, 4},  {9932, 1, 31, 2933659, 0},
    {9934, 5, 16, 2934495, 3},  {9999, 12, 31, 2958465, 5},
};

TEST(ZelTime, SpotDaysAgreeWithPythonOrdinals) {
    for (const SpotDay& s : kSpotDays) {
        SCOPED_TRACE(testing::Message() << s.y << "-" << s.m << "-" << s.d);
        EXPECT_EQ(DateFromYmd(s.y, s.m, s.d), static_cast<double>(s.ole));
        int y = 0, m = 0, d = 0, w = -1;
        EXPECT_TRUE(DateToYmdWeekday(WithTime(s.ole, 0.999), y, m, d, w));
        EXPECT_EQ(y, s.y);
        EXPECT_EQ(m, s.m);
        EXPECT_EQ(d, s.d);
        EXPECT_EQ(w, s.weekday);
    }
}

TEST(ZelTime, DateToYmdWeekdayEdges) {
    int y = -1, m = -1, d = -1, w = -1;
    EXPECT_TRUE(DateToYmdWeekday(36585.75, y, m, d, w));
    EXPECT_EQ(y, 2000);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(w, 2); // Tuesday

    EXPECT_TRUE(DateToYmdWeekday(0.0, y, m, d, w));
    EXPECT_EQ(y, 1899);
    EXPECT_EQ(m, 12);
    EXPECT_EQ(d, 30);
    EXPECT_EQ(w, 6); // Saturday

    // Before 1899-12-30 the fraction still counts forward from the day's midnight.
    EXPECT_TRUE(DateToYmdWeekday(-1.25, y, m, d, w));
    EXPECT_EQ(y, 1899);
    EXPECT_EQ(m, 12);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(w, 5);

    // Before year 1, and values that are no date at all: all four 0.
    for (double bad : {-693594.0, -693594.5, -1.0e7, kNaN, std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 1.0e300}) {
        SCOPED_TRACE(bad);
        y = m = d = w = -1;
        EXPECT_FALSE(DateToYmdWeekday(bad, y, m, d, w));
        EXPECT_EQ(y, 0);
        EXPECT_EQ(m, 0);
        EXPECT_EQ(d, 0);
        EXPECT_EQ(w, 0);
    }
    // Past 9999 the same rule goes on.
    EXPECT_TRUE(DateToYmd(2958466.0, y, m, d));
    EXPECT_EQ(y, 10000);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(d, 1);
}

TEST(ZelTime, TimeToHmsRoundsToTheMillisecond) {
    struct Case {
        double date;
        int h, m, s, ms;
    };
    const Case cases[] = {
        {0.75, 18, 0, 0, 0},
        {0.5 + 0.0004 / 86400, 12, 0, 0, 0},
        {0.5 + 0.0006 / 86400, 12, 0, 0, 1},
        {0.99999999999, 24, 0, 0, 0}, // within half a millisecond of the next day
        {38457.0 + TimeFromHms(23, 59, 59, 999), 23, 59, 59, 999},
        {-1.25, 6, 0, 0, 0},
        {kNaN, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        int h = -1, m = -1, s = -1, ms = -1;
        TimeToHms(c.date, h, m, s, ms);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(ms, c.ms);
    }
    EXPECT_EQ(TimeFromHms(18, 0, 0, 0), 0.75);
    EXPECT_EQ(TimeFromHms(0, 0, 1, 500), 1500.0 / 86400000.0);
}

// Far from day 0 a double holds the time of day less exactly; every second of a day in 9999
// (with 999 ms) must still come back as written.
TEST(ZelTime, TimeRoundTripsOnALateDay) {
    const double day = DateFromYmd(9999, 12, 31);
    for (int sec = 0; sec < 86400; ++sec) {
        const double date = day + TimeFromHms(sec / 3600, (sec / 60) % 60, sec % 60, 999);
        int h = 0, m = 0, s = 0, ms = 0;
        TimeToHms(date, h, m, s, ms);
        ASSERT_EQ(h * 3600 + m * 60 + s, sec);
        ASSERT_EQ(ms, 999);
    }
}

TEST(ZelTime, DayOfYearAndLeapYears) {
    EXPECT_EQ(DayOfYear(DateFromYmd(2004, 12, 31)), 366);
    EXPECT_EQ(DayOfYear(DateFromYmd(2005, 12, 31)), 365);
    EXPECT_EQ(DayOfYear(DateFromYmd(2004, 1, 1) + 0.9), 1);
    EXPECT_EQ(DayOfYear(DateFromYmd(2000, 3, 1)), 61);
    EXPECT_EQ(DayOfYear(DateFromYmd(1900, 3, 1)), 60);
    EXPECT_EQ(DayOfYear(kNaN), 0);
    EXPECT_EQ(DayOfYear(-700000.0), 0);

    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2004));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2001));
    EXPECT_TRUE(IsLeapYear(400));
}

TEST(ZelTime, RoundHalfUp) {
    EXPECT_EQ(RoundHalfUp(-2.5), -2.0);
    EXPECT_EQ(RoundHalfUp(2.5), 3.0);
    EXPECT_EQ(RoundHalfUp(2.4999), 2.0);
    EXPECT_EQ(RoundHalfUp(-2.5001), -3.0);
    EXPECT_EQ(RoundHalfUp(0.0), 0.0);
}

TEST(ZelTime, MsBetweenRoundsAndSaturates) {
    // One second apart is 1000 on every day and time, although the difference of two dates
    // this size often comes out a hair below 1000 ms.
    for (int day : {0, 1, 38457, 45000, 2958464}) {
        for (int sec = 0; sec < 86400; sec += 613) {
            const double b = day + sec / 86400.0;
            const double a = day + (sec + 1) / 86400.0;
            ASSERT_EQ(MsBetween(a, b), 1000) << day << " " << sec;
            ASSERT_EQ(MsBetween(b, a), -1000) << day << " " << sec;
        }
    }
    EXPECT_EQ(MsBetween(38457.5, 38457.5), 0);
    EXPECT_EQ(MsBetween(1.0e6, 0.0), 2147483647);
    EXPECT_EQ(MsBetween(0.0, 1.0e6), -2147483647 - 1);
    EXPECT_EQ(MsBetween(1.0e300, -1.0e300), 2147483647);
    EXPECT_EQ(MsBetween(kNaN, 0.0), 0);
    // 24.855 days still fit.
    EXPECT_EQ(MsBetween(24.0, 0.0), 24 * 86400000);
}

TEST(ZelTime, TickDiffAcrossTheWrap) {
    EXPECT_EQ(TickDiff(100, 350), 250u);
    EXPECT_EQ(TickDiff(350, 350), 0u);
    // 256 ms before the counter wraps to 256 ms after it: one less than the 512 that passed.
    EXPECT_EQ(TickDiff(0xFFFFFF00u, 0x100u), 511u);
    EXPECT_EQ(TickDiff(0xFFFFFFFFu, 0u), 0u);
    EXPECT_EQ(TickDiff(0u, 0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST(ZelTime, MsSinceReadsTheTickCounter) {
    test::FakeClock clock(0xFFFFFFF0u);
    const std::uint32_t start = plat::TickCount();
    EXPECT_EQ(start, 0xFFFFFFF0u);
    EXPECT_EQ(MsSince(start), 0u);
    clock.Advance(15);
    EXPECT_EQ(MsSince(start), 15u);
    clock.Advance(1000); // wrapped
    EXPECT_EQ(MsSince(start), 1014u);
}

TEST(ZelTime, FormatDateAndTimeUseOneFixedForm) {
    EXPECT_EQ(FormatDate(38457.0), L"2005-04-15");
    EXPECT_EQ(FormatTime(0.5), L"12:00:00");
    EXPECT_EQ(FormatTime(0.0), L"00:00:00");
    EXPECT_EQ(FormatDateTime(38457.75), L"2005-04-15 18:00:00");
    EXPECT_EQ(FormatDate(DateFromYmd(1, 1, 1)), L"0001-01-01");
    EXPECT_EQ(FormatDateTime(DateFromYmd(9999, 12, 31) + TimeFromHms(23, 59, 59, 999)),
              L"9999-12-31 23:59:59");
    // A time that rounds to midnight belongs to the next day.
    EXPECT_EQ(FormatDateTime(38457.99999999999), L"2005-04-16 00:00:00");
    EXPECT_EQ(FormatTime(0.99999999999), L"00:00:00");
    EXPECT_EQ(FormatDateTime(-1.25), L"1899-12-29 06:00:00");
    // Outside the calendar or not a number: empty.
    EXPECT_EQ(FormatDate(DateFromYmd(1, 1, 1) - 1.0), L"");
    EXPECT_EQ(FormatDate(2958466.0), L"");
    EXPECT_EQ(FormatDateTime(kNaN), L"");
    EXPECT_EQ(FormatTime(kNaN), L"");
}

std::wstring Widen(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

TEST(ZelTime, FormatNumberMatchesPrintfAndIgnoresTheProcessLocale) {
    struct Case {
        double value;
        int decimals;
    };
    const Case cases[] = {{3.14159, 2}, {2.5, 0},          {3.5, 0},         {0.125, 2},
                          {-0.4, 0},    {-1.005, 2},       {1234567.891, 1}, {1e20, 3},
                          {0.0, 3},     {UnknownValue, 1}, {1.0 / 3.0, 17},  {5e-324, 3}};
    // The expected texts come from printf under the "C" locale.
    std::setlocale(LC_ALL, "C");
    std::vector<std::wstring> expected;
    for (const Case& c : cases) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "%1.*f", c.decimals, c.value);
        expected.push_back(Widen(buf));
    }
    // Under a locale with a decimal comma (the locale run sets LC_ALL) the text must not change.
    std::setlocale(LC_ALL, "");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(FormatNumber(cases[i].value, cases[i].decimals), expected[i]);
    }
    EXPECT_EQ(FormatNumber(1.5, -1), L"1.500000");
    EXPECT_EQ(FormatNumber(1.5, 1), L"1.5");
    EXPECT_EQ(FormatNumber(2.0, 1000).size(), 102u); // bounded at 100 decimals
    std::setlocale(LC_ALL, "C");
}

// Converts a point of the system clock into an OLE date.
double OleOf(system_clock::time_point t) {
    const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
    return 25569.0 + static_cast<double>(ms) / 86400000.0;
}

TEST(ZelTime, NowUtcAndNowLocalFollowTheWallClock) {
    const double before = OleOf(system_clock::now());
    const double utc = NowUtc();
    const double after = OleOf(system_clock::now());
    const double oneMs = 1.0 / 86400000.0;
    EXPECT_GE(utc, before - oneMs);
    EXPECT_LE(utc, after + oneMs);

    // A fixed zone two hours east of UTC, without daylight saving.
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "XST-2", 1);
    tzset();
    const double utcBefore = NowUtc();
    const double local = NowLocal();
    const double utcAfter = NowUtc();
    if (oldTz) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    EXPECT_GE(local, utcBefore + 2.0 / 24.0 - oneMs);
    EXPECT_LE(local, utcAfter + 2.0 / 24.0 + oneMs);
}

} // namespace

// GPS time corrects the program's clock, not the system's, and only when the system clock is
// less than a day off.
TEST(ZelTime, ClockCorrectionFollowsGpsTimeWithinADay) {
    // The system clock stands still between the reads, so the limit holds to the millisecond.
    test::FakeClock clock;
    const double day = 1.0;
    const double ms = 1.0 / 86400000.0;
    struct Case {
        double off;
        bool taken;
    };
    for (const Case c : {Case{2.0 / 24.0, true}, Case{-0.99, true}, Case{day - 2 * ms, true},
                         Case{day + 2 * ms, false}, Case{-day - 2 * ms, false}, Case{-3.0, false},
                         Case{std::nan(""), false}}) {
        SCOPED_TRACE(c.off);
        SetClockCorrection(0.0);
        const double system = plat::NowUtcOle();
        EXPECT_DOUBLE_EQ(system, clock.Utc());
        EXPECT_EQ(CorrectClockFrom(system + c.off), c.taken);
        EXPECT_DOUBLE_EQ(plat::NowUtcOle(), system);
        if (c.taken) {
            EXPECT_NEAR(GetClockCorrection(), c.off, ms);
            EXPECT_NEAR(NowUtc(), system + c.off, ms);
            EXPECT_NEAR(NowLocal() - plat::NowLocalOle(), c.off, ms);
        } else {
            EXPECT_DOUBLE_EQ(GetClockCorrection(), 0.0);
        }
    }
    // The unknown marker is no time.
    EXPECT_FALSE(CorrectClockFrom(-16384.0));
    SetClockCorrection(std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(GetClockCorrection(), 0.0);
    SetClockCorrection(0.0);
}
