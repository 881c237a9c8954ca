/*
 * Checks how profile files are found, chosen, deleted and created, working on a temporary folder
 * and an in-memory registry store that names it. A test writes its files with Profile(), sets the
 * registry values that matter, and then calls the folder and name helpers directly or runs a modal
 * dialog. A modal call returns after the dialog has closed, so the input is handed to Later()
 * beforehand; its lambda reads the widgets, presses the buttons and leaves results in locals that
 * are compared afterwards. Message boxes go to a scripted service that answers them and records
 * their text and type. The add-profile tests build on the same fixture and put an XML store in
 * place as a second global.
 */
#include "config/settings/Settings.h"
#include "config/store/ZelXmlConfig.h"
#include "core/base/Globals.h"
#include "platform/gui/dialog/SoftKeyBar.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "support/DialogDriving.h"
#include "support/FakeClock.h"
#include "support/MemConfig.h"
#include "support/RegSandbox.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"
#include "ui/DlgAddProfile.h"
#include "ui/DlgSelectProfile.h"
#include "ui/ProfileFiles.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test::Later;

// Widens byte by byte, so the result equals the path as long as the path is ASCII. A two-byte
// UTF-8 letter would come out as two wide characters.
std::wstring W(const fs::path& p) {
    const std::string s = p.string();
    return std::wstring(s.begin(), s.end());
}

// The default content for Profile(): a document with the CONFIG root that ListProfiles() accepts.
// Tests of rejected files pass a text of their own instead.
constexpr const char* kProfileText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n"
                                     "\t<Version>\r\n\t\t<VERSION>2.3</VERSION>\r\n\t</Version>\r\n"
                                     "</CONFIG>\r\n";

// A profile folder with the registry store that names it, as at start-up: no settings yet.
class ProfileDialogTest : public ::testing::Test {
protected:
    // The timeout settings, the main frame and the XML flag are static, so a value left by an
    // earlier test would still hold here. The registry entry points the code under test at the
    // temporary folder.
    void SetUp() override {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        CDlgSelectProfile::SetXmlUsable(true);
        registry.PutString(L"Config", L"ConfigFolder", Folder());
    }
    // The XML flag goes back because one test clears it. Widgets handed to deleteLater() are
    // deleted here, while the fixture's members still exist, and not during a later test; the null
    // receiver covers objects of the whole thread.
    void TearDown() override {
        CDlgSelectProfile::SetXmlUsable(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The profile folder as the program writes it: with its delimiter.
    std::wstring Folder() const { return W(dir.path()) + L"/"; }
    void Profile(const std::string& file, const char* text = kProfileText) const {
        test::WriteFileBytes(dir / file, text);
    }
    // Lists subfolders as well as files, so a stray folder would also show up in a comparison.
    std::vector<std::string> FilesOnDisk() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        // The directory iterator gives no fixed order. The sort is by byte value, so capitals come
        // before small letters: "PROFILE1.XML" stands before "profile2.xml" in the expected lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Order matters from here down: members are destroyed in reverse, so useRegistry goes before
    // the registry it refers to, and useBoxes before boxes.
    test::RegSandbox sandbox;
    test::TempDir dir;
    test::MemConfig registry{L"RegConfig"};
    ScopedGlobal useRegistry{registry};
    plat::ScriptedMessageBoxService boxes;
    plat::ScopedMessageBoxService useBoxes{boxes};
};

// ---- the profile files ------------------------------------------------------------------

TEST_F(ProfileDialogTest, OnlyXmlFilesWithTheConfigRootAreProfilesInNameOrder) {
    Profile("b.xml");
    Profile("A.XML");
    Profile("c.Xml");
    Profile("notes.txt");
    // From here on the entries look like profiles but must not be listed: another root element, a
    // tag cut off in the middle, a CONFIG root that comes after a comment without an XML
    // declaration, and a folder whose name ends in ".xml".
    Profile("tasks.xml", "<?xml version=\"1.0\"?><TASKS></TASKS>");
    Profile("broken.xml", "<CONF");
    Profile("config2.xml", "<!-- a comment first --><CONFIG a=\"1\"></CONFIG>");
    fs::create_directory(dir / "folder.xml");
    const std::vector<ProfileEntry> profiles = ListProfiles(Folder());
    std::vector<std::wstring> names;
    std::vector<std::wstring> files;
    for (const ProfileEntry& p : profiles) {
        names.push_back(p.name);
        files.push_back(p.file);
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"A", L"b", L"c"}));
    EXPECT_EQ(files, (std::vector<std::wstring>{L"A.XML", L"b.xml", L"c.Xml"}));
    // The search ignores case and gives the position in the list: A is 0, so "B.XML" finds b.xml
    // at 1. An absent file gives -1.
    EXPECT_EQ(FindProfile(profiles, L"B.XML"), 1);
    EXPECT_EQ(FindProfile(profiles, L"d.xml"), -1);
    // A folder that does not exist counts as one without profiles; the caller gets an empty list
    // and no error.
    EXPECT_TRUE(ListProfiles(Folder() + L"missing/").empty());
}

