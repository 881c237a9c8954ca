#include "shell/today/ProgramLauncher.h"

#include "core/codec/Unicode.h"
#include "platform/os/Registry.h"

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::optional<std::string> ReadText(plat::Registry& registry, const wchar_t* name,
                                    std::size_t maxBytes) {
    std::wstring wide;
    if (!registry.GetString(ProgramLauncher::kProgramKey, name, wide)) {
        return std::nullopt;
    }
    std::string text;
    // A replaced character would name another file.
    if (!codec::AppendUtf8(text, wide) || text.size() > maxBytes ||
        text.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return text;
}

} // namespace

ProgramLauncher::~ProgramLauncher() {
    ReapEnded();
}

ProgramLauncher::Values ProgramLauncher::ReadValues() {
    plat::Registry& machine = plat::Registry::Root(plat::RegRoot::LocalMachine);
    Values values;
    values.folder = ReadText(machine, kFolderValue, kMaxFolderBytes);
    // The file is only asked for beside a folder: without one, both fall back together.
    if (values.folder && !values.folder->empty()) {
        values.file = ReadText(machine, kFileValue, kMaxFileBytes);
    } else {
        values.folder.reset();
    }
    return values;
}

std::optional<std::filesystem::path> ProgramLauncher::Resolve(const Values& values,
                                                              const std::string& defaultFolder) {
    const std::string file = values.file && !values.file->empty() ? *values.file : kDefaultFile;
    // A file name only: a value with a separator would start something outside the folder.
    if (file.find('/') != std::string::npos) {
        return std::nullopt;
    }
    std::string path = values.folder ? *values.folder : defaultFolder;
    if (path.empty()) {
        return std::nullopt;
    }
    if (path.back() != '/') {
        path += '/';
    }
    path += file;
    if (path.front() != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(path);
}

std::string ProgramLauncher::LibraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ProgramLauncher::LibraryFolder), &info) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(info.dli_fname, error);
    if (error) {
        return {};
    }
    return real.parent_path().string();
}

bool ProgramLauncher::Start(const std::filesystem::path& program) {
    ReapEnded();
    const std::string path = program.string();
    struct stat info {};
    if (path.empty() || path.front() != '/' || stat(path.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0) {
        return false;
    }
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        return false;
    }
    // The program starts clean of the host's blocked and ignored signals and in a session of
    // its own, so closing the home screen does not take the program with it.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    std::string name = path;
    char* argv[] = {name.data(), nullptr};
    pid_t pid = -1;
    const int result = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        return false;
    }
    m_children.push_back(pid);
    return true;
}

void ProgramLauncher::ReapEnded() {
    std::erase_if(m_children, [](pid_t pid) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // Gone (ended and collected) or no child of ours any more (collected elsewhere).
        return done == pid || done < 0;
    });
}
