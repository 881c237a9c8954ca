#pragma once

#include "core/codec/LittleEndian.h"

#include <algorithm>
#include <array>
#include <cstdint>

// Numbers as the flight recorders' binary records hold them: most significant byte first. The
// counterpart of LittleEndian.h, on a host of either byte order.
namespace codec {

// sizeof(T) bytes at out, most significant first; the caller has checked the room.
template <LePackable T> constexpr void PutBe(std::uint8_t* out, T value) {
    const auto bytes = LeBytes(value);
    std::reverse_copy(bytes.begin(), bytes.end(), out);
}

// The value of the sizeof(T) bytes at in, most significant first; the caller has checked they
// are there.
template <LePackable T> constexpr T GetBe(const std::uint8_t* in) {
    std::array<std::uint8_t, sizeof(T)> bytes{};
    std::reverse_copy(in, in + sizeof(T), bytes.begin());
    return FromLeBytes<T>(bytes);
}

} // namespace codec