// A store without a ConfigFolder entry and a null store both lead to the same fallback below the
// sandbox folder.
TEST_F(ProfileDialogTest, TheFolderComesFromTheRegistryOrTheDocuments) {
    EXPECT_EQ(LocateProfileFolder(&registry), Folder());
    test::MemConfig empty{L"Empty"};
    const std::wstring documents = W(sandbox.Dir() / "data" / "mZelmar") + L"/";
    EXPECT_EQ(LocateProfileFolder(&empty), documents);
    EXPECT_EQ(LocateProfileFolder(nullptr), documents);
    // Once the nested folder exists it is preferred to the outer one, although the store and the
    // call are the same as before.
    fs::create_directories(sandbox.Dir() / "data" / "mZelmar" / "mZelmar");
    EXPECT_EQ(LocateProfileFolder(&empty), documents + L"mZelmar/");
    // A configured folder without its delimiter gets one.
    registry.PutString(L"Config", L"ConfigFolder", W(dir.path()));
    EXPECT_EQ(LocateProfileFolder(&registry), Folder());
}

// The configured name counts only if that file is in the folder; otherwise the answer is
// Default.xml, which need not exist either. The match ignores case and the result has the spelling
// on disk, so "CLUB.XML" comes back as "Club.xml".
TEST_F(ProfileDialogTest, TheConfiguredFileOrDefaultXml) {
    EXPECT_EQ(ConfiguredProfileFile(&registry, Folder()), L"Default.xml");
    registry.PutString(L"Config", L"ConfigFile", L"Club.xml");
    EXPECT_EQ(ConfiguredProfileFile(&registry, Folder()), L"Default.xml"); // missing
    Profile("Club.xml");
    EXPECT_EQ(ConfiguredProfileFile(&registry, Folder()), L"Club.xml");
    registry.PutString(L"Config", L"ConfigFile", L"CLUB.XML"); // as the handheld spelled it
    EXPECT_EQ(ConfiguredProfileFile(&registry, Folder()), L"Club.xml");
}

TEST_F(ProfileDialogTest, TypedNamesThatStayFileNamesOfTheFolder) {
    struct Case {
        std::wstring name;
        ProfileNameFault fault;
    };
    // Where a name breaks two rules, the table fixes which one is reported: "../Club" has a slash
    // and two dots and is a Separator fault, while "." and ".." end in a dot like "trailing." but
    // are Parent faults. The length limit counts UTF-8 bytes including the extension still to be
    // added: 251 + 4 = 255 fits, 252 + 4 = 256 does not, and 127 two-byte letters give 254 + 4 =
    // 258.
    const Case cases[] = {
        {L"Club", ProfileNameFault::None},
        {L"Club 2023.xml", ProfileNameFault::None},
        {L"\u00c4lpler", ProfileNameFault::None},
        {L"", ProfileNameFault::Empty},
        {L"../Club", ProfileNameFault::Separator},
        {L"a/b", ProfileNameFault::Separator},
        {L"a\\b", ProfileNameFault::Separator},
        {L"..", ProfileNameFault::Parent},
        {L".", ProfileNameFault::Parent},
        {L"a..b", ProfileNameFault::Parent},
        {L"tab\there", ProfileNameFault::Control},
        {L"line\nbreak", ProfileNameFault::Control},
        {L"del\x7f", ProfileNameFault::Control},
        {L"CON", ProfileNameFault::Reserved},
        {L"nul.xml", ProfileNameFault::Reserved},
        {L"com1", ProfileNameFault::Reserved},
        {L"LPT9.txt", ProfileNameFault::Reserved},
        {L"what?", ProfileNameFault::Reserved},
        {L"a:b", ProfileNameFault::Reserved},
        {L"trailing.", ProfileNameFault::Reserved},
        {L"trailing ", ProfileNameFault::Reserved},
        {std::wstring(251, L'x'), ProfileNameFault::None}, // 255 bytes with ".XML"
        {std::wstring(252, L'x'), ProfileNameFault::TooLong},
        {std::wstring(127, L'\u00e4'), ProfileNameFault::TooLong}, // 254 bytes + 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "name of " << c.name.size() << " characters");
        EXPECT_EQ(CheckProfileName(c.name), c.fault);
    }
    // A name that already ends in ".xml", in whatever case, is left as typed. Other endings are
    // taken as part of the name, so "Club.2023" gets ".XML" appended.
    EXPECT_EQ(ProfileFileName(L"Club"), L"Club.XML");
    EXPECT_EQ(ProfileFileName(L"Club.xml"), L"Club.xml");
    EXPECT_EQ(ProfileFileName(L"Club.XmL"), L"Club.XmL");
    EXPECT_EQ(ProfileFileName(L"Club.2023"), L"Club.2023.XML");
}

