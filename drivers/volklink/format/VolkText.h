#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CVolkTime;

// Texts made from the Volkslogger's own values: its text fields cleaned for IGC files, the
// serial number as three base-36 digits and the IGC file name of a flight.

// A text field of a record: the bytes up to the first 0 byte, at most maxLength of them.
std::string VolkFieldText(std::span<const std::uint8_t> bytes, std::size_t maxLength);

// A text as an IGC file may hold it: every character outside blank to '}', and each of
// '!', '$', '*', ',', '\' and '^', becomes a blank; trailing blanks are cut off.
std::string CleanIgcText(std::string_view text);

// The serial number as three digits of "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", limited to
// 46655 ("ZZZ").
std::string VolkSerialDigits(unsigned serial);

// The IGC file name of a flight: the year's last digit, month and day as base-36 digits, "A",
// the serial's three digits, the flight of the day as one base-36 digit ("_" above 35) and
// ".IGC". Only digits, capitals, '_' and '.' can appear: anything else becomes '_'.
std::string VolkIgcFileName(const CVolkTime& start, unsigned serial, unsigned flightOfDay);
