/*
 * Builds the text pieces of IGC output from raw record fields, the serial number and the flight's
 * start time. VolkIgcFileName takes its serial part from VolkSerialDigits, and both produce their
 * digits through Digit.
 */
#include "drivers/volklink/format/VolkText.h"

#include "core/text/Base36.h"
#include "drivers/volklink/format/VolkTime.h"
#include "navdata/igc/IgcText.h"

#include <algorithm>

namespace {

constexpr unsigned kMaxSerial = 36 * 36 * 36 - 1;

char Digit(std::int64_t value) {
    return static_cast<char>(Base36Digit(static_cast<int>(value)));
}

bool IsIgcNameChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
}

} // namespace

std::string VolkFieldText(std::span<const std::uint8_t> bytes, std::size_t maxLength) {
    const auto field = bytes.first(std::min(bytes.size(), maxLength));
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return std::string(field.begin(), end);
}

std::string CleanIgcText(std::string_view text) {
    // The comma goes as well; control characters are blanks by now, so cutting the blanks cuts
    // them too.
    std::string clean = IgcCleanText(text, kIgcReservedCharsAndComma);
    // With nothing but blanks there is no last character, so the whole text is erased.
    const std::size_t last = clean.find_last_not_of(' ');
    clean.erase(last == std::string::npos ? 0 : last + 1);
    return clean;
}

std::string VolkSerialDigits(unsigned serial) {
    // The limit keeps the leading digit, s / 1296, at 35 or less.
    const unsigned s = std::min(serial, kMaxSerial);
    // For example, 1234 splits into 0, 34 and 10, giving "0YA".
    return {Digit(s / 1296), Digit(s % 1296 / 36), Digit(s % 36)};
}

std::string VolkIgcFileName(const CVolkTime& start, unsigned serial, unsigned flightOfDay) {
    std::string name;
    // The second remainder keeps the digit in 0-9 for a negative year too.
    name += Digit(((start.Year() % 10) + 10) % 10);
    name += Digit(start.Month());
    name += Digit(start.Day());
    name += 'A';
    name += VolkSerialDigits(serial);
    name += flightOfDay <= 35 ? Digit(flightOfDay) : '_';
    name += ".IGC";
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !IsIgcNameChar(c); }, '_');
    return name;
}
