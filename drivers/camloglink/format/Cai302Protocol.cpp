/*
 * Turns the recorder's answer bytes into program values and program values into command text, with
 * no state and no port access. The two check functions tie an answer to its command and test its
 * data. ParseIdentity looks only at the size, so a bad checksum has to be caught before it is
 * called. Coordinates pass through radians both ways: raw integers become radians, and radians
 * become degree-and-minute text.
 */
#include "drivers/camloglink/format/Cai302Protocol.h"

#include "core/base/ZelTime.h"
#include "core/codec/BigEndian.h"
#include "core/types/Unknown.h"
#include "navdata/igc/IgcText.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace cai {

namespace {

// Raw coordinates are ten times finer than the command texts, so a point that is read and sent
// back loses its last raw digit to rounding.
constexpr double kRawPerDegree = 600000.0;
constexpr long kUnitsPerDegree = 60000; // command texts: 1/60000 degree (a thousandth minute)

bool IsControl(char c) {
    // Where char is signed, a byte from 0x80 up would be negative without the cast and count as a
    // control character.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// |radians| in whole 1/60000 degree, rounded half up, at most `limitDegrees`.
long CoordinateUnits(double radians, int limitDegrees) {
    const double units = std::fabs(
        RoundHalfUp(radians * 180.0 / std::numbers::pi * static_cast<double>(kUnitsPerDegree)));
    // The cap is applied while the value is still a double, so an infinite or huge input becomes
    // the limit instead of overflowing the cast to long.
    const double limit = static_cast<double>(limitDegrees) * kUnitsPerDegree;
    return static_cast<long>(units < limit ? units : limit);
}

std::string CoordinateText(double radians, int limitDegrees, const char* degreesFormat,
                           char positive, char negative) {
    if (IsUnknown(radians) || std::isnan(radians)) {
        radians = 0.0; // sent as 0, never as a coordinate 16384 radians away
    }
    // Example: 50 degrees 30.5 minutes is 3030500 units, which splits into 50 degrees and a
    // remainder of 30500, printed as 30 and 500: "5030.5000N".
    const long v = CoordinateUnits(radians, limitDegrees);
    // The sign is taken before rounding, so a tiny negative angle prints as zero with the negative
    // letter.
    const char hemisphere = radians < 0.0 ? negative : positive;
    const long thousandths = v % kUnitsPerDegree; // of a minute
    char degrees[8];
    std::snprintf(degrees, sizeof degrees, degreesFormat, static_cast<int>(v / kUnitsPerDegree));
    char text[32];
    // Built from integers with a literal point, so a locale's decimal comma cannot get in.
    std::snprintf(text, sizeof text, "%s%02d.%03d0%c", degrees,
                  static_cast<int>(thousandths / 1000), static_cast<int>(thousandths % 1000),
                  hemisphere);
    return text;
}

} // namespace

// "W\r" gives 0x57, the code of W alone.
std::uint8_t CommandXor(std::string_view command) {
    if (!command.empty() && command.back() == '\r') {
        command.remove_suffix(1);
    }
    std::uint8_t x = 0;
    for (const char c : command) {
        x ^= static_cast<std::uint8_t>(c);
    }
    return x;
}

std::uint8_t DataXor(std::span<const std::uint8_t> bytes) {
    std::uint8_t x = 0;
    for (const std::uint8_t b : bytes) {
        x ^= b;
    }
    return x;
}

std::uint16_t DataSum(std::span<const std::uint8_t> bytes) {
    std::uint16_t sum = 0;
    for (const std::uint8_t b : bytes) {
        sum = static_cast<std::uint16_t>(sum + b);
    }
    return sum;
}

bool CheckShortAnswer(std::string_view command, std::span<const std::uint8_t> answer) {
    if (answer.size() < kShortAnswerHeader) {
        return false;
    }
    const std::size_t length = answer[0];
    // A length below the header size would wrap the unsigned subtraction below, and one beyond the
    // answer would take subspan out of range. Bytes after the stated length are ignored.
    if (length < kShortAnswerHeader || length > answer.size()) {
        return false;
    }
    return answer[1] == CommandXor(command) &&
           answer[2] == DataXor(answer.subspan(kShortAnswerHeader, length - kShortAnswerHeader));
}

bool CheckBlockAnswer(std::string_view command, std::span<const std::uint8_t> answer) {
    if (answer.size() < kBlockAnswerHeader) {
        return false;
    }
    // Reads two bytes, so the size test above must come first.
    const std::size_t length = codec::GetBe<std::uint16_t>(answer.data());
    if (length < kBlockAnswerHeader || length > answer.size()) {
        return false;
    }
    return answer[2] == CommandXor(command) &&
           codec::GetBe<std::uint16_t>(answer.data() + 3) ==
               DataSum(answer.subspan(kBlockAnswerHeader, length - kBlockAnswerHeader));
}

// A table, because the codes rise by one per rate while the step from 38400 to 57600 is not a
// doubling.
int CaiBaudCode(int baud) {
    switch (baud) {
    case 1200:
        return 4;
    case 2400:
        return 5;
    case 4800:
        return 6;
    case 9600:
        return 7;
    case 19200:
        return 8;
    case 38400:
        return 9;
    case 57600:
        return 10;
    case 115200:
        return 11;
    default:
        return kBaudWithoutCode;
    }
}

// The code is not checked here: the caller must sort out kBaudWithoutCode first, or the text
// becomes "BAU -19".
std::string CaiBaudCommand(int code) {
    return "BAU " + std::to_string(code) + "\r";
}

bool ParseIdentity(std::span<const std::uint8_t> answer, CaiIdentity& identity) {
    constexpr std::size_t kOffset = 18, kLength = 9;
    if (answer.size() < kOffset + kLength) {
        return false;
    }
    const std::string text = CaiFieldText(answer.subspan(kOffset, kLength));
    // "ABC1.23" gives serial "ABC" and version "1.23". A text of three characters or fewer leaves
    // the version empty, not "Unknown".
    identity.serial = text.substr(0, 3);
    identity.version = text.size() > 3 ? text.substr(3) : std::string();
    return true;
}

std::string CaiSerialForFileName(std::string_view serial) {
    std::string kept;
    for (const char c : serial) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            kept += c;
        }
    }
    return kept;
}

