/*
 * Turns a date and time record into one count of seconds and derives the calendar fields and texts
 * from that count. Every getter goes through Days, and the time of day is what remains after whole
 * days are removed.
 */
#include "drivers/volklink/format/VolkTime.h"

#include "core/codec/Calendar.h"

#include <cstdio>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

unsigned FromBcd(std::uint8_t b) {
    // Nibbles above 9 are not rejected: 0x1F counts as 25 and rolls over later.
    return (b >> 4) * 10u + (b & 0x0Fu);
}

} // namespace

CVolkTime CVolkTime::FromDateTimeRecord(std::span<const std::uint8_t> r) {
    if (r.size() < 8) {
        // A record that is too short yields the default time, 1970-01-01 00:00:00.
        return {};
    }
    const std::int64_t secondOfDay = (std::int64_t{r[2]} << 16) | (r[3] << 8) | r[4];
    const unsigned yy = FromBcd(r[5]);
    std::int64_t year = yy < 80 ? 2000 + yy : 1900 + yy;
    // Month 0 is December of the year before, 13 January of the next one.
    const std::int64_t month0 = static_cast<std::int64_t>(FromBcd(r[6])) - 1;
    // Rounding down matters for month 0: month0 is -1, so the year drops by one and the month
    // becomes 12.
    year += codec::detail::FloorDiv(month0, 12);
    const unsigned month =
        static_cast<unsigned>(month0 - codec::detail::FloorDiv(month0, 12) * 12) + 1;
    // The day is added as an offset from the first of the month, so day 0 or 31 April needs no
    // special case.
    const std::int64_t days =
        codec::DaysFromCivil({year, month, 1}) + static_cast<std::int64_t>(FromBcd(r[7])) - 1;
    return CVolkTime(days * kSecondsPerDay + secondOfDay);
}

std::int64_t CVolkTime::Days() const {
    // Rounding down keeps SecondOfDay within 0-86399 before 1970 as well: -1 second is day -1,
    // second 86399.
    return codec::detail::FloorDiv(m_seconds, kSecondsPerDay);
}

unsigned CVolkTime::SecondOfDay() const {
    return static_cast<unsigned>(m_seconds - Days() * kSecondsPerDay);
}

std::int64_t CVolkTime::Year() const {
    return codec::CivilFromDays(Days()).year;
}

unsigned CVolkTime::Month() const {
    return codec::CivilFromDays(Days()).month;
}

unsigned CVolkTime::Day() const {
    return codec::CivilFromDays(Days()).day;
}

unsigned CVolkTime::Hour() const {
    return SecondOfDay() / 3600;
}

unsigned CVolkTime::Minute() const {
    return SecondOfDay() / 60 % 60;
}

unsigned CVolkTime::Second() const {
    return SecondOfDay() % 60;
}

std::string CVolkTime::DateText() const {
    const codec::CivilDay d = codec::CivilFromDays(Days());
    const long long yy = ((d.year % 100) + 100) % 100;
    char text[16];
    std::snprintf(text, sizeof text, "%02u%02u%02lld", d.day, d.month, yy);
    return text;
}

std::string CVolkTime::TimeText() const {
    char text[16];
    std::snprintf(text, sizeof text, "%02u%02u%02u", Hour(), Minute(), Second());
    return text;
}
