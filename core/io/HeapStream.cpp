#include "core/io/HeapStream.h"

#include "core/io/ByteStreamDetail.h"

#include <cstring>
#include <new>

CHeapStream::CHeapStream() {
    Reallocate(kMinCapacity);
}

CHeapStream::~CHeapStream() = default;

bool CHeapStream::Reallocate(std::uint32_t capacity) {
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[capacity]);
    if (!block) {
        return false;
    }
    std::uint32_t keep = m_size < capacity ? m_size : capacity;
    if (m_block && keep > 0) {
        std::memcpy(block.get(), m_block.get(), keep);
    }
    m_block = std::move(block);
    m_capacity = capacity;
    return true;
}

bool CHeapStream::Grow(std::uint64_t needed) {
    if (needed <= m_capacity && m_block) {
        return true;
    }
    if (needed > UINT32_MAX) {
        return false;
    }
    std::uint64_t doubled = static_cast<std::uint64_t>(m_capacity) * 2;
    std::uint64_t target = needed > doubled ? needed : doubled;
    if (target > UINT32_MAX) {
        target = UINT32_MAX;
    }
    return Reallocate(static_cast<std::uint32_t>(target));
}

std::uint8_t CHeapStream::Read(void* buffer, std::uint32_t n, std::uint32_t* count) {
    return streamdetail::ReadFromBlock(m_block.get(), m_size, m_position, buffer, n, count);
}

std::uint8_t CHeapStream::Write(const void* buffer, std::uint32_t n, std::uint32_t* count) {
    if (count) {
        *count = 0;
    }
    if (n == 0) {
        return StreamStatus::Ok;
    }
    if (!buffer) {
        return StreamStatus::BadArgument;
    }
    if (!m_block) {
        return StreamStatus::NoMemory;
    }
    std::uint64_t end = static_cast<std::uint64_t>(m_position) + n;
    if (!Grow(end)) {
        return StreamStatus::NoMemory;
    }
    std::memcpy(m_block.get() + m_position, buffer, n);
    m_position = static_cast<std::uint32_t>(end);
    if (m_position > m_size) {
        m_size = m_position;
    }
    if (count) {
        *count = n;
    }
    return StreamStatus::Ok;
}

std::uint8_t CHeapStream::Seek(std::int32_t offset, int origin, std::uint32_t* newPosition) {
    if (newPosition) {
        *newPosition = 0;
    }
    std::uint32_t target = 0;
    if (!streamdetail::SeekTarget(m_size, m_position, offset, origin, target)) {
        return StreamStatus::BadArgument;
    }
    if (target > m_size) {
        if (!Grow(target)) {
            return StreamStatus::NoMemory;
        }
        m_size = target;
    }
    m_position = target;
    if (newPosition) {
        *newPosition = target;
    }
    return StreamStatus::Ok;
}

std::uint8_t CHeapStream::SetSize(std::uint32_t n) {
    if (n > m_size && !Grow(n)) {
        return StreamStatus::NoMemory;
    }
    m_size = n < m_position ? m_position : n;
    if (m_size < kMinCapacity && m_capacity != kMinCapacity) {
        if (!Reallocate(kMinCapacity)) {
            return StreamStatus::NoMemory;
        }
    }
    return StreamStatus::Ok;
}

std::uint8_t CHeapStream::GetBuffer(const std::uint8_t** data, std::uint32_t* size) {
    return streamdetail::GiveBlock(m_block.get(), m_size, data, size);
}