// The subtraction is done in double, so values under the offset turn negative instead of wrapping.
// Raw 84305000 is 30305000 above the equator, or 50.50833 degrees north.
double CaiLatitudeFromRaw(std::uint32_t raw) {
    return (static_cast<double>(raw) - 54000000.0) / kRawPerDegree * std::numbers::pi / 180.0;
}

double CaiLongitudeFromRaw(std::uint32_t raw) {
    return (static_cast<double>(raw) - 108000000.0) / kRawPerDegree * std::numbers::pi / 180.0;
}

std::string CaiLatitudeText(double radians) {
    return CoordinateText(radians, 90, "%02d", 'N', 'S');
}

std::string CaiLongitudeText(double radians) {
    return CoordinateText(radians, 180, "%03d", 'E', 'W');
}

std::string CaiFieldText(std::span<const std::uint8_t> bytes) {
    return RecorderFieldText(bytes);
}

std::string CaiCommandField(std::string_view text) {
    std::string field(text);
    for (char& c : field) {
        if (c == ',' || IsControl(c)) {
            c = ' ';
        }
    }
    return field;
}

// Five items report 0, 25, 50, 75 and 100. The first test also keeps the divisor at 1 or more.
int CaiTransferProgress(int index, int count) {
    if (count <= 1 || index <= 0) {
        return 0;
    }
    if (index >= count - 1) {
        return 100;
    }
    return static_cast<int>(static_cast<long long>(index) * 100 / (count - 1));
}

} // namespace cai
