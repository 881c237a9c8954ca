#pragma once

#include "core/io/ByteStream.h"
#include "platform/os/File.h"

#include <filesystem>

// Reads a whole file through a read-only memory map. A file that cannot be opened, is empty
// or is 4 GiB or larger leaves the stream without a view: reads then report the end.
class CMappedFileStream : public CByteStream {
public:
    explicit CMappedFileStream(const std::filesystem::path& path);
    ~CMappedFileStream() override;

    std::uint8_t Read(void* buffer, std::uint32_t n, std::uint32_t* count) override;
    [[nodiscard]] std::uint8_t Write(const void* buffer, std::uint32_t n,
                                     std::uint32_t* count) override;
    std::uint8_t Seek(std::int32_t offset, int origin, std::uint32_t* newPosition) override;
    [[nodiscard]] std::uint8_t SetSize(std::uint32_t n) override;
    std::uint8_t GetBuffer(const std::uint8_t** data, std::uint32_t* size) override;

    bool IsOpen() const { return m_view != nullptr; }
    std::uint32_t Size() const { return m_size; }
    std::uint32_t Position() const { return m_position; }

private:
    plat::FileMap m_map;
    const std::uint8_t* m_view = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_position = 0;
};
