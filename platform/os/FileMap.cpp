#include "platform/os/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace plat {

namespace {

// Opens path for reading when it is a regular file. Non-blocking, so that a FIFO put where a
// data file should be is refused instead of waiting for a writer.
bool OpenRegular(const std::filesystem::path& path, File& file, struct stat& st) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return false;
    }
    file.Adopt(fd);
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0;
}

} // namespace

FileMap::~FileMap() {
    Close();
}

FileMap::FileMap(FileMap&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_open(std::exchange(other.m_open, false)), m_mapped(std::exchange(other.m_mapped, false)),
      m_copy(std::move(other.m_copy)) {
    other.m_copy.clear();
}

FileMap& FileMap::operator=(FileMap&& other) noexcept {
    if (this != &other) {
        Close();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_open = std::exchange(other.m_open, false);
        m_mapped = std::exchange(other.m_mapped, false);
        // A moved vector keeps its buffer, so m_data stays valid for a loaded file.
        m_copy = std::move(other.m_copy);
        other.m_copy.clear();
    }
    return *this;
}

bool FileMap::Open(const std::filesystem::path& path) {
    Close();
    File file;
    struct stat st {};
    if (!OpenRegular(path, file, st)) {
        return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > SIZE_MAX) {
        return false;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    if (size == 0) {
        m_open = true; // mmap refuses a length of 0; an empty map needs no memory
        return true;
    }
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.Fd(), 0);
    if (p == MAP_FAILED) {
        return false;
    }
    // The mapping keeps the file; the descriptor is closed with `file`.
    m_data = static_cast<const std::uint8_t*>(p);
    m_size = size;
    m_mapped = true;
    m_open = true;
    return true;
}

bool FileMap::Load(const std::filesystem::path& path, std::size_t maxBytes) {
    Close();
    File file;
    struct stat st {};
    if (!OpenRegular(path, file, st)) {
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buf[65536];
    for (;;) {
        const std::int64_t got = file.Read(buf, sizeof buf);
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        if (static_cast<std::size_t>(got) > maxBytes - bytes.size()) {
            return false;
        }
        bytes.insert(bytes.end(), buf, buf + got);
    }
    m_copy = std::move(bytes);
    m_data = m_copy.empty() ? nullptr : m_copy.data();
    m_size = m_copy.size();
    m_open = true;
    return true;
}

void FileMap::Close() {
    if (m_mapped && m_data) {
        ::munmap(const_cast<std::uint8_t*>(m_data), m_size);
    }
    m_copy.clear();
    m_copy.shrink_to_fit();
    m_data = nullptr;
    m_size = 0;
    m_mapped = false;
    m_open = false;
}

} // namespace plat
