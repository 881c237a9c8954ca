#pragma once

#include <cstdint>
#include <string>

// Dates and times are OLE dates: days since 1899-12-30 00:00, the fraction the time of day
// (for dates before that day the fraction still counts forward from midnight: -1.25 is
// 1899-12-29 06:00). Calendar: proleptic Gregorian, years 1 to 9999.

// Days from 0001-01-01 (day 1) to 1899-12-30 (OLE day 0).
constexpr int kOleDayOffset = 693594;

// Date and time texts in one fixed form on every machine (Linux has no platform-wide short date
// form): "YYYY-MM-DD" and "HH:MM:SS" (24-hour clock, seconds truncated after rounding to the
// millisecond). Empty for dates outside the calendar or not a number.
std::wstring FormatDate(double date);
std::wstring FormatTime(double date);
// FormatDate, one blank, FormatTime; a time that rounds to midnight moves to the next day.
std::wstring FormatDateTime(double date);

// The number with `decimals` decimals, like "%1.*f" but independent of the process locale
// (always a '.'); a negative count means 6, as printf treats it.
std::wstring FormatNumber(double value, int decimals);

// floor(x + 0.5): halves go up, also for negative numbers (-2.5 -> -2).
double RoundHalfUp(double x);

bool IsLeapYear(int year);

// False unless 1 <= year <= 9999, 1 <= month <= 12 and day is within the month.
bool TryDateFromYmd(int year, int month, int day, double& date);
// The same, 0.0 when invalid.
double DateFromYmd(int year, int month, int day);
// Calendar parts of the day of `date` (the fraction is ignored); weekday 0 = Sunday to
// 6 = Saturday. All four 0 (and false) for dates before 0001-01-01, not a number, or too far
// out to hold a year (past 9999 the same rule simply goes on).
bool DateToYmdWeekday(double date, int& year, int& month, int& day, int& weekday);
bool DateToYmd(double date, int& year, int& month, int& day);

// ((h * 3600 + m * 60 + s) * 1000 + ms) / 86400000.
double TimeFromHms(int hours, int minutes, int seconds, int milliseconds);
// The time of day of `date`, rounded to the millisecond; a fraction within half a millisecond
// of a whole day gives hours 24.
void TimeToHms(double date, int& hours, int& minutes, int& seconds, int& milliseconds);

// 1 for 1 January; 0 for dates that DateToYmd refuses.
int DayOfYear(double date);

// The program's clock: the system clock (UTC, and local time in the system's zone) plus the
// program's clock correction. The program never sets the system clock; where GPS time shows
// the system clock to be off, the correction makes up the difference for the program alone.
double NowLocal();
double NowUtc();

// The program's clock correction (days added to the system clock; 0 at start). Any thread.
double GetClockCorrection();
void SetClockCorrection(double days);
// The largest difference (days, exclusive) between GPS time and the system clock that is
// taken as the system clock being off; a larger one is a receiver's wrong date and is ignored.
inline constexpr double kMaxClockCorrection = 1.0;
// Takes a GPS time (OLE date, UTC) as the program's time: when it differs from the system
// clock's UTC by less than kMaxClockCorrection, the correction becomes that difference and
// true is returned; otherwise (and for a time that is unknown or not finite) nothing changes.
bool CorrectClockFrom(double utc);

// (a - b) in milliseconds, rounded to the nearest, saturated to the int range (0 for NaN).
int MsBetween(double a, double b);

// Elapsed milliseconds from `start` to `later` of the 32-bit tick counter, across its wrap;
// counts one less when the counter wrapped in between (as every time-out of the system has
// always measured it).
std::uint32_t TickDiff(std::uint32_t start, std::uint32_t later);
// TickDiff(start, current tick count).
std::uint32_t MsSince(std::uint32_t start);
