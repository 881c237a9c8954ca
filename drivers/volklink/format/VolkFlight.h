#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// A flight read from a Volkslogger (its binary record stream, the end record and the
// signature behind it) converted into an IGC file: the header, the declared task, the fixes
// and events, and the whole binary flight as G records in the recorder's 6-bit encoding, so
// that the recorder maker's validation program can check the file. Lines end with CR LF.

// The bytes of the end record's signature area that the G records cover, from the end
// record's first byte on.
inline constexpr std::size_t kVolkSignatureSpan = 41;

// Converts the flight. False, with the text left empty, when there is nothing to write: a
// format version above 1, no date and time record, no end record, fewer than 41 bytes from
// the end record on, or a record that is cut off or malformed.
[[nodiscard]] bool ConvertVolkFlight(std::span<const std::uint8_t> flight, std::string& igc);

// Four characters of the recorder's 64-character alphabet ("0"-"9", 0x40-0x5A, 0x60-0x7A) for
// three bytes: indices b0 >> 2, (b0 & 3) << 4 | b1 >> 4, (b1 & 15) << 2 | b2 >> 6, b2 & 63.
void EncodeGRecordTriplet(const std::uint8_t triplet[3], char out[4]);

// The G lines of the bytes: 18 groups (72 characters) to a line "G...", CR LF; a last pending
// triple is padded with 0xFF bytes, and a line with groups but no pending byte gets a group
// of three 0xFF bytes ("zzzz") to close it.
std::string WriteGRecords(std::span<const std::uint8_t> bytes);
