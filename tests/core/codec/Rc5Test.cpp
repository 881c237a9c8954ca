#include "core/codec/Rc5.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using codec::Rc5;

using Key = std::array<std::uint8_t, 16>;
using Block = std::array<std::uint8_t, 8>;

Block BlockOf(std::uint64_t bytesBigEndianInText) {
    Block b{};
    for (std::size_t i = 0; i < 8; ++i) {
        b[i] = static_cast<std::uint8_t>(bytesBigEndianInText >> (8 * (7 - i)));
    }
    return b;
}

// The RC5-32/12/16 test vectors of Rivest's RC5 paper (and of RFC 2040's reference code),
// keys, plaintexts and ciphertexts as bytes in the order they are printed; each key and
// plaintext is derived from the ciphertext before it.
struct Vector {
    Key key;
    std::uint64_t plain;
    std::uint64_t cipher;
};
const Vector kVectors[] = {
    {Key{}, 0x0000000000000000, 0x21A5DBEE154B8F6D},
    {Key{0x91, 0x5F, 0x46, 0x19, 0xBE, 0x41, 0xB2, 0x51, 0x63, 0x55, 0xA5, 0x01, 0x10, 0xA9, 0xCE,
         0x91},
     0x21A5DBEE154B8F6D, 0xF7C013AC5B2B8952},
    {Key{0x78, 0x33, 0x48, 0xE7, 0x5A, 0xEB, 0x0F, 0x2F, 0xD7, 0xB1, 0x69, 0xBB, 0x8D, 0xC1, 0x67,
         0x87},
     0xF7C013AC5B2B8952, 0x2F42B3B70369FC92},
    {Key{0xDC, 0x49, 0xDB, 0x13, 0x75, 0xA5, 0x58, 0x4F, 0x64, 0x85, 0xB4, 0x13, 0xB5, 0xF1, 0x2B,
         0xAF},
     0x2F42B3B70369FC92, 0x65C178B284D197CC},
    {Key{0x52, 0x69, 0xF1, 0x49, 0xD4, 0x1B, 0xA0, 0x15, 0x24, 0x97, 0x57, 0x4D, 0x7F, 0x15, 0x31,
         0x25},
     0x65C178B284D197CC, 0xEB44E415DA319824},
};

TEST(Rc5, Rc5_32_12_16PublishedVectors) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.cipher);
        const Rc5 rc5(v.key, 12);
        Block cipher{};
        rc5.EncryptBlock(BlockOf(v.plain), cipher);
        EXPECT_EQ(cipher, BlockOf(v.cipher));
        Block plain{};
        rc5.DecryptBlock(cipher, plain);
        EXPECT_EQ(plain, BlockOf(v.plain));
    }
}

// The paper's driver makes each key from the word A of the previous ciphertext:
// key[j] = A mod (255 - j); the word is the block's first four bytes, least significant first.
TEST(Rc5, PaperChainRebuildsItsKeys) {
    Key key{};
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    for (const Vector& v : kVectors) {
        EXPECT_EQ(key, v.key);
        Rc5(key, 12).Encrypt(a, b);
        Block out{};
        for (std::size_t i = 0; i < 4; ++i) {
            out[i] = static_cast<std::uint8_t>(a >> (8 * i));
            out[4 + i] = static_cast<std::uint8_t>(b >> (8 * i));
        }
        EXPECT_EQ(out, BlockOf(v.cipher));
        for (std::size_t j = 0; j < key.size(); ++j) {
            key[j] = static_cast<std::uint8_t>(a % (255 - j));
        }
    }
}

// Decryption undoes encryption for any round count and key length; the standard number of
// mixing steps is 3 max(t, c); another number makes another cipher.
TEST(Rc5, RoundsKeysAndMixing) {
    EXPECT_EQ(Rc5::StandardMixSteps(16, 12), 78);
    EXPECT_EQ(Rc5::StandardMixSteps(0, 0), 6);
    EXPECT_EQ(Rc5::StandardMixSteps(255, 0), 3 * 64);
    EXPECT_EQ(Rc5::StandardMixSteps(16, 1000), 3 * (2 * 255 + 2)); // rounds are limited

    for (int rounds : {0, 1, 12, 20, 255}) {
        for (std::size_t length :
             {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{16}, std::size_t{255}}) {
            std::vector<std::uint8_t> k(length);
            for (std::size_t i = 0; i < length; ++i) {
                k[i] = static_cast<std::uint8_t>(i * 37 + 11);
            }
            const Rc5 cipher(k, rounds);
            EXPECT_EQ(cipher.Rounds(), rounds);
            std::uint32_t a = 0x01234567;
            std::uint32_t b = 0x89ABCDEF;
            cipher.Encrypt(a, b);
            if (rounds > 0) {
                EXPECT_NE(std::make_pair(a, b), std::make_pair(0x01234567u, 0x89ABCDEFu));
            }
            cipher.Decrypt(a, b);
            EXPECT_EQ(a, 0x01234567u);
            EXPECT_EQ(b, 0x89ABCDEFu);
        }
    }

    const Key& key = kVectors[4].key;
    const auto encrypt = [&](int mixSteps) {
        std::uint32_t a = 1;
        std::uint32_t b = 2;
        Rc5(key, 12, mixSteps).Encrypt(a, b);
        return std::make_pair(a, b);
    };
    EXPECT_EQ(encrypt(78), encrypt(0));
    EXPECT_NE(encrypt(100), encrypt(78));
    const Rc5 other(key, 12, 100);
    std::uint32_t a = 5;
    std::uint32_t b = 6;
    other.Encrypt(a, b);
    other.Decrypt(a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(5u, 6u));
}

} // namespace
