/*
 * Finds the installed language files, picks the one that suits the user and deletes those marked
 * for removal. ProgramLanguageScan gathers folder, pattern, user language and registry into a
 * LanguageScan; FillLanguageList loads the matching files through LoadLanguageFile and fills combo
 * entries, list rows and the best path. ChooseStartupLanguage runs that scan only when the
 * settings give no name. DeleteCheckedLanguages stores the kept names in the registry, and a later
 * scan reads them back to decide which rows start checked.
 */
#include "config/settings/LanguageFiles.h"

#include "config/settings/DataFiles.h"
#include "config/store/ZelRegConfig.h"
#include "core/codec/TextBasics.h"
#include "core/text/LoadStr.h"
#include "platform/os/Folders.h"
#include "platform/os/Registry.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <mutex>
#include <system_error>

namespace lang {

namespace {

// Guards g_testFolder, the only state these functions share in memory.
std::mutex g_folderMutex;
std::filesystem::path g_testFolder;

// Folds one wchar_t at a time, so the length stays the same; which letters fold beyond ASCII
// depends on the C locale in force.
std::wstring NoCaseFold(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return out;
}

// A file name against a pattern of '*' and '?', in any letter case (as the handheld's file
// system finds files).
bool MatchesPattern(std::wstring_view pattern, std::wstring_view name) {
    const std::wstring p = NoCaseFold(pattern);
    const std::wstring n = NoCaseFold(name);
    std::size_t pi = 0;
    std::size_t ni = 0;
    std::size_t star = std::wstring::npos;
    std::size_t mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == L'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == L'*') {
            // The star first stands for nothing; mark keeps the name position from which the rest
            // of the pattern was last tried.
            star = pi++;
            mark = ni;
        } else if (star != std::wstring::npos) {
            // On a mismatch the latest star takes one more character and the rest is tried again.
            // With "mZM*.lng" and "mzm.a.lng" the star is empty at first, the match fails at "a",
            // and the star ends up holding ".a".
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    // Stars left over match the empty rest, so "abc*" accepts "abc".
    while (pi < p.size() && p[pi] == L'*') {
        ++pi;
    }
    return pi == p.size();
}

// The locale names the program knows, with their language ids; a name without a region
// takes the language's main region.
struct LocaleId {
    const char* name;
    std::uint16_t id;
};
// Names are compared in exact letter case. Each language needs its bare entry for regions not
// listed here: "es_MX" ends at "es", 0x0C0A.
constexpr LocaleId kLocales[] = {
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en", 0x0409},
    {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de", 0x0407},    {"fr_FR", 0x040C},
    {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"fr", 0x040C},    {"it_IT", 0x0410},
    {"it_CH", 0x0810}, {"it", 0x0410},    {"es", 0x0C0A},    {"nl_BE", 0x0813}, {"nl", 0x0413},
    {"pl", 0x0415},    {"cs", 0x0405},    {"sk", 0x041B},    {"sl", 0x0424},    {"hu", 0x040E},
    {"hr", 0x041A},    {"sv", 0x041D},    {"fi", 0x040B},    {"da", 0x0406},    {"nb", 0x0414},
    {"no", 0x0414},    {"pt_BR", 0x0416}, {"pt", 0x0816},    {"ru", 0x0419},    {"ja", 0x0411},
    {"tr", 0x041F},
};

std::uint16_t IdOfLocale(std::string_view locale) {
    // "de_AT.UTF-8@euro" -> "de_AT"
    locale = locale.substr(0, locale.find_first_of(".@"));
    for (const LocaleId& entry : kLocales) {
        if (locale == entry.name) {
            return entry.id;
        }
    }
    // Second pass, by the language alone: "en_NZ" has no entry, so "en" gives 0x0409. A name such
    // as "C" matches nothing in either pass and gives 0.
    const std::string_view language = locale.substr(0, locale.find('_'));
    for (const LocaleId& entry : kLocales) {
        if (language == entry.name) {
            return entry.id;
        }
    }
    return 0;
}

std::wstring SectionKey(const wchar_t* section) {
    return CZelRegConfig::SectionKey(section);
}

bool SameText(std::wstring_view a, std::wstring_view b) {
    return NoCaseFold(a) == NoCaseFold(b);
}

} // namespace

std::filesystem::path LanguageFolder() {
    {
        // Held only while the test folder is copied, not during the program folder look-up. The
        // test folder is returned exactly as it was set, with no separator added.
        std::lock_guard lock(g_folderMutex);
        if (!g_testFolder.empty()) {
            return g_testFolder;
        }
    }
    const std::filesystem::path program = plat::ProgramFolder();
    if (program.empty()) {
        return {};
    }
    std::wstring sub = LoadStr(kFolderId, kDefaultFolder);
    // The folder is one plain name below the program folder, whatever the language says.
    while (!sub.empty() && (sub.back() == L'/' || sub.back() == L'\\')) {
        sub.pop_back();
    }
    // "Lang/" has become "Lang" by now and passes; "../x/" has become "../x", which still holds a
    // separator and is replaced.
    if (!IsPlainFileName(sub)) {
        sub = L"Lang";
    }
    // The empty last part is what adds the trailing separator.
    return program / sub / L"";
}

void SetLanguageFolderForTests(std::filesystem::path folder) {
    std::lock_guard lock(g_folderMutex);
    g_testFolder = std::move(folder);
}

bool IsPlainFileName(std::wstring_view name) {
    if (name.empty() || name == L"." || name == L".." || name.size() > 255) {
        return false;
    }
    // Backslash and colon are refused whatever the file system makes of them, so neither "a\b" nor
    // "C:x" passes.
    return std::none_of(name.begin(), name.end(), [](wchar_t c) {
        return c == L'/' || c == L'\\' || c == L':' || c < 0x20 || c == 0x7F;
    });
}

std::wstring MakeProgramFolderPath(std::wstring_view name) {
    if (!IsPlainFileName(name)) {
        return {};
    }
    const std::filesystem::path folder = LanguageFolder();
    if (folder.empty()) {
        return {};
    }
    return PathText(folder / std::filesystem::path(std::wstring(name)));
}

std::uint16_t UserDefaultLanguageId() {
    // The first variable that is set and not empty decides alone: LC_ALL "C" with LANG "de_DE"
    // gives 0x0409, because "C" has no id and LANG is not asked.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            const std::uint16_t id = IdOfLocale(value);
            return id != 0 ? id : 0x0409;
        }
    }
    return 0x0409;
}

