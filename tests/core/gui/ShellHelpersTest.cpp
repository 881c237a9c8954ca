#include "core/gui/ShellHelpers.h"
#include "core/base/Installed.h"
#include "core/gui/AppLinks.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/dialog/SoftKeyBar.h"
#include "platform/gui/services/InstalledHelp.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedHelp.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/gui/window/Window.h"
#include "platform/os/Folders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The program's links as the help tests set them: the settings' help file reference (none
// without settings) and a count of the dialog time-outs switched off.
class HelpLinks : public AppLinks {
public:
    std::wstring reference;
    bool withSettings = true;
    int timeoutsDisabled = 0;

    std::wstring HelpFileReference() override { return withSettings ? reference : L""; }
    void DisableDialogTimeout() override { ++timeoutsDisabled; }
};

// Help through the scripted service: nothing is ever opened or started, and the test sees
// what reached the service.
class ShowHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A help file of this test program's own, in the program folder.
        m_name = "help-" + std::to_string(::getpid()) + ".htm";
        m_helpFile = plat::ProgramFolder() / m_name;
        test::WriteFileBytes(m_helpFile, "<html></html>");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove(m_helpFile, ec);
        fs::remove(m_link, ec);
        if (!m_above.empty()) {
            fs::remove(m_above, ec);
        }
    }
    void Reference(const std::string& reference) {
        m_links.reference = std::wstring(reference.begin(), reference.end());
    }

    HelpLinks m_links;
    ScopedInstall<AppLinks> m_useLinks{m_links};
    bool& m_withSettings = m_links.withSettings;
    int& m_timeoutsDisabled = m_links.timeoutsDisabled;
    std::string m_name;
    fs::path m_helpFile;
    fs::path m_link;
    fs::path m_above;
    plat::ScriptedHelpService m_help;
    plat::ScopedHelpService m_helpScope{m_help};
    plat::ScriptedMessageBoxService m_boxes;
    plat::ScopedMessageBoxService m_boxScope{m_boxes};
};

TEST_F(ShowHelpTest, OpensTheHelpFileOfTheProgramFolderAtTheTopic) {
    Reference("file:" + m_name);
    EXPECT_TRUE(ShowHelp(L"wind"));
    EXPECT_TRUE(ShowHelp(L""));
    ASSERT_EQ(m_help.Topics().size(), 2u);
    EXPECT_EQ(m_help.Topics()[0], L"wind");
    EXPECT_EQ(m_help.Topics()[1], L"");
    EXPECT_EQ(m_timeoutsDisabled, 2);
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());

    Reference(m_helpFile.string()); // an absolute path into the program folder
    EXPECT_TRUE(ShowHelp(L"task"));
}

TEST_F(ShowHelpTest, RefusesEverythingOutsideTheProgramFolder) {
    test::TempDir outside;
    test::WriteFileBytes(outside / "evil.htm", "x");
    m_link = plat::ProgramFolder() / ("link-" + std::to_string(::getpid()) + ".htm");
    fs::create_symlink(outside / "evil.htm", m_link);
    // A help file beside the program folder is still outside it.
    m_above = plat::ProgramFolder().parent_path() / m_name;
    test::WriteFileBytes(m_above, "x");

    const std::string references[] = {
        "file:" + (outside / "evil.htm").string(),
        (outside / "evil.htm").string(),
        "file:../" + m_name,
        "file:" + m_link.filename().string(), // a link leading out of the folder
        "file:missing-help.htm",              // no such file
        "file:.",                             // the folder itself
        "file:" + m_name + "#main",           // not a file name
        "file:" + m_name + "; rm -rf ~",      // shell words never reach anything
    };
    for (const std::string& reference : references) {
        SCOPED_TRACE(reference);
        Reference(reference);
        EXPECT_FALSE(ShowHelp(L"wind"));
    }
    // Topics that are not plain words.
    Reference("file:" + m_name);
    for (const wchar_t* topic : {L"a b", L"x;reboot", L"../../etc", L"$(id)", L"t#u"}) {
        EXPECT_FALSE(ShowHelp(topic));
    }
    EXPECT_TRUE(m_help.Topics().empty());
    EXPECT_EQ(m_timeoutsDisabled, 0);
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
}

