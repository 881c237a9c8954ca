/*
 * Runs real property sheets modally under scripted services and checks their look, their soft keys
 * and what they leave behind. Since DoModal blocks until the sheet ends, a test first queues a
 * lambda with Later; it runs inside the modal loop, copies what it sees into locals, and then
 * closes the sheet by a soft key or EndDialog. The expectations on those locals follow DoModal.
 * The shell title, the modal count and the main frame are state shared across tests, so the
 * fixture clears the frame before and after, and the tests check that closing a sheet restores the
 * rest.
 */
#include "ui/base/ZelPropSheet.h"

#include "core/base/Installed.h"
#include "core/gui/AppLinks.h"
#include "core/gui/ShellHelpers.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/dialog/SoftKeyBar.h"
#include "platform/gui/services/InstalledHelp.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedHelp.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/gui/services/ShellTitle.h"
#include "platform/os/Folders.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"
#include "ui/TimeoutDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using test::Later;
using test::When;

// Both page templates below use this one array. The pages differ in id and caption, which is
// enough for tests that look at tabs rather than at page contents.
constexpr plat::DlgControl kPageControls[] = {
    {plat::ControlKind::Static, plat::IDC_STATIC, 0, L"Altitude:", plat::DlgCell(0, 0, 2), 0},
    {plat::ControlKind::Edit, 1001, 0, L"1200", plat::DlgCell(0, 2, 2), 0},
    {plat::ControlKind::Check, 1002, 0, L"Show labels", plat::DlgCell(1, 0, 4), 0},
};
constexpr plat::DialogTemplate kMapPage{9410, 0, L"Map", 160, 120, kPageControls};
constexpr plat::DialogTemplate kUnitsPage{9411, 0, L"Units", 160, 120, kPageControls};

// A stand-in for the main frame: keeps what the sheet tells it, by the frame's rules.
class Frame : public plat::Window {
public:
    // The window is destroyed here, while the OnMessage override and the got vector still exist.
    // Once this destructor has finished, a virtual call would reach the base class instead.
    ~Frame() override { Destroy(); }
    std::vector<plat::Message> got;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override {
        // Both messages are recorded and answered with 0 without reaching the base class, but just
        // the modal count is acted on. A message for the active dialog would therefore show up as
        // an extra entry in got.
        if (msg == CTimeoutDialog::kMsgModalCount || msg == CTimeoutDialog::kMsgActiveDialog) {
            got.push_back(plat::Message{Handle(), msg, wParam, lParam});
            if (msg == CTimeoutDialog::kMsgModalCount) {
                // wParam is unsigned but carries a signed change, so it goes through intptr_t
                // first: a closing sheet's all-ones value becomes -1 again before it is narrowed
                // to int.
                CTimeoutDialog::NoteModalCount(
                    static_cast<int>(static_cast<std::intptr_t>(wParam)));
            }
            return 0;
        }
        return Window::OnMessage(msg, wParam, lParam);
    }
};

// Answers the help file lookup with the path that SetUp fills in, so that the Help soft key leads
// to a file known to exist.
class HelpFileLinks : public AppLinks {
public:
    std::wstring helpFile;
    std::wstring HelpFileReference() override { return helpFile; }
};

class ZelPropSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        plat::RegisterDialogTemplate(kMapPage);
        plat::RegisterDialogTemplate(kUnitsPage);
        // With no main frame set, a sheet has nobody to notify. The test that wants the messages
        // installs its own Frame afterwards.
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        // The process id keeps test processes running at the same time from overwriting or
        // removing one another's help file.
        const std::string name = "help-sheet-" + std::to_string(::getpid()) + ".htm";
        helpFile = plat::ProgramFolder() / name;
        test::WriteFileBytes(helpFile, "<html></html>");
        const std::string reference = helpFile.string();
        links.helpFile = std::wstring(reference.begin(), reference.end());
    }
    // The error_code overload keeps a failed removal from throwing out of the teardown. The main
    // frame handle is cleared because a test's Frame is already gone by now, and pending
    // deleteLater calls are flushed here so that they do not run during a later test.
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove(helpFile, ec);
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each object comes before the scope that installs it. Members are destroyed in reverse order,
    // so the installation ends while its target is still alive; swapping a pair would break that.
    HelpFileLinks links;
    ScopedInstall<AppLinks> useLinks{links};
    std::filesystem::path helpFile;
    plat::ScriptedMessageBoxService boxes;
    plat::ScopedMessageBoxService useBoxes{boxes};
    plat::ScriptedHelpService help;
    plat::ScopedHelpService useHelp{help};
    plat::PropertyPage map{9410};
    plat::PropertyPage units{9411};
};