std::wstring LoadedLanguage::Problems() const {
    if (file.issues.empty()) {
        return {};
    }
    std::wstring text = std::filesystem::path(path).filename().wstring();
    const std::size_t shown = std::min<std::size_t>(file.issues.size(), 3);
    for (std::size_t i = 0; i < shown; ++i) {
        const LanguageFileIssue& issue = file.issues[i];
        text += i == 0 ? L": " : L"; ";
        if (issue.line > 0) {
            text += L"line " + std::to_wstring(issue.line) + L": ";
        }
        text += issue.problem;
    }
    if (file.issues.size() > shown) {
        text += L"; ...";
    }
    return text;
}

bool LoadLanguageFile(const std::wstring& path, LoadedLanguage& out) {
    // Drops what an earlier load left in out. The path is set before reading, so it is there even
    // when the result is false.
    out = LoadedLanguage{};
    out.path = path;
    return ReadLanguageFile(std::filesystem::path(path), out.file);
}

LanguageScan ProgramLanguageScan() {
    LanguageScan scan;
    scan.folder = LanguageFolder();
    scan.pattern = LoadStr(kPatternId, kDefaultPattern);
    scan.userLanguage = UserDefaultLanguageId();
    scan.registry = &plat::Registry::Root(plat::RegRoot::CurrentUser);
    return scan;
}

