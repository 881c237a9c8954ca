/*
 * Checks, on real files in a temporary folder, how language files are listed, ranked, loaded and
 * deleted. The tests write small header texts and hand the fixture's scan (folder, user language,
 * registry) to FillLanguageList, whose result carries the combo entries, the table rows and the
 * best path. Rows go on to DeleteCheckedLanguages, which leaves a mark in the same registry, so a
 * scan after a save treats new files differently from one before it. ChooseStartupLanguage works
 * from the same scan.
 */
#include "config/settings/LanguageFiles.h"

#include "config/store/ZelRegConfig.h"
#include "platform/os/Registry.h"
#include "support/EnvVar.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Header(const char* version, int id, const char* name, const char* extra = "") {
    return std::string("version=") + version + "\nlanguage=" + std::to_string(id) +
           "\nname=" + name + "\n" + extra;
}

// Members are built in the order declared: folder and registry need dir, and scan keeps a pointer
// to registry, which is declared before it and so outlives it.
class LanguageFilesTest : public ::testing::Test {
protected:
    LanguageFilesTest() {
        fs::create_directories(folder);
        scan.folder = folder;
        scan.userLanguage = 0x0407; // German (Germany)
        scan.registry = &registry;
    }
    void Put(const std::string& file, const std::string& text) const {
        test::WriteFileBytes(folder / file, text);
    }
    std::wstring PathOf(const std::string& file) const { return (folder / file).wstring(); }
    std::wstring Section() const { return CZelRegConfig::SectionKey(lang::kLanguagesSection); }

    test::TempDir dir;
    fs::path folder = dir / "Lang";
    plat::Registry registry{dir / "user.reg"};
    lang::LanguageScan scan;
};

// A Windows language id keeps the primary language in its low 10 bits: 0x0C07 and 0x0407 both give
// 7, so the Austrian file suits a German user until an exact match is there.
TEST_F(LanguageFilesTest, TheExactLanguageBeatsThePrimaryLanguage) {
    Put("mZMAustria.lng", Header("2.3", 0x0C07, "Deutsch (AT)"));
    EXPECT_EQ(lang::FillLanguageList(scan, {}).bestPath, PathOf("mZMAustria.lng"));

    Put("mZMGermany.lng", Header("2.3", 0x0407, "Deutsch"));
    // Sorts after the German file as mZMAustria.lng sorts before it, so the exact match cannot win
    // merely by being first or last in name order.
    Put("mZMZulu.lng", Header("2.3", 0x0C07, "Deutsch (AT) 2"));
    // The best is also selected when the chosen file is not among them.
    const lang::LanguageScanResult found = lang::FillLanguageList(scan, PathOf("mZMGone.lng"));
    EXPECT_EQ(found.bestPath, PathOf("mZMGermany.lng"));
    // A negative position would become a huge index in the cast below, so the test has to stop
    // here.
    ASSERT_GE(found.position, 0);
    EXPECT_EQ(found.combo[static_cast<std::size_t>(found.position)].path, found.bestPath);
    // The built-in texts (an empty path) are selected as themselves.
    EXPECT_EQ(lang::FillLanguageList(scan, {}).position, 0);

    scan.userLanguage = 0x040C; // French: nothing suits
    EXPECT_TRUE(lang::FillLanguageList(scan, {}).bestPath.empty());
}

// The two lists leave out different entries: the combo drops the 2.2 file, while the table keeps
// it so that it can be deleted. The broken file, the one whose name does not start with mZM and
// the folder reach neither.
TEST_F(LanguageFilesTest, ComboHasEnglishFirstAndOnlyCurrentFiles) {
    Put("mZMDeutsch.lng", Header("2.3", 0x0407, "Deutsch", "flags=1\n"));
    Put("mZMOld.lng", Header("2.2", 0x0407, "Alt"));
    Put("mZMBroken.lng", "not a language file\n");
    Put("other.lng", Header("2.3", 0x0407, "Not matching the pattern"));
    fs::create_directories(folder / "mZMFolder.lng");
    const lang::LanguageScanResult found = lang::FillLanguageList(scan, PathOf("MZMDEUTSCH.LNG"));
    ASSERT_EQ(found.combo.size(), 2u);
    EXPECT_EQ(found.combo[0].text, L"English");
    EXPECT_TRUE(found.combo[0].path.empty());
    EXPECT_EQ(found.combo[1].text, L"Deutsch (landscape)");
    EXPECT_EQ(found.position, 1); // the path compared in any letter case
    ASSERT_EQ(found.rows.size(), 2u);
    EXPECT_EQ(found.rows[0].name, L"Deutsch");
    EXPECT_EQ(found.rows[0].flags, L"landscape");
    EXPECT_FALSE(found.rows[0].checked);
    EXPECT_EQ(found.rows[1].name, L"Alt");
    EXPECT_EQ(found.rows[1].version, L"2.2");
    EXPECT_TRUE(found.rows[1].checked);
}

