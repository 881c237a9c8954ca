#include "core/codec/Calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace {

using codec::CivilDay;

CivilDay NextDay(CivilDay d) {
    if (d.day < codec::DaysInMonth(d.year, d.month)) {
        ++d.day;
    } else if (d.month < 12) {
        ++d.month;
        d.day = 1;
    } else {
        ++d.year;
        d.month = 1;
        d.day = 1;
    }
    return d;
}

// {day, OLE day, weekday (0 = Sunday)}: OLE day = Python's date.toordinal() - 693594,
// weekday = date.isoweekday() % 7.
TEST(Calendar, EdgeDaysKnownValues) {
    struct Case {
        CivilDay day;
        std::int64_t ole;
        unsigned weekday;
    };
    const Case cases[] = {
        {{1, 1, 1}, -693593, 1},    {{1, 12, 31}, -693229, 1},    {{4, 2, 29}, -692439, 0},
        {{100, 2, 28}, -657376, 0}, {{100, 3, 1}, -657375, 1},    {{1582, 10, 15}, -115858, 5},
        {{1899, 12, 30}, 0, 6},     {{1899, 12, 31}, 1, 0},       {{1900, 1, 1}, 2, 1},
        {{1900, 2, 28}, 60, 3},     {{1900, 3, 1}, 61, 4},        {{1970, 1, 1}, 25569, 4},
        {{2000, 2, 28}, 36584, 1},  {{2000, 2, 29}, 36585, 2},    {{2000, 3, 1}, 36586, 3},
        {{2038, 1, 19}, 50424, 2},  {{9999, 12, 31}, 2958465, 5}, {{10000, 1, 1}, 2958466, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.day.year << "-" << c.day.month << "-" << c.day.day);
        EXPECT_TRUE(codec::IsValid(c.day));
        EXPECT_EQ(codec::OleDayFromCivil(c.day), c.ole);
        EXPECT_EQ(codec::CivilFromOleDay(c.ole), c.day);
        EXPECT_EQ(codec::DaysFromCivil(c.day), c.ole - 25569);
        EXPECT_EQ(codec::WeekdayOfDays(c.ole - 25569), c.weekday);
    }
}

TEST(Calendar, LeapYearsMonthLengthsAndValidity) {
    struct Leap {
        std::int64_t year;
        bool leap;
    };
    const Leap leaps[] = {{1, false},     {4, true},      {100, false},    {400, true},
                          {1900, false},  {2000, true},   {2024, true},    {2100, false},
                          {2400, true},   {0, true},      {-4, true},      {-100, false},
                          {-400, true},   {32767, false}, {32768, true},   {40000, true},
                          {40100, false}, {-40000, true}, {1000000, true}, {1000100, false}};
    for (const Leap& l : leaps) {
        EXPECT_EQ(codec::IsLeapYear(l.year), l.leap) << l.year;
        EXPECT_EQ(codec::DaysInMonth(l.year, 2), l.leap ? 29u : 28u) << l.year;
    }
    const unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (unsigned m = 1; m <= 12; ++m) {
        EXPECT_EQ(codec::DaysInMonth(2001, m), lengths[m - 1]) << m;
    }
    EXPECT_EQ(codec::DaysInMonth(2001, 0), 0u);
    EXPECT_EQ(codec::DaysInMonth(2001, 13), 0u);

    struct Valid {
        CivilDay day;
        bool valid;
    };
    const Valid valid[] = {
        {{1900, 2, 29}, false},  {{2000, 2, 29}, true},  {{2001, 2, 29}, false},
        {{2000, 4, 31}, false},  {{2000, 1, 32}, false}, {{2000, 1, 0}, false},
        {{2000, 0, 1}, false},   {{2000, 13, 1}, false}, {{2000, 12, 31}, true},
        {{2000, 1, 257}, false}, // std::chrono::day would keep only the low byte: 1
    };
    for (const Valid& v : valid) {
        EXPECT_EQ(codec::IsValid(v.day), v.valid)
            << v.day.year << "-" << v.day.month << "-" << v.day.day;
    }
}

TEST(Calendar, DayOfYear) {
    struct Case {
        CivilDay day;
        unsigned n;
    };
    const Case cases[] = {
        {{2001, 1, 1}, 1},  {{2001, 12, 31}, 365}, {{2000, 12, 31}, 366}, {{2000, 3, 1}, 61},
        {{1900, 3, 1}, 60}, {{1, 1, 1}, 1},        {{9999, 12, 31}, 365}, {{40000, 12, 31}, 366},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codec::DayOfYear(c.day), c.n) << c.day.year << "-" << c.day.month;
    }
}

// Years outside std::chrono's (-32767 to 32767) keep the same calendar: a cycle of 400 years
// is 146097 days, the weekdays go on, and every day follows the one before.
TEST(Calendar, FarYearsContinueByWholeCycles) {
    for (std::int64_t year : {-2000000LL, -40000LL, -32768LL, -1LL, 0LL, 1LL, 1970LL, 32767LL,
                              32768LL, 40000LL, 2737909LL}) {
        SCOPED_TRACE(year);
        const CivilDay d{year, 3, 1};
        const std::int64_t days = codec::DaysFromCivil(d);
        EXPECT_EQ(codec::CivilFromDays(days), d);
        EXPECT_EQ(codec::DaysFromCivil({year + 400, 3, 1}), days + codec::kCycleDays);
        EXPECT_EQ(codec::WeekdayOfDays(days + codec::kCycleDays), codec::WeekdayOfDays(days));
    }
    // Day by day across the edges of std::chrono's years and across a far cycle boundary.
    for (std::int64_t startYear : {32766LL, -32768LL, 2369LL, 1000000LL}) {
        SCOPED_TRACE(startYear);
        CivilDay expected{startYear, 1, 1};
        std::int64_t days = codec::DaysFromCivil(expected);
        unsigned weekday = codec::WeekdayOfDays(days);
        for (int i = 0; i < 3 * 366; ++i) {
            ASSERT_EQ(codec::CivilFromDays(days), expected) << i;
            ASSERT_EQ(codec::DaysFromCivil(expected), days) << i;
            ASSERT_EQ(codec::WeekdayOfDays(days), weekday) << i;
            expected = NextDay(expected);
            ++days;
            weekday = (weekday + 1) % 7;
        }
    }
}

// Within std::chrono's years the module is std::chrono's calendar.
TEST(Calendar, AgreesWithStdChrono) {
    using namespace std::chrono;
    for (sys_days day = year{-32767} / January / 1; day <= sys_days{year{32767} / December / 31};
         day += days{97}) {
        const year_month_day ymd{day};
        const CivilDay civil = codec::FromYearMonthDay(ymd);
        ASSERT_EQ(codec::DaysFromCivil(civil), day.time_since_epoch().count());
        ASSERT_EQ(codec::CivilFromDays(day.time_since_epoch().count()), civil);
        ASSERT_EQ(codec::ToYearMonthDay(civil), ymd);
        ASSERT_EQ(codec::WeekdayOfDays(day.time_since_epoch().count()), weekday{day}.c_encoding());
        ASSERT_EQ(codec::IsLeapYear(civil.year), ymd.year().is_leap());
    }
}

static_assert(codec::OleDayFromCivil({2000, 2, 29}) == 36585);
static_assert(codec::CivilFromOleDay(60) == CivilDay{1900, 2, 28});

} // namespace
