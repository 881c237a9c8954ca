#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Numbers as the stored formats hold them: little-endian, floating-point values as their IEEE
// bits. The archive, the configuration store's byte forms and the settings blocks all use this
// one form, on a host of either byte order.
namespace codec {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "a mixed-endian host has no single byte order to reverse");

// Whole numbers (not bool) and the two IEEE formats; long double has no portable stored form.
template <class T>
concept LePackable = (std::is_integral_v<T> && !std::is_same_v<T, bool>) ||
                     std::is_same_v<T, float> || std::is_same_v<T, double>;

// The value's bytes, least significant first.
template <LePackable T> constexpr std::array<std::uint8_t, sizeof(T)> LeBytes(T value) {
    auto bytes = std::bit_cast<std::array<std::uint8_t, sizeof(T)>>(value);
    if constexpr (std::endian::native == std::endian::big) {
        std::reverse(bytes.begin(), bytes.end());
    }
    return bytes;
}

// The value whose bytes, least significant first, these are.
template <LePackable T> constexpr T FromLeBytes(std::array<std::uint8_t, sizeof(T)> bytes) {
    if constexpr (std::endian::native == std::endian::big) {
        std::reverse(bytes.begin(), bytes.end());
    }
    return std::bit_cast<T>(bytes);
}

// sizeof(T) bytes at out; the caller has checked the room.
template <LePackable T> constexpr void PutLe(std::uint8_t* out, T value) {
    const auto bytes = LeBytes(value);
    std::copy(bytes.begin(), bytes.end(), out);
}

// The value of the sizeof(T) bytes at in; the caller has checked they are there.
template <LePackable T> constexpr T GetLe(const std::uint8_t* in) {
    std::array<std::uint8_t, sizeof(T)> bytes{};
    std::copy(in, in + sizeof(T), bytes.begin());
    return FromLeBytes<T>(bytes);
}

// Adds the value's bytes to the end of a byte container (std::vector<std::uint8_t>,
// std::string ...).
template <LePackable T, class Bytes> void AppendLe(Bytes& out, T value) {
    using Byte = typename Bytes::value_type;
    for (std::uint8_t b : LeBytes(value)) {
        out.push_back(static_cast<Byte>(b));
    }
}

} // namespace codec
