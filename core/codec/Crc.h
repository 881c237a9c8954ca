#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The checksums of the stored files and device protocols. Each is a small value class of the
// same shape: Update over the bytes as they come, Value for the checksum so far, Of for a whole
// block, and kCheck, its value for the nine bytes "123456789" by which catalogues of CRCs name
// a variant. The CRC-8 and CRC-16 forms of the flight recorders join as further classes of
// this shape.
namespace codec {

// CRC-32 as IEEE 802.3, zip and PNG compute it (reflected polynomial 0xEDB88320, initial
// value and final XOR 0xFFFFFFFF), through zlib. The registry file's trailer carries it.
class Crc32 {
public:
    static constexpr std::uint32_t kCheck = 0xCBF43926;

    Crc32& Update(std::span<const std::uint8_t> bytes);
    Crc32& Update(std::string_view bytes);
    std::uint32_t Value() const { return m_value; }

    static std::uint32_t Of(std::span<const std::uint8_t> bytes) {
        return Crc32().Update(bytes).Value();
    }
    static std::uint32_t Of(std::string_view bytes) { return Crc32().Update(bytes).Value(); }

private:
    Crc32& Update(const void* data, std::size_t n);

    std::uint32_t m_value = 0; // the CRC of no bytes
};

} // namespace codec
