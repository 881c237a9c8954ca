#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The CAI302's command link as pure conversions (no port): the two answer forms and their
// checks, the fixed commands with the lengths of their answers, the baud codes, the identity
// answer and the recorder's two coordinate forms. The session that sends the commands builds
// on these; the recorder's answers are untrusted, so every reader checks the lengths first.
namespace cai {

// ---- answers ------------------------------------------------------------------------------

// Where the data starts in a short answer (length byte, command XOR, data XOR) and in a block
// answer (16-bit length, command XOR, 16-bit sum).
inline constexpr std::size_t kShortAnswerHeader = 3;
inline constexpr std::size_t kBlockAnswerHeader = 5;

// XOR of every byte of the command except a final CR: what byte 1 (short) or byte 2 (block)
// of the answer repeats.
std::uint8_t CommandXor(std::string_view command);

// XOR of the bytes (the data check of a short answer).
std::uint8_t DataXor(std::span<const std::uint8_t> bytes);

// 16-bit sum of the bytes, carries dropped (the data check of a block answer).
std::uint16_t DataSum(std::span<const std::uint8_t> bytes);

// A short answer to `command`: byte 0 is its length L (at least 3 and within the answer),
// byte 1 the command's XOR, byte 2 the XOR of bytes 3 to L - 1. False for anything else.
bool CheckShortAnswer(std::string_view command, std::span<const std::uint8_t> answer);

// A block answer to `command`: bytes 0-1 its length L (at least 5 and within the answer), byte
// 2 the command's XOR, bytes 3-4 the 16-bit sum of bytes 5 to L - 1. False for anything else.
bool CheckBlockAnswer(std::string_view command, std::span<const std::uint8_t> answer);

// ---- fixed commands and the lengths of their answers ----------------------------------------

inline constexpr std::uint8_t kBreakByte = 0x03;      // Ctrl-C
inline constexpr std::size_t kBreakAnswerLength = 22; // at least that much prompt text
inline constexpr std::string_view kUploadModeCommand = "upl 1\r";
inline constexpr std::size_t kUploadModeAnswerLength = 25;
inline constexpr std::string_view kDownloadModeCommand = "dow 1\r";
inline constexpr std::size_t kDownloadModeAnswerLength = 27;
inline constexpr std::string_view kIdentityCommand = "W\r";
inline constexpr std::size_t kIdentityAnswerLength = 41;
// What every writing command ("O,...", "G,...", "D,...", "c,...") is answered with.
inline constexpr std::size_t kWriteAnswerLength = 9;

// Time-outs of a whole transaction, milliseconds: break, mode and short-answer commands, and
// block-answer commands.
inline constexpr int kShortTimeoutMs = 1000;
inline constexpr int kBlockTimeoutMs = 5000;

// ---- baud ---------------------------------------------------------------------------------

// The recorder's code for a baud (1200 -> 4 ... 115200 -> 11); kBaudWithoutCode (-19) for any
// other baud, which is never sent.
inline constexpr int kBaudWithoutCode = -19;
int CaiBaudCode(int baud);

// "BAU 10\r" for code 10.
std::string CaiBaudCommand(int code);

// ---- identity -----------------------------------------------------------------------------

struct CaiIdentity {
    std::string deviceName = "CAI302";
    std::string serial = "Unknown";
    std::string version = "Unknown";
};

// The answer to "W\r" (41 bytes): the 9 bytes at 18 to 26 as text, up to a 0 byte, control
// characters as blanks; the serial is its first 3 characters, the version the rest. False,
// with the identity unchanged, when the answer is shorter than 27 bytes.
bool ParseIdentity(std::span<const std::uint8_t> answer, CaiIdentity& identity);

// Only the characters of the serial that may stand in a file name: [0-9A-Za-z].
std::string CaiSerialForFileName(std::string_view serial);

// ---- coordinates --------------------------------------------------------------------------

// Raw record coordinates: unsigned 1/600000 degree with an offset of 90 (latitude) or 180
// (longitude) degrees; the result in radians. 54000000 is the equator.
double CaiLatitudeFromRaw(std::uint32_t raw);
double CaiLongitudeFromRaw(std::uint32_t raw);

// Command texts: "5030.5000N" and "00712.2500E" (degrees, minutes with four decimals, the
// fourth always 0: the value is rounded half up to whole 1/60000 degree first), independent of
// the process locale. The unknown coordinate (-16384.0), a value that is not a number and one
// beyond the pole (or 180 degrees) become 0 and the pole (or 180 degrees) respectively.
std::string CaiLatitudeText(double radians);
std::string CaiLongitudeText(double radians);

// ---- texts sent to the recorder -------------------------------------------------------------

// A fixed-length text field of an answer: the bytes up to the first 0 byte, control characters
// as blanks (so that no text read from the recorder can break a line it is listed in).
std::string CaiFieldText(std::span<const std::uint8_t> bytes);

// A text as a field of a comma-separated command: commas and control characters become
// blanks, so that no text can move a field or end the command early.
std::string CaiCommandField(std::string_view text);

// Progress of transfer item i of count: i * 100 / (count - 1); 0 for a count of 1 or less
// (which would divide by zero), clamped to 0..100.
int CaiTransferProgress(int index, int count);

} // namespace cai
