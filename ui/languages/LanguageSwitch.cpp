/*
 * Switches the program between its built-in texts and those of one loaded language file. A loaded
 * file is checked first; then its strings go to the string table, and its dialog and menu texts
 * are packed into one shared, unchanging object that the dialog lookup and the menu lookup both
 * read. Problems found on the way are kept as a single pending notice, which the info strip shows
 * later.
 */
#include "ui/languages/LanguageSwitch.h"

#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "ui/info/InfoStrip.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// The active file's texts beyond the string table. The dialog lookup holds its own reference,
// so a switch while a dialog is being built never pulls the texts from under it.
struct ActiveTexts {
    std::wstring path;
    lang::DialogTexts dialogs;
    lang::MenuTexts menus;
};

// Guards the two variables below; the texts themselves are not changed once installed, so reading
// them needs no lock.
std::mutex g_mutex;
// Null while the built-in texts are in use.
std::shared_ptr<const ActiveTexts> g_active;
std::wstring g_notice;

lang::DialogTextKey::Kind KindOf(plat::DialogTextPlace place) {
    switch (place) {
    case plat::DialogTextPlace::Caption:
        return lang::DialogTextKey::Kind::Caption;
    case plat::DialogTextPlace::Row:
        return lang::DialogTextKey::Kind::Row;
    case plat::DialogTextPlace::Control:
        break;
    }
    return lang::DialogTextKey::Kind::Control;
}

void Install(std::shared_ptr<const ActiveTexts> texts) {
    if (texts != nullptr) {
        plat::SetDialogTextLookup(
            [texts](int templateId, plat::DialogTextPlace place, int id, std::wstring& out) {
                // A caption belongs to the template as a whole, so its key has id 0 whatever id is
                // passed: template 169 gives {169, Caption, 0}.
                const lang::DialogTextKey key{templateId, KindOf(place),
                                              place == plat::DialogTextPlace::Caption ? 0 : id};
                const auto it = texts->dialogs.find(key);
                // An empty translation counts as missing: false is returned and the caller's text
                // stays untouched.
                if (it == texts->dialogs.end() || it->second.empty()) {
                    return false;
                }
                out = it->second;
                return true;
            });
    } else {
        plat::SetDialogTextLookup({});
    }
    std::lock_guard lock(g_mutex);
    g_active = std::move(texts);
}

} // namespace

bool ActivateLanguage(const lang::LoadedLanguage& language) {
    // Tested before anything is installed, so a refused file cannot leave a mixture of old and new
    // texts.
    if (!language.file.HasHeader() || !language.file.IsCurrentVersion()) {
        // The texts stay as they are; the pilot learns why the file was not taken.
        std::wstring problems = language.Problems();
        // A refused file may have no bad lines to report; the notice then gives its name and
        // version, such as "x.lng: version 2".
        if (problems.empty()) {
            problems = std::filesystem::path(language.path).filename().wstring() + L": version " +
                       language.file.version;
        }
        std::lock_guard lock(g_mutex);
        g_notice = std::move(problems);
        return false;
    }
    // The texts are copied, so the caller may drop the loaded language after this call.
    auto texts = std::make_shared<ActiveTexts>();
    texts->path = language.path;
    texts->dialogs = language.file.dialogs;
    texts->menus = language.file.menus;
    SetStringTable(language.file.strings);
    Install(std::move(texts));
    const std::wstring problems = language.Problems();
    std::lock_guard lock(g_mutex);
    // Only the latest file's problems are kept; a file without problems also removes an older
    // notice nobody has read.
    if (!problems.empty()) {
        g_notice = problems;
    } else {
        g_notice.clear();
    }
    return true;
}

bool ActivateLanguageFile(const std::wstring& path, std::wstring& helpFile) {
    lang::LoadedLanguage language;
    (void)lang::LoadLanguageFile(path, language);
    if (!ActivateLanguage(language)) {
        return false;
    }
    // The caller's help file stays as it was when the language is refused or names none.
    if (!language.file.helpName.empty()) {
        helpFile = language.file.helpName;
    }
    return true;
}

// A pending notice survives this call, so the reason a file was refused can still be shown.
void ActivateBuiltInTexts() {
    ClearStringTable();
    Install(nullptr);
}

std::wstring ActiveLanguagePath() {
    std::lock_guard lock(g_mutex);
    return g_active != nullptr ? g_active->path : std::wstring();
}

bool LookupMenuText(int menuId, int commandId, std::wstring& out) {
    std::shared_ptr<const ActiveTexts> texts;
    {
        // The lock is held only to copy the pointer; the copy keeps the texts alive during the
        // search even if the language is switched meanwhile.
        std::lock_guard lock(g_mutex);
        texts = g_active;
    }
    if (texts == nullptr) {
        return false;
    }
    const auto it = texts->menus.find({menuId, commandId});
    if (it == texts->menus.end() || it->second.empty()) {
        return false;
    }
    out = it->second;
    return true;
}

std::wstring TakeLanguageNotice() {
    std::lock_guard lock(g_mutex);
    return std::exchange(g_notice, std::wstring());
}

void ShowPendingLanguageNotice(plat::Window* owner) {
    // This test must come before the notice is taken, because taking it empties it and the message
    // would be lost without a strip.
    if (GetInfoStrip() == nullptr) {
        return;
    }
    const std::wstring problems = TakeLanguageNotice();
    if (problems.empty()) {
        return;
    }
    // No time-out is passed, so the strip uses its default setting.
    ShowInfo(kInfoLanguage, owner, LoadStr(45220, L"Information"),
             StrPrintf(LoadStr(kBadLanguageFileId, kBadLanguageFileText), problems), 100);
}
