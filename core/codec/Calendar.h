#pragma once

#include <chrono>
#include <cstdint>

// The proleptic Gregorian calendar on std::chrono::year_month_day, for every year a 64-bit day
// count reaches: the calendar repeats every 400 years (146097 days, a whole number of weeks),
// so a day far outside std::chrono's years (-32767 to 32767) is moved by whole cycles into
// them and back. Day numbers count from 1970-01-01 (day 0), as std::chrono::sys_days does;
// OLE days, the program's dates, from 1899-12-30.
namespace codec {

// A calendar day with a year as wide as the day count.
struct CivilDay {
    std::int64_t year = 0;
    unsigned month = 0; // 1 to 12
    unsigned day = 0;   // 1 to 31

    friend constexpr bool operator==(const CivilDay&, const CivilDay&) = default;
};

constexpr std::int64_t kCycleYears = 400;
constexpr std::int64_t kCycleDays = 146097;
// 1899-12-30, the OLE day 0, as a day number.
constexpr std::int64_t kOleEpochDay = -25569;

namespace detail {

constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Whole cycles that take a year into 1970 to 2369, where std::chrono holds it.
constexpr std::int64_t CyclesFrom1970(std::int64_t year) {
    return FloorDiv(year - 1970, kCycleYears);
}

constexpr std::chrono::year ChronoYear(std::int64_t year, std::int64_t cycles) {
    return std::chrono::year{static_cast<int>(year - cycles * kCycleYears)};
}

} // namespace detail

constexpr bool IsLeapYear(std::int64_t year) {
    return detail::ChronoYear(year, detail::CyclesFrom1970(year)).is_leap();
}

// 28 to 31; 0 for a month outside 1 to 12.
constexpr unsigned DaysInMonth(std::int64_t year, unsigned month) {
    if (month < 1 || month > 12) {
        return 0;
    }
    const auto last = detail::ChronoYear(year, detail::CyclesFrom1970(year)) /
                      std::chrono::month{month} / std::chrono::last;
    return static_cast<unsigned>(last.day());
}

// Month 1 to 12 and day 1 to the month's length.
constexpr bool IsValid(const CivilDay& d) {
    return d.day >= 1 && d.day <= DaysInMonth(d.year, d.month);
}

// The day number of a valid calendar day.
constexpr std::int64_t DaysFromCivil(const CivilDay& d) {
    const std::int64_t cycles = detail::CyclesFrom1970(d.year);
    const std::chrono::year_month_day ymd{detail::ChronoYear(d.year, cycles),
                                          std::chrono::month{d.month}, std::chrono::day{d.day}};
    return std::chrono::sys_days{ymd}.time_since_epoch().count() + cycles * kCycleDays;
}

constexpr CivilDay CivilFromDays(std::int64_t days) {
    const std::int64_t cycles = detail::FloorDiv(days, kCycleDays);
    const std::chrono::year_month_day ymd{
        std::chrono::sys_days{std::chrono::days{days - cycles * kCycleDays}}};
    return {static_cast<int>(ymd.year()) + cycles * kCycleYears, static_cast<unsigned>(ymd.month()),
            static_cast<unsigned>(ymd.day())};
}

// 0 = Sunday to 6 = Saturday.
constexpr unsigned WeekdayOfDays(std::int64_t days) {
    const std::int64_t cycles = detail::FloorDiv(days, kCycleDays);
    return std::chrono::weekday{
        std::chrono::sys_days{std::chrono::days{days - cycles * kCycleDays}}}
        .c_encoding();
}

// 1 for 1 January, up to 366; of a valid calendar day.
constexpr unsigned DayOfYear(const CivilDay& d) {
    return static_cast<unsigned>(DaysFromCivil(d) - DaysFromCivil({d.year, 1, 1}) + 1);
}

// The same day in std::chrono's own form; the year must lie within std::chrono's years.
constexpr std::chrono::year_month_day ToYearMonthDay(const CivilDay& d) {
    return {std::chrono::year{static_cast<int>(d.year)}, std::chrono::month{d.month},
            std::chrono::day{d.day}};
}

constexpr CivilDay FromYearMonthDay(const std::chrono::year_month_day& ymd) {
    return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
            static_cast<unsigned>(ymd.day())};
}

constexpr std::int64_t OleDayFromCivil(const CivilDay& d) {
    return DaysFromCivil(d) - kOleEpochDay;
}

constexpr CivilDay CivilFromOleDay(std::int64_t oleDay) {
    return CivilFromDays(oleDay + kOleEpochDay);
}

} // namespace codec
