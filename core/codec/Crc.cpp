#include "core/codec/Crc.h"

#include <zlib.h>

namespace codec {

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

} // namespace codec
