/*
 * Loads a shared library only after its folder, its name and the opened file have passed a chain
 * of checks, and then looks up names in it. The shorter Load settles on the program folder and
 * hands over to the longer one, which does the checking and calls dlopen. Both drop the library
 * held before they check anything, so a failed load leaves the object empty. Failures store their
 * text through Fail, and the handle is set only once dlopen has succeeded.
 */
#include "platform/os/Module.h"

#include "platform/os/ElfCheck.h"
#include "platform/os/File.h"
#include "platform/os/Folders.h"

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace plat {

namespace {

namespace fs = std::filesystem;

// A folder or file with mode 0775 is refused, since 0775 & 0022 leaves 0020; 0755 leaves 0 and
// passes.
constexpr mode_t kForeignWrite = S_IWGRP | S_IWOTH;

std::string SystemText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Empty when the folder is fit to load from, else the reason.
std::string CheckFolder(const fs::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        return "Cannot examine folder " + folder.string() + ": " + SystemText(errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        return folder.string() + " is not a folder";
    }
    if (st.st_mode & kForeignWrite) {
        return "Folder " + folder.string() + " is writable by group or others";
    }
    return std::string();
}

} // namespace

Module::~Module() {
    Unload();
}

// The source's handle becomes null, so its destructor does not close the library that now belongs
// here. Its path is cleared explicitly because a moved-from path has no specified content.
Module::Module(Module&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_path(std::move(other.m_path)),
      m_error(std::move(other.m_error)) {
    other.m_path.clear();
}

Module& Module::operator=(Module&& other) noexcept {
    if (this != &other) {
        // The library held so far is closed first; overwriting the handle would leave it loaded
        // with no way to close it.
        Unload();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_path = std::move(other.m_path);
        other.m_path.clear();
        m_error = std::move(other.m_error);
    }
    return *this;
}

// Returns false so that a check can store its reason and leave Load in one statement.
bool Module::Fail(std::string text) {
    m_error = std::move(text);
    return false;
}

// Addresses obtained from Symbol must not be used after this, as dlclose may unmap the code behind
// them. Calling it with nothing loaded is harmless.
void Module::Unload() {
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
    m_path.clear();
}

bool Module::Load(const std::filesystem::path& fileName, std::span<const char* const> exports) {
    Unload();
    const fs::path program = ProgramFolder();
    if (program.empty()) {
        return Fail("The program folder is not known");
    }
    if (!fileName.has_parent_path()) {
        return Load(program, fileName, exports);
    }
    // A path with a folder is accepted only when it names the program folder itself.
    std::error_code ec;
    // Both folders are resolved before they are compared, so a spelling through links or ".."
    // still matches. The second call overwrites ec, so failure is recognised by the empty path
    // that canonical returns.
    const fs::path folder = fs::canonical(fileName.parent_path(), ec);
    const fs::path realProgram = fs::canonical(program, ec);
    if (folder.empty() || realProgram.empty() || folder != realProgram) {
        return Fail(fileName.string() + " is not in the program folder " + program.string());
    }
    return Load(program, fileName.filename(), exports);
}

bool Module::Load(const std::filesystem::path& folder, const std::filesystem::path& fileName,
                  std::span<const char* const> exports) {
    Unload();
    m_error.clear();

    const std::string name = fileName.string();
    // A slash, "." or ".." would let the joined path name something other than an entry of the
    // folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return Fail("'" + name + "' is not a plain file name");
    }
    std::error_code ec;
    const fs::path realFolder = fs::canonical(folder, ec);
    if (ec) {
        return Fail("Cannot find folder " + folder.string() + ": " + ec.message());
    }
    if (std::string why = CheckFolder(realFolder); !why.empty()) {
        return Fail(why);
    }

    const fs::path named = realFolder / fileName;
    struct stat st {};
    // lstat looks at the entry itself, so a link whose target is gone passes here and is reported
    // below as one that cannot be resolved.
    if (::lstat(named.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            return Fail(named.string() + " does not exist");
        }
        return Fail("Cannot examine " + named.string() + ": " + SystemText(error));
    }
    // A link is judged by the file it stands for, which must be in the same folder: whatever
    // lies elsewhere is outside the folder the user chose to trust.
    const fs::path real = fs::canonical(named, ec);
    if (ec) {
        return Fail("Cannot resolve " + named.string() + ": " + ec.message());
    }
    if (real.parent_path() != realFolder) {
        return Fail(named.string() + " leads to " + real.string() + ", outside the folder " +
                    realFolder.string());
    }
    // Opened without waiting (a FIFO in its place must not hold the load) and judged by what
    // was opened, so that the checks and the reading concern the same file.
    int fd;
    do {
        // The path is already resolved, so O_NOFOLLOW fails only when a link has since taken the
        // file's place.
        fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return Fail("Cannot open " + real.string() + ": " + SystemText(errno));
    }
    File file;
    file.Adopt(fd);
    if (::fstat(fd, &st) != 0) {
        return Fail("Cannot examine " + real.string() + ": " + SystemText(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return Fail(real.string() + " is not a regular file");
    }
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        return Fail(real.string() + " is owned by another user");
    }
    if (st.st_mode & kForeignWrite) {
        return Fail(real.string() + " is writable by group or others");
    }
    // The required names are checked here, before dlopen, because the library's constructors run
    // inside dlopen.
    if (std::string why = ElfCheck::ExamineFile(fd, exports); !why.empty()) {
        return Fail("Cannot load " + real.string() + ": " + why);
    }
    // dlopen opens the file by its name: it must still be the file that was checked.
    struct stat now {};
    // st describes the opened descriptor and now the name. Device and inode tell whether both are
    // the same file, and the size shows one that was cut or has grown; a link put in its place has
    // an inode of its own.
    if (::lstat(real.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev ||
        now.st_size != st.st_size) {
        return Fail(real.string() + " changed while it was checked");
    }

    // Clears any message left by an earlier call, so the text read after a failure belongs to this
    // dlopen.
    dlerror();
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the library's names from serving libraries loaded later.
    void* handle = dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return Fail("Cannot load " + real.string() + ": " + (why ? why : "unknown error"));
    }
    m_handle = handle;
    m_path = real;
    return true;
}

void* Module::Symbol(const char* name) {
    if (!m_handle) {
        Fail("No module is loaded");
        return nullptr;
    }
    if (!name || !*name) {
        Fail("No name given");
        return nullptr;
    }
    dlerror();
    void* address = dlsym(m_handle, name);
    // A null address counts as missing. dlsym can also return null without an error for a symbol
    // whose value is null; dlerror then has no text and the message ends without a reason.
    if (!address) {
        const char* why = dlerror();
        Fail(std::string(name) + " is not exported by " + m_path.string() +
             (why ? std::string(": ") + why : std::string()));
        return nullptr;
    }
    m_error.clear();
    return address;
}

} // namespace plat