// The return value tells whether a file was loaded, and chosen reports a name separately: an empty
// setting yields the best file's name, an outdated or missing file keeps its name though it is not
// used, and EXE or anything with a path yields none.
TEST_F(LanguageFilesTest, TheStartupChoice) {
    Put("mZMDeutsch.lng", Header("2.3", 0x0407, "Deutsch", "help=file:mZelmarDE.htm\n"));
    Put("mZMOld.lng", Header("2.2", 0x0407, "Alt"));
    struct Case {
        const wchar_t* setting;
        bool used;
        const wchar_t* chosen;
        const wchar_t* help;
    };
    const Case cases[] = {
        {L"EXE", false, L"", lang::kBuiltInHelp}, // English even with a German file there
        {L"exe", false, L"", lang::kBuiltInHelp},
        {L"", true, L"mZMDeutsch.lng", L"file:mZelmarDE.htm"}, // the best for the user
        {L"mZMDeutsch.lng", true, L"mZMDeutsch.lng", L"file:mZelmarDE.htm"},
        {L"mZMOld.lng", false, L"mZMOld.lng", lang::kBuiltInHelp}, // another version
        {L"mZMGone.lng", false, L"mZMGone.lng", lang::kBuiltInHelp},
        {L"../Lang/mZMDeutsch.lng", false, L"", lang::kBuiltInHelp}, // never a path
        {L"/etc/passwd", false, L"", lang::kBuiltInHelp},
        {L"..", false, L"", lang::kBuiltInHelp},
    };
    for (const Case& c : cases) {
        lang::LoadedLanguage loaded;
        // Holds the built-in help beforehand; in these cases a loaded file with its own help line
        // is what replaces it.
        std::wstring help = lang::kBuiltInHelp;
        std::wstring chosen;
        EXPECT_EQ(lang::ChooseStartupLanguage(scan, c.setting, loaded, help, chosen), c.used)
            << fs::path(c.setting).string();
        EXPECT_EQ(chosen, c.chosen) << fs::path(c.setting).string();
        EXPECT_EQ(help, c.help) << fs::path(c.setting).string();
    }
}

TEST_F(LanguageFilesTest, NamesFromTheSettingsStayInTheFolder) {
    lang::SetLanguageFolderForTests(folder / "");
    EXPECT_EQ(lang::MakeProgramFolderPath(L"mZMDeutsch.lng"), PathOf("mZMDeutsch.lng"));
    for (const wchar_t* name : {L"", L".", L"..", L"../x.lng", L"a/b.lng", L"a\\b.lng",
                                L"/etc/passwd", L"C:x.lng", L"x\n.lng"}) {
        EXPECT_TRUE(lang::MakeProgramFolderPath(name).empty()) << fs::path(name).string();
        EXPECT_FALSE(lang::IsPlainFileName(name));
    }
    // The folder set above is not tied to the fixture, so it is taken back here. A failed EXPECT
    // does not leave the test, so this line is still reached.
    lang::SetLanguageFolderForTests({});
}

