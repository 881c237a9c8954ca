/*
 * Keeps a comma-separated list of flights as text lines and derives short .igc file names from a
 * receiver's unit id, or from a position and time when there is none. The two jobs share no state:
 * the list lives in the class, while the names come from free functions that depend only on their
 * arguments. AddFlight writes the header line before the first flight, and GetText returns
 * everything collected so far.
 */
#include "gpsrlink/flights/FlightList.h"

#include "core/base/ZelTime.h"
#include "core/text/Base36.h"
#include "gpsrlink/records/GarminRecords.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace gpsr {

namespace {

// Minutes of arc per radian, and units of 21 seconds per day.
constexpr double kArcMinutesPerRadian = 3437.746770784939;
constexpr double kTwentyOneSecondsPerDay = 4114.285714285714;

// Truncated towards zero and limited to the range of a 64-bit number (0 for not-a-number), so
// that a damaged value still gives a digit instead of undefined behaviour.
std::int64_t Truncated(double value) {
    // Infinity and not-a-number are caught first, because not-a-number would pass both comparisons
    // below and reach the cast.
    if (!std::isfinite(value)) {
        return 0;
    }
    constexpr double kLimit = 9.0e18;
    if (value >= kLimit) {
        return static_cast<std::int64_t>(kLimit);
    }
    if (value <= -kLimit) {
        return -static_cast<std::int64_t>(kLimit);
    }
    return static_cast<std::int64_t>(value);
}

// The unit id as a decimal number; 0 for an empty or non-numeric text.
std::int64_t UnitNumber(std::wstring_view unitId) {
    // Reads blanks, one sign and then digits up to the first other character, so "123-45" gives
    // 123.
    std::int64_t value = 0;
    std::size_t i = 0;
    while (i < unitId.size() && (unitId[i] == L' ' || unitId[i] == L'\t')) {
        ++i;
    }
    bool negative = false;
    if (i < unitId.size() && (unitId[i] == L'-' || unitId[i] == L'+')) {
        negative = unitId[i] == L'-';
        ++i;
    }
    for (; i < unitId.size() && unitId[i] >= L'0' && unitId[i] <= L'9'; ++i) {
        value = value * 10 + (unitId[i] - L'0');
        // Stopping here also keeps the next multiplication from overflowing.
        if (value > 0xFFFFFFFFLL) {
            break; // a receiver's unit id is a 32-bit number; more digits change nothing below
        }
    }
    return negative ? -value : value;
}

wchar_t DigitOf(std::int64_t value) {
    // The range is tested on the 64-bit value, so a large number cannot shrink to a valid digit
    // when cast to int.
    return Base36Digit(value < 0 || value > 35 ? -1 : static_cast<int>(value));
}

} // namespace

CFlightList::CFlightList() = default;
CFlightList::~CFlightList() = default;

CTextConverter& CFlightList::Converter() {
    if (!m_converter) {
        m_converter = std::make_unique<CTextConverter>();
    }
    return *m_converter;
}

int CFlightList::AddFlight(std::wstring_view flid, std::wstring_view file, double start, double end,
                           std::wstring_view pilot, std::wstring_view /*aircraft*/) {
    // Refused before the header is added, so a rejected flight leaves an empty list empty.
    if (flid.empty()) {
        return -1;
    }
    if (m_lines.IsEmpty()) {
        m_lines.Add(kHeader);
    }
    CTextConverter& converter = Converter();
    // Splits the start into whole day and fraction, converted separately: 45000.5 gives 45000 and
    // 0.5. Of the end only the fraction is written.
    const double day = std::floor(start);
    std::wstring line;
    line.append(flid).append(L",");
    line.append(file).append(L",");
    line.append(converter.DateToText(day)).append(L",");
    line.append(converter.DateToText(start - day)).append(L",");
    line.append(converter.DateToText(end - std::floor(end))).append(L",");
    line.append(pilot);
    return m_lines.Add(line);
}

std::wstring CFlightList::GetText() const {
    return m_lines.GetText();
}

std::wstring MakeIgcShortName(std::wstring_view unitId, double lat, double lon, double time,
                              int flightOfDay) {
    int year = 0;
    int month = 0;
    int day = 0;
    DateToYmd(time, year, month, day);
    std::wstring name;
    name += Base36Digit(year % 10);
    name += Base36Digit(month);
    name += Base36Digit(day);
    name += L'G';
    const std::int64_t id = UnitNumber(unitId);
    if (id != 0) {
        // Three base-36 digits hold the id modulo 46656, without its sign. For 12345 they are 9,
        // 18 and 33, since 9 * 1296 + 18 * 36 + 33 = 12345.
        const std::int64_t magnitude = std::llabs(id);
        name += DigitOf((magnitude / 1296) % 36);
        name += DigitOf((magnitude % 1296) / 36);
        name += DigitOf(magnitude % 36);
    } else {
        // The remainder keeps the sign of the value, so a western longitude or southern latitude
        // can give a negative one, which DigitOf passes on as -1.
        name += DigitOf(Truncated(lon * kArcMinutesPerRadian) % 36);
        name += DigitOf(Truncated(lat * kArcMinutesPerRadian) % 36);
        name += DigitOf(Truncated(time * kTwentyOneSecondsPerDay) % 36);
    }
    name += Base36Digit(flightOfDay);
    name += L".igc";
    return name;
}

std::wstring MakeIgcShortName(std::wstring_view unitId, const CGarminTrackPoint& first,
                              int flightOfDay) {
    return MakeIgcShortName(unitId, first.lat, first.lon, first.time, flightOfDay);
}

} // namespace gpsr