TEST_F(ShowHelpTest, WithoutReferenceSaysNoHelpFound) {
    Reference("");
    EXPECT_FALSE(ShowHelp(L"wind"));
    m_withSettings = false;
    EXPECT_FALSE(ShowHelp(L"wind"));
    ASSERT_EQ(m_boxes.ShownBoxes().size(), 2u);
    EXPECT_EQ(m_boxes.ShownBoxes()[0].text, L"No help found!");
    EXPECT_EQ(m_timeoutsDisabled, 2);
    EXPECT_TRUE(m_help.Topics().empty());
}

TEST_F(ShowHelpTest, AFailingViewerKeepsTheTimeout) {
    Reference("file:" + m_name);
    m_help.SetResult(false);
    EXPECT_FALSE(ShowHelp(L"wind"));
    EXPECT_EQ(m_help.Topics().size(), 1u);
    EXPECT_EQ(m_timeoutsDisabled, 0);
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
}

TEST(ShellHelpersTest, DialogTimeoutSwitch) {
    HelpLinks links;
    const int& calls = links.timeoutsDisabled;
    {
        ScopedInstall<AppLinks> useLinks{links};
        DisableDialogTimeout(false);
        EXPECT_EQ(calls, 0);
        DisableDialogTimeout(true);
        EXPECT_EQ(calls, 1);
    }
    DisableDialogTimeout(true); // no frame: nothing
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(IsTimeoutSuspended());
}

class AppKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        HardwareKeyFlags().fill(0);
        HardwareKeyFlags()[0xC1] = 1;
        HardwareKeyFlags()[0xC3] = 1;
        ASSERT_TRUE(m_a.Create(nullptr, ScreenRect{0, 0, 10, 10}, 0, false));
        ASSERT_TRUE(m_b.Create(nullptr, ScreenRect{0, 0, 10, 10}, 0, false));
    }
    void TearDown() override {
        if (m_a.IsCreated()) {
            SetAppKeys(&m_a, false);
        }
        HardwareKeyFlags().fill(0);
    }
    plat::Window m_a;
    plat::Window m_b;
};

TEST_F(AppKeysTest, ClaimReleaseAndHandOver) {
    SetAppKeys(&m_a, true);
    EXPECT_EQ(GetAppKeysHolder(), m_a.Handle());
    EXPECT_EQ(AppKeyWindow(0xC1), &m_a);
    EXPECT_EQ(AppKeyWindow(0xC3), &m_a);
    EXPECT_EQ(AppKeyWindow(0xC2), nullptr); // the device lacks it
    EXPECT_EQ(AppKeyWindow(0x41), nullptr); // no application button

    SetAppKeys(&m_b, true); // taken away from a
    EXPECT_EQ(GetAppKeysHolder(), m_b.Handle());
    EXPECT_EQ(AppKeyWindow(0xC1), &m_b);

    SetAppKeys(&m_b, false); // released only
    EXPECT_EQ(GetAppKeysHolder(), plat::kNoWindow);
    EXPECT_EQ(AppKeyWindow(0xC1), nullptr);

    plat::Window dead;
    SetAppKeys(&m_a, true);
    SetAppKeys(&dead, true); // not alive: nothing changes
    SetAppKeys(nullptr, true);
    EXPECT_EQ(GetAppKeysHolder(), m_a.Handle());

    m_a.Destroy(); // a destroyed holder is not handed keys
    EXPECT_EQ(AppKeyWindow(0xC1), nullptr);
    SetAppKeys(&m_b, false);
    EXPECT_EQ(GetAppKeysHolder(), plat::kNoWindow);
}

const plat::DlgControl kControls[] = {
    {plat::ControlKind::Static, -1, 0, L"Hello", plat::DlgRect(4, 4, 60, 8), 0},
};
const plat::DialogTemplate kTemplate{7301, 0, L"Keys", 100, 60, kControls, 4};

TEST(ShellHelpersTest, MenuBarOfADialog) {
    plat::RegisterDialogTemplate(kTemplate);
    plat::RegisterSoftKeyBar({7302, {{1, 0, L"OK"}, {2, 0, L"Cancel"}}});
    plat::Dialog dialog(7301, nullptr);
    ASSERT_TRUE(dialog.CreateModeless());
    EXPECT_FALSE(CreateMenuBar(&dialog, -1));
    EXPECT_EQ(dialog.MenuBar(), nullptr);
    EXPECT_TRUE(CreateMenuBar(&dialog, 7302));
    ASSERT_NE(dialog.MenuBar(), nullptr);
    EXPECT_EQ(dialog.MenuBar()->KeyCount(), 2);
    EXPECT_FALSE(CreateMenuBar(nullptr, 7302));
    dialog.Destroy();
}

} // namespace
