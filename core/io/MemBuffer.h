#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

// A growable byte block. Sizes are reserved in steps of 1024 bytes with 10 bytes of slack,
// so that scratch buffers are not reallocated for every slightly longer text.
class CMemBuffer {
public:
    CMemBuffer() = default;
    ~CMemBuffer() = default;
    CMemBuffer(CMemBuffer&&) noexcept = default;
    CMemBuffer& operator=(CMemBuffer&&) noexcept = default;
    CMemBuffer(const CMemBuffer&) = delete;
    CMemBuffer& operator=(const CMemBuffer&) = delete;

    // At least n + 10 bytes; a larger block is allocated (old contents lost) only when the
    // current one is too small. Null (capacity 0) when the allocation fails.
    std::uint8_t* Reserve(std::int32_t n);

    // Grows to at least n bytes keeping the contents of a ring buffer: the bytes from
    // readIndex to writeIndex (wrapping at oldEnd when writeIndex < readIndex) move to the
    // start of the new block, as far as they fit. Null when the indexes do not lie inside
    // the current block (nothing changes) or the allocation fails (the buffer is freed).
    std::uint8_t* ReserveKeep(std::int32_t n, std::int32_t readIndex, std::int32_t writeIndex,
                              std::int32_t oldEnd);

    // The block, allocating the smallest one (2048 bytes) when there is none.
    std::uint8_t* GetData();
    std::uint8_t* Data() const { return m_data.get(); }
    std::int32_t GetCapacity() const { return m_capacity; }
    void Free();

    // The whole file followed by two zero bytes; size (when given) gets the file's length.
    bool LoadFile(const std::filesystem::path& path, std::int32_t* size = nullptr);
    // Replaces the file with the first min(n, capacity) bytes (n < 0: the whole capacity).
    [[nodiscard]] bool SaveFile(const std::filesystem::path& path, std::int32_t n = -1) const;

private:
    bool Allocate(std::int64_t bytes);

    std::unique_ptr<std::uint8_t[]> m_data;
    std::int32_t m_capacity = 0;
};
