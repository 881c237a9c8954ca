#include "platform/os/SharedFileMap.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

SharedFileMap::~SharedFileMap() {
    Close();
}

bool SharedFileMap::Fail(int error) {
    m_error = error != 0 ? error : EIO;
    return false;
}

bool SharedFileMap::Open(const std::filesystem::path& path) {
    Close();
    m_error = 0;
    int fd;
    // Non-blocking, so that a FIFO put where the data file should be is refused instead of
    // waiting for a writer.
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return Fail(errno);
    }
    struct stat st {};
    const int statError = ::fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EINVAL);
    if (statError != 0) {
        ::close(fd);
        return Fail(statError);
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            ::close(fd);
            return Fail(error);
        }
    }
    m_fd = fd;
    return true;
}

std::int64_t SharedFileMap::FileSize() {
    if (m_fd < 0) {
        Fail(EBADF);
        return -1;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        Fail(errno);
        return -1;
    }
    return st.st_size < 0 ? -1 : static_cast<std::int64_t>(st.st_size);
}

bool SharedFileMap::Map() {
    if (m_fd < 0) {
        return Fail(EBADF);
    }
    if (m_data != nullptr) {
        return true;
    }
    const std::int64_t size = FileSize();
    if (size < 0) {
        return false;
    }
    if (static_cast<std::uint64_t>(size) > SIZE_MAX) {
        return Fail(EFBIG);
    }
    if (size == 0) {
        return true; // mmap refuses a length of 0; an empty file maps to nothing
    }
    void* p = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED,
                     m_fd, 0);
    if (p == MAP_FAILED) {
        return Fail(errno);
    }
    m_data = static_cast<std::uint8_t*>(p);
    m_size = static_cast<std::size_t>(size);
    return true;
}

bool SharedFileMap::Sync(std::uint64_t offset, std::uint64_t len) {
    if (!Contains(offset, len)) {
        return Fail(EINVAL);
    }
    if (len == 0 || m_data == nullptr) {
        return true; // nothing to write back
    }
    // msync wants a page-aligned start; the map itself starts on a page.
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t start = page > 0 ? offset - offset % page : 0;
    if (::msync(m_data + start, static_cast<std::size_t>(offset + len - start), MS_SYNC) != 0) {
        return Fail(errno);
    }
    return true;
}

void SharedFileMap::Close() {
    if (m_data != nullptr) {
        // The kernel writes the changed pages back after the unmap; Sync first where they
        // must be on the disk when Close returns.
        ::munmap(m_data, m_size);
    }
    m_data = nullptr;
    m_size = 0;
    if (m_fd >= 0) {
        // Closing the descriptor releases the flock.
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace plat