TEST_F(ZelPropSheetTest, TheSettingsSheetHasFlatTabsAlongTheBottomAndHelp) {
    // The fourth argument is the page to open on: 1 selects Units, the second page added, and is
    // what the active index is compared with below.
    CZelPropSheet sheet(false, L"Settings", nullptr, 1, L"settings");
    sheet.AddPage(&map);
    sheet.AddPage(&units);
    // A recognisable title is set before the sheet runs, so the check at the end can tell a
    // restored title from one that was merely cleared.
    plat::SetShellTitle(nullptr, L"Zelmar");
    QTabWidget* tabs = nullptr;
    bool bottom = false;
    bool flat = false;
    ScreenRect placed;
    int bar = 0;
    int active = -1;
    std::wstring title;
    int modal = 0;
    bool keys = false;
    sheet.SetMenuBarId(178);
    Later([&] {
        tabs = sheet.Tabs();
        ASSERT_NE(tabs, nullptr);
        bottom = tabs->tabPosition() == QTabWidget::South;
        flat = tabs->documentMode();
        placed = sheet.GetWindowRect();
        bar = sheet.MenuBar() != nullptr ? sheet.MenuBar()->BarId() : 0;
        active = sheet.GetActiveIndex();
        title = plat::GetShellTitle();
        modal = CTimeoutDialog::ModalCount();
        keys = GetAppKeysHolder() == sheet.Handle();
        EXPECT_TRUE(
            test::WriteSnapshot(sheet.Widget()->grab().toImage(), "ui_base_settings_sheet"));
        // The tabs end above the soft keys.
        EXPECT_LE(tabs->geometry().bottom(), sheet.MenuBar()->geometry().top());
        sheet.SoftKeyFor(CZelPropSheet::kHelpCommand)->click();
        // The sheet is cancelled once the help service has recorded a topic. Cancelling straight
        // after the click could close the sheet before the request had arrived.
        When([&] { return !help.Topics().empty(); },
             [&] { sheet.SoftKeyFor(plat::IDCANCEL)->click(); });
    });
    EXPECT_EQ(sheet.DoModal(), plat::IDCANCEL);
    EXPECT_TRUE(bottom);
    EXPECT_TRUE(flat);
    // Without a parent the sheet fills the 240 by 320 default screen.
    EXPECT_EQ(placed.Width(), 240);
    EXPECT_EQ(placed.Height(), 320);
    EXPECT_EQ(bar, 178);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(title, L"Settings");
    EXPECT_EQ(modal, 1);
    EXPECT_TRUE(keys);
    EXPECT_EQ(help.Topics(), std::vector<std::wstring>{L"settings"});
    // Afterwards: the title before it, no open window counted, the keys given back.
    EXPECT_EQ(plat::GetShellTitle(), L"Zelmar");
    EXPECT_EQ(CTimeoutDialog::ModalCount(), 0);
    EXPECT_EQ(GetAppKeysHolder(), plat::kNoWindow);
}

