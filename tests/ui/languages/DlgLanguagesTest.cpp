/*
 * Opens the languages dialog on a temporary folder of language files and checks what it lists,
 * ticks, deletes and stores in the registry; then activates language files and checks that their
 * texts reach the dialogs. Run gives the dialog the fixture's scan before the modal loop starts,
 * and the steps act on it while it is open. The active language and its pending notice belong to
 * the whole program, so teardown restores the built-in texts and takes any notice left. An answer
 * to a message box has to be queued before the dialog asks.
 */
#include "ui/languages/DlgLanguages.h"
#include "config/settings/Settings.h"
#include "config/store/ZelRegConfig.h"
#include "core/base/Globals.h"
#include "core/text/LoadStr.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/gui/window/Window.h"
#include "platform/os/Registry.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/RunTool.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"
#include "ui/DlgAddProfile.h"
#include "ui/info/InfoStrip.h"
#include "ui/languages/LanguageSwitch.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;
using D = CDlgLanguages;

class DlgLanguagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        CTimeoutDialog::SetDialogSettings(DialogSettings{10000, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        // The folder has to exist before Put writes into it and before a dialog scans it.
        fs::create_directories(folder);
        scan.folder = folder;
        // 0x0407 is German, the language that two of the three files below declare.
        scan.userLanguage = 0x0407;
        scan.registry = &registry;
        // The bytes C3 B6 are the UTF-8 form of the letter that a test below expects as U+00F6.
        // The number after the template's 169 is a control id, here that of the Delete button.
        Put("mZMDeutsch.lng", "version=2.3\nlanguage=0x0407\nname=Deutsch\n"
                              "dialog.169.caption=Sprachen\n"
                              "dialog.169.1083=L\xC3\xB6schen\n"
                              "string.45326=Sind Sie sicher?\n");
        // Differs from the others in its version, 2.2 instead of 2.3, which is what makes the
        // dialog tick it by itself.
        Put("mZMOld.lng", "version=2.2\nlanguage=0x0407\nname=Deutsch alt\n");
        // The flags value of 1 is listed as "landscape".
        Put("mZMWide.lng", "version=2.3\nlanguage=0x0409\nname=English wide\nflags=1\n");
        (void)registry.SetDword(Section(), lang::kPopupValue, 1);
    }
    void TearDown() override {
        ActivateBuiltInTexts();
        (void)TakeLanguageNotice();
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        plat::Screen::Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Put(const std::string& file, const std::string& text) const {
        test::WriteFileBytes(folder / file, text);
    }
    std::wstring Section() const { return CZelRegConfig::SectionKey(lang::kLanguagesSection); }
    // Returns the dialog's result. Steps that leave the dialog open end in IDCANCEL, as in the
    // test that answers No.
    int Run(D& dlg, const std::function<void()>& steps) {
        dlg.SetScan(scan);
        return test::RunModal(dlg, steps, /*settle=*/true);
    }

    // The order of these members matters: folder and registry are built from dir, and since
    // members are destroyed in reverse, dir outlives both. In the same way useBoxes goes before
    // the boxes it refers to.
    test::TempDir dir;
    fs::path folder = dir / "Lang";
    plat::Registry registry{dir / "user.reg"};
    lang::LanguageScan scan;
    plat::ScriptedMessageBoxService boxes;
    plat::ScopedMessageBoxService useBoxes{boxes};
};

TEST_F(DlgLanguagesTest, ListsEveryFileAndChecksTheOtherVersion) {
    D dlg(nullptr);
    // The dialog has no time-out of its own, although the fixture sets 10000 for timed dialogs.
    EXPECT_EQ(dlg.GetTimeout(), 0);
    EXPECT_EQ(dlg.HelpKey(), L"languages");
    Run(dlg, [&] {
        CLanguagesListCtrl& list = dlg.List();
        // The file of the other version is listed too, not left out. The rows are Deutsch, Deutsch
        // alt and English wide, and later tests rely on these positions.
        ASSERT_EQ(list.GetItemCount(), 3);
        EXPECT_EQ(list.GetColumnTitle(0), L"Language");
        EXPECT_EQ(list.GetColumnTitle(1), L"Version");
        EXPECT_EQ(list.GetColumnTitle(2), L"Flags");
        EXPECT_EQ(list.GetItemText(0, 0), L"Deutsch");
        EXPECT_FALSE(list.GetCheck(0));
        EXPECT_EQ(list.GetItemText(1, 1), L"2.2");
        EXPECT_TRUE(list.GetCheck(1));
        EXPECT_EQ(list.GetItemText(2, 2), L"landscape");
        EXPECT_EQ(dlg.GetWindowText(), L"Languages");
    });
}

TEST_F(DlgLanguagesTest, OpeningOnceStopsTheOfferAtTheNextStart) {
    D dlg(nullptr);
    // No steps are needed: opening and closing is enough to clear the value that the fixture set
    // to 1.
    Run(dlg, [] {});
    // Starts at 1, so a read that fails cannot pass for the expected 0.
    std::uint32_t popup = 1;
    EXPECT_TRUE(registry.GetDword(Section(), lang::kPopupValue, popup));
    EXPECT_EQ(popup, 0u);
}

TEST_F(DlgLanguagesTest, DeleteAnsweredNoKeepsEverythingAndStaysOpen) {
    boxes.QueueAnswer(plat::IDNO);
    D dlg(nullptr);
    bool openAfter = false;
    const int result = Run(dlg, [&] {
        // Sends the button's command directly. The queued answer stands in for the pilot's, so the
        // state can be read on the next line.
        dlg.Send(plat::WM_COMMAND, plat::MakeWParam(D::kDeleteId, 0), 0);
        openAfter = dlg.IsCreated() && dlg.Widget()->isVisible();
    });
    EXPECT_TRUE(openAfter);
    EXPECT_EQ(result, plat::IDCANCEL);
    ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
    EXPECT_EQ(boxes.ShownBoxes()[0].text, L"Are you sure?");
    // This file was ticked when the dialog opened, so only the answer No kept it.
    EXPECT_TRUE(fs::exists(folder / "mZMOld.lng"));
    EXPECT_TRUE(fs::exists(folder / "mZMDeutsch.lng"));
}

TEST_F(DlgLanguagesTest, DeleteAnsweredYesDeletesTheCheckedFilesOnly) {
    boxes.QueueAnswer(plat::IDYES);
    D dlg(nullptr);
    const int result = Run(dlg, [&] {
        // Row 1 is already ticked by the dialog, so rows 1 and 2 are deleted and row 0 stays.
        dlg.List().SetCheck(2, true); // the pilot ticks the landscape file too
        dlg.Send(plat::WM_COMMAND, plat::MakeWParam(D::kDeleteId, 0), 0);
    });
    // A deletion closes the dialog with IDOK, while the answer No left it open.
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_FALSE(fs::exists(folder / "mZMOld.lng"));
    EXPECT_FALSE(fs::exists(folder / "mZMWide.lng"));
    EXPECT_TRUE(fs::exists(folder / "mZMDeutsch.lng"));
    std::wstring kept;
    // The remaining language is stored under its name with the path of its file; only the file
    // name is compared, as the folder is temporary.
    EXPECT_TRUE(registry.GetString(Section(), L"Deutsch", kept));
    EXPECT_EQ(fs::path(kept).filename(), "mZMDeutsch.lng");
}

// A language words the dialog itself: its caption and controls by template and control id.
TEST_F(DlgLanguagesTest, ALanguageTranslatesTheDialogsTexts) {
    std::wstring help;
    ASSERT_TRUE(ActivateLanguageFile((folder / "mZMDeutsch.lng").wstring(), help));
    // An empty notice means that the file loaded without a bad line.
    EXPECT_TRUE(TakeLanguageNotice().empty());
    {
        D dlg(nullptr);
        Run(dlg, [&] {
            EXPECT_EQ(dlg.GetWindowText(), L"Sprachen");
            EXPECT_EQ(dlg.GetItemText(D::kDeleteId), L"L\u00F6schen");
        });
    }
    // The first dialog is gone by now; the second is built after the switch and so shows the
    // built-in texts.
    ActivateBuiltInTexts();
    D dlg(nullptr);
    Run(dlg, [&] {
        EXPECT_EQ(dlg.GetWindowText(), L"Languages");
        EXPECT_EQ(dlg.GetItemText(D::kDeleteId), L"Delete");
    });
}

// A control without an id is worded by its row; a page's tab and a dialog without a string id
// for its caption by the template.
TEST_F(DlgLanguagesTest, AControlWithoutAnIdIsTranslatedByItsRow) {
    // A # before the number means a row of the template instead of a control id.
    Put("mZMRows.lng", "version=2.3\nlanguage=0x0407\nname=Zeilen\n"
                       "dialog.226.caption=Profil anlegen\n"
                       "dialog.226.#2=Profilname\n");
    std::wstring help;
    ASSERT_TRUE(ActivateLanguageFile((folder / "mZMRows.lng").wstring(), help));
    // Joining an empty name adds a trailing separator to the folder's path.
    CDlgAddProfile dlg(nullptr, (dir.path() / "").wstring());
    test::RunModal(dlg, [&] {
        EXPECT_EQ(dlg.GetWindowText(), L"Profil anlegen");
        // Without an id the label can only be found by its text, so the search uses the start that
        // the translation should have.
        EXPECT_EQ(test::LabelStartingWith(dlg.Widget(), L"Profil"), L"Profilname");
        // The rows the file does not name keep their built-in texts.
        EXPECT_EQ(dlg.GetItemText(CDlgAddProfile::kNewId), L"Create new profile");
    });
}

// A file with a missing, an unknown and a malformed line: the good lines are used, the
// built-in texts stand in for the rest, and the info strip names the file.
TEST_F(DlgLanguagesTest, ABadFileIsUsedWhereGoodAndNamedOnTheInfoStrip) {
    fs::copy_file(test::Fixture("languages/mZMBad.lng"), folder / "mZMBad.lng");
    std::wstring help;
    ASSERT_TRUE(ActivateLanguageFile((folder / "mZMBad.lng").wstring(), help));
    EXPECT_EQ(LoadStr(45326, L"Are you sure?"), L"Sicher?");
    // The file gives no usable text for this id, so LoadStr returns the one passed to it.
    EXPECT_EQ(LoadStr(45562, L"Unable to delete"), L"Unable to delete");
    {
        D dlg(nullptr);
        Run(dlg, [&] { EXPECT_EQ(dlg.GetItemText(D::kDeleteId), L"Delete"); });
    }
    CSettings settings{L"Settings"}; // the strip's font and time-out
    ScopedGlobal settingsGlobal{settings};
    settings.SetDefaults();
    plat::Window map;
    ASSERT_TRUE(map.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, true));
    // This call must not use up the notice, or the second one would have nothing to show.
    ShowPendingLanguageNotice(&map); // no strip yet: the notice waits
    CreateInfoStrip();
    ShowPendingLanguageNotice(&map);
    EXPECT_EQ(GetShownInfoId(), kInfoLanguage);
    ASSERT_NE(GetInfoStrip(), nullptr);
    const std::wstring shown = GetInfoStrip()->Text();
    // Finding the text at position 0 means that it starts so; the reason after the line number is
    // left open.
    EXPECT_EQ(shown.rfind(L"Bad language file mZMBad.lng: line 7: ", 0), 0u)
        << fs::path(shown).string();
    EXPECT_TRUE(TakeLanguageNotice().empty()); // said once
    // Destroyed while map and settings still exist, since map owns the strip's window.
    DestroyInfoStrip();

    // A file that cannot be used at all leaves the texts as they are and is named as well.
    Put("mZMNoHeader.lng", "string.45326=Nope\n");
    EXPECT_FALSE(ActivateLanguageFile((folder / "mZMNoHeader.lng").wstring(), help));
    // The earlier language stays active after the failure: this is its text, not the built-in one.
    EXPECT_EQ(LoadStr(45326, L"Are you sure?"), L"Sicher?");
    EXPECT_NE(TakeLanguageNotice().find(L"mZMNoHeader.lng"), std::wstring::npos);
}

