#include "core/codec/Crc.h"

#include <array>
#include <zlib.h>

namespace codec {
namespace {

// The byte-wise table of the CRC-16 (polynomial 0x1021, most significant bit first).
constexpr std::array<std::uint16_t, 256> MakeCrc16Table() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i << 8;
        for (int k = 0; k < 8; ++k) {
            c = (c & 0x8000u) ? (c << 1) ^ 0x1021u : c << 1;
        }
        table[i] = static_cast<std::uint16_t>(c);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kCrc16Table = MakeCrc16Table();

} // namespace

Crc32& Crc32::Update(std::span<const std::uint8_t> bytes) {
    return Update(bytes.data(), bytes.size());
}

Crc32& Crc32::Update(std::string_view bytes) {
    return Update(bytes.data(), bytes.size());
}

Crc32& Crc32::Update(const void* data, std::size_t n) {
    if (n == 0) {
        return *this; // zlib reads a null block as the request for the initial value
    }
    // zlib carries the running value between calls with the final XOR already applied, so the
    // value after any prefix is that prefix's CRC.
    m_value = static_cast<std::uint32_t>(
        crc32_z(m_value, static_cast<const Bytef*>(data), static_cast<z_size_t>(n)));
    return *this;
}

Crc16Xmodem& Crc16Xmodem::Update(std::uint8_t byte) {
    m_value =
        static_cast<std::uint16_t>(kCrc16Table[((m_value >> 8) ^ byte) & 0xFFu] ^ (m_value << 8));
    return *this;
}

Crc16Xmodem& Crc16Xmodem::Update(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) {
        Update(b);
    }
    return *this;
}

Crc16Xmodem& Crc16Xmodem::Update(std::string_view bytes) {
    for (char c : bytes) {
        Update(static_cast<std::uint8_t>(c));
    }
    return *this;
}

Crc8Lx& Crc8Lx::Update(std::uint8_t byte) {
    // Bit by bit: the blocks are short and a table would be the only other copy of the polynomial.
    for (int bit = 0; bit < 8; ++bit) {
        const bool carry = ((m_value ^ byte) & 0x80u) != 0;
        m_value = static_cast<std::uint8_t>(m_value << 1);
        if (carry) {
            m_value = static_cast<std::uint8_t>(m_value ^ 0x69u);
        }
        byte = static_cast<std::uint8_t>(byte << 1);
    }
    return *this;
}

Crc8Lx& Crc8Lx::Update(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) {
        Update(b);
    }
    return *this;
}

Crc8Lx& Crc8Lx::Update(std::string_view bytes) {
    for (char c : bytes) {
        Update(static_cast<std::uint8_t>(c));
    }
    return *this;
}

} // namespace codec
