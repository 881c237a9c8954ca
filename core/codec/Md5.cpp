#include "core/codec/Md5.h"

#include "core/codec/TextBasics.h"

#include <bit>
#include <cstring>

namespace codec {

namespace {

// Shift amounts of the four rounds (RFC 1321, 3.4), four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// T[i] = floor(2^32 x |sin(i + 1)|), the table of RFC 1321, 3.4.
constexpr std::uint32_t kSine[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

std::uint32_t LoadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

void Md5::Transform(const std::uint8_t* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = LoadLe32(block + 4 * i);
    }
    std::uint32_t a = m_state[0];
    std::uint32_t b = m_state[1];
    std::uint32_t c = m_state[2];
    std::uint32_t d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f = 0;
        int k = 0;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (d & b) | (~d & c);
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        const std::uint32_t sum = a + f + kSine[i] + x[k];
        a = d;
        d = c;
        c = b;
        b = b + std::rotl(sum, kShift[round][i % 4]);
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

Md5& Md5::Update(const std::uint8_t* data, std::size_t n) {
    std::size_t held = static_cast<std::size_t>(m_count % 64);
    m_count += n;
    if (held > 0) {
        const std::size_t take = n < 64 - held ? n : 64 - held;
        std::memcpy(m_buffer.data() + held, data, take);
        held += take;
        data += take;
        n -= take;
        if (held < 64) {
            return *this;
        }
        Transform(m_buffer.data());
    }
    while (n >= 64) {
        Transform(data);
        data += 64;
        n -= 64;
    }
    if (n > 0) {
        std::memcpy(m_buffer.data(), data, n);
    }
    return *this;
}

Md5& Md5::Update(std::span<const std::uint8_t> bytes) {
    return bytes.empty() ? *this : Update(bytes.data(), bytes.size());
}

Md5& Md5::Update(std::string_view bytes) {
    return bytes.empty()
               ? *this
               : Update(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

Md5::Digest Md5::Value() const {
    Md5 last = *this;
    // One 0x80 byte, zeros up to 56 bytes into a block, then the length in bits, low byte
    // first (RFC 1321, 3.1 and 3.2).
    const std::uint64_t bits = m_count * 8;
    std::uint8_t padding[72] = {0x80};
    const std::size_t held = static_cast<std::size_t>(m_count % 64);
    const std::size_t padLength = held < 56 ? 56 - held : 120 - held;
    for (int i = 0; i < 8; ++i) {
        padding[padLength + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(bits >> (8 * i));
    }
    last.Update(padding, padLength + 8);
    Digest digest{};
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            digest[4 * i + j] = static_cast<std::uint8_t>(last.m_state[i] >> (8 * j));
        }
    }
    return digest;
}

std::string Md5::ToHex(const Digest& digest) {
    std::string text;
    text.reserve(2 * kDigestSize);
    for (std::uint8_t byte : digest) {
        AppendHexLower(text, byte, 2);
    }
    return text;
}

} // namespace codec
