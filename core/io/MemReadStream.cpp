#include "core/io/MemReadStream.h"

#include "core/io/ByteStreamDetail.h"

#include <cstring>

CMemReadStream::~CMemReadStream() {
    m_buffer = nullptr;
    m_size = 0;
    m_position = 0;
}

std::uint8_t CMemReadStream::Read(void* buffer, std::uint32_t n, std::uint32_t* count) {
    return streamdetail::ReadFromBlock(m_buffer, m_size, m_position, buffer, n, count);
}

std::uint8_t CMemReadStream::Write(const void* buffer, std::uint32_t n, std::uint32_t* count) {
    if (count) {
        *count = 0;
    }
    if (!buffer && n > 0) {
        return StreamStatus::BadArgument;
    }
    m_buffer = static_cast<const std::uint8_t*>(buffer);
    m_size = n;
    m_position = 0;
    if (count) {
        *count = n;
    }
    return StreamStatus::Ok;
}

std::uint8_t CMemReadStream::Seek(std::int32_t offset, int origin, std::uint32_t* newPosition) {
    return streamdetail::SeekInBlock(m_size, m_position, offset, origin, newPosition);
}

std::uint8_t CMemReadStream::SetSize(std::uint32_t) {
    return StreamStatus::BadArgument;
}

std::uint8_t CMemReadStream::GetBuffer(const std::uint8_t** data, std::uint32_t* size) {
    return streamdetail::GiveBlock(m_buffer, m_size, data, size);
}
