#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace codec {

// The MD5 message digest of RFC 1321, computed as the bytes come: the IGC logger feeds it
// every line it writes and signs the digest when the log closes, so closing a log of many
// hours needs no second pass over the file. Same shape as the checksums of Crc.h: Update,
// Value for the digest so far, Of for a whole block.
class Md5 {
public:
    static constexpr std::size_t kDigestSize = 16;
    using Digest = std::array<std::uint8_t, kDigestSize>;

    Md5& Update(std::span<const std::uint8_t> bytes);
    Md5& Update(std::string_view bytes);
    // The digest of every byte given so far (padding and length added to a copy); the context
    // takes further bytes as if it had not been asked.
    Digest Value() const;
    // Bytes given so far.
    std::uint64_t ByteCount() const { return m_count; }

    static Digest Of(std::span<const std::uint8_t> bytes) { return Md5().Update(bytes).Value(); }
    static Digest Of(std::string_view bytes) { return Md5().Update(bytes).Value(); }

    // The digest as 32 lower-case hex digits, as md5sum and openssl print it.
    static std::string ToHex(const Digest& digest);

private:
    Md5& Update(const std::uint8_t* data, std::size_t n);
    void Transform(const std::uint8_t* block);

    std::array<std::uint32_t, 4> m_state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    std::uint64_t m_count = 0; // bytes
    std::array<std::uint8_t, 64> m_buffer{};
};

} // namespace codec
