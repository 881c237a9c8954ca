#include "core/codec/Rc5.h"

#include <algorithm>
#include <bit>

namespace codec {

namespace {

// The magic constants of RC5-32 (RFC 2040, 5.1): Odd((e - 2) x 2^32), Odd((phi - 1) x 2^32).
constexpr std::uint32_t kP32 = 0xB7E15163;
constexpr std::uint32_t kQ32 = 0x9E3779B9;

std::uint32_t Rotl(std::uint32_t x, std::uint32_t count) {
    return std::rotl(x, static_cast<int>(count & 31u));
}

std::uint32_t Rotr(std::uint32_t x, std::uint32_t count) {
    return std::rotr(x, static_cast<int>(count & 31u));
}

std::uint32_t LoadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void StoreLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

std::size_t KeyWords(std::size_t keyBytes) {
    return std::max<std::size_t>(1, (keyBytes + 3) / 4);
}

} // namespace

int Rc5::StandardMixSteps(std::size_t keyBytes, int rounds) {
    const std::size_t t = 2 * static_cast<std::size_t>(std::clamp(rounds, 0, kMaxRounds)) + 2;
    const std::size_t c = KeyWords(std::min(keyBytes, kMaxKeyBytes));
    return static_cast<int>(3 * std::max(t, c));
}

Rc5::Rc5(std::span<const std::uint8_t> key, int rounds, int mixSteps)
    : m_rounds(std::clamp(rounds, 0, kMaxRounds)) {
    if (key.size() > kMaxKeyBytes) {
        key = key.first(kMaxKeyBytes);
    }
    // The key as little-endian words (RFC 2040, 5.2), the table from the magic constants.
    std::vector<std::uint32_t> words(KeyWords(key.size()), 0);
    for (std::size_t i = key.size(); i-- > 0;) {
        words[i / 4] = (words[i / 4] << 8) + key[i];
    }
    const std::size_t t = 2 * static_cast<std::size_t>(m_rounds) + 2;
    m_table.resize(t);
    m_table[0] = kP32;
    for (std::size_t i = 1; i < t; ++i) {
        m_table[i] = m_table[i - 1] + kQ32;
    }
    const int steps = mixSteps > 0 ? mixSteps : StandardMixSteps(key.size(), m_rounds);
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    for (int k = 0; k < steps; ++k) {
        a = m_table[i] = Rotl(m_table[i] + a + b, 3);
        b = words[j] = Rotl(words[j] + a + b, a + b);
        i = (i + 1) % t;
        j = (j + 1) % words.size();
    }
}

void Rc5::Encrypt(std::uint32_t& a, std::uint32_t& b) const {
    std::uint32_t x = a + m_table[0];
    std::uint32_t y = b + m_table[1];
    for (int r = 1; r <= m_rounds; ++r) {
        x = Rotl(x ^ y, y) + m_table[2 * static_cast<std::size_t>(r)];
        y = Rotl(y ^ x, x) + m_table[2 * static_cast<std::size_t>(r) + 1];
    }
    a = x;
    b = y;
}

void Rc5::Decrypt(std::uint32_t& a, std::uint32_t& b) const {
    std::uint32_t x = a;
    std::uint32_t y = b;
    for (int r = m_rounds; r >= 1; --r) {
        y = Rotr(y - m_table[2 * static_cast<std::size_t>(r) + 1], x) ^ x;
        x = Rotr(x - m_table[2 * static_cast<std::size_t>(r)], y) ^ y;
    }
    a = x - m_table[0];
    b = y - m_table[1];
}

void Rc5::EncryptBlock(std::span<const std::uint8_t, kBlockSize> in,
                       std::span<std::uint8_t, kBlockSize> out) const {
    std::uint32_t a = LoadLe32(in.data());
    std::uint32_t b = LoadLe32(in.data() + 4);
    Encrypt(a, b);
    StoreLe32(out.data(), a);
    StoreLe32(out.data() + 4, b);
}

void Rc5::DecryptBlock(std::span<const std::uint8_t, kBlockSize> in,
                       std::span<std::uint8_t, kBlockSize> out) const {
    std::uint32_t a = LoadLe32(in.data());
    std::uint32_t b = LoadLe32(in.data() + 4);
    Decrypt(a, b);
    StoreLe32(out.data(), a);
    StoreLe32(out.data() + 4, b);
}

} // namespace codec
