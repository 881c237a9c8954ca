#pragma once

#include <cstdint>
#include <span>
#include <string>

// A calendar time of the Volkslogger's records: the date and time record gives a day and the
// seconds of that day, and the records after it add their time steps. Kept as seconds from
// 1970-01-01 00:00:00 (UTC, as the recorder keeps it), so that every addition comes out as a
// normalised calendar day and time of day.
class CVolkTime {
public:
    CVolkTime() = default;
    explicit CVolkTime(std::int64_t seconds) : m_seconds(seconds) {}

    // From a date and time record (8 bytes: bytes 2-4 seconds of the day, big-endian; bytes
    // 5, 6 and 7 year, month and day, two BCD digits each; a year below 80 is 2000 + year).
    // Values out of their ranges roll over as in a calendar normalisation (month 13 is next
    // January, day 0 the last day of the month before).
    static CVolkTime FromDateTimeRecord(std::span<const std::uint8_t> record);

    std::int64_t Seconds() const { return m_seconds; }
    CVolkTime Plus(std::int64_t seconds) const { return CVolkTime(m_seconds + seconds); }

    std::int64_t Year() const;
    unsigned Month() const;
    unsigned Day() const;
    unsigned Hour() const;
    unsigned Minute() const;
    unsigned Second() const;

    // "DDMMYY" and "HHMMSS".
    std::string DateText() const;
    std::string TimeText() const;

    friend bool operator==(const CVolkTime&, const CVolkTime&) = default;

private:
    std::int64_t Days() const;
    unsigned SecondOfDay() const;

    std::int64_t m_seconds = 0;
};