// ---- the selection dialog ---------------------------------------------------------------

// Ends any selection dialog that opens, so that a test expecting none cannot hang.
class NoDialogGuard {
public:
    // The timer fires only while an event loop runs. If LocateProfile() returns without opening a
    // dialog, nothing happens and shown stays false; if it opens one, the dialog's own loop
    // delivers the timeout and the dialog is cancelled. The lambda keeps references to the guard
    // and the dialog, so the dialog must outlive the guard.
    explicit NoDialogGuard(CDlgSelectProfile& dialog) {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &dialog] {
            if (dialog.IsCreated()) {
                shown = true;
                dialog.EndDialog(plat::IDCANCEL);
            }
        });
        m_timer.start();
    }
    bool shown = false;

private:
    QTimer m_timer;
};

// LocateProfile where no dialog may appear.
ProfileChoice LocateWithoutAsking() {
    CDlgSelectProfile dialog(nullptr);
    // Declared after the dialog so that it is destroyed first; its timer must not fire on a dialog
    // that is gone.
    NoDialogGuard guard(dialog);
    ProfileChoice choice;
    choice.result = dialog.LocateProfile(choice.folder, choice.file);
    EXPECT_FALSE(guard.shown);
    return choice;
}

TEST_F(ProfileDialogTest, OneProfileIsTakenWithoutAsking) {
    // The configured file does not exist, which would matter with several profiles; with a single
    // one in the folder, that one is taken whatever the setting says.
    registry.PutString(L"Config", L"ConfigFile", L"Missing.xml");
    Profile("Club.xml");
    const ProfileChoice choice = LocateWithoutAsking();
    EXPECT_EQ(choice.result, 1);
    EXPECT_EQ(choice.folder, Folder());
    EXPECT_EQ(choice.file, L"Club.xml");
}

TEST_F(ProfileDialogTest, NoProfileOrNoXmlMeansDefaultXmlWithoutAsking) {
    const ProfileChoice none = LocateWithoutAsking();
    EXPECT_EQ(none.result, 1);
    EXPECT_EQ(none.Path(), Folder() + L"Default.xml");
    // Two profiles would normally bring up the selection. With XML marked unusable the folder's
    // content no longer counts, and Default.xml is returned although there is no such file.
    Profile("A.xml");
    Profile("B.xml");
    CDlgSelectProfile::SetXmlUsable(false);
    const ProfileChoice noXml = LocateWithoutAsking();
    EXPECT_EQ(noXml.result, 1);
    EXPECT_EQ(noXml.file, L"Default.xml");
}