TEST_F(ZelPropSheetTest, TheCursorSheetHasClassicTabsOnTopOverItsParent) {
    plat::Window parent;
    // The parent spans y 26 to 294, so a sheet that takes over its rectangle is 294 - 26 = 268
    // high, as checked after the modal loop.
    ASSERT_TRUE(parent.Create(nullptr, ScreenRect{0, 26, 240, 294}));
    CZelPropSheet sheet(true, L"Cursor info", &parent, 0, L"cursorinfo");
    sheet.AddPage(&map);
    sheet.AddPage(&units);
    bool top = false;
    bool classic = false;
    ScreenRect placed;
    int after = 0;
    bool emptied = false;
    Later([&] {
        QTabWidget* tabs = sheet.Tabs();
        ASSERT_NE(tabs, nullptr);
        top = tabs->tabPosition() == QTabWidget::North;
        classic = !tabs->documentMode();
        placed = sheet.GetWindowRect();
        EXPECT_TRUE(test::WriteSnapshot(sheet.Widget()->grab().toImage(), "ui_base_cursor_sheet"));
        // A page may ask for another bar; an id of -1 leaves it empty.
        sheet.SetMenuBarId(273);
        sheet.RecreateMenuBar();
        after = sheet.MenuBar() != nullptr ? sheet.MenuBar()->BarId() : 0;
        sheet.SetMenuBarId(-1);
        sheet.RecreateMenuBar();
        // A missing bar object and a sheet without a bar are different states: with id -1
        // MenuBar() is null while HasMenuBar() stays true, so a later id can still bring a bar
        // back.
        emptied = sheet.MenuBar() == nullptr && sheet.HasMenuBar();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. With the bar
        // emptied the tabs reach down to the end of the client area.
        EXPECT_EQ(tabs->geometry().bottom() + 1, sheet.GetClientRect().Height());
        sheet.EndDialog(plat::IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), plat::IDOK);
    EXPECT_TRUE(top);
    EXPECT_TRUE(classic);
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.top, 26);
    EXPECT_EQ(placed.Width(), 240);
    EXPECT_EQ(placed.Height(), 268);
    EXPECT_EQ(after, 273);
    EXPECT_TRUE(emptied);
    EXPECT_FALSE(sheet.HasMenuBar()); // gone with the window: nothing to recreate
    // Nothing is asserted after this call; the test passes if the call returns normally with the
    // window gone.
    sheet.RecreateMenuBar();
}

TEST_F(ZelPropSheetTest, TheCallbackAnswersBySheet) {
    // Both sheets are alive together and differ in their first argument, so an answer kept in
    // shared state would give the same version for both.
    CZelPropSheet settings(false, L"Settings", nullptr, 0, nullptr);
    CZelPropSheet cursor(true, L"Cursor info", nullptr, 0, nullptr);
    // The sheet made last does not decide for the one made before.
    EXPECT_EQ(PropSheetCallback(settings, plat::kSheetGetVersion), 0x20C);
    EXPECT_EQ(PropSheetCallback(cursor, plat::kSheetGetVersion), 0x20B);
    EXPECT_EQ(PropSheetCallback(cursor, 2), 0);
    EXPECT_EQ(PropSheetCallback(cursor, plat::kSheetInitialized), 0); // no tabs yet: nothing
}

TEST_F(ZelPropSheetTest, TheFrameCountsTheSheetButNeverTimesItOut) {
    Frame frame;
    ASSERT_TRUE(frame.Create(nullptr, ScreenRect{0, 0, 240, 320}));
    CTimeoutDialog::SetMainFrame(frame.Handle());
    plat::SetShellTitle(&frame, L"Map");
    CZelPropSheet sheet(false, L"Settings", &frame, 0, L"settings");
    sheet.AddPage(&map);
    // Queued before DoModal, as the click has to happen inside the modal loop. Ending by OK also
    // covers the other way out besides Cancel.
    Later([&] { sheet.SoftKeyFor(plat::IDOK)->click(); });
    EXPECT_EQ(sheet.DoModal(), plat::IDOK);
    // Exactly two messages, +1 on opening and -1 on closing. As Frame would also have kept a
    // kMsgActiveDialog, the size proves that the sheet did not announce itself for the time-out.
    ASSERT_EQ(frame.got.size(), 2u);
    EXPECT_EQ(frame.got[0].msg, CTimeoutDialog::kMsgModalCount);
    EXPECT_EQ(frame.got[0].wParam, 1u);
    EXPECT_EQ(frame.got[1].msg, CTimeoutDialog::kMsgModalCount);
    EXPECT_EQ(static_cast<std::intptr_t>(frame.got[1].wParam), -1);
    EXPECT_EQ(plat::GetShellTitle(), L"Map");
    EXPECT_EQ(frame.Widget()->windowTitle(), QStringLiteral("Map"));
    // With a frame installed the count passes through Frame::OnMessage, so reaching 0 shows that
    // both changes were forwarded to NoteModalCount.
    EXPECT_EQ(CTimeoutDialog::ModalCount(), 0);
}

} // namespace
