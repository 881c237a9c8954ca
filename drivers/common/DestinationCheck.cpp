/*
 * Probes whether a path can be opened for writing and closes it at once. The destructor undoes the
 * probe by deleting a file that it created and nobody kept.
 */
#include "drivers/common/DestinationCheck.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace drv {

DestinationCheck::DestinationCheck(const std::filesystem::path& path) : m_path(path) {
    // O_EXCL makes this open fail on an existing file, so m_created marks only a file born here.
    // Without O_TRUNC the second open keeps the old content.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        m_created = true;
    } else if (errno == EEXIST) {
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    }
    if (fd >= 0) {
        ::close(fd);
        m_ok = true;
    }
}

DestinationCheck::~DestinationCheck() {
    if (m_created && !m_kept) {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
}

} // namespace drv