LanguageScanResult FillLanguageList(const LanguageScan& scan, std::wstring_view selectPath) {
    LanguageScanResult result;
    if (scan.wantCombo) {
        // The built-in texts are English whatever language is active.
        result.combo.push_back({L"English", {}});
    }
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (!scan.folder.empty()) {
        // An unreadable folder, or an error part-way, ends the loop without a report; the files
        // found until then are still used.
        for (std::filesystem::directory_iterator it(scan.folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code typeError;
            if (it->is_directory(typeError) ||
                !MatchesPattern(scan.pattern, it->path().filename().wstring())) {
                continue;
            }
            files.push_back(it->path());
        }
    }
    // The order of the folder is the file system's; by name, the lists stay the same.
    std::sort(files.begin(), files.end());

    bool saved = false;
    std::vector<plat::RegValueInfo> kept;
    if (scan.registry != nullptr) {
        std::uint32_t value = 0;
        // Until a list has been saved no language counts as dropped. Without this flag an empty
        // section would bring up every language marked for deletion.
        saved = scan.registry->GetDword(SectionKey(kLanguagesSection), kSavedValue, value) &&
                value != 0;
        (void)scan.registry->EnumValues(SectionKey(kLanguagesSection), kept);
    }
    const auto isKept = [&kept](const std::wstring& name) {
        return std::any_of(kept.begin(), kept.end(),
                           [&name](const plat::RegValueInfo& v) { return v.name == name; });
    };

    std::wstring secondBest;
    for (const std::filesystem::path& file : files) {
        LoadedLanguage language;
        if (!LoadLanguageFile(PathText(file), language)) {
            continue;
        }
        const LanguageFile& header = language.file;
        const std::wstring name = header.name.empty() ? file.filename().wstring() : header.name;
        if (header.IsCurrentVersion()) {
            // Only files of the current version compete, and a later file replaces an earlier one,
            // so the last by name wins. For user language 0x0C07 a file of 0x0407 is second best:
            // the low 10 bits of both are 0x007.
            if (header.languageId == scan.userLanguage) {
                result.bestPath = language.path;
            } else if (PrimaryLanguage(header.languageId) == PrimaryLanguage(scan.userLanguage)) {
                secondBest = language.path;
            }
            if (scan.wantCombo) {
                result.combo.push_back(
                    {header.IsLandscape() ? name + L" (landscape)" : name, language.path});
            }
        }
        if (scan.wantList) {
            LanguageListRow row;
            row.name = name;
            row.version = header.version;
            row.flags = header.IsLandscape() ? L"landscape" : L"";
            row.path = language.path;
            row.helpName = header.helpName;
            // The name is compared exactly with the value names DeleteCheckedLanguages stored. A
            // file added since the last save is not among them and starts checked too.
            row.checked = !header.IsCurrentVersion() || (saved && !isKept(name));
            result.rows.push_back(std::move(row));
        }
    }
    if (result.bestPath.empty()) {
        result.bestPath = secondBest;
    }
    const auto lastEqual = [&result](std::wstring_view path) {
        int found = -1;
        for (std::size_t i = 0; i < result.combo.size(); ++i) {
            if (SameText(result.combo[i].path, path)) {
                found = static_cast<int>(i);
            }
        }
        return found;
    };
    // An empty selectPath equals the empty path of the built-in entry and selects it. The best
    // path therefore counts only when a path was given that no entry has. Without a combo the
    // position stays -1.
    result.position = lastEqual(selectPath);
    if (result.position < 0 && !result.bestPath.empty()) {
        result.position = lastEqual(result.bestPath);
    }
    return result;
}

bool ChooseStartupLanguage(const LanguageScan& scan, std::wstring_view settingName,
                           LoadedLanguage& out, std::wstring& helpFile, std::wstring& chosenName) {
    out = LoadedLanguage{};
    chosenName.clear();
    if (codec::EqualsNoCaseAscii(settingName, kBuiltInName)) {
        return false;
    }
    std::wstring path;
    if (!settingName.empty()) {
        // A name from the settings is a file of the language folder and nothing else.
        if (!IsPlainFileName(settingName) || scan.folder.empty()) {
            return false;
        }
        path = PathText(scan.folder / std::filesystem::path(std::wstring(settingName)));
    } else {
        // Only the best path is needed here, so a copy of the scan turns off the combo entries and
        // the rows.
        LanguageScan best = scan;
        best.wantCombo = false;
        best.wantList = false;
        path = FillLanguageList(best, {}).bestPath;
        std::error_code ec;
        if (path.empty() || !std::filesystem::exists(std::filesystem::path(path), ec)) {
            return false;
        }
    }
    // Set before loading, so the caller learns the name even when the file cannot be read or has
    // another version. The returns above leave it empty.
    chosenName = std::filesystem::path(path).filename().wstring();
    // After a file of another version out still holds its contents, so callers must go by the
    // result. helpFile is untouched on this path.
    if (!LoadLanguageFile(path, out) || !out.file.IsCurrentVersion()) {
        return false;
    }
    if (!out.file.helpName.empty()) {
        helpFile = out.file.helpName;
    }
    return true;
}

std::vector<std::wstring> DeleteCheckedLanguages(const std::vector<LanguageListRow>& rows,
                                                 plat::Registry& registry) {
    std::vector<std::wstring> failed;
    const std::wstring section = SectionKey(kLanguagesSection);
    // The popup request lives in the same section and outlasts the list.
    std::uint32_t popup = 0;
    // Must be read before the section is deleted below, which drops this value with the rest.
    const bool hadPopup = registry.GetDword(section, kPopupValue, popup);
    (void)registry.DeleteKey(section);
    (void)registry.CreateKey(section);
    (void)registry.SetDword(section, kSavedValue, 1);
    if (hadPopup) {
        (void)registry.SetDword(section, kPopupValue, popup);
    }
    for (const LanguageListRow& row : rows) {
        // Kept rows are stored under the language's name, which FillLanguageList looks for. A
        // checked row is not stored, so if its file cannot be deleted it comes up checked again in
        // the next scan.
        if (!row.checked) {
            (void)registry.SetString(section, row.name, row.path);
            continue;
        }
        if (row.path.empty()) {
            continue;
        }
        const std::filesystem::path file(row.path);
        bool deleted = false;
        {
            // A file that cannot be opened for writing is in use (or read-only): say so.
            std::fstream probe(file, std::ios::in | std::ios::out | std::ios::binary);
            deleted = probe.is_open();
        }
        // Only the language file goes; a help file it names stays: it may be the program's
        // own or any other file on the device.
        std::error_code ec;
        // The probe's block has ended, so the file is closed before it is removed. Opening with in
        // and out neither creates nor empties a file; one that is already gone fails to open and
        // is reported.
        if (deleted) {
            deleted = std::filesystem::remove(file, ec) && !ec;
        }
        if (!deleted) {
            failed.push_back(row.name);
        }
    }
    return failed;
}

} // namespace lang
