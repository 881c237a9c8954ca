#include "core/base/ZelTime.h"

#include "core/codec/Calendar.h"
#include "platform/os/Clock.h"

#include <atomic>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kMsPerDay = 86400000.0;
// OLE day of 9999-12-31, the last day of the calendar.
constexpr std::int64_t kLastOleDay = 2958465;
// Dates are split only within this many days of day 0, which keeps every step in range.
constexpr double kMaxAbsDate = 1.0e9;

// Day number of an OLE date (truncated toward zero, as the fraction always counts forward from
// that day's midnight) and its time of day in whole milliseconds (rounded). A time that rounds
// to a whole day carries into the next calendar day when `carry` is set.
struct DayAndMs {
    std::int64_t day;
    std::int64_t ms;
};

bool SplitDate(double date, bool carry, DayAndMs& out) {
    if (!std::isfinite(date) || std::fabs(date) > kMaxAbsDate) {
        return false;
    }
    const double whole = std::trunc(date);
    const double frac = std::fabs(date - whole);
    out.day = static_cast<std::int64_t>(whole);
    out.ms = static_cast<std::int64_t>(frac * kMsPerDay + 0.5);
    if (carry && out.ms >= 86400000) {
        out.ms -= 86400000;
        out.day += 1;
    }
    return true;
}

bool DayToYmdWeekday(std::int64_t oleDay, int& year, int& month, int& day, int& weekday) {
    year = month = day = weekday = 0;
    if (oleDay + kOleDayOffset < 1) {
        return false; // before 0001-01-01
    }
    const std::int64_t days = oleDay + codec::kOleEpochDay;
    const codec::CivilDay civil = codec::CivilFromDays(days);
    year = static_cast<int>(civil.year);
    month = static_cast<int>(civil.month);
    day = static_cast<int>(civil.day);
    weekday = static_cast<int>(codec::WeekdayOfDays(days));
    return true;
}

std::wstring Digits(std::int64_t value, int width) {
    std::wstring out(static_cast<std::size_t>(width), L'0');
    for (int i = width - 1; i >= 0 && value > 0; --i) {
        out[static_cast<std::size_t>(i)] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    }
    return out;
}

std::wstring DateText(std::int64_t oleDay) {
    int y = 0, m = 0, d = 0, wd = 0;
    if (oleDay > kLastOleDay || !DayToYmdWeekday(oleDay, y, m, d, wd)) {
        return {};
    }
    return Digits(y, 4) + L'-' + Digits(m, 2) + L'-' + Digits(d, 2);
}

std::wstring TimeText(std::int64_t msOfDay) {
    const std::int64_t s = msOfDay / 1000;
    return Digits(s / 3600, 2) + L':' + Digits((s / 60) % 60, 2) + L':' + Digits(s % 60, 2);
}

} // namespace

std::wstring FormatDate(double date) {
    DayAndMs parts{};
    if (!SplitDate(date, false, parts)) {
        return {};
    }
    return DateText(parts.day);
}

std::wstring FormatTime(double date) {
    DayAndMs parts{};
    if (!SplitDate(date, true, parts) || DateText(parts.day).empty()) {
        return {};
    }
    return TimeText(parts.ms);
}

std::wstring FormatDateTime(double date) {
    DayAndMs parts{};
    if (!SplitDate(date, true, parts)) {
        return {};
    }
    std::wstring day = DateText(parts.day);
    if (day.empty()) {
        return {};
    }
    return day + L' ' + TimeText(parts.ms);
}

std::wstring FormatNumber(double value, int decimals) {
    if (decimals < 0) {
        decimals = 6;
    }
    // Beyond what a double carries any further digit is 0; keep the text bounded.
    if (decimals > 100) {
        decimals = 100;
    }
    char buf[512];
    const auto res =
        std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) {
        return {};
    }
    return std::wstring(buf, res.ptr);
}

double RoundHalfUp(double x) {
    return std::floor(x + 0.5);
}

