#include "ui/ProfileFiles.h"

#include "config/settings/DataFiles.h"
#include "config/store/ZelConfig.h"
#include "config/xml/ZelXmlFastReader.h"
#include "core/codec/TextBasics.h"
#include "core/codec/Unicode.h"
#include "core/io/FileHelpers.h"
#include "core/io/WidePath.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "platform/os/Folders.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;
using codec::AppendUtf8;
using codec::AsciiUpper;
using codec::EqualsNoCaseUnicode;
using codec::IsControlChar;
using codec::UnicodeUpper;
using codec::Utf8ToWide;

namespace {

constexpr unsigned kSuggestedNameId = 45327;
// The longest file name the file systems take (bytes of UTF-8).
constexpr std::size_t kMaxFileNameBytes = 255;

// The names of the regular files in the folder, as wide texts; names that are no UTF-8 are
// left out (the program could not address them again).
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    std::error_code ec;
    fs::directory_iterator it(WidePath(folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) {
            continue;
        }
        std::wstring name;
        if (Utf8ToWide(it->path().filename().native(), name)) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

bool HasProfileExtension(std::wstring_view file) {
    const std::wstring ext = ExtractFileExt(file);
    return EqualsNoCaseUnicode(ext, kProfileExtension);
}

bool LessNoCase(const std::wstring& a, const std::wstring& b) {
    const std::wstring ua = UnicodeUpper(a);
    const std::wstring ub = UnicodeUpper(b);
    return ua != ub ? ua < ub : a < b;
}

// The device names of the handheld's file system: a file called so (with any extension)
// cannot be made there, and a profile copied to the device must still open.
bool IsDeviceName(std::wstring_view name) {
    const std::size_t dot = name.find(L'.');
    const std::wstring base = AsciiUpper(name.substr(0, dot));
    static constexpr std::array<std::wstring_view, 4> kPlain = {L"CON", L"PRN", L"AUX", L"NUL"};
    if (std::find(kPlain.begin(), kPlain.end(), base) != kPlain.end()) {
        return true;
    }
    return base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) &&
           base[3] >= L'0' && base[3] <= L'9';
}

} // namespace

std::wstring LocateProfileFolder(CZelConfig* registry) {
    std::wstring folder =
        registry != nullptr ? registry->GetString(L"Config", L"ConfigFolder", L"") : L"";
    if (folder.empty()) {
        const std::wstring documents = GetSpecialFolder(kSpecialFolderPersonal);
        folder = documents + L"mZelmar";
        if (!IsDirectory(folder)) {
            folder.clear();
            if (!ResolveDataFolder(L"Settings", folder, PathText(plat::ProgramFolder()))) {
                folder = documents;
            }
        }
    }
    AppendBackslash(folder);
    return folder;
}

std::wstring ConfiguredProfileFile(CZelConfig* registry, const std::wstring& folder) {
    std::wstring file =
        registry != nullptr ? registry->GetString(L"Config", L"ConfigFile", L"") : L"";
    if (file.empty()) {
        return kDefaultProfileFile;
    }
    // The name as the file system spells it, found in any case.
    std::wstring onDisk = FindFileNoCase(folder, file);
    if (onDisk.empty() || !FileExists(folder + onDisk)) {
        return kDefaultProfileFile;
    }
    return onDisk;
}

std::vector<ProfileEntry> ListProfiles(const std::wstring& folder) {
    std::vector<std::wstring> files = FilesIn(folder);
    std::sort(files.begin(), files.end(), LessNoCase);
    std::vector<ProfileEntry> profiles;
    CZelXmlFastReader reader(L"ProfileXMLReader");
    for (const std::wstring& file : files) {
        std::wstring tag;
        if (!HasProfileExtension(file) || !reader.ReadRootTag(folder + file, tag) ||
            tag != kProfileRootTag) {
            continue;
        }
        profiles.push_back(ProfileEntry{ChangeFileExt(file, L""), file});
    }
    return profiles;
}

int FindProfile(const std::vector<ProfileEntry>& profiles, std::wstring_view file) {
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        if (EqualsNoCaseUnicode(profiles[i].file, file)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::wstring FindFileNoCase(const std::wstring& folder, std::wstring_view file) {
    for (std::wstring& name : FilesIn(folder)) {
        if (EqualsNoCaseUnicode(name, file)) {
            return std::move(name);
        }
    }
    // Not a regular file, but the name is still taken (a folder of that name).
    std::error_code ec;
    if (fs::exists(WidePath(folder + std::wstring(file)), ec)) {
        return std::wstring(file);
    }
    return std::wstring();
}

std::wstring SuggestProfileName(const std::wstring& folder) {
    const std::vector<std::wstring> files = FilesIn(folder);
    const std::wstring format = LoadStr(kSuggestedNameId, L"PROFILE%d");
    for (int n = 1;; ++n) {
        const std::wstring name = StrPrintf(format, n);
        const std::wstring file = name + kProfileExtension;
        const bool taken = std::any_of(files.begin(), files.end(), [&](const std::wstring& f) {
            return EqualsNoCaseUnicode(f, file);
        });
        if (!taken || n == std::numeric_limits<int>::max()) {
            return name;
        }
    }
}

ProfileNameFault CheckProfileName(std::wstring_view name) {
    if (name.empty()) {
        return ProfileNameFault::Empty;
    }
    for (const wchar_t c : name) {
        if (kPathDelimiters.find(c) != std::wstring_view::npos) {
            return ProfileNameFault::Separator;
        }
        if (IsControlChar(c)) {
            return ProfileNameFault::Control;
        }
    }
    if (name.find(L"..") != std::wstring_view::npos ||
        name.find_first_not_of(L'.') == std::wstring_view::npos) {
        return ProfileNameFault::Parent;
    }
    if (name.find_first_of(L"<>:\"|?*") != std::wstring_view::npos || IsDeviceName(name) ||
        name.back() == L' ' || name.back() == L'.') {
        return ProfileNameFault::Reserved;
    }
    std::string bytes;
    if (!AppendUtf8(bytes, ProfileFileName(name))) {
        return ProfileNameFault::Control; // half of a surrogate pair: no file name can hold it
    }
    if (bytes.size() > kMaxFileNameBytes) {
        return ProfileNameFault::TooLong;
    }
    return ProfileNameFault::None;
}

std::wstring ProfileFileName(std::wstring_view name) {
    std::wstring file(name);
    if (!HasProfileExtension(file)) {
        file += kProfileExtension;
    }
    return file;
}
