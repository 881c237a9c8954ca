#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace plat {

// An open file descriptor, closed with the object.
//
// Open never waits: a FIFO, a socket or a device put where a data file should be would hold
// the caller until some other program answered (a FIFO opened for reading waits for a writer).
// Every name is opened without blocking and judged by what was opened: a folder is refused with
// EISDIR, and anything but a regular file with kNotRegular, except that the writing modes
// (all but Read and ReadWriteRegular) still take a character device (/dev/full, /dev/null). A
// regular file is then used with blocking reads and writes as usual.
class File {
public:
    // LastError of an Open refused because the name is no regular file (see above). Distinct
    // from what a missing, unreadable or looping name gives (ENOENT, EACCES, ELOOP) and from a
    // folder (EISDIR).
    static constexpr int kNotRegular = EINVAL;

    enum class Mode {
        Read,      // existing file, read only
        ReadWrite, // existing file, read and write
        Create,    // create or truncate, write only
        CreateRW,  // create or truncate, read and write
        Append,    // create when missing, every write goes to the end
        CreateNew, // create, read and write; fails (EEXIST) when the name is taken by anything
        // An existing regular file, read and write; a symbolic link as the last part of the
        // path (ELOOP) or anything but a regular file (kNotRegular) is refused.
        ReadWriteRegular,
    };

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const std::filesystem::path& path, Mode mode);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    // Takes ownership of an open descriptor (closing any held one); Release gives it up
    // without closing it and returns it.
    void Adopt(int fd);
    int Release();

    // Bytes read or written, -1 on error. Read returns 0 at the end of the file; Write
    // writes everything or fails.
    // Read fills the buffer unless the end of the file comes first (it retries short reads and
    // EINTR); when an error follows some bytes, those are returned and the next call fails.
    std::int64_t Read(void* buf, std::size_t n);
    [[nodiscard]] std::int64_t Write(const void* buf, std::size_t n);
    bool Seek(std::int64_t offset); // from the start
    std::int64_t Tell() const;
    std::int64_t Size() const; // -1 on error
    [[nodiscard]] bool Truncate(std::int64_t size);
    [[nodiscard]] bool Sync();

    // errno of the last failing call, 0 when none.
    int LastError() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

// The whole file into out; false (out empty) when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);
// As above, but false (out empty) also when the file holds more than maxBytes: for files whose
// size an outsider controls.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out, std::size_t maxBytes);

// Replaces the file so that a crash at any moment leaves either the old or the new
// contents: temporary file in the same folder, write, fsync, rename, fsync of the folder.
[[nodiscard]] bool WriteFileAtomic(const std::filesystem::path& path, const void* data,
                                   std::size_t n);
[[nodiscard]] inline bool WriteFileAtomic(const std::filesystem::path& path,
                                          const std::string& bytes) {
    return WriteFileAtomic(path, bytes.data(), bytes.size());
}

// Removes the temporary files that atomic replaces of target left behind when their process
// died before the rename. The temporary of a replace is "<target name>.<pid>.<6 random>.tmp"
// beside the target, and its writer holds an flock on it from its creation until the rename.
// One is removed when no lock is held on it (checked while the folder is locked against new
// temporaries being made), or, where the file system has no such locks, when no process with
// its pid is alive. A writer at work is never disturbed, in this process or another. Safe to
// call at any time; AtomicFile::Open calls it for its target. Returns how many were removed.
int RemoveStaleTemps(const std::filesystem::path& target);

// 0 when a new file can be created in folder, else the errno of the failure.
int FolderWriteError(const std::filesystem::path& folder);

// Streamed form of WriteFileAtomic: writes go to a temporary file beside the target;
// Commit flushes and renames it over the target; a destructor without Commit discards it.
// Open first removes what dead writers of the target left (RemoveStaleTemps).
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Open(const std::filesystem::path& target);
    [[nodiscard]] bool Write(const void* data, std::size_t n);
    [[nodiscard]] bool Commit();
    void Discard();
    bool IsOpen() const { return m_file.IsOpen(); }
    bool Failed() const { return m_failed; }
    // errno of the first failure since Open (ENOSPC, EFBIG, EACCES...), 0 when none.
    int LastError() const { return m_error; }

private:
    bool Fail(int error);

    File m_file;
    File m_lock; // holds the flock on the temporary until the rename
    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    bool m_failed = false;
    int m_error = 0;
};

// A read-only memory map of a whole file. Every access is checked against the size that
// was mapped; an empty file maps to Size() 0 and Data() nullptr.
class FileMap {
public:
    FileMap() = default;
    ~FileMap();
    FileMap(FileMap&& other) noexcept;
    FileMap& operator=(FileMap&& other) noexcept;
    FileMap(const FileMap&) = delete;
    FileMap& operator=(const FileMap&) = delete;

    bool Open(const std::filesystem::path& path);
    // Reads the whole file into memory owned by the map instead of mapping it: for a file that
    // may shrink while it is in use (a shrinking mapped file faults on access). Fails for files
    // larger than maxBytes.
    bool Load(const std::filesystem::path& path, std::size_t maxBytes = SIZE_MAX);
    void Close();
    bool IsOpen() const { return m_open; }

    const std::uint8_t* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    // True when [offset, offset + len) lies inside the map (no overflow).
    bool Contains(std::uint64_t offset, std::uint64_t len) const {
        return offset <= m_size && len <= m_size - offset;
    }
    // Pointer to len bytes at offset, or nullptr when they are not all inside the map.
    const std::uint8_t* At(std::uint64_t offset, std::uint64_t len) const {
        return Contains(offset, len) ? m_data + offset : nullptr;
    }

private:
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_open = false;
    bool m_mapped = false;            // m_data points into an mmap, else into m_copy
    std::vector<std::uint8_t> m_copy; // contents held by Load
};

} // namespace plat
