#pragma once

#include "core/text/LoadStr.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A language file: the texts of one language as data, never code. UTF-8 text, one entry per
// line, "key=value"; blank lines and lines starting with '#' are comments. The first entries
// are the header:
//
//   version=2.3               the format's version; a file of another version is never used
//   language=0x0407           the language id (16 bits, not 0; decimal or 0x hex)
//   help=file:mZelmarDE.htm   optional: the help file of the language
//   flags=0                   optional: bit 0 = the texts are laid out for landscape screens
//   name=Deutsch              optional: the language's own name (the string 45535)
//
// followed by the texts:
//
//   string.45326=Sind Sie sicher?            a string-table text by its id
//   dialog.169.caption=Sprachen              a dialog's caption by template id
//   dialog.169.1083=Löschen                  a control's text by template and control id
//   dialog.169.#2=...                        a control without an id by its row (0-based)
//   menu.128.30100=Einstellungen             a menu entry by menu id and command id
//
// In a value "\n", "\t" and "\\" stand for a line break, a tab and a backslash. Anything after
// the '=' is the text, spaces included. Reading never stops at a bad line: each one is noted
// with its line number and skipped, and the good lines stand.
namespace lang {

inline constexpr wchar_t kVersion[] = L"2.3";
inline constexpr unsigned kLanguageNameId = 45535;
// Bit 0 of the flags: the file's layouts are meant for landscape screens.
inline constexpr std::uint32_t kFlagLandscape = 0x1;

// Limits a file must keep; beyond them it is damaged or not a language file.
inline constexpr std::size_t kMaxFileBytes = 4u << 20;
inline constexpr std::size_t kMaxTextChars = 4096;
inline constexpr std::size_t kMaxHelpNameChars = 89; // the help name as 90 characters hold it
inline constexpr std::size_t kMaxNameChars = 89;

// Where a dialog text goes: the caption, a control by id, or a control by its template row.
struct DialogTextKey {
    enum class Kind : std::uint8_t { Caption, Control, Row };
    int templateId = 0;
    Kind kind = Kind::Control;
    int id = 0; // the control id or the row; 0 for the caption

    friend auto operator<=>(const DialogTextKey&, const DialogTextKey&) = default;
};
using DialogTexts = std::map<DialogTextKey, std::wstring>;
// (menu id, command id) -> text.
using MenuTexts = std::map<std::pair<int, int>, std::wstring>;

// A line that could not be used: its number (1-based; 0 for the file as a whole) and why.
struct LanguageFileIssue {
    int line = 0;
    std::wstring problem;
};

struct LanguageFile {
    std::wstring version;         // empty when the file gave none
    std::uint16_t languageId = 0; // 0 when the file gave none or a bad one
    std::wstring helpName;
    std::uint32_t flags = 0;
    std::wstring name; // the language's name; also in `strings` under kLanguageNameId
    StringTable strings;
    DialogTexts dialogs;
    MenuTexts menus;
    std::vector<LanguageFileIssue> issues;

    // The two values every language file must have: a version and a language id.
    bool HasHeader() const { return !version.empty() && languageId != 0; }
    // Of the version this program reads.
    bool IsCurrentVersion() const { return version == kVersion; }
    bool IsLandscape() const { return (flags & kFlagLandscape) != 0; }
};

// Reads the text of a language file. Every bad line is in out.issues and skipped; a repeated
// key keeps its first value. False (with an issue) when the text is no language file at all:
// too large, or without version and language id.
bool ParseLanguageFile(std::string_view bytes, LanguageFile& out);
// The same from a file; false with an issue on line 0 when it cannot be read.
bool ReadLanguageFile(const std::filesystem::path& path, LanguageFile& out);

// The text of a file with `file`'s contents, as ParseLanguageFile reads it back (escapes
// written, entries in key order). For the tool's tests and for writing a file.
std::string WriteLanguageFile(const LanguageFile& file);

} // namespace lang