// The tool makes a file of every built-in text, each marked: switched to it, the program's
// texts carry the mark, with nothing left over as a bad line.
TEST_F(DlgLanguagesTest, TheToolMakesAFileOfEveryBuiltInText) {
    // Climbs from the fixtures to the folder that holds scripts, which the tool also takes as its
    // root.
    const fs::path root = test::Fixture("").parent_path().parent_path().parent_path();
    const fs::path made = folder / "mZMMarked.lng";
    const test::ToolOutput run =
        test::RunTool({"python3", (root / "scripts" / "make-language").string(), "--root",
                       root.string(), "--mark", "#", "-o", made.string()});
    ASSERT_EQ(run.status, 0) << run.text;
    lang::LoadedLanguage loaded;
    // Loading and activating are separate steps here, so the list of issues can be checked before
    // any text changes.
    ASSERT_TRUE(lang::LoadLanguageFile(made.wstring(), loaded));
    EXPECT_TRUE(loaded.file.issues.empty()) << fs::path(loaded.Problems()).string();
    EXPECT_EQ(loaded.file.name, L"#English");
    ASSERT_TRUE(ActivateLanguage(loaded));
    EXPECT_EQ(LoadStr(45326, L"Are you sure?"), L"#Are you sure?");
    // With an empty text to fall back on, the result can only come from the file. The %s stays as
    // it is, since LoadStr fills in nothing.
    EXPECT_EQ(LoadStr(45562, L""), L"#Unable to delete %s language files. Are they in use?");
    D dlg(nullptr);
    Run(dlg, [&] {
        EXPECT_EQ(dlg.GetWindowText(), L"#Languages");
        EXPECT_EQ(dlg.GetItemText(D::kDeleteId), L"#Delete");
        EXPECT_EQ(dlg.List().GetColumnTitle(0), L"#Language");
    });
}

TEST_F(DlgLanguagesTest, Snapshots) {
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        // The size is set before the dialog is built, so that it is laid out for it; teardown
        // resets the screen.
        plat::Screen::SetSize(w, h);
        D dlg(nullptr);
        Run(dlg, [&] {
            EXPECT_TRUE(
                test::WriteSnapshot(test::Picture(dlg.Widget()),
                                    "DlgLanguages_" + std::to_string(w) + "x" + std::to_string(h)));
        });
    }
}

} // namespace
