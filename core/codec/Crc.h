#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The checksums of the stored files and device protocols. Each is a small value class of the
// same shape: Update over the bytes as they come, Value for the checksum so far, Of for a whole
// block, and kCheck, its value for the nine bytes "123456789" by which catalogues of CRCs name
// a variant.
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

// CRC-16 with polynomial 0x1021, initial value 0, most significant bit first and no final XOR
// (the XMODEM form; Python's binascii.crc_hqx(data, 0) gives the same). The Volkslogger link
// closes its command frames and data blocks with it, sent high byte first, so a block read
// together with its two CRC bytes checks to 0.
class Crc16Xmodem {
public:
    static constexpr std::uint16_t kCheck = 0x31C3;

    Crc16Xmodem& Update(std::uint8_t byte);
    Crc16Xmodem& Update(std::span<const std::uint8_t> bytes);
    Crc16Xmodem& Update(std::string_view bytes);
    std::uint16_t Value() const { return m_value; }

    static std::uint16_t Of(std::span<const std::uint8_t> bytes) {
        return Crc16Xmodem().Update(bytes).Value();
    }
    static std::uint16_t Of(std::string_view bytes) { return Crc16Xmodem().Update(bytes).Value(); }

private:
    std::uint16_t m_value = 0;
};

// CRC-8 with polynomial 0x69, initial value 0xFF, most significant bit first, no reflection and
// no final XOR. The LX recorders close their data blocks with it; a block read together with
// its CRC byte checks to 0. "abc" gives 0x97.
class Crc8Lx {
public:
    static constexpr std::uint8_t kCheck = 0x73;

    Crc8Lx& Update(std::uint8_t byte);
    Crc8Lx& Update(std::span<const std::uint8_t> bytes);
    Crc8Lx& Update(std::string_view bytes);
    std::uint8_t Value() const { return m_value; }

    static std::uint8_t Of(std::span<const std::uint8_t> bytes) {
        return Crc8Lx().Update(bytes).Value();
    }
    static std::uint8_t Of(std::string_view bytes) { return Crc8Lx().Update(bytes).Value(); }

private:
    std::uint8_t m_value = 0xFF;
};

} // namespace codec