TEST_F(ProfileDialogTest, WithTheConfiguredFileMissingTheLastProfileIsSelected) {
    Profile("Alps.xml");
    Profile("Club.xml");
    Profile("Coast.XML");
    // The name matches none of the three files, so the preselection falls to the end of the list,
    // Coast, and "Select" returns it.
    registry.PutString(L"Config", L"ConfigFile", L"Gone.xml");
    CDlgSelectProfile dialog(nullptr);
    QStringList shown;
    QString selected;
    Later([&] {
        auto* list = dialog.GetItem<QListWidget>(CDlgSelectProfile::kListId);
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) {
            shown << list->item(i)->text();
        }
        // A list without a current item yields an empty string, which fails the comparison below
        // instead of dereferencing null inside the dialog.
        selected = list->currentItem() != nullptr ? list->currentItem()->text() : QString();
        EXPECT_FALSE(dialog.IsFullScreen());
        EXPECT_EQ(dialog.MenuBar(), nullptr);
        EXPECT_EQ(dialog.GetWindowText(), L"Zelmar Roroze Profiles");
        EXPECT_TRUE(dialog.GetDlgItem(CDlgSelectProfile::kListId)->font().bold());
        EXPECT_TRUE(test::WriteSnapshot(test::Picture(dialog.Widget()), "DlgSelectProfile"));
        dialog.GetItem<QPushButton>(plat::IDOK)->click(); // "Select"
    });
    std::wstring folder;
    std::wstring file;
    EXPECT_EQ(dialog.LocateProfile(folder, file), 1);
    EXPECT_EQ(shown, (QStringList{"Alps", "Club", "Coast"}));
    EXPECT_EQ(selected, QStringLiteral("Coast"));
    EXPECT_EQ(folder, Folder());
    EXPECT_EQ(file, L"Coast.XML"); // as spelled on disk
}

TEST_F(ProfileDialogTest, TheKeysChooseAnotherProfile) {
    Profile("Alps.xml");
    Profile("Club.xml");
    Profile("Coast.xml");
    registry.PutString(L"Config", L"ConfigFile", L"alps.XML"); // found in any case
    CDlgSelectProfile dialog(nullptr);
    QString first;
    Later([&] {
        auto* list = dialog.GetItem<QListWidget>(CDlgSelectProfile::kListId);
        first = list->currentItem()->text();
        list->setFocus();
        // Starting from Alps, the first press moves to Club and the second to Coast. Return then
        // goes to the dialog's widget, not to the list, and accepts the current row.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(dialog.Widget(), Qt::Key_Return);
    });
    std::wstring folder;
    std::wstring file;
    EXPECT_EQ(dialog.LocateProfile(folder, file), 1);
    EXPECT_EQ(first, QStringLiteral("Alps"));
    EXPECT_EQ(file, L"Coast.xml");
}

TEST_F(ProfileDialogTest, ExitAndEscapeLeaveWithNothingChosen) {
    Profile("A.xml");
    Profile("B.xml");
    for (const bool escape : {false, true}) {
        CDlgSelectProfile dialog(nullptr);
        Later([&] {
            if (escape) {
                QTest::keyClick(dialog.Widget(), Qt::Key_Escape);
            } else {
                dialog.GetItem<QPushButton>(plat::IDCANCEL)->click(); // "Exit"
            }
        });
        // Filled beforehand so that the checks below prove that leaving the dialog clears both
        // strings; empty ones would pass even if nothing were written.
        std::wstring folder = L"x";
        std::wstring file = L"y";
        EXPECT_EQ(dialog.LocateProfile(folder, file), plat::IDCANCEL);
        EXPECT_TRUE(folder.empty());
        EXPECT_TRUE(file.empty());
    }
}

TEST_F(ProfileDialogTest, WithoutInputTheSelectedProfileIsTakenAfterTenSeconds) {
    test::FakeClock clock(1000);
    Profile("A.xml");
    Profile("B.xml");
    registry.PutString(L"Config", L"ConfigFile", L"A.xml");
    int timeout = 0;
    Later([&] {
        // ChooseProfile() creates its dialog itself, so the test has no object to ask and gets
        // hold of it as the currently timed dialog.
        CTimeoutDialog* open = CTimeoutDialog::TimedDialog();
        ASSERT_NE(open, nullptr);
        timeout = open->GetTimeout();
        // The elapsed time must exceed the timeout. The clock goes from 1000 to 11000, exactly
        // 10000 ms, and the dialog stays; at 11001 the next tick closes it with the preselected
        // A.xml.
        clock.Advance(10000);
        CTimeoutDialog::TickTimedDialog(0); // exactly ten seconds: not yet
        // Delivers whatever the tick may have posted, so that a dialog closing too early would be
        // noticed by the next check.
        QCoreApplication::processEvents();
        EXPECT_TRUE(open->IsCreated());
        clock.Advance(1);
        CTimeoutDialog::TickTimedDialog(0);
    });
    const ProfileChoice choice = ChooseProfile(nullptr);
    EXPECT_EQ(timeout, 10000);
    EXPECT_EQ(choice.result, 1);
    EXPECT_EQ(choice.file, L"A.xml");
}

