#include "platform/os/File.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace plat {

namespace {

// Largest single read or write request: keeps every count inside ssize_t and lets a huge
// request make progress in steps.
constexpr std::size_t kMaxIo = std::size_t{1} << 30;

// Suffix of the temporary file of an atomic replace; mkostemp fills the six X.
constexpr std::string_view kTempSuffix = ".tmpXXXXXX";

int OpenFlags(File::Mode mode) {
    switch (mode) {
    case File::Mode::Read:
        return O_RDONLY;
    case File::Mode::ReadWrite:
        return O_RDWR;
    case File::Mode::Create:
        return O_WRONLY | O_CREAT | O_TRUNC;
    case File::Mode::CreateRW:
        return O_RDWR | O_CREAT | O_TRUNC;
    case File::Mode::Append:
        return O_WRONLY | O_CREAT | O_APPEND;
    }
    return -1;
}

// The file mode a new file gets: 0666 less the process umask. umask() itself cannot be read
// without changing it (a race with other threads), so the kernel's report is used.
mode_t NewFileMode() {
    mode_t mask = 022;
    std::FILE* f = std::fopen("/proc/self/status", "re");
    if (f) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, "Umask:", 6) == 0) {
                unsigned value = 0;
                bool any = false;
                for (const char* p = line + 6; *p; ++p) {
                    if (*p >= '0' && *p <= '7') {
                        value = value * 8 + static_cast<unsigned>(*p - '0');
                        any = true;
                    } else if (any) {
                        break;
                    }
                }
                if (any && value <= 0777) {
                    mask = static_cast<mode_t>(value);
                }
                break;
            }
        }
        std::fclose(f);
    }
    return 0666 & ~mask;
}

