#pragma once

#include "config/settings/LanguageFiles.h"

#include <string>

namespace plat {
class Window;
}

// The source of the program's texts: the built-in English or one language file. Switching
// installs the file's string table (LoadStr), its dialog texts (by template and control) and
// its menu texts at once; whatever the file lacks or words badly keeps the built-in text.
//
// User-interface thread.

// The message id of the info-strip notice about a bad language file.
inline constexpr int kInfoLanguage = 39;
// The notice names the file and its first bad lines (the built-in texts stand in for them).
inline constexpr unsigned kBadLanguageFileId = 45586;
inline constexpr wchar_t kBadLanguageFileText[] = L"Bad language file %s";

// Makes a loaded language of the current version the source of the texts. A file with bad
// lines is still used; one without a header or of another version is not (false, the texts
// stay as they are). Either way the file's problems wait for TakeLanguageNotice.
bool ActivateLanguage(const lang::LoadedLanguage& language);
// Loads the file and activates it; helpFile takes the file's help name when it is used and
// gives one.
bool ActivateLanguageFile(const std::wstring& path, std::wstring& helpFile);
// Back to the built-in texts.
void ActivateBuiltInTexts();
// The path of the active file; empty for the built-in texts.
std::wstring ActiveLanguagePath();
// The menu text of (menu id, command id) in the active language; false when it has none.
bool LookupMenuText(int menuId, int commandId, std::wstring& out);

// The notice about the last activated file's bad lines ("" for none), handed out once.
std::wstring TakeLanguageNotice();
// Shows a pending notice on the info strip over `owner` (nothing when none is pending or there
// is no strip yet; the notice then waits for the next call).
void ShowPendingLanguageNotice(plat::Window* owner);