TEST_F(ProfileDialogTest, DeleteAsksRemovesTheFileAndSelectsTheFirst) {
    Profile("A.xml");
    Profile("B.xml");
    Profile("C.xml");
    registry.PutString(L"Config", L"ConfigFile", L"B.xml");
    // Three answers for four clicks on Delete. "No" leaves 3 profiles, the first "Yes" removes B
    // and leaves 2, the second removes A and leaves 1; the fourth click finds a single profile and
    // asks nothing. That is why the counts are 3, 2, 1, 1 and three boxes were shown.
    boxes.QueueAnswer(plat::IDNO);
    boxes.QueueAnswer(plat::IDYES);
    boxes.QueueAnswer(plat::IDYES);
    CDlgSelectProfile dialog(nullptr);
    std::vector<int> counts;
    QStringList selected;
    Later([&] {
        auto* list = dialog.GetItem<QListWidget>(CDlgSelectProfile::kListId);
        auto* remove = dialog.GetItem<QPushButton>(CDlgSelectProfile::kDeleteId);
        remove->click(); // "No": nothing happens
        counts.push_back(list->count());
        remove->click(); // B goes, A is selected
        counts.push_back(list->count());
        selected << list->currentItem()->text();
        remove->click(); // A goes: one left
        counts.push_back(list->count());
        remove->click(); // refused without a question
        counts.push_back(list->count());
        selected << list->currentItem()->text();
        dialog.GetItem<QPushButton>(plat::IDOK)->click();
    });
    std::wstring folder;
    std::wstring file;
    // The returned file must be one that survived the deletions: the configured B.xml is gone by
    // now, and the result is the remaining selection, C.xml.
    EXPECT_EQ(dialog.LocateProfile(folder, file), 1);
    EXPECT_EQ(counts, (std::vector<int>{3, 2, 1, 1}));
    EXPECT_EQ(selected, (QStringList{"A", "C"}));
    ASSERT_EQ(boxes.ShownBoxes().size(), 3u);
    EXPECT_EQ(boxes.ShownBoxes()[0].text, L"Are you sure?");
    EXPECT_EQ(boxes.ShownBoxes()[0].type,
              plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2);
    EXPECT_EQ(FilesOnDisk(), std::vector<std::string>{"C.xml"});
    EXPECT_EQ(file, L"C.xml");
}

TEST_F(ProfileDialogTest, EnterOnTheDeleteQuestionKeepsTheProfile) {
    Profile("A.xml");
    Profile("B.xml");
    registry.PutString(L"Config", L"ConfigFile", L"B.xml");
    // No answer queued: the box gives its default button's answer, as Enter does.
    CDlgSelectProfile dialog(nullptr);
    int count = 0;
    Later([&] {
        dialog.GetItem<QPushButton>(CDlgSelectProfile::kDeleteId)->click();
        count = dialog.GetItem<QListWidget>(CDlgSelectProfile::kListId)->count();
        dialog.GetItem<QPushButton>(plat::IDOK)->click();
    });
    std::wstring folder;
    std::wstring file;
    EXPECT_EQ(dialog.LocateProfile(folder, file), 1);
    ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
    // The question makes its second button, "No", the default, so a hasty Enter costs no file:
    // both are still listed and on disk.
    EXPECT_EQ(boxes.ShownBoxes()[0].answer, plat::IDNO);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(FilesOnDisk(), (std::vector<std::string>{"A.xml", "B.xml"}));
    EXPECT_EQ(file, L"B.xml");
}

// ---- the add-profile dialog -------------------------------------------------------------