// Makes a rename or an unlink in the folder durable.
bool SyncFolder(const std::filesystem::path& folder) {
    int fd;
    do {
        fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return false;
    }
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    // Some file systems cannot sync a folder; their renames are as durable as they get.
    const bool ok = rc == 0 || errno == EINVAL || errno == ENOTSUP;
    ::close(fd);
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// File

File::~File() {
    Close();
}

File::File(File&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(std::exchange(other.m_error, 0)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_error = std::exchange(other.m_error, 0);
    }
    return *this;
}

bool File::Open(const std::filesystem::path& path, Mode mode) {
    Close();
    m_error = 0;
    const int flags = OpenFlags(mode);
    if (flags < 0) {
        m_error = EINVAL;
        return false;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    // A folder opens read-only without complaint, but no caller wants one.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        m_error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void File::Adopt(int fd) {
    Close();
    m_fd = fd;
    m_error = 0;
}

int File::Release() {
    return std::exchange(m_fd, -1);
}

void File::Close() {
    if (m_fd >= 0) {
        // No retry on EINTR: Linux has released the descriptor whatever close reports.
        ::close(m_fd);
        m_fd = -1;
    }
}

std::int64_t File::Read(void* buf, std::size_t n) {
    if (m_fd < 0) {
        m_error = EBADF;
        return -1;
    }
    auto* p = static_cast<std::uint8_t*>(buf);
    std::size_t done = 0;
    while (done < n) {
        const std::size_t want = std::min(n - done, kMaxIo);
        const ssize_t got = ::read(m_fd, p + done, want);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_error = errno;
            // What already arrived is returned; the error shows on the next call.
            return done > 0 ? static_cast<std::int64_t>(done) : -1;
        }
        if (got == 0) {
            break; // end of file
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t File::Write(const void* buf, std::size_t n) {
    if (m_fd < 0) {
        m_error = EBADF;
        return -1;
    }
    const auto* p = static_cast<const std::uint8_t*>(buf);
    std::size_t done = 0;
    while (done < n) {
        const std::size_t want = std::min(n - done, kMaxIo);
        const ssize_t put = ::write(m_fd, p + done, want);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_error = errno;
            return -1;
        }
        if (put == 0) {
            m_error = ENOSPC; // a write that makes no progress would loop for ever
            return -1;
        }
        done += static_cast<std::size_t>(put);
    }
    return static_cast<std::int64_t>(done);
}

bool File::Seek(std::int64_t offset) {
    if (m_fd < 0 || offset < 0) {
        m_error = m_fd < 0 ? EBADF : EINVAL;
        return false;
    }
    if (::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        m_error = errno;
        return false;
    }
    return true;
}

std::int64_t File::Tell() const {
    if (m_fd < 0) {
        return -1;
    }
    const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    return pos < 0 ? -1 : static_cast<std::int64_t>(pos);
}

std::int64_t File::Size() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(st.st_size);
}

bool File::Truncate(std::int64_t size) {
    if (m_fd < 0 || size < 0) {
        m_error = m_fd < 0 ? EBADF : EINVAL;
        return false;
    }
    int rc;
    do {
        rc = ::ftruncate(m_fd, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        m_error = errno;
        return false;
    }
    return true;
}

bool File::Sync() {
    if (m_fd < 0) {
        m_error = EBADF;
        return false;
    }
    int rc;
    do {
        rc = ::fsync(m_fd);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        m_error = errno;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Whole files

bool ReadWholeFile(const std::filesystem::path& path, std::string& out) {
    return ReadWholeFile(path, out, SIZE_MAX);
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out, std::size_t maxBytes) {
    out.clear();
    File f;
    if (!f.Open(path, File::Mode::Read)) {
        return false;
    }
    // The size is only a hint: the file may grow or shrink while it is read.
    const std::int64_t hint = f.Size();
    if (hint > 0 && static_cast<std::uint64_t>(hint) <= maxBytes) {
        out.reserve(static_cast<std::size_t>(hint));
    }
    char buf[65536];
    for (;;) {
        const std::int64_t got = f.Read(buf, sizeof buf);
        if (got < 0) {
            out.clear();
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (static_cast<std::size_t>(got) > maxBytes - out.size()) {
            out.clear();
            return false;
        }
        out.append(buf, static_cast<std::size_t>(got));
    }
}

bool WriteFileAtomic(const std::filesystem::path& path, const void* data, std::size_t n) {
    AtomicFile file;
    return file.Open(path) && file.Write(data, n) && file.Commit();
}

int RemoveStaleTemps(const std::filesystem::path& target) {
    std::error_code ec;
    std::filesystem::path real = target;
    if (std::filesystem::is_symlink(target, ec)) {
        real = std::filesystem::weakly_canonical(target, ec);
        if (ec) {
            return 0;
        }
    }
    const std::string prefix = real.filename().string() + ".tmp";
    const std::size_t wanted = real.filename().string().size() + kTempSuffix.size();
    const std::filesystem::path folder = real.has_parent_path() ? real.parent_path() : ".";
    int removed = 0;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == wanted && name.compare(0, prefix.size(), prefix) == 0 &&
            ::unlink(it->path().c_str()) == 0) {
            ++removed;
        }
    }
    if (removed > 0) {
        SyncFolder(folder);
    }
    return removed;
}

// ---------------------------------------------------------------------------------------------
// AtomicFile

AtomicFile::~AtomicFile() {
    Discard();
}

bool AtomicFile::Open(const std::filesystem::path& target) {
    Discard();
    m_failed = false;
    std::error_code ec;
    m_target = target;
    // Replacing a symbolic link would cut it; the file it points to is replaced instead.
    if (std::filesystem::is_symlink(target, ec)) {
        m_target = std::filesystem::weakly_canonical(target, ec);
        if (ec) {
            m_failed = true;
            return false;
        }
    }
    if (m_target.filename().empty()) {
        m_failed = true;
        return false;
    }
    std::string templ = m_target.string();
    templ += kTempSuffix;
    int fd;
    do {
        fd = ::mkostemp(templ.data(), O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_failed = true;
        return false;
    }
    // mkostemp creates mode 0600; the replacement keeps the mode of the file it replaces,
    // a new file gets the mode any new file of this process would get.
    struct stat st {};
    const mode_t mode = ::stat(m_target.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
    ::fchmod(fd, mode);
    m_temp = templ;
    m_file.Adopt(fd);
    return true;
}

bool AtomicFile::Write(const void* data, std::size_t n) {
    if (!m_file.IsOpen() || m_failed) {
        m_failed = true;
        return false;
    }
    if (m_file.Write(data, n) < 0) {
        m_failed = true;
        return false;
    }
    return true;
}

bool AtomicFile::Commit() {
    if (!m_file.IsOpen() || m_failed) {
        Discard();
        m_failed = true;
        return false;
    }
    if (!m_file.Sync()) {
        Discard();
        m_failed = true;
        return false;
    }
    // close can report a late write error on some file systems (network ones).
    if (::close(m_file.Release()) != 0 && errno != EINTR) {
        Discard();
        m_failed = true;
        return false;
    }
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        m_failed = true;
        return false;
    }
    m_temp.clear();
    // The rename is only durable once the folder is; a failure here leaves the new contents
    // in place but reports that they may not survive a crash.
    if (!SyncFolder(m_target.parent_path())) {
        m_failed = true;
        return false;
    }
    return true;
}

void AtomicFile::Discard() {
    m_file.Close();
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

} // namespace plat
