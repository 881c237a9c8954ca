#include "shell/common/TodayRegistration.h"

#include "core/codec/Unicode.h"
#include "platform/os/File.h"
#include "platform/os/Registry.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An absolute folder as a path: the wide text in UTF-8 with one trailing separator taken off.
// Empty for a relative or empty folder and for text that is no valid Unicode.
fs::path AbsoluteFolder(std::wstring_view folder) {
    std::string bytes;
    if (!codec::AppendUtf8(bytes, folder) || bytes.empty() || bytes.front() != '/' ||
        bytes.find('\0') != std::string::npos) {
        return {};
    }
    while (bytes.size() > 1 && bytes.back() == '/') {
        bytes.pop_back();
    }
    return fs::path(bytes);
}

fs::path HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return fs::path(home);
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return fs::path(found->pw_dir);
    }
    return fs::path("/tmp");
}

// Creates the missing folders of an absolute path, private to the user as the program's own.
bool MakeFolders(const fs::path& path) {
    fs::path partial;
    for (const auto& part : path) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Whether a path can stand in a desktop entry's Exec key as it is: the characters the key
// reserves (which would need quoting and escaping there) and control characters are refused,
// so that the launcher can never read the path as anything but one program path.
bool FitsExecKey(std::string_view path) {
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`%";
    for (const char ch : path) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7F || reserved.find(ch) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool WriteDesktopEntry(const fs::path& program) {
    const std::string path = program.string();
    if (!FitsExecKey(path)) {
        return false;
    }
    const fs::path entry = DesktopEntryPath();
    if (!MakeFolders(entry.parent_path())) {
        return false;
    }
    const std::string text = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Zelmar Roroze\n"
                             "Exec=" +
                             path +
                             "\n"
                             "Terminal=false\n"
                             "Categories=Utility;\n";
    return plat::WriteFileAtomic(entry, text);
}

bool KeyIsEmpty(plat::Registry& registry, std::wstring_view key) {
    std::vector<std::wstring> keys;
    std::vector<plat::RegValueInfo> values;
    return registry.EnumKeys(key, keys) && keys.empty() && registry.EnumValues(key, values) &&
           values.empty();
}

} // namespace

fs::path DataHomeFolder() {
    const char* value = std::getenv("XDG_DATA_HOME");
    if (value != nullptr && value[0] == '/') {
        return fs::path(value).lexically_normal();
    }
    return HomeFolder() / ".local" / "share";
}

fs::path ShellFolder() {
    return DataHomeFolder() / "mZelmar" / "shell";
}

fs::path HelpShortcutPath() {
    return ShellFolder() / "Help" / std::string(kHelpShortcutFile);
}

fs::path DesktopEntryPath() {
    return DataHomeFolder() / "applications" / std::string(kDesktopEntryFile);
}

bool RegisterTodayItem(std::wstring_view programFolder) {
    const fs::path folder = AbsoluteFolder(programFolder);
    if (folder.empty()) {
        return false;
    }
    const fs::path library = folder / std::string(kTodayLibraryFile);
    std::error_code ec;
    if (!fs::is_regular_file(library, ec)) {
        return false;
    }
    std::wstring dll;
    if (!codec::Utf8ToWide(library.string(), dll)) {
        return false;
    }

    plat::Registry& registry = plat::Registry::Root(plat::RegRoot::CurrentUser);
    bool written = false;
    {
        // One write: a host watching the store never sees a half-made item.
        plat::Registry::Batch batch(registry);
        written = registry.SetDword(kTodayItemKey, kTodayTypeValue, kTodayItemType) &&
                  registry.SetDword(kTodayItemKey, kTodayEnabledValue, 1) &&
                  registry.SetDword(kTodayItemKey, kTodayOptionsValue, 0) &&
                  registry.SetString(kTodayItemKey, kTodayDllValue, dll);
        written = batch.Commit() && written;
    }
    if (written) {
        (void)WriteDesktopEntry(folder / std::string(kProgramFile));
    }
    return written;
}

void UnregisterTodayItem() {
    plat::Registry& registry = plat::Registry::Root(plat::RegRoot::CurrentUser);
    if (registry.KeyExists(kTodayItemKey)) {
        // Disabled on its own first: the host drops the item before its key goes.
        (void)registry.SetDword(kTodayItemKey, kTodayEnabledValue, 0);
        (void)registry.DeleteKey(kTodayItemKey);
    }
    // The keys above the item's, as far as nothing else is left in them.
    constexpr std::array<std::wstring_view, 4> parents = {
        kTodayItemsKey, L"Software\\Microsoft\\Today", L"Software\\Microsoft", L"Software"};
    for (const std::wstring_view key : parents) {
        if (!registry.KeyExists(key) || !KeyIsEmpty(registry, key) || !registry.DeleteKey(key)) {
            break;
        }
    }
    const fs::path entry = DesktopEntryPath();
    std::error_code ec;
    fs::remove(entry, ec);
    // Registration made the folder when it was missing; left empty it would be all that stays.
    fs::remove(entry.parent_path(), ec);
}

std::string HelpShortcutBytes(std::string_view target) {
    std::string bytes = std::to_string(target.size());
    bytes += '#';
    bytes += target;
    bytes += "\r\n\r\n";
    return bytes;
}

bool WriteHelpShortcut(std::wstring_view installFolder) {
    const fs::path folder = AbsoluteFolder(installFolder);
    if (folder.empty()) {
        return false;
    }
    const fs::path target = folder / std::string(kHelpFile);
    plat::File help;
    if (!help.Open(target, plat::File::Mode::Read)) {
        return false;
    }
    help.Close();
    const fs::path shortcut = HelpShortcutPath();
    if (!MakeFolders(shortcut.parent_path())) {
        return false;
    }
    return plat::WriteFileAtomic(shortcut, HelpShortcutBytes(target.string()));
}

void DeleteHelpShortcut() {
    const fs::path shortcut = HelpShortcutPath();
    std::error_code ec;
    fs::remove(shortcut, ec);
    // Only empty folders go; a folder holding anything else fails to be removed and stays.
    fs::remove(shortcut.parent_path(), ec);
    fs::remove(ShellFolder(), ec);
    fs::remove(ShellFolder().parent_path(), ec);
}