class AddProfileTest : public ProfileDialogTest {
protected:
    // Types the name into the dialog and presses Enter; the dialog's result and what the
    // message boxes said. A dialog that stays open is cancelled with Escape.
    int Add(const std::wstring& name, bool createNew, std::wstring* created = nullptr) {
        // Returns IDOK for an accepted name. For a refused one the result is IDCANCEL, because the
        // lambda closes the still open dialog with Escape; without that, DoModal() would not
        // return.
        CDlgAddProfile dialog(nullptr, Folder());
        Later([&] {
            if (createNew) {
                dialog.GetItem<QRadioButton>(CDlgAddProfile::kNewId)->click();
            }
            auto* edit = dialog.GetItem<QLineEdit>(CDlgAddProfile::kNameId);
            edit->setFocus();
            // The field opens with a suggested name, which has to go first, or the test name would
            // be added to it. For an empty name the field simply stays empty.
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            edit->insert(QString::fromStdWString(name)); // also characters no key types
            // Return is handled before keyClick() comes back, including a message box. A higher
            // count afterwards therefore means that the name was refused; an unchanged one means
            // that the dialog has accepted it.
            const std::size_t before = boxes.ShownBoxes().size();
            QTest::keyClick(edit, Qt::Key_Return);
            if (boxes.ShownBoxes().size() != before) {
                QTest::keyClick(dialog.Widget(), Qt::Key_Escape); // refused: still open
            }
        });
        const int result = dialog.DoModal();
        if (created != nullptr) {
            *created = dialog.CreatedFile();
        }
        return result;
    }
    // The dialog receives just a parent and a folder, so the store it saves through is the global
    // one. Tests exchange it by putting another ScopedGlobal on top, as the failing save does.
    CZelXmlConfig xml{L"XmlConfig"};
    ScopedGlobal useXml{xml};
};

TEST_F(AddProfileTest, SuggestsTheFirstFreeProfileName) {
    Profile("PROFILE1.XML");
    Profile("profile2.xml"); // taken in any case
    // The suggestion is the lowest number not in use: 1 and 2 are taken, whatever the case of
    // their file names, so 3 follows.
    EXPECT_EQ(SuggestProfileName(Folder()), L"PROFILE3");
    CDlgAddProfile dialog(nullptr, Folder());
    EXPECT_FALSE(dialog.IsFullScreen());
    EXPECT_EQ(dialog.GetTimeout(), 0);
    EXPECT_EQ(dialog.HelpKey(), L"addprofile");
    std::wstring shown;
    int checked = 0;
    Later([&] {
        shown = dialog.GetItemText(CDlgAddProfile::kNameId);
        checked = dialog.GetCheckedRadioButton(CDlgAddProfile::kCopyId, CDlgAddProfile::kNewId);
        EXPECT_NE(dialog.SoftKeyFor(plat::IDOK), nullptr);
        EXPECT_TRUE(test::WriteSnapshot(test::Picture(dialog.Widget()), "DlgAddProfile"));
        dialog.SoftKeyFor(plat::IDCANCEL)->click();
    });
    // Cancelling must not create the suggested file; the folder still holds the two profiles from
    // the start.
    EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(shown, L"PROFILE3");
    EXPECT_EQ(checked, CDlgAddProfile::kCopyId);
    EXPECT_EQ(FilesOnDisk(), (std::vector<std::string>{"PROFILE1.XML", "profile2.xml"}));
}

