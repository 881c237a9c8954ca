#include "platform/os/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

// An environment variable that names an absolute path; relative values are ignored, as the
// XDG base directory rules ask.
std::filesystem::path AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') {
        return {};
    }
    std::filesystem::path path = std::filesystem::path(value).lexically_normal();
    if (!path.has_filename() && path.has_relative_path()) {
        path = path.parent_path(); // "/tmp/x/" -> "/tmp/x"
    }
    return path;
}

std::filesystem::path HomeFolder() {
    std::filesystem::path home = AbsoluteEnv("HOME");
    if (!home.empty()) {
        return home;
    }
    // No usable $HOME (started from a service): ask the password database.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/') {
        return std::filesystem::path(found->pw_dir);
    }
    return std::filesystem::path("/tmp");
}

// Creates every missing folder of path with mode 0700 (private data of the user).
void MakeFolders(const std::filesystem::path& path) {
    std::filesystem::path partial;
    for (const auto& part : path) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return; // the caller's later file access reports the failure
        }
    }
}

std::filesystem::path XdgFolder(const char* variable, const char* fallback, const char* leaf) {
    std::filesystem::path base = AbsoluteEnv(variable);
    if (base.empty()) {
        base = HomeFolder() / fallback;
    }
    std::filesystem::path folder = base / leaf;
    MakeFolders(folder);
    return folder;
}

} // namespace

std::filesystem::path ProgramFolder() {
    std::string buf(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) {
            return {};
        }
        if (static_cast<std::size_t>(n) < buf.size()) {
            buf.resize(static_cast<std::size_t>(n));
            break;
        }
        if (buf.size() >= 65536) {
            return {};
        }
        buf.resize(buf.size() * 2);
    }
    // An executable replaced while it runs (a rebuild) is reported with this suffix.
    constexpr std::string_view deleted = " (deleted)";
    if (buf.size() > deleted.size() &&
        buf.compare(buf.size() - deleted.size(), deleted.size(), deleted) == 0) {
        buf.resize(buf.size() - deleted.size());
    }
    return std::filesystem::path(buf).parent_path();
}

std::filesystem::path DocumentsFolder() {
    return XdgFolder("XDG_DATA_HOME", ".local/share", "mZelmar");
}

std::filesystem::path StateFolder() {
    return XdgFolder("XDG_STATE_HOME", ".local/state", "mZelmar");
}

std::filesystem::path TempFolder() {
    std::filesystem::path tmp = AbsoluteEnv("TMPDIR");
    return tmp.empty() ? std::filesystem::path("/tmp") : tmp;
}

std::filesystem::path ConfigFolder() {
    return XdgFolder("XDG_CONFIG_HOME", ".config", "Tarvesk");
}

} // namespace plat
