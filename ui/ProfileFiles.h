#pragma once

#include <string>
#include <string_view>
#include <vector>

class CZelConfig;

// The settings profiles on disk: XML files whose root element is "CONFIG", all in one profile
// folder. The folder and the profile of the last run are kept in the registry store
// ("RegConfig", section "Config", keys "ConfigFolder" and "ConfigFile").
//
// Folders are texts that end in the path delimiter. File names compare without regard to
// case, as on the handheld's file system; a profile keeps the spelling of its file on disk,
// so that "Default.xml" is opened as "Default.xml" and not as "Default.XML" (which on this
// system would be another, missing file).

inline constexpr wchar_t kProfileExtension[] = L".XML";
inline constexpr wchar_t kDefaultProfileFile[] = L"Default.xml";
inline constexpr wchar_t kProfileRootTag[] = L"CONFIG";

// One profile: its name (the file name before the last point) and its file name on disk.
struct ProfileEntry {
    std::wstring name;
    std::wstring file;
};

// The profile folder: "ConfigFolder" of the store (none: empty); when that is empty, the
// documents folder's "mZelmar" when it exists, else the program folder's "Settings" when it
// exists, else the documents folder itself. Always ends in the delimiter.
std::wstring LocateProfileFolder(CZelConfig* registry);
// The profile file of the last run: "ConfigFile" of the store, spelled as the file on disk
// that has that name in any case; "Default.xml" when it is empty or names no file there.
std::wstring ConfiguredProfileFile(CZelConfig* registry, const std::wstring& folder);

// Every profile in the folder: files (not folders) whose extension is ".xml" in any case and
// whose first element is exactly "CONFIG", in the order of their names (compared without case)
// so that "the last one" is the same on every machine. Files that cannot be read are skipped.
std::vector<ProfileEntry> ListProfiles(const std::wstring& folder);

// The index of the profile whose file name equals `file` (without case), -1 when none.
int FindProfile(const std::vector<ProfileEntry>& profiles, std::wstring_view file);

// The name of the file in the folder that equals `file` without regard to case; empty when
// there is none.
std::wstring FindFileNoCase(const std::wstring& folder, std::wstring_view file);

// "PROFILE%d" (string 45327) with the smallest number from 1 up for which the folder holds no
// file of that name + ".XML" (in any case).
std::wstring SuggestProfileName(const std::wstring& folder);

// Why a typed profile name cannot become a file of the profile folder.
enum class ProfileNameFault {
    None,
    Empty,     // nothing typed
    Separator, // a path delimiter: the file would land in another folder
    Parent,    // ".." or a name of points only
    Control,   // a control character
    Reserved,  // a character or device name the handheld's file system keeps for itself
    TooLong,   // longer than a file name may be
};
// Checks the name as the user typed it (before the extension is added).
ProfileNameFault CheckProfileName(std::wstring_view name);

// The typed name as a profile file name: ".XML" appended unless the name ends in ".xml" (any
// case, the point included).
std::wstring ProfileFileName(std::wstring_view name);