TEST_F(AddProfileTest, GoodNamesBecomeNewEmptyProfiles) {
    struct Case {
        std::wstring typed;
        std::string file;
    };
    const Case cases[] = {
        {L"Club", "Club.XML"},
        {L"Alps.xml", "Alps.xml"},
        {L"Coast.Xml", "Coast.Xml"},
        {L"Club.2023", "Club.2023.XML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Fresh in each pass, so a name left over from the previous case cannot satisfy the check.
        std::wstring created;
        EXPECT_EQ(Add(c.typed, true, &created), plat::IDOK);
        EXPECT_EQ(created, std::wstring(c.file.begin(), c.file.end()));
        const std::string text = test::ReadFileBytes(dir / c.file);
        EXPECT_NE(text.find("<CONFIG>"), std::string::npos);
        EXPECT_NE(text.find("2.3"), std::string::npos);
    }
    EXPECT_TRUE(boxes.ShownBoxes().empty());
    // Each is a profile of the folder now.
    EXPECT_EQ(ListProfiles(Folder()).size(), 4u);
}

TEST_F(AddProfileTest, RefusedNamesSayWhyAndLeaveNoFile) {
    Profile("PROFILE1.XML");
    struct Case {
        std::wstring typed;
        std::wstring message;
    };
    // The message shows the path as typed, "profile1.xml", although the file on disk is
    // PROFILE1.XML: the check for an existing file ignores case.
    const std::wstring path1 = Folder() + L"profile1.xml";
    const Case cases[] = {
        {L"", L"Failed to save file \"\" (45316)!"},
        {L"../Escape", L"Failed to save file \"../Escape\" (45316)!"},
        {L"sub/Club", L"Failed to save file \"sub/Club\" (45316)!"},
        {L"..", L"Failed to save file \"..\" (45316)!"},
        {L"bell\aname", L"Failed to save file \"bell name\" (45316)!"},
        {L"NUL", L"Failed to save file \"NUL\" (45316)!"},
        {L"what?", L"Failed to save file \"what?\" (45316)!"},
        {std::wstring(300, L'x'),
         L"Failed to save file \"" + std::wstring(300, L'x') + L"\" (45316)!"},
        {L"profile1.xml", L"File \"" + path1 + L"\" already exists (45328)!"},
    };
    // Badly formed names are quoted as typed, without the folder, and a control character is shown
    // as a space: the bell in the fifth case becomes "bell name". An existing file is reported
    // with its full path.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // Drops the previous case's box, so that the count of one and index 0 below refer to the
        // current name.
        boxes.Clear();
        EXPECT_EQ(Add(c.typed, true), plat::IDCANCEL); // still open after the message
        ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
        EXPECT_EQ(boxes.ShownBoxes()[0].text, c.message);
        EXPECT_EQ(boxes.ShownBoxes()[0].type & plat::MB_ICONMASK, 0u);
    }
    EXPECT_EQ(FilesOnDisk(), std::vector<std::string>{"PROFILE1.XML"});
    // Had "../Escape" been accepted, its file would lie one level up, where FilesOnDisk() does not
    // look.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "Escape.XML"));
}

TEST_F(AddProfileTest, ACopyHoldsTheCurrentSettings) {
    CSettings settings(L"Settings");
    ScopedGlobal useSettings(settings);
    // A value to recognise again. It is set in memory, not in a file, so finding it in the copy
    // shows that the current settings were written out.
    settings.system.dialogTimeout = 7000;
    std::wstring created;
    EXPECT_EQ(Add(L"Copy", false, &created), plat::IDOK);
    EXPECT_EQ(created, L"Copy.XML");
    // A separate store reads the file back, so the value comes from disk and not from the memory
    // of the store that saved it. The default of 0 would give away a missing key.
    CZelXmlConfig reread(L"Reread");
    ASSERT_NE(reread.Open(Folder() + L"Copy.XML"), 0);
    EXPECT_EQ(reread.GetInt(L"System", L"DialogTimeout", 0), 7000);
    EXPECT_EQ(settings.GetConfig(), &xml); // the settings now use the XML store
}

TEST_F(AddProfileTest, AFailedSaveLeavesNoFileBehind) {
    // A store whose document cannot be written.
    test::MemConfig failing{L"XmlConfig"};
    // The name passes the checks and the failure comes from the save itself, so the message below
    // has the full path with the extension added, not the text as typed.
    failing.SetSaveResult(false);
    ScopedGlobal useFailing(failing);
    EXPECT_EQ(Add(L"Club", true), plat::IDCANCEL);
    ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
    EXPECT_EQ(boxes.ShownBoxes()[0].text,
              L"Failed to save file \"" + Folder() + L"Club.XML\" (45316)!");
    EXPECT_TRUE(FilesOnDisk().empty());

    // A copy without settings to copy fails the same way.
    boxes.Clear();
    // Takes the failing store's place, so what goes wrong next is due to the absent settings and
    // not to the save. The last step uses this store too and succeeds, since a new empty profile
    // needs no settings.
    CZelXmlConfig real{L"XmlConfig"};
    ScopedGlobal useReal(real);
    EXPECT_EQ(Add(L"Club", false), plat::IDCANCEL);
    EXPECT_EQ(boxes.ShownBoxes().size(), 1u);
    EXPECT_TRUE(FilesOnDisk().empty());

    // And the name is free for the next try.
    boxes.Clear();
    EXPECT_EQ(Add(L"Club", true), plat::IDOK);
    EXPECT_EQ(FilesOnDisk(), std::vector<std::string>{"Club.XML"});
}

} // namespace
