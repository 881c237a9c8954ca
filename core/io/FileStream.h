#pragma once

#include "core/io/ByteStream.h"
#include "platform/os/File.h"

#include <filesystem>

// A stream over an open file. A file that failed to open keeps the object usable: every
// file operation then reports an I/O error.
class CFileStream : public CByteStream {
public:
    CFileStream(const std::filesystem::path& path, plat::File::Mode mode);
    ~CFileStream() override;

    // Reads up to n bytes; at the end of the file the status is Ok with count 0.
    std::uint8_t Read(void* buffer, std::uint32_t n, std::uint32_t* count) override;
    [[nodiscard]] std::uint8_t Write(const void* buffer, std::uint32_t n,
                                     std::uint32_t* count) override;
    std::uint8_t Seek(std::int32_t offset, int origin, std::uint32_t* newPosition) override;
    // Moves the file position to n and ends the file there.
    [[nodiscard]] std::uint8_t SetSize(std::uint32_t n) override;
    std::uint8_t GetBuffer(const std::uint8_t** data, std::uint32_t* size) override;

    bool IsOpen() const { return m_file.IsOpen(); }
    void Close() { m_file.Close(); }
    // Flushes the file's data to the disk.
    [[nodiscard]] bool Sync() { return m_file.IsOpen() && m_file.Sync(); }

private:
    plat::File m_file;
};