TEST_F(LanguageFilesTest, SavingDeletesTheCheckedFilesAndKeepsTheOthers) {
    Put("mZMDeutsch.lng", Header("2.3", 0x0407, "Deutsch"));
    Put("mZMOld.lng", Header("2.2", 0x0407, "Alt", "help=file:mZelmarAlt.htm\n"));
    // Lies beside the language folder, under the name that the outdated file's help line gives.
    test::WriteFileBytes(dir / "mZelmarAlt.htm", "<html></html>");

    lang::LanguageScanResult found = lang::FillLanguageList(scan, {});
    ASSERT_EQ(found.rows.size(), 2u);
    EXPECT_TRUE(found.rows[1].checked); // version 2.2
    EXPECT_TRUE(lang::DeleteCheckedLanguages(found.rows, registry).empty());
    EXPECT_TRUE(fs::exists(folder / "mZMDeutsch.lng"));
    EXPECT_FALSE(fs::exists(folder / "mZMOld.lng"));
    EXPECT_TRUE(fs::exists(dir / "mZelmarAlt.htm")); // a help file is never deleted
    std::uint32_t saved = 0;
    // The mark of a save: with it a file not yet known comes up checked, without it the same file
    // would come up unchecked.
    EXPECT_TRUE(registry.GetDword(Section(), lang::kSavedValue, saved));
    EXPECT_EQ(saved, 1u);

    // After a save, a newly installed file waits checked until it is kept.
    Put("mZMFrancais.lng", Header("2.3", 0x040C, "Francais"));
    found = lang::FillLanguageList(scan, {});
    ASSERT_EQ(found.rows.size(), 2u);
    EXPECT_EQ(found.rows[0].name, L"Deutsch");
    EXPECT_FALSE(found.rows[0].checked);
    EXPECT_EQ(found.rows[1].name, L"Francais");
    EXPECT_TRUE(found.rows[1].checked);
    // Unchecking alone changes just this row; the save that follows makes the next scan show the
    // file as kept.
    found.rows[1].checked = false;
    EXPECT_TRUE(lang::DeleteCheckedLanguages(found.rows, registry).empty());
    found = lang::FillLanguageList(scan, {});
    ASSERT_EQ(found.rows.size(), 2u);
    EXPECT_FALSE(found.rows[1].checked);
}

TEST_F(LanguageFilesTest, BeforeTheFirstSaveNewFilesAreNotChecked) {
    Put("mZMDeutsch.lng", Header("2.3", 0x0407, "Deutsch"));
    const lang::LanguageScanResult found = lang::FillLanguageList(scan, {});
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_FALSE(found.rows[0].checked);
}

// The row is made by hand for a file that was never written, so the deletion has to fail. What
// comes back is the row's display name, not its path.
TEST_F(LanguageFilesTest, AFileThatCannotBeDeletedIsNamed) {
    lang::LanguageListRow row;
    row.name = L"Gone";
    row.path = PathOf("mZMGone.lng");
    row.checked = true;
    const std::vector<std::wstring> failed = lang::DeleteCheckedLanguages({row}, registry);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], L"Gone");
}

TEST_F(LanguageFilesTest, ProblemsNameTheFileAndItsLines) {
    Put("mZMBad.lng", Header("2.3", 0x0407, "Schlecht", "string.45326=Ja\nbroken line\n"));
    lang::LoadedLanguage loaded;
    ASSERT_TRUE(lang::LoadLanguageFile(PathOf("mZMBad.lng"), loaded));
    const std::wstring problems = loaded.Problems();
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the wording of the problem open.
    EXPECT_EQ(problems.rfind(L"mZMBad.lng: line 5: ", 0), 0u) << fs::path(problems).string();
}

TEST_F(LanguageFilesTest, TheUserLanguageComesFromTheLocale) {
    const struct {
        const char* locale;
        std::uint16_t id;
    } cases[] = {{"de_AT.UTF-8", 0x0C07}, {"de_DE@euro", 0x0407},  {"de", 0x0407},
                 {"de_LU.UTF-8", 0x0407}, {"en_GB.UTF-8", 0x0809}, {"C", 0x0409},
                 {"xx_YY", 0x0409}};
    test::EnvVar messages("LC_MESSAGES", std::nullopt);
    // This variable does not hide the namespace of the same name: before a double colon C++ looks
    // only for namespaces and types, so the calls below still resolve.
    test::EnvVar lang("LANG", std::nullopt);
    // de_LU gets the same id as plain de, so a region without an entry of its own falls back to
    // the language; C and the unknown xx_YY end at 0x0409, English (United States).
    for (const auto& c : cases) {
        test::EnvVar all("LC_ALL", std::string(c.locale));
        EXPECT_EQ(lang::UserDefaultLanguageId(), c.id) << c.locale;
    }
    EXPECT_EQ(lang::PrimaryLanguage(0x0C07), lang::PrimaryLanguage(0x0407));
}

} // namespace
