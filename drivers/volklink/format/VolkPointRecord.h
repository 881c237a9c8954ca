#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The Volkslogger's 13-byte waypoint record, shared by the database image, the declaration and
// a flight's declared points: name (6 bytes, upper case, blank-padded); byte 6 bit 7 the
// longitude is west, bits 0-6 the waypoint type; bytes 7-9 bit 23 the latitude is south, bits
// 0-22 the absolute latitude; bytes 10-12 the absolute longitude; both in 1/60000 degree,
// big-endian. Positions here are signed, south and west negative.
struct CVolkPointRecord {
    static constexpr std::size_t kSize = 13;
    static constexpr std::size_t kNameLength = 6;

    std::array<std::uint8_t, kNameLength> name{}; // as stored
    std::uint8_t type = 0;                        // 0-127
    std::int32_t lat = 0;                         // 1/60000 degree
    std::int32_t lon = 0;

    // From the first 13 bytes, which the caller has checked are there.
    static CVolkPointRecord Decode(std::span<const std::uint8_t> bytes);
    // Into the first 13 bytes. Magnitudes beyond the fields' bits are cut to them.
    void Encode(std::span<std::uint8_t> bytes) const;

    // The stored name up to its first 0 byte with the trailing blanks cut off.
    std::string NameText() const;
    // The name upper-cased (ASCII letters), cut to 6 bytes and padded with blanks.
    void SetName(std::string_view text);

    // The latitude "DDMMmmmN" and longitude "DDDMMmmmE" of IGC B and C records, limited to
    // 90 and 180 degrees.
    std::string IgcLatitude() const { return IgcLatitude(lat); }
    std::string IgcLongitude() const { return IgcLongitude(lon); }
    static std::string IgcLatitude(std::int64_t lat);
    static std::string IgcLongitude(std::int64_t lon);
};
