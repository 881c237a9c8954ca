#include "config/settings/DataFiles.h"

#include "core/io/WidePath.h"
#include "core/text/StrList.h"
#include "core/text/TextConverter.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'/' || c == L'\\' || c == L':';
}

// The folder as the start of a path: without trailing separators, then one '/'.
std::wstring FolderPrefix(std::wstring_view folder) {
    while (folder.size() > 1 && (folder.back() == L'/' || folder.back() == L'\\')) {
        folder.remove_suffix(1);
    }
    std::wstring prefix(folder);
    if (prefix.empty() || prefix.back() != L'/') {
        prefix += L'/';
    }
    return prefix;
}

bool IsRegularFile(std::wstring_view path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(WidePath(path), ec);
}

bool IsFolder(std::wstring_view path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(WidePath(path), ec);
}

// True when anything at all is at the path, a link that loops or leads nowhere included: such
// a name is the user's damaged file, to be reported, not a file that was never there.
bool Exists(std::wstring_view path) {
    std::error_code ec;
    return !path.empty() && fs::exists(fs::symlink_status(WidePath(path), ec));
}

struct Search {
    std::wstring_view name;
    int entries = 0;
};

bool FindIn(const fs::path& folder, int depth, Search& search, std::wstring& out) {
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (++search.entries > kMaxSearchEntries) {
            return false;
        }
        const fs::directory_entry& entry = *it;
        std::error_code statusError;
        const fs::file_status status = entry.symlink_status(statusError);
        if (statusError || fs::is_symlink(status)) {
            continue;
        }
        if (fs::is_directory(status)) {
            if (depth < kMaxSearchDepth && FindIn(entry.path(), depth + 1, search, out)) {
                return true;
            }
            continue;
        }
        if (fs::is_regular_file(status)) {
            const std::wstring entryName = PathText(entry.path().filename());
            if (!entryName.empty() && CStrList::EqualNoCase(entryName, search.name)) {
                out = PathText(entry.path());
                return !out.empty();
            }
        }
    }
    return false;
}

} // namespace

std::wstring PathText(const std::filesystem::path& path) {
    std::wstring out;
    CTextConverter converter;
    if (!converter.Utf8ToWide(path.string(), out)) {
        out.clear();
    }
    return out;
}

std::wstring FileNameOf(std::wstring_view path) {
    std::size_t i = path.size();
    while (i > 0 && !IsSeparator(path[i - 1])) {
        --i;
    }
    return std::wstring(path.substr(i));
}

bool IsAbsentDemoFile(std::wstring_view path, std::wstring_view demoName) {
    return !path.empty() && CStrList::EqualNoCase(FileNameOf(path), demoName) && !Exists(path);
}

std::wstring FolderNameOf(std::wstring_view path) {
    std::size_t end = path.size();
    while (end > 0 && !IsSeparator(path[end - 1])) {
        --end;
    }
    if (end == 0) {
        return {};
    }
    --end; // the separator before the file name
    return FileNameOf(path.substr(0, end));
}

bool FindFileRecursive(std::wstring_view folder, std::wstring_view name, std::wstring& out) {
    if (folder.empty() || name.empty()) {
        return false;
    }
    std::error_code ec;
    const fs::path start = WidePath(folder);
    // The folder itself may be reached through a link (the program installed as one); below
    // it, no link is followed.
    if (!fs::is_directory(start, ec)) {
        return false;
    }
    Search search{name, 0};
    std::wstring found;
    if (!FindIn(start, 0, search, found)) {
        return false;
    }
    out = found;
    return true;
}

void ResolveDataFile(std::wstring& path, std::wstring_view programFolder) {
    if (Exists(path) || programFolder.empty()) {
        return;
    }
    const std::wstring name = FileNameOf(path);
    if (name.empty()) {
        return;
    }
    std::wstring found;
    if (FindFileRecursive(programFolder, name, found)) {
        path = found;
        return;
    }
    ResolveInProgramFolder(FolderNameOf(path), path, programFolder);
}

bool ResolveInProgramFolder(std::wstring_view subfolder, std::wstring& path,
                            std::wstring_view programFolder) {
    const std::wstring name = FileNameOf(path);
    if (programFolder.empty() || name.empty()) {
        return false;
    }
    std::wstring candidate = FolderPrefix(programFolder);
    if (!subfolder.empty()) {
        candidate += subfolder;
        candidate += L'/';
    }
    candidate += name;
    if (!IsRegularFile(candidate)) {
        return false;
    }
    path = candidate;
    return true;
}

bool ResolveDataFolder(std::wstring_view name, std::wstring& path,
                       std::wstring_view programFolder) {
    if (programFolder.empty() || name.empty()) {
        return false;
    }
    const std::wstring candidate = FolderPrefix(programFolder) + std::wstring(name) + L'/';
    if (!IsFolder(candidate)) {
        return false;
    }
    path = candidate;
    return true;
}

std::wstring HelpFileName(std::wstring_view reference) {
    constexpr std::wstring_view kPrefix = L"FILE:";
    if (reference.size() >= kPrefix.size() &&
        CStrList::EqualNoCase(reference.substr(0, kPrefix.size()), kPrefix)) {
        reference.remove_prefix(kPrefix.size());
    }
    return std::wstring(reference);
}

std::wstring SetupHelpFile(std::wstring_view reference, std::wstring_view programFolder) {
    const std::wstring name = FileNameOf(HelpFileName(reference));
    if (name.empty() || programFolder.empty()) {
        return {};
    }
    const std::wstring path = FolderPrefix(programFolder) + name;
    return IsRegularFile(path) ? path : std::wstring();
}
