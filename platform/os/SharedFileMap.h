#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace plat {

// A read/write memory map of a whole existing file that other programs produce and this one
// updates in place (the airspace file's deactivation words): changes to the mapped bytes go
// straight into the file. Every access is checked against the size that was mapped, as with
// FileMap.
//
// The file is opened for reading and writing and locked exclusively (flock) for as long as it
// is open, so that a second instance of the program, or a cooperating tool, does not use it at
// the same time. The lock is advisory: a program that ignores it and shortens the file while it
// is mapped makes accesses beyond the new end fault, which no check here can prevent.
//
// Open and Map are separate steps so that a caller can tell which one failed; an empty file
// cannot be mapped and stays open with Size() 0 and Data() nullptr.
class SharedFileMap {
public:
    SharedFileMap() = default;
    ~SharedFileMap();
    SharedFileMap(const SharedFileMap&) = delete;
    SharedFileMap& operator=(const SharedFileMap&) = delete;

    // Opens an existing regular file for reading and writing and takes the exclusive lock;
    // false (LastError tells why: ENOENT, EACCES, EWOULDBLOCK when another holds the lock,
    // EINVAL for something that is not a regular file) leaves the object closed.
    bool Open(const std::filesystem::path& path);
    // The size of the open file in bytes, -1 when it cannot be read.
    std::int64_t FileSize();
    // Maps the whole open file, shared and writable. An empty file maps nothing and succeeds.
    bool Map();
    // Writes the changed pages of [offset, offset + len) back to the file and waits for it;
    // false when the range is not inside the map or the write fails.
    bool Sync(std::uint64_t offset, std::uint64_t len);
    bool Sync() { return Sync(0, m_size); }
    // Unmaps, releases the lock and closes the file. Changes reach the file all the same (the
    // kernel writes them back); Sync before it where they must be on the disk at once.
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    bool IsMapped() const { return m_data != nullptr; }
    std::uint8_t* Data() { return m_data; }
    const std::uint8_t* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    // True when [offset, offset + len) lies inside the map (no overflow).
    bool Contains(std::uint64_t offset, std::uint64_t len) const {
        return offset <= m_size && len <= m_size - offset;
    }
    // Pointer to len bytes at offset, or nullptr when they are not all inside the map.
    std::uint8_t* At(std::uint64_t offset, std::uint64_t len) {
        return Contains(offset, len) && m_data ? m_data + offset : nullptr;
    }
    const std::uint8_t* At(std::uint64_t offset, std::uint64_t len) const {
        return Contains(offset, len) && m_data ? m_data + offset : nullptr;
    }

    // errno of the last failing call, 0 when none.
    int LastError() const { return m_error; }

private:
    bool Fail(int error);

    int m_fd = -1;
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    int m_error = 0;
};

} // namespace plat
