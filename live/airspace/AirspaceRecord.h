#pragma once

#include "core/codec/LittleEndian.h"
#include "core/types/GeoPoint.h"

#include <cstddef>
#include <cstdint>

// Airspace types (bits 0-3 of the type byte).
enum AirspaceType : std::uint8_t {
    kAirspaceTypeNone = 0,
    kAirspaceCtr = 1,
    kAirspaceRestricted = 2,
    kAirspaceProhibited = 3,
    kAirspaceDanger = 4,
    kAirspaceTra = 5,
    kAirspaceTma = 6,
    kAirspaceTiz = 7,
    kAirspaceAirway = 8,
    kAirspaceCta = 9,
    kAirspaceGlider = 10,
    kAirspaceTmz = 11,
    kAirspaceMilitary = 12,
};

// Kinds of a lower or upper limit (one nibble each of the limit byte); other kinds are
// unknown.
enum AirspaceLimitKind : std::uint8_t {
    kLimitGround = 1,    // height above ground in metres; 0 is the ground itself
    kLimitMsl = 2,       // altitude above mean sea level in metres
    kLimitFl = 3,        // flight level, held as the standard-pressure altitude in metres
    kLimitUnlimited = 4, // value not used
    kLimitNotam = 5,     // value not used
};

// Values of the deactivation word besides 0 (active, not marked), negative (marked by the
// warning scan: minus the airspace seconds clock at marking) and a timed deactivation (until
// that value of the airspace seconds clock).
inline constexpr std::int32_t kDeactivatedToday = 0x7FFFFFFE;  // until the next flight reset
inline constexpr std::int32_t kDeactivatedAlways = 0x7FFFFFFF; // until "Activate all"
inline constexpr std::int32_t kDeactivatedUntilMax = 0x7FFFFFFD;

// One record of the airspace file's record table, read in place from the mapped file: records
// are addressed by pointer into the table, which the file's record size strides (at least the
// 30 bytes below, so never index an array of these). Every field is read byte by byte, so no
// alignment is needed. The deactivation word at offset 26 is the one field the program writes;
// it is read and written only through CAirspaceContainer, which keeps those accesses free of
// data races, never through this struct.
struct AirspaceRecord {
    static constexpr std::size_t kMinSize = 30;
    static constexpr std::size_t kPointOffsetAt = 22;
    static constexpr std::size_t kDeactivationAt = 26;

    std::uint8_t bytes[kMinSize];

    // The bounding box, radians (float32).
    float West() const { return codec::GetLe<float>(bytes + 0); }
    float North() const { return codec::GetLe<float>(bytes + 4); }
    float East() const { return codec::GetLe<float>(bytes + 8); }
    float South() const { return codec::GetLe<float>(bytes + 12); }
    GeoRect Box() const { return GeoRect{North(), South(), West(), East()}; }

    // Bits 0-3 the type, bits 4-6 the class (1-6 are A-F).
    std::uint8_t TypeByte() const { return bytes[16]; }
    int Type() const { return bytes[16] & 0x0F; }
    int Class() const { return (bytes[16] >> 4) & 0x07; }
    int LowerKind() const { return bytes[17] & 0x0F; }
    int UpperKind() const { return bytes[17] >> 4; }
    // Limit values in metres.
    std::int32_t LowerValue() const { return codec::GetLe<std::int16_t>(bytes + 18); }
    std::int32_t UpperValue() const { return codec::GetLe<std::int16_t>(bytes + 20); }
    // Offset of the record's point entries from the start of the point stream.
    std::uint32_t PointOffset() const {
        return codec::GetLe<std::uint32_t>(bytes + kPointOffsetAt);
    }
};
static_assert(sizeof(AirspaceRecord) == AirspaceRecord::kMinSize && alignof(AirspaceRecord) == 1);
