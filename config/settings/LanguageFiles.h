#pragma once

#include "core/text/LanguageFile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
class Registry;
}

// The installed language files: where they are, which one suits the user, which are kept,
// and the one the program's texts come from. The files live in the language folder below the
// program folder ("Lang/"); their names match the pattern "mZM*.lng". A name the settings
// give is a file name only and always resolved inside that folder.
namespace lang {

inline constexpr unsigned kPatternId = 45565;
inline constexpr unsigned kFolderId = 45566;
inline constexpr unsigned kBuiltInHelpId = 45567;
inline constexpr wchar_t kDefaultPattern[] = L"mZM*.lng";
inline constexpr wchar_t kDefaultFolder[] = L"Lang/";
inline constexpr wchar_t kBuiltInHelp[] = L"file:mZelmar.htm";
// The value of "Language"/"DLL" that chooses the built-in texts.
inline constexpr wchar_t kBuiltInName[] = L"EXE";

// The language folder, with a trailing separator: the program folder + "Lang/" (string
// 45566). Empty when the program folder is unknown. Tests point it elsewhere.
std::filesystem::path LanguageFolder();
// Makes LanguageFolder() answer `folder` until called again with an empty path (tests).
void SetLanguageFolderForTests(std::filesystem::path folder);

// True for a plain file name: not empty, no folder separator, not "." or "..", no control
// characters. Only such names come from the settings into a path.
bool IsPlainFileName(std::wstring_view name);
// The language folder + name; empty when the name is not a plain file name (a path in the
// settings never reaches outside the folder) or the folder is unknown.
std::wstring MakeProgramFolderPath(std::wstring_view name);

// The user's language as a 16-bit language id (0x0407 German (Germany), 0x0C07 German
// (Austria), 0x0409 English (US) ...), read from the process locale (LC_ALL, LC_MESSAGES,
// LANG); 0x0409 when it cannot be told.
std::uint16_t UserDefaultLanguageId();
// The primary language of an id: its low 10 bits.
constexpr std::uint16_t PrimaryLanguage(std::uint16_t id) {
    return static_cast<std::uint16_t>(id & 0x3FF);
}

// A language file as loaded: its header, its texts and the lines it could not use.
struct LoadedLanguage {
    std::wstring path;
    LanguageFile file;
    // The text the program shows for a bad file (lines it could not use): the file name and
    // the first problems; empty for a good file.
    std::wstring Problems() const;
};

// Loads a language file (`LoadLanguageDll` of old): false when it cannot be read or lacks a
// version or a language id (then not offered). The version check is the caller's.
bool LoadLanguageFile(const std::wstring& path, LoadedLanguage& out);

// One choice of the language combo box: the built-in English first (empty path).
struct LanguageComboEntry {
    std::wstring text; // the language's name, with " (landscape)" for landscape files
    std::wstring path; // empty for the built-in texts
};
// One row of the languages list (every file that loaded, whatever its version).
struct LanguageListRow {
    std::wstring name;
    std::wstring version;
    std::wstring flags; // "landscape" or empty
    std::wstring path;
    std::wstring helpName;
    bool checked = false; // marked for deletion
};

// What FillLanguageList is asked for and where it looks.
struct LanguageScan {
    std::filesystem::path folder;           // the language folder
    std::wstring pattern = kDefaultPattern; // "mZM*.lng"
    std::uint16_t userLanguage = 0x0409;
    plat::Registry* registry = nullptr; // the application profile ("Languages"); null: none
    bool wantCombo = true;
    bool wantList = true;
};
// What it found.
struct LanguageScanResult {
    std::vector<LanguageComboEntry> combo;
    int position = -1; // the combo entry to select, -1 for none
    std::vector<LanguageListRow> rows;
    std::wstring bestPath;
};

// The scan of the language folder by the program's rules: every matching file that loads is a
// row of the list (checked when of another version, or when the list has been saved before and
// does not keep it); every file of the current version is a combo entry. The best path is the
// file of the user's exact language, else one of the same primary language. The position is
// the last combo entry whose path equals `selectPath` (case-insensitive), else the best.
LanguageScanResult FillLanguageList(const LanguageScan& scan, std::wstring_view selectPath);
// The scan with the program's folder, pattern, user language and application profile.
LanguageScan ProgramLanguageScan();

// Application profile values.
inline constexpr wchar_t kLanguageSection[] = L"Language";
inline constexpr wchar_t kLanguageValue[] = L"DLL";
inline constexpr wchar_t kLanguagesSection[] = L"Languages";
inline constexpr wchar_t kSavedValue[] = L"Saved";
inline constexpr wchar_t kPopupValue[] = L"Popup";

// The start-up choice: the file the settings name ("Language"/"DLL", a plain name in the
// language folder), "EXE" for the built-in texts, or with no name the best file for the user's
// language. True with `out` filled when a file of the current version is to be used; helpFile
// is replaced by the file's help name when it gives one. `chosenName` receives the file name
// that was tried (empty for the built-in texts).
bool ChooseStartupLanguage(const LanguageScan& scan, std::wstring_view settingName,
                           LoadedLanguage& out, std::wstring& helpFile, std::wstring& chosenName);

// Deletes the checked rows' files and keeps the others in section "Languages" ("Saved" := 1).
// A help file a language names is never deleted. Returns the names of the languages whose
// file could not be deleted.
std::vector<std::wstring> DeleteCheckedLanguages(const std::vector<LanguageListRow>& rows,
                                                 plat::Registry& registry);

} // namespace lang
