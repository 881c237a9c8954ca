#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace codec {

// The RC5 block cipher of RFC 2040 with 32-bit words (RC5-32/r/b): a 64-bit block as two
// little-endian words A and B, r rounds, a key of b bytes. The IGC logger enciphers its
// security record with RC5-32/12 under a 16-byte key.
//
// The key schedule mixes the key into the expanded table in 3 x max(t, c) steps (t = 2r + 2
// table words, c key words), as the RFC and Rivest's paper do; a caller may ask for another
// number of steps, which gives a cipher of the same shape that only its own partner reads.
class Rc5 {
public:
    static constexpr int kMaxRounds = 255;
    static constexpr std::size_t kMaxKeyBytes = 255;
    static constexpr std::size_t kBlockSize = 8;

    // The standard number of mixing steps for a key of that length and that many rounds.
    static int StandardMixSteps(std::size_t keyBytes, int rounds);

    // rounds is limited to 0 .. kMaxRounds and the key to its first kMaxKeyBytes bytes;
    // mixSteps <= 0 takes the standard number.
    explicit Rc5(std::span<const std::uint8_t> key, int rounds = 12, int mixSteps = 0);

    void Encrypt(std::uint32_t& a, std::uint32_t& b) const;
    void Decrypt(std::uint32_t& a, std::uint32_t& b) const;
    // Eight bytes: A from the first four (least significant first), B from the last four.
    void EncryptBlock(std::span<const std::uint8_t, kBlockSize> in,
                      std::span<std::uint8_t, kBlockSize> out) const;
    void DecryptBlock(std::span<const std::uint8_t, kBlockSize> in,
                      std::span<std::uint8_t, kBlockSize> out) const;

    int Rounds() const { return m_rounds; }

private:
    int m_rounds;
    std::vector<std::uint32_t> m_table; // S[0 .. 2r + 1]
};

} // namespace codec
