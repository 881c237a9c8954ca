#include "core/io/MappedFileStream.h"

#include "core/io/ByteStreamDetail.h"

CMappedFileStream::CMappedFileStream(const std::filesystem::path& path) {
    if (!m_map.Open(path)) {
        return;
    }
    if (m_map.Size() == 0 || m_map.Size() > UINT32_MAX || !m_map.Data()) {
        m_map.Close();
        return;
    }
    m_view = m_map.Data();
    m_size = static_cast<std::uint32_t>(m_map.Size());
}

CMappedFileStream::~CMappedFileStream() {
    m_view = nullptr;
    m_map.Close();
}

std::uint8_t CMappedFileStream::Read(void* buffer, std::uint32_t n, std::uint32_t* count) {
    return streamdetail::ReadFromBlock(m_view, m_size, m_position, buffer, n, count);
}

std::uint8_t CMappedFileStream::Write(const void*, std::uint32_t, std::uint32_t* count) {
    if (count) {
        *count = 0;
    }
    return StreamStatus::BadArgument;
}

std::uint8_t CMappedFileStream::Seek(std::int32_t offset, int origin, std::uint32_t* newPosition) {
    return streamdetail::SeekInBlock(m_size, m_position, offset, origin, newPosition);
}

std::uint8_t CMappedFileStream::SetSize(std::uint32_t) {
    return StreamStatus::BadArgument;
}

std::uint8_t CMappedFileStream::GetBuffer(const std::uint8_t** data, std::uint32_t* size) {
    return streamdetail::GiveBlock(m_view, m_size, data, size);
}
