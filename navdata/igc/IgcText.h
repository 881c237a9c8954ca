#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Recorder texts (pilot, glider, waypoint names) as an IGC line may hold them: a byte of
// another code page or a control character would break the line, and the characters the
// format reserves would be taken for a record's own marks.

// The characters IGC reserves inside a text.
inline constexpr std::string_view kIgcReservedChars = "$*!\\^~";
// The same with the comma, for texts that also fill comma-separated lines.
inline constexpr std::string_view kIgcReservedCharsAndComma = "$*!\\^~,";

// Every byte outside blank to '~', and each byte of `reserved`, becomes a blank.
std::string IgcCleanText(std::string_view text, std::string_view reserved = kIgcReservedChars);

// A text field of a recorder's record, up to its first 0 byte, cleaned as IgcCleanText.
std::string IgcCleanField(std::span<const std::uint8_t> field,
                          std::string_view reserved = kIgcReservedChars);

// A text field of a recorder's record as the recorder's code page has it: the bytes up to the
// first 0 byte, control characters (below blank, and DEL) as blanks, so that no byte of the
// recorder's can break a line of a text the driver hands on.
std::string RecorderFieldText(std::span<const std::uint8_t> field);
