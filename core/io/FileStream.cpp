#include "core/io/FileStream.h"

#include <cstdint>

CFileStream::CFileStream(const std::filesystem::path& path, plat::File::Mode mode) {
    m_file.Open(path, mode);
}

CFileStream::~CFileStream() = default;

std::uint8_t CFileStream::Read(void* buffer, std::uint32_t n, std::uint32_t* count) {
    if (count) {
        *count = 0;
    }
    if (!m_file.IsOpen()) {
        return StreamStatus::IoError;
    }
    if (n == 0) {
        return StreamStatus::Ok;
    }
    if (!buffer) {
        return StreamStatus::BadArgument;
    }
    // Fill the request unless the file ends: a short read in between is not the end.
    auto* dst = static_cast<std::uint8_t*>(buffer);
    std::uint32_t total = 0;
    while (total < n) {
        std::int64_t got = m_file.Read(dst + total, n - total);
        if (got < 0) {
            if (count) {
                *count = total;
            }
            return StreamStatus::IoError;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::uint32_t>(got);
    }
    if (count) {
        *count = total;
    }
    return StreamStatus::Ok;
}

std::uint8_t CFileStream::Write(const void* buffer, std::uint32_t n, std::uint32_t* count) {
    if (count) {
        *count = 0;
    }
    if (!m_file.IsOpen()) {
        return StreamStatus::IoError;
    }
    if (n == 0) {
        return StreamStatus::Ok;
    }
    if (!buffer) {
        return StreamStatus::BadArgument;
    }
    std::int64_t put = m_file.Write(buffer, n);
    if (put != static_cast<std::int64_t>(n)) {
        return StreamStatus::IoError;
    }
    if (count) {
        *count = n;
    }
    return StreamStatus::Ok;
}

std::uint8_t CFileStream::Seek(std::int32_t offset, int origin, std::uint32_t* newPosition) {
    if (newPosition) {
        *newPosition = 0;
    }
    if (origin < 0 || origin > 2) {
        return StreamStatus::BadArgument;
    }
    if (!m_file.IsOpen()) {
        return StreamStatus::IoError;
    }
    std::int64_t base = 0;
    if (origin == 1) {
        base = m_file.Tell();
    } else if (origin == 2) {
        base = m_file.Size();
    }
    if (base < 0) {
        return StreamStatus::IoError;
    }
    std::int64_t target = base + offset;
    // Positions are reported in 32 bits: a target outside that range cannot be told.
    if (target < 0 || target > static_cast<std::int64_t>(UINT32_MAX) || !m_file.Seek(target)) {
        return StreamStatus::IoError;
    }
    if (newPosition) {
        *newPosition = static_cast<std::uint32_t>(target);
    }
    return StreamStatus::Ok;
}

std::uint8_t CFileStream::SetSize(std::uint32_t n) {
    if (!m_file.IsOpen() || !m_file.Seek(n) || !m_file.Truncate(n)) {
        return StreamStatus::IoError;
    }
    return StreamStatus::Ok;
}

std::uint8_t CFileStream::GetBuffer(const std::uint8_t** data, std::uint32_t* size) {
    if (data) {
        *data = nullptr;
    }
    if (size) {
        *size = 0;
    }
    return StreamStatus::BadArgument;
}
