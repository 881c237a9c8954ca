#pragma once

#include "core/io/ByteStream.h"

#include <memory>

// A growable in-memory stream. Its block doubles when it grows and never shrinks below
// kMinCapacity, so that a large archive is built with few allocations.
class CHeapStream : public CByteStream {
public:
    static constexpr std::uint32_t kMinCapacity = 4000;

    CHeapStream();
    ~CHeapStream() override;

    std::uint8_t Read(void* buffer, std::uint32_t n, std::uint32_t* count) override;
    [[nodiscard]] std::uint8_t Write(const void* buffer, std::uint32_t n,
                                     std::uint32_t* count) override;
    // Seeking beyond the end extends the contents (the new bytes are not set).
    std::uint8_t Seek(std::int32_t offset, int origin, std::uint32_t* newPosition) override;
    // Never cuts below the position; a size below kMinCapacity gives back the memory above it.
    [[nodiscard]] std::uint8_t SetSize(std::uint32_t n) override;
    std::uint8_t GetBuffer(const std::uint8_t** data, std::uint32_t* size) override;

    std::uint32_t Size() const { return m_size; }
    std::uint32_t Position() const { return m_position; }
    std::uint32_t Capacity() const { return m_capacity; }

private:
    // Makes room for `needed` bytes: new capacity = max(needed, 2 * capacity).
    bool Grow(std::uint64_t needed);
    bool Reallocate(std::uint32_t capacity);

    std::unique_ptr<std::uint8_t[]> m_block;
    std::uint32_t m_size = 0;
    std::uint32_t m_position = 0;
    std::uint32_t m_capacity = 0;
};