bool IsLeapYear(int year) {
    return codec::IsLeapYear(year);
}

bool TryDateFromYmd(int year, int month, int day, double& date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) {
        return false;
    }
    const codec::CivilDay civil{year, static_cast<unsigned>(month), static_cast<unsigned>(day)};
    if (!codec::IsValid(civil)) {
        return false;
    }
    date = static_cast<double>(codec::OleDayFromCivil(civil));
    return true;
}

double DateFromYmd(int year, int month, int day) {
    double date = 0.0;
    return TryDateFromYmd(year, month, day, date) ? date : 0.0;
}

bool DateToYmdWeekday(double date, int& year, int& month, int& day, int& weekday) {
    DayAndMs parts{};
    if (!SplitDate(date, false, parts)) {
        year = month = day = weekday = 0;
        return false;
    }
    return DayToYmdWeekday(parts.day, year, month, day, weekday);
}

bool DateToYmd(double date, int& year, int& month, int& day) {
    int weekday = 0;
    return DateToYmdWeekday(date, year, month, day, weekday);
}

double TimeFromHms(int hours, int minutes, int seconds, int milliseconds) {
    const std::int64_t ms = (static_cast<std::int64_t>(hours) * 3600 +
                             static_cast<std::int64_t>(minutes) * 60 + seconds) *
                                1000 +
                            milliseconds;
    return static_cast<double>(ms) / kMsPerDay;
}

void TimeToHms(double date, int& hours, int& minutes, int& seconds, int& milliseconds) {
    hours = minutes = seconds = milliseconds = 0;
    if (!std::isfinite(date)) {
        return;
    }
    const double frac = std::fabs(date - std::trunc(date));
    const auto ms = static_cast<std::int64_t>(frac * kMsPerDay + 0.5);
    hours = static_cast<int>((ms / 60000) / 60);
    minutes = static_cast<int>((ms / 60000) % 60);
    seconds = static_cast<int>((ms % 60000) / 1000);
    milliseconds = static_cast<int>(ms % 1000);
}

int DayOfYear(double date) {
    int y = 0, m = 0, d = 0;
    if (!DateToYmd(date, y, m, d)) {
        return 0;
    }
    return static_cast<int>(
        codec::DayOfYear({y, static_cast<unsigned>(m), static_cast<unsigned>(d)}));
}

namespace {

// Written by the user-interface thread at a GPS fix, read by every thread that asks the time.
std::atomic<double> g_clockCorrection{0.0};

} // namespace

double NowLocal() {
    return plat::NowLocalOle() + g_clockCorrection.load(std::memory_order_acquire);
}

double NowUtc() {
    return plat::NowUtcOle() + g_clockCorrection.load(std::memory_order_acquire);
}

double GetClockCorrection() {
    return g_clockCorrection.load(std::memory_order_acquire);
}

void SetClockCorrection(double days) {
    g_clockCorrection.store(std::isfinite(days) ? days : 0.0, std::memory_order_release);
}

bool CorrectClockFrom(double utc) {
    // The unknown marker is a date in 1855: far more than a day off, so it is refused below.
    if (!std::isfinite(utc)) {
        return false;
    }
    const double difference = utc - plat::NowUtcOle();
    if (std::abs(difference) >= kMaxClockCorrection) {
        return false;
    }
    SetClockCorrection(difference);
    return true;
}

int MsBetween(double a, double b) {
    const double r = std::round((a - b) * kMsPerDay);
    if (std::isnan(r)) {
        return 0;
    }
    if (r >= 2147483647.0) {
        return INT_MAX;
    }
    if (r <= -2147483648.0) {
        return INT_MIN;
    }
    return static_cast<int>(r);
}

std::uint32_t TickDiff(std::uint32_t start, std::uint32_t later) {
    std::uint32_t diff = later - start;
    if (later < start) {
        --diff;
    }
    return diff;
}

std::uint32_t MsSince(std::uint32_t start) {
    return TickDiff(start, plat::TickCount());
}
