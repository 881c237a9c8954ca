/*
 * Keeps numbered copies of a file by renaming: both ways of adding a copy first settle whether
 * there is anything to keep, then shift the older copies, then fill the freed newest name.
 */
#include "platform/os/KeptCopies.h"

#include "platform/os/File.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <utility>

namespace plat {

KeptCopies::KeptCopies(std::filesystem::path file, std::string suffix, int maxCopies)
    : m_file(std::move(file)), m_suffix(std::move(suffix)),
      m_maxCopies(maxCopies < 1 ? 1 : maxCopies) {}

std::filesystem::path KeptCopies::Path(int n) const {
    std::filesystem::path path = m_file;
    path += n == 0 ? m_suffix : m_suffix + "." + std::to_string(n);
    return path;
}

int KeptCopies::MakeRoom() const {
    // Highest number first, so each rename lands on a name already vacated: with five copies, .3
    // replaces .4, and the unnumbered copy becomes .1 last. A gap in the numbers gives ENOENT and
    // is passed over.
    for (int n = m_maxCopies - 1; n > 0; --n) {
        if (::rename(Path(n - 1).c_str(), Path(n).c_str()) != 0 && errno != ENOENT) {
            return errno;
        }
    }
    return 0;
}

int KeptCopies::MoveAside() const {
    // Nothing there to move: the copies keep their numbers.
    struct stat st {};
    if (::lstat(m_file.c_str(), &st) != 0) {
        return errno;
    }
    if (const int error = MakeRoom(); error != 0) {
        return error;
    }
    return ::rename(m_file.c_str(), Path(0).c_str()) != 0 ? errno : 0;
}

int KeptCopies::Keep(std::string_view bytes) const {
    // The same damage found again at every start is kept once.
    std::string newest;
    if (ReadWholeFile(Path(0), newest, bytes.size()) && newest == bytes) {
        return 0;
    }
    if (const int error = MakeRoom(); error != 0) {
        return error;
    }
    AtomicFile copy;
    if (copy.Open(Path(0)) && copy.Write(bytes.data(), bytes.size()) && copy.Commit()) {
        return 0;
    }
    // A failure without an errno still returns nonzero, because 0 means the copy was kept.
    return copy.LastError() != 0 ? copy.LastError() : EIO;
}

} // namespace plat
