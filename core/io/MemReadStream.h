#pragma once

#include "core/io/ByteStream.h"

// Reads a block of the caller's memory without copying it. Write attaches a block: the
// caller's bytes become the contents and must outlive their use through the stream.
class CMemReadStream : public CByteStream {
public:
    CMemReadStream() = default;
    ~CMemReadStream() override;

    std::uint8_t Read(void* buffer, std::uint32_t n, std::uint32_t* count) override;
    [[nodiscard]] std::uint8_t Write(const void* buffer, std::uint32_t n,
                                     std::uint32_t* count) override;
    std::uint8_t Seek(std::int32_t offset, int origin, std::uint32_t* newPosition) override;
    [[nodiscard]] std::uint8_t SetSize(std::uint32_t n) override;
    std::uint8_t GetBuffer(const std::uint8_t** data, std::uint32_t* size) override;

    std::uint32_t Size() const { return m_size; }
    std::uint32_t Position() const { return m_position; }

private:
    const std::uint8_t* m_buffer = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_position = 0;
};
