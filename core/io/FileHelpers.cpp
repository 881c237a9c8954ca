#include "core/io/FileHelpers.h"

#include "core/io/WidePath.h"
#include "platform/os/CodePage.h"
#include "platform/os/File.h"
#include "platform/os/Folders.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsDelimiter(wchar_t c) {
    return kPathDelimiters.find(c) != std::wstring_view::npos;
}

// A file system path as the program's wide text (UTF-8 on disk).
std::wstring PathText(const fs::path& path) {
    std::wstring out;
    plat::ToWide(path.native(), "UTF-8", out);
    return out;
}

// Index of the dot of the extension, or npos.
std::size_t ExtensionDot(std::wstring_view path) {
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring_view::npos) {
        return dot;
    }
    const int delimiter = LastDelimiter(kPathDelimiters, path);
    return delimiter < 0 || dot > static_cast<std::size_t>(delimiter) ? dot
                                                                      : std::wstring_view::npos;
}

} // namespace

bool FileExists(std::wstring_view path) {
    if (path.empty()) {
        return false;
    }
    const fs::path native = WidePath(path);
    std::error_code ec;
    // Only regular files are opened: opening a pipe for reading would wait for a writer.
    if (!fs::is_regular_file(native, ec) || ec) {
        return false;
    }
    plat::File file;
    return file.Open(native, plat::File::Mode::Read);
}

bool IsDirectory(std::wstring_view path) {
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    return fs::is_directory(WidePath(path), ec) && !ec;
}

int LastDelimiter(std::wstring_view delimiters, std::wstring_view text) {
    const std::size_t at = text.find_last_of(delimiters);
    return at == std::wstring_view::npos ? -1 : static_cast<int>(at);
}

std::wstring ExtractFileDir(std::wstring_view path) {
    const int at = LastDelimiter(kPathDelimiters, path);
    return at < 0 ? std::wstring() : std::wstring(path.substr(0, static_cast<std::size_t>(at)));
}

std::wstring RemoveTrailingBackslash(std::wstring_view path) {
    if (!path.empty() && IsDelimiter(path.back())) {
        path.remove_suffix(1);
    }
    return std::wstring(path);
}

std::wstring ExtractFileDirTrimmed(std::wstring_view path) {
    return RemoveTrailingBackslash(ExtractFileDir(path));
}

std::wstring ExtractFileName(std::wstring_view path) {
    const int at = LastDelimiter(kPathDelimiters, path);
    return std::wstring(path.substr(static_cast<std::size_t>(at + 1)));
}

std::wstring ExtractFileExt(std::wstring_view path) {
    const std::size_t dot = ExtensionDot(path);
    return dot == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(dot));
}

std::wstring ChangeFileExt(std::wstring_view path, std::wstring_view ext) {
    std::wstring out(path.substr(0, ExtensionDot(path)));
    out.append(ext);
    return out;
}

void AppendBackslash(std::wstring& path) {
    if (path.empty() || !IsDelimiter(path.back())) {
        path += kPathDelimiter;
    }
}

bool CreateFolderPath(std::wstring_view path) {
    if (path.empty()) {
        return true;
    }
    const std::wstring folder = RemoveTrailingBackslash(path);
    if (folder.empty() || IsDirectory(folder)) {
        return true;
    }
    const std::wstring parent = ExtractFileDir(folder);
    if (parent == folder) {
        return true;
    }
    // Each step drops the last part, so the recursion ends at the first existing folder.
    if (!CreateFolderPath(parent)) {
        return false;
    }
    std::error_code ec;
    fs::create_directory(WidePath(folder), ec);
    // Another process may have made it meanwhile: what counts is that it is a folder now.
    return IsDirectory(folder);
}

std::wstring GetSpecialFolder(int folderId) {
    if (folderId != kSpecialFolderPersonal) {
        return std::wstring();
    }
    const fs::path folder = plat::DocumentsFolder();
    if (folder.empty()) {
        return std::wstring();
    }
    std::wstring text = PathText(folder);
    AppendBackslash(text);
    return text;
}

bool GetModulePath(std::wstring& folder, std::wstring& file) {
    folder.clear();
    file.clear();
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) {
        return false;
    }
    const std::wstring full = PathText(self);
    const int at = LastDelimiter(L"/", full);
    if (at < 0) {
        file = full;
        return true;
    }
    folder = full.substr(0, static_cast<std::size_t>(at));
    file = full.substr(static_cast<std::size_t>(at + 1));
    return true;
}
