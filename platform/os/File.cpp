#include "platform/os/File.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace plat {

namespace {

// Largest single read or write request: keeps every count inside ssize_t and lets a huge
// request make progress in steps.
constexpr std::size_t kMaxIo = std::size_t{1} << 30;

// The temporary file of an atomic replace is "<target name>.<pid>" followed by this tail;
// mkostemps fills the six X. The pid tells whose it is; the ".tmp" end tells what it is.
constexpr std::string_view kTempTail = ".XXXXXX.tmp";
constexpr int kTempEndLength = 4; // ".tmp", after the X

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
    case File::Mode::CreateNew:
        return O_RDWR | O_CREAT | O_EXCL;
    case File::Mode::ReadWriteRegular:
        return O_RDWR | O_NOFOLLOW;
    }
    return -1;
}

// What a mode accepts besides a regular file: the writing modes take a character device.
bool Accepts(File::Mode mode, mode_t type) {
    if (S_ISREG(type)) {
        return true;
    }
    return S_ISCHR(type) && mode != File::Mode::Read && mode != File::Mode::ReadWriteRegular;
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

int OpenFolder(const std::filesystem::path& folder) {
    int fd;
    do {
        fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Makes a rename or an unlink in the open folder durable; 0 or the errno of the failure.
int SyncFolderFd(int fd) {
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    // Some file systems cannot sync a folder; their renames are as durable as they get.
    return rc == 0 || errno == EINVAL || errno == ENOTSUP ? 0 : errno;
}

int SyncFolder(const std::filesystem::path& folder) {
    const int fd = OpenFolder(folder);
    if (fd < 0) {
        return errno;
    }
    const int error = SyncFolderFd(fd);
    ::close(fd);
    return error;
}

// flock that retries when a signal interrupts it; 0 or the errno of the failure.
int Flock(int fd, int operation) {
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// An open folder, locked with flock as asked where its file system allows; both end with the
// object. Writers make their temporaries under a shared lock, a sweep holds it exclusively.
class FolderLock {
public:
    FolderLock(const std::filesystem::path& folder, int operation) : m_fd(OpenFolder(folder)) {
        m_locked = m_fd >= 0 && Flock(m_fd, operation) == 0;
    }
    ~FolderLock() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    int Fd() const { return m_fd; }
    bool Locked() const { return m_locked; }

private:
    int m_fd;
    bool m_locked = false;
};

// The writer's pid when name is that of a temporary of an atomic replace of the file named
// targetName ("<targetName>.<pid>.<6 letters or digits>.tmp"), else 0.
pid_t TempWriter(std::string_view name, std::string_view targetName) {
    const std::size_t fixed = targetName.size() + 1 + kTempTail.size();
    if (name.size() <= fixed || name.substr(0, targetName.size()) != targetName ||
        name[targetName.size()] != '.') {
        return 0;
    }
    const std::string_view digits = name.substr(targetName.size() + 1, name.size() - fixed);
    const std::string_view tail = name.substr(name.size() - kTempTail.size());
    if (tail[0] != '.' || tail.substr(tail.size() - kTempEndLength) != ".tmp") {
        return 0;
    }
    for (char c : tail.substr(1, tail.size() - 1 - kTempEndLength)) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alnum) {
            return 0;
        }
    }
    if (digits.size() > 10 || digits[0] == '0') {
        return 0;
    }
    long long pid = 0;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (res.ec != std::errc() || res.ptr != digits.data() + digits.size() || pid <= 0 ||
        pid > INT_MAX) {
        return 0;
    }
    return static_cast<pid_t>(pid);
}

bool ProcessAlive(pid_t pid) {
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

// Removes the temporary name in the open folder when its writer is gone (see RemoveStaleTemps).
bool RemoveIfStale(int folderFd, const char* name, pid_t pid, bool folderLocked) {
    int fd;
    do {
        fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return false;
    }
    File holder;
    holder.Adopt(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return false; // not made by a writer
    }
    // A shared lock is refused while the writer holds its exclusive one.
    const int lockError = Flock(fd, LOCK_SH | LOCK_NB);
    if (lockError == EWOULDBLOCK) {
        return false;
    }
    // Lock free: its writer is gone, unless it is between making the file and locking it,
    // which a locked folder rules out. Without working locks, only the pid can tell.
    if (!((lockError == 0 && folderLocked) || !ProcessAlive(pid))) {
        return false;
    }
    struct stat now {};
    if (::fstatat(folderFd, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != st.st_ino ||
        now.st_dev != st.st_dev) {
        return false;
    }
    return ::unlinkat(folderFd, name, 0) == 0;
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
    // Non-blocking, so that a FIFO or a device in the file's place cannot hold the open.
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_error = errno;
        // A FIFO opened for writing without a reader, or a socket, answers ENXIO.
        struct stat st {};
        if (m_error == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            m_error = kNotRegular;
        }
        return false;
    }
    struct stat st {};
    int error = ::fstat(fd, &st) != 0 ? errno : 0;
    if (error == 0 && S_ISDIR(st.st_mode)) {
        error = EISDIR; // a folder opens read-only without complaint, but no caller wants one
    } else if (error == 0 && !Accepts(mode, st.st_mode)) {
        error = kNotRegular;
    }
    // What was opened is used with blocking reads and writes.
    if (error == 0) {
        const int status = ::fcntl(fd, F_GETFL);
        if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
            error = errno;
        }
    }
    if (error != 0) {
        m_error = error;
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
    const std::string targetName = real.filename().string();
    if (targetName.empty()) {
        return 0;
    }
    const FolderLock folder(real.parent_path(), LOCK_EX);
    if (folder.Fd() < 0) {
        return 0;
    }
    std::vector<std::pair<std::string, pid_t>> temps;
    {
        const int listFd = ::fcntl(folder.Fd(), F_DUPFD_CLOEXEC, 0);
        DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (!list) {
            if (listFd >= 0) {
                ::close(listFd);
            }
            return 0;
        }
        while (const dirent* entry = ::readdir(list)) {
            if (const pid_t pid = TempWriter(entry->d_name, targetName)) {
                temps.emplace_back(entry->d_name, pid);
            }
        }
        ::closedir(list);
    }
    int removed = 0;
    for (const auto& [name, pid] : temps) {
        removed += RemoveIfStale(folder.Fd(), name.c_str(), pid, folder.Locked()) ? 1 : 0;
    }
    if (removed > 0) {
        SyncFolderFd(folder.Fd());
    }
    return removed;
}

int FolderWriteError(const std::filesystem::path& folder) {
    // The probe is made and removed at once; its name is no target's temporary.
    std::string templ =
        (folder / ".write-check.").string() + std::to_string(::getpid()) + ".XXXXXX";
    int fd;
    do {
        fd = ::mkostemp(templ.data(), O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return errno;
    }
    ::unlink(templ.c_str());
    ::close(fd);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// AtomicFile

AtomicFile::~AtomicFile() {
    Discard();
}

bool AtomicFile::Fail(int error) {
    m_failed = true;
    // The first failure is the one worth telling.
    if (m_error == 0) {
        m_error = error != 0 ? error : EIO;
    }
    return false;
}

bool AtomicFile::Open(const std::filesystem::path& target) {
    Discard();
    m_failed = false;
    m_error = 0;
    std::error_code ec;
    m_target = target;
    // Replacing a symbolic link would cut it; the file it points to is replaced instead.
    if (std::filesystem::is_symlink(target, ec)) {
        m_target = std::filesystem::weakly_canonical(target, ec);
        if (ec) {
            return Fail(ec.value());
        }
    }
    if (m_target.filename().empty()) {
        return Fail(EISDIR);
    }
    RemoveStaleTemps(m_target);
    std::string templ = m_target.string() + '.' + std::to_string(::getpid());
    templ += kTempTail;
    int fd;
    int lockFd;
    {
        // Made and locked under the folder's shared lock: a sweep, which holds it exclusively,
        // never finds the file before its lock.
        const FolderLock folder(m_target.parent_path(), LOCK_SH);
        do {
            fd = ::mkostemps(templ.data(), kTempEndLength, O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            return Fail(errno);
        }
        // The lock has a descriptor of its own, so that it outlasts the close of the written
        // one until the rename: a sweep that found the file unlocked would take it for a dead
        // writer's.
        do {
            lockFd = ::open(templ.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        } while (lockFd < 0 && errno == EINTR);
        if (lockFd < 0) {
            const int error = errno;
            ::unlink(templ.c_str());
            ::close(fd);
            return Fail(error);
        }
        // Where the file system has no locks, the pid in the name keeps the file from a sweep.
        Flock(lockFd, LOCK_EX);
    }
    m_temp = templ;
    m_file.Adopt(fd);
    m_lock.Adopt(lockFd);
    return true;
}

bool AtomicFile::Write(const void* data, std::size_t n) {
    if (!m_file.IsOpen() || m_failed) {
        return Fail(EBADF);
    }
    if (m_file.Write(data, n) < 0) {
        return Fail(m_file.LastError());
    }
    return true;
}

bool AtomicFile::Commit() {
    if (!m_file.IsOpen() || m_failed) {
        Discard();
        return Fail(EBADF);
    }
    // mkostemps made the temporary private while it was written; the replacement keeps the
    // mode of the file it replaces, a new file gets the mode any new file of this process
    // would get.
    struct stat st {};
    const mode_t mode = ::stat(m_target.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
    ::fchmod(m_file.Fd(), mode);
    if (!m_file.Sync()) {
        const int error = m_file.LastError();
        Discard();
        return Fail(error);
    }
    // close can report a late write error on some file systems (network ones).
    if (::close(m_file.Release()) != 0 && errno != EINTR) {
        const int error = errno;
        Discard();
        return Fail(error);
    }
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        const int error = errno;
        Discard();
        return Fail(error);
    }
    m_temp.clear();
    m_lock.Close();
    // The rename is only durable once the folder is; a failure here leaves the new contents
    // in place but reports that they may not survive a crash.
    if (const int error = SyncFolder(m_target.parent_path()); error != 0) {
        return Fail(error);
    }
    return true;
}

void AtomicFile::Discard() {
    // Removed before its lock goes, so it is never seen unlocked under its name.
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
    m_file.Close();
    m_lock.Close();
}

} // namespace plat
