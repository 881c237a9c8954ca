/*
 * Converts waypoints between the packed 13-byte record and signed coordinates, and turns names and
 * angles into text. Decode applies the stored sign bits to the magnitudes, and Encode separates
 * them again. Both use fixed offsets without checking the span, so the caller must supply at least
 * kSize bytes.
 */
#include "drivers/volklink/format/VolkPointRecord.h"

#include "core/codec/TextBasics.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::int64_t kUnitsPerDegree = 60000;
constexpr std::uint32_t kLatBits = 0x7FFFFF;
constexpr std::uint32_t kLonBits = 0xFFFFFF;

std::uint32_t Be24(const std::uint8_t* b) {
    return (std::uint32_t{b[0]} << 16) | (std::uint32_t{b[1]} << 8) | b[2];
}

void PutBe24(std::uint8_t* b, std::uint32_t v) {
    b[0] = static_cast<std::uint8_t>(v >> 16);
    b[1] = static_cast<std::uint8_t>(v >> 8);
    b[2] = static_cast<std::uint8_t>(v);
}

std::uint32_t Magnitude(std::int32_t v) {
    // Subtracting as unsigned keeps the lowest int32 value defined: its magnitude comes out as
    // 2147483648, where negating it as signed would overflow.
    return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
}

// Degrees, minutes times 1000 and the hemisphere letter of a value in 1/60000 degree, with
// the degrees limited to maxDegrees.
std::string IgcAngle(std::int64_t value, std::int64_t maxDegrees, int degreeDigits, char plus,
                     char minus) {
    // Limiting the whole value before the split makes anything past the limit exactly 90 or 180
    // degrees, with no minutes left over.
    const std::int64_t magnitude =
        std::min(value < 0 ? -value : value, maxDegrees * kUnitsPerDegree);
    char text[16];
    // For example, 2730500 gives 45 degrees and remainder 30500, so a latitude reads "4530500N".
    // The remainder is already minutes times 1000.
    std::snprintf(text, sizeof text, "%0*lld%05lld%c", degreeDigits,
                  static_cast<long long>(magnitude / kUnitsPerDegree),
                  static_cast<long long>(magnitude % kUnitsPerDegree), value < 0 ? minus : plus);
    return text;
}

} // namespace

CVolkPointRecord CVolkPointRecord::Decode(std::span<const std::uint8_t> b) {
    CVolkPointRecord p;
    std::copy_n(b.begin(), kNameLength, p.name.begin());
    p.type = b[6] & 0x7F;
    const std::uint32_t lat = Be24(&b[7]);
    p.lat = static_cast<std::int32_t>(lat & kLatBits);
    if (lat & 0x800000) {
        p.lat = -p.lat;
    }
    // Longitude needs no mask: 180 degrees is 10800000 units, which takes all 24 bits, so its sign
    // sits in byte 6.
    p.lon = static_cast<std::int32_t>(Be24(&b[10]));
    if (b[6] & 0x80) {
        p.lon = -p.lon;
    }
    return p;
}

void CVolkPointRecord::Encode(std::span<std::uint8_t> b) const {
    std::copy(name.begin(), name.end(), b.begin());
    // Masking the type keeps a value above 127 from setting the west bit.
    b[6] = static_cast<std::uint8_t>((type & 0x7F) | (lon < 0 ? 0x80 : 0));
    PutBe24(&b[7], (Magnitude(lat) & kLatBits) | (lat < 0 ? 0x800000u : 0u));
    PutBe24(&b[10], Magnitude(lon) & kLonBits);
}

std::string CVolkPointRecord::NameText() const {
    std::string text(name.begin(), std::find(name.begin(), name.end(), std::uint8_t{0}));
    const std::size_t last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

void CVolkPointRecord::SetName(std::string_view text) {
    name.fill(' ');
    const std::string upper = codec::AsciiUpper(text.substr(0, kNameLength));
    std::copy(upper.begin(), upper.end(), name.begin());
}

std::string CVolkPointRecord::IgcLatitude(std::int64_t lat) {
    return IgcAngle(lat, 90, 2, 'N', 'S');
}

std::string CVolkPointRecord::IgcLongitude(std::int64_t lon) {
    return IgcAngle(lon, 180, 3, 'E', 'W');
}
