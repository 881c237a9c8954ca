#include "app/MainFrame.h"
#include "app/CommandBar.h"
#include "app/ExitSave.h"
#include "app/MainFrameLinks.h"
#include "app/SplashWnd.h"
#include "app/map/MapPlaceholder.h"
#include "config/commands/CommandDef.h"
#include "config/commands/CommandTables.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsTestServices.h"
#include "config/store/ZelRegConfig.h"
#include "config/store/ZelXmlConfig.h"
#include "config/xml/XmlDocMessages.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/geo/Units.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/draw/Color.h"
#include "platform/gui/draw/Surface.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/gui/services/ShellTitle.h"
#include "platform/gui/window/MessageQueue.h"
#include "support/ChildProcess.h"
#include "support/DialogDriving.h"
#include "support/FakeClock.h"
#include "support/KilledSave.h"
#include "support/RegSandbox.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <random>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using plat::LParam;
using plat::WParam;

std::wstring W(const std::filesystem::path& p) {
    const std::string s = p.string();
    return std::wstring(s.begin(), s.end());
}

// ---- a child that saves the profile over and over (killed by the test) ----------------------

constexpr char kSaveRole[] = "ZEL_MAINFRAME_SAVE_PROFILE";

int RunSaveRole(const std::string& profilePath) {
    CZelRegConfig registry(L"RegConfig");
    CSettings settings(L"Settings");
    CZelXmlConfig profile;
    const std::wstring path = W(profilePath);
    bool told = false;
    for (int round = 0;; ++round) {
        settings.flightProps.mc = round % 2 == 0 ? 1.5 : 2.5;
        if (SaveSettingsAtClose(settings, registry, &profile, path, true, true) !=
            SettingsAtClose::Profile) {
            return 3;
        }
        if (!told) {
            // The first whole save: from now on every kill comes in the middle of the loop.
            const char ready = 'r';
            told = ::write(3, &ready, 1) == 1;
        }
    }
}

const bool g_saveChild = (test::RunRoleIfChild(kSaveRole, RunSaveRole), false);

// ---- the rest of the program, as far as the frame reaches it --------------------------------

// A map window that records what reaches it and takes the commands it is told to.
class RecordingMap : public CMapPlaceholder {
public:
    plat::LResult OnMessage(std::uint32_t msg, WParam wParam, LParam lParam) override {
        if (msg == plat::WM_TIMER) {
            ++ticks;
        } else if (msg == plat::WM_COMMAND) {
            commands.push_back(static_cast<int>(wParam));
            if (onCommand) {
                onCommand(static_cast<int>(wParam));
            }
            return static_cast<int>(wParam) == takes ? 1 : 0;
        }
        return CMapPlaceholder::OnMessage(msg, wParam, lParam);
    }
    int ticks = 0;
    int takes = -1;
    std::vector<int> commands;
    // Runs inside the handling of each command.
    std::function<void(int)> onCommand;
};

class TestLinks : public MainFrameLinks {
public:
    std::unique_ptr<plat::Window> MakeMapWindow() override {
        if (noMap) {
            return nullptr;
        }
        auto map = std::make_unique<RecordingMap>();
        lastMap = map.get();
        return map;
    }
    bool IsTaskEditing() override { return editing; }
    std::uint32_t PendingRedrawMask() override { return pending; }
    void PauseThreads() override { calls.push_back(L"pause"); }
    void ResumeThreads() override { calls.push_back(L"resume"); }
    bool KeepSettings() override { return keep; }
    std::wstring ProfilePath() override { return profilePath; }
    void BuildUserMenu() override { calls.push_back(L"menu"); }
    void FreeUserMenu() override { calls.push_back(L"free menu"); }
    bool OnFrameCommand(plat::Window&, int id, std::intptr_t parameter) override {
        calls.push_back(L"command " + std::to_wstring(id) + L" " + std::to_wstring(parameter));
        return true;
    }
    void CheckInfoTimeout() override { ++infoChecks; }
    void DestroyInfoStrip() override { calls.push_back(L"info gone"); }

    bool noMap = false;
    bool editing = false;
    std::uint32_t pending = 0;
    bool keep = true;
    std::wstring profilePath;
    RecordingMap* lastMap = nullptr;
    std::vector<std::wstring> calls;
    int infoChecks = 0;
};

// This thread obeys file permissions while the object lives (the tests run as root, and
// capabilities belong to the thread that sets them); the rights come back afterwards.
class NoFileRights {
public:
    NoFileRights() {
        m_ok = syscall(SYS_capget, &m_header, m_saved) == 0;
        __user_cap_data_struct dropped[2] = {m_saved[0], m_saved[1]};
        dropped[0].effective = 0;
        dropped[1].effective = 0;
        m_ok = m_ok && syscall(SYS_capset, &m_header, dropped) == 0;
    }
    ~NoFileRights() {
        if (m_ok) {
            syscall(SYS_capset, &m_header, m_saved);
        }
    }
    NoFileRights(const NoFileRights&) = delete;
    NoFileRights& operator=(const NoFileRights&) = delete;
    bool Ok() const { return m_ok; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_ok = false;
};

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_services.MakeFoldersIn(m_sandbox.Dir().path());
        m_settings.SetDefaults();
        m_settings.system.fileWaypoints = W(m_services.documents / "Points.zmp");
        m_links.profilePath = W(m_services.documents / "Default.xml");
        m_defaultKeys = CommandTables().DefaultTable();
        m_panKeys = CommandTables().PanModeTable();
    }
    void TearDown() override {
        CloseAppSplash();
        CommandTables().SetPanMode(false, 0, 0);
        CommandTables().DefaultTable() = m_defaultKeys;
        CommandTables().PanModeTable() = m_panKeys;
    }

    // The frame made and told that the program is ready, in the foreground.
    void MakeReadyFrame() {
        ASSERT_TRUE(m_frame.CreateFrame());
        m_frame.Send(CMainFrame::WM_ACTIVATE, CMainFrame::WA_ACTIVE, 0);
        ASSERT_EQ(m_frame.Send(CMainFrame::kMsgAppReady, 0, 0), 0);
    }

    // Sets the commands of the tool buttons in the current key table.
    static void AssignToolButtons(const std::array<int, 5>& commands) {
        for (int i = 0; i < 5; ++i) {
            CCommandRow* row = CommandTables().FindCommand(kSlotFirstToolButton + i);
            ASSERT_NE(row, nullptr);
            row->action = commands[static_cast<size_t>(i)];
        }
    }

    CCommandBar& Bar() { return m_frame.CommandBar(); }

    // Whether a command reached the rest of the program's handlers.
    bool PassedOn() const {
        return std::any_of(m_links.calls.begin(), m_links.calls.end(),
                           [](const std::wstring& call) { return call.starts_with(L"command "); });
    }

    test::RegSandbox m_sandbox;
    test::SettingsTestServices m_services;
    test::ScopedSettingsServices m_useServices{m_services};
    CZelRegConfig m_registry{L"RegConfig"};
    ScopedGlobal m_registryGlobal{m_registry};
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_settingsGlobal{m_settings};
    plat::ScriptedMessageBoxService m_boxes;
    plat::ScopedMessageBoxService m_useBoxes{m_boxes};
    TestLinks m_links;
    ScopedInstall<MainFrameLinks> m_useLinks{m_links};
    std::vector<CCommandRow> m_defaultKeys;
    std::vector<CCommandRow> m_panKeys;
    CMainFrame m_frame;
};

// ---- creation -------------------------------------------------------------------------------

TEST_F(MainFrameTest, CreationMakesTheViewTheCommandBarUnderItAndTheTimer) {
    ASSERT_TRUE(m_frame.CreateFrame());
    EXPECT_EQ(m_frame.WorkArea(), (ScreenRect{0, 26, 240, 320}));
    ASSERT_NE(m_frame.MapWindow(), nullptr);
    EXPECT_EQ(m_frame.GetChild(CMainFrame::kMapWindowId), m_frame.MapWindow());
    EXPECT_TRUE(m_frame.MapWindow()->IsVisible());
    EXPECT_EQ(m_frame.GetChild(CMainFrame::kCommandBarId), &Bar());
    EXPECT_EQ(Bar().ButtonCount(), 0);
    // Before any layout (none runs while the frame is not in the foreground, as on a desktop
    // before the first tap) the frame stands as the default settings place it: the map over
    // the command bar in the work area.
    EXPECT_FALSE(m_frame.IsActive());
    EXPECT_TRUE(Bar().IsVisible());
    EXPECT_EQ(m_frame.GetWindowRect(), (ScreenRect{0, 26, 240, 320}));
    EXPECT_EQ(m_frame.FrameRect(), (ScreenRect{0, 26, 240, 294}));
    EXPECT_EQ(m_frame.MapWindow()->GetWindowRect(), (ScreenRect{0, 0, 240, 268}));
    EXPECT_EQ(Bar().GetWindowRect(), (ScreenRect{0, 268, 240, 294}));
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
    // Its timer drives the map window's tick.
    ASSERT_TRUE(m_frame.KillTimer(CMainFrame::kTimerId));
}

TEST_F(MainFrameTest, AViewThatCannotBeMadeFailsTheCreationWithAStopBox) {
    m_links.noMap = true;
    EXPECT_FALSE(m_frame.CreateFrame());
    EXPECT_FALSE(m_frame.IsCreated());
    ASSERT_EQ(m_boxes.ShownBoxes().size(), 1u);
    EXPECT_EQ(m_boxes.ShownBoxes()[0].text, L"Failed to create view window. Terminating...");
    EXPECT_EQ(m_boxes.ShownBoxes()[0].type & plat::MB_ICONMASK, plat::MB_ICONSTOP);
}

// ---- the command bar --------------------------------------------------------------------------

TEST_F(MainFrameTest, TheCommandBarIsBuiltFromTheToolButtonRows) {
    ASSERT_TRUE(m_frame.CreateFrame());
    AssignToolButtons({30312, 30300, 30323, 30308, -1});
    m_settings.GetProfile(0).showMap = true;
    m_settings.GetProfile(0).showAirspace = false;
    m_settings.GetProfile(0).showWp = true;
    m_settings.GetProfile(0).showTask = false;
    m_settings.GetProfile(0).zoomKind = 0;
    m_settings.GetProfile(0).screenDist = 500.0;
    m_frame.Send(CMainFrame::WM_ACTIVATE, CMainFrame::WA_ACTIVE, 0);
    ASSERT_EQ(m_frame.Send(CMainFrame::kMsgAppReady, 0, 0), 0);

    // The user menu is built, the map window told; the bar has its five buttons.
    EXPECT_NE(std::find(m_links.calls.begin(), m_links.calls.end(), L"menu"), m_links.calls.end());
    plat::Message queued;
    EXPECT_TRUE(plat::PeekMessage(queued, m_frame.MapWindow()->Handle(), CMainFrame::kMsgAppReady,
                                  CMainFrame::kMsgAppReady, true));
    ASSERT_EQ(Bar().ButtonCount(), 5);
    const std::array<int, 5> expected{30312, 30300, 30323, 30308, -1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Bar().GetButton(i).command, expected[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(m_frame.ButtonCommand(i), expected[static_cast<size_t>(i)]) << i;
    }
    EXPECT_TRUE(Bar().GetButton(0).checkable);
    EXPECT_TRUE(Bar().GetButton(0).checked);
    EXPECT_FALSE(Bar().GetButton(1).checkable);
    EXPECT_EQ(m_frame.ButtonText(0), ShownName(*FindCommandDef(30312, NormalCommandList())));
    EXPECT_EQ(m_frame.ButtonText(3), L"Wind");
    EXPECT_EQ(m_frame.ButtonText(4), L"");

    // Sizes of the reference screen: 47 x 22 buttons, 40 x 16 images.
    EXPECT_EQ(Bar().ButtonWidth(), 47);
    EXPECT_EQ(Bar().ButtonHeight(), 22);
    ASSERT_GE(Bar().Images().size(), 5u);
    EXPECT_EQ(Bar().Images()[0].size(), QSize(40, 16));

    // A rebuild after a change keeps the buttons and takes the new states.
    m_settings.GetProfile(0).showMap = false;
    AssignToolButtons({30312, 30300, 30323, 30314, 30316});
    ASSERT_TRUE(m_frame.RebuildCommandBar());
    EXPECT_EQ(Bar().ButtonCount(), 5);
    EXPECT_FALSE(Bar().GetButton(0).checked);
    EXPECT_EQ(Bar().GetButton(3).command, 30314);
    EXPECT_TRUE(Bar().GetButton(3).checked);
    EXPECT_EQ(Bar().GetButton(4).command, 30316);

    // A tap on a button sends its command to the frame, which gives it to the map first.
    const ScreenRect cell = Bar().ButtonRect(3);
    const LParam at = plat::MakeLParam(cell.left + 5, cell.top + 5);
    Bar().Send(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
    Bar().Send(plat::WM_LBUTTONUP, 0, at);
    plat::MessageQueue::Instance().Dispatch();
    ASSERT_NE(m_links.lastMap, nullptr);
    EXPECT_EQ(m_links.lastMap->commands, std::vector<int>{30314});
    EXPECT_EQ(m_links.calls.back(), L"command 30314 0");
}

TEST_F(MainFrameTest, TheZoomButtonShowsTheScaleInTheDistanceUnit) {
    struct Case {
        double metres;
        const wchar_t* unit;
        const wchar_t* text;
    };
    // One decimal while the stored value is below 1000 m, none from 1000 m on.
    const Case cases[] = {
        {500.0, L"km", L"0.5"},  {999.0, L"km", L"1.0"}, {1000.0, L"km", L"1"},
        {12000.0, L"km", L"12"}, {800.0, L"nm", L"0.4"}, {20000.0, L"ml", L"12"},
    };
    ASSERT_TRUE(m_frame.CreateFrame());
    AssignToolButtons({30300, 30323, 31000, -1, -1});
    m_settings.GetProfile(0).zoomKind = 0;
    for (const Case& c : cases) {
        m_settings.units.distance.name = c.unit;
        m_settings.UpdateUnits();
        m_settings.GetProfile(0).screenDist = c.metres;
        ASSERT_TRUE(m_frame.RebuildCommandBar());
        EXPECT_EQ(m_frame.DrawnText(0), c.text) << c.metres << " " << c.unit;
    }
    EXPECT_EQ(m_frame.DrawnText(1), L"MAWT"); // everything shown by default
    m_settings.GetProfile(0).showAirspace = false;
    m_settings.GetProfile(0).showTask = false;
    ASSERT_TRUE(m_frame.RebuildCommandBar());
    EXPECT_EQ(m_frame.DrawnText(1), L"M-W-");
    EXPECT_EQ(m_frame.DrawnText(2), L""); // not a command of the normal map
    EXPECT_FALSE(m_frame.IsRebuildPending());

    // In automatic zoom the button shows its name.
    m_settings.GetProfile(0).zoomKind = 1;
    ASSERT_TRUE(m_frame.RebuildCommandBar());
    EXPECT_EQ(m_frame.DrawnText(0), L"Zoom");

    // On a page without a map: the name, and no display options.
    m_settings.system.page = -1;
    ASSERT_TRUE(m_frame.RebuildCommandBar());
    EXPECT_EQ(m_frame.DrawnText(0), L"Zoom");
    EXPECT_EQ(m_frame.DrawnText(1), L"----");

    // Pan mode's text buttons.
    m_settings.system.page = 0;
    CommandTables().SetPanMode(true, 0.8, 0.15);
    AssignToolButtons({31000, 31001, 31002, 31003, 30300});
    ASSERT_TRUE(m_frame.RebuildCommandBar());
    EXPECT_EQ(m_frame.DrawnText(0), L"OK");
    EXPECT_EQ(m_frame.DrawnText(1), L"Cancel");
    EXPECT_EQ(m_frame.DrawnText(2), L"Tools");
    EXPECT_EQ(m_frame.DrawnText(3), L"List");
}

// ---- the full-screen layout -------------------------------------------------------------------

TEST_F(MainFrameTest, TheLayoutFollowsCommandBarTaskBarAndTaskEditing) {
    struct Case {
        bool commandBar, taskBar, editing;
        LParam forced;
        ScreenRect frame;
        bool barShown;
        unsigned flags;
    };
    constexpr unsigned kKeep = CMainFrame::kHideSipButton | CMainFrame::kHideStartIcon;
    constexpr unsigned kAll = kKeep | CMainFrame::kHideTaskBar;
    const Case cases[] = {
        {false, false, false, 0, {0, 0, 240, 320}, false, kAll},
        {false, true, false, 0, {0, 26, 240, 320}, false, kKeep},
        {true, false, false, 0, {0, 0, 240, 294}, true, kAll},
        {true, true, false, 0, {0, 26, 240, 294}, true, kKeep},
        {false, false, true, 0, {0, 26, 240, 294}, true, kKeep},
        {false, false, false, 1, {0, 26, 240, 294}, true, kKeep},
    };
    MakeReadyFrame();
    for (const Case& c : cases) {
        m_settings.system.showCommandBar = c.commandBar;
        m_settings.system.showTaskBar = c.taskBar;
        m_links.editing = c.editing;
        m_frame.Send(CMainFrame::kMsgLayout, 0, c.forced);
        const std::string what = std::to_string(c.commandBar) + std::to_string(c.taskBar) +
                                 std::to_string(c.editing) + std::to_string(c.forced);
        EXPECT_EQ(m_frame.FrameRect(), c.frame) << what;
        EXPECT_EQ(m_frame.ShellFlags(), c.flags) << what;
        EXPECT_EQ(Bar().IsVisible(), c.barShown) << what;
        EXPECT_EQ(m_frame.MapWindow()->GetWindowRect().Height(), c.frame.Height()) << what;
        if (c.barShown) {
            // The bar sits right under the frame, across the screen.
            EXPECT_EQ(Bar().GetWindowRect(),
                      (ScreenRect{0, c.frame.Height(), 240, c.frame.Height() + 26}))
                << what;
        }
    }
}

TEST_F(MainFrameTest, NoLayoutInTheBackground) {
    MakeReadyFrame();
    m_settings.system.showCommandBar = false;
    m_settings.system.showTaskBar = false;
    m_frame.Send(CMainFrame::kMsgLayout, 0, 0);
    ASSERT_EQ(m_frame.FrameRect(), (ScreenRect{0, 0, 240, 320}));
    m_frame.Send(CMainFrame::WM_ACTIVATE, CMainFrame::WA_INACTIVE, 0);
    m_settings.system.showTaskBar = true;
    m_frame.Send(CMainFrame::kMsgLayout, 0, 0);
    EXPECT_EQ(m_frame.FrameRect(), (ScreenRect{0, 0, 240, 320}));
}

// ---- the 100 ms tick ----------------------------------------------------------------------------

TEST_F(MainFrameTest, ALayoutRunsThreeHundredMillisecondsAfterItWasAskedForInTheForeground) {
    test::FakeClock clock(5000);
    MakeReadyFrame();
    auto layoutsQueued = [&] {
        return plat::MessageQueue::Instance().Count(m_frame.Handle(), CMainFrame::kMsgLayout,
                                                    CMainFrame::kMsgLayout);
    };
    plat::MessageQueue::Instance().RemoveAll(m_frame.Handle());
    m_frame.SetLayoutPending(false);
    clock.Advance(200);
    m_frame.Send(plat::WM_TIMER, CMainFrame::kTimerId, 0);
    EXPECT_FALSE(m_frame.IsLayoutDone());
    EXPECT_EQ(layoutsQueued(), 0u);
    clock.Advance(100);
    m_frame.Send(plat::WM_TIMER, CMainFrame::kTimerId, 0);
    EXPECT_TRUE(m_frame.IsLayoutDone());
    EXPECT_EQ(layoutsQueued(), 1u);
    plat::MessageQueue::Instance().RemoveAll(m_frame.Handle());

    // Asked for in the background: nothing until the frame is in front again, then 300 ms
    // after that.
    m_frame.Send(CMainFrame::WM_ACTIVATE, CMainFrame::WA_INACTIVE, 0);
    m_frame.SetLayoutPending(false);
    clock.Advance(5000);
    m_frame.Send(plat::WM_TIMER, CMainFrame::kTimerId, 0);
    EXPECT_FALSE(m_frame.IsLayoutDone());
    m_frame.Send(CMainFrame::WM_ACTIVATE, CMainFrame::WA_ACTIVE, 0);
    clock.Advance(299);
    m_frame.Send(plat::WM_TIMER, CMainFrame::kTimerId, 0);
    EXPECT_FALSE(m_frame.IsLayoutDone());
    clock.Advance(1);
    m_frame.Send(plat::WM_TIMER, CMainFrame::kTimerId, 0);
    EXPECT_TRUE(m_frame.IsLayoutDone());
    EXPECT_EQ(layoutsQueued(), 1u);
    plat::MessageQueue::Instance().RemoveAll(m_frame.Handle());
}

TEST_F(MainFrameTest, ATextButtonWaitingForARedrawIsRebuiltOnceTheRenderIsDone) {
    test::FakeClock clock(1000);
    ASSERT_TRUE(m_frame.CreateFrame());
    AssignToolButtons({30300, -1, -1, -1, -1});
    m_settings.GetProfile(0).zoomKind = 0;
    m_settings.GetProfile(0).screenDist = 5000.0;
    m_frame.Send(CMainFrame::WM_ACTIVATE, CMainFrame::WA_ACTIVE, 0);
    m_links.pending = 0x1; // a new zoom not yet rendered
    ASSERT_EQ(m_frame.Send(CMainFrame::kMsgAppReady, 0, 0), 0);
    EXPECT_TRUE(m_frame.IsRebuildPending());
    m_frame.SetLayoutPending(true);

    // The render is still pending (another bit the timer waits for): nothing yet.
    m_links.pending = 0x40000;
    m_settings.GetProfile(0).screenDist = 8000.0;
    m_frame.Send(plat::WM_TIMER, CMainFrame::kTimerId, 0);
    EXPECT_TRUE(m_frame.IsRebuildPending());
    EXPECT_EQ(m_frame.DrawnText(0), L"5");

    // Done: the bar is rebuilt with the new scale and a layout is asked for.
    m_links.pending = 0x2;
    m_frame.Send(plat::WM_TIMER, CMainFrame::kTimerId, 0);
    EXPECT_FALSE(m_frame.IsRebuildPending());
    EXPECT_EQ(m_frame.DrawnText(0), L"8");
    EXPECT_FALSE(m_frame.IsLayoutDone());
}

TEST_F(MainFrameTest, EveryTickChecksTheInfoStripAndTicksTheMapAndTheTimedDialog) {
    MakeReadyFrame();
    ASSERT_NE(m_links.lastMap, nullptr);
    const int ticks = m_links.lastMap->ticks;
    const int checks = m_links.infoChecks;
    for (int i = 0; i < 3; ++i) {
        m_frame.Send(plat::WM_TIMER, CMainFrame::kTimerId, 0);
    }
    EXPECT_EQ(m_links.lastMap->ticks, ticks + 3);
    EXPECT_EQ(m_links.infoChecks, checks + 3);
    // Another timer id is not the frame's tick.
    m_frame.Send(plat::WM_TIMER, 7, 0);
    EXPECT_EQ(m_links.infoChecks, checks + 3);
}

// ---- activation, dialogs, commands ------------------------------------------------------------

TEST_F(MainFrameTest, TheBackgroundPausesTheThreadsAndTheForegroundResumesThem) {
    MakeReadyFrame();
    m_frame.SetCaption(L"Map 1");
    EXPECT_EQ(plat::GetShellTitle(), L"Map 1");
    m_links.calls.clear();
    m_frame.Send(CMainFrame::WM_ACTIVATE, CMainFrame::WA_INACTIVE, 0);
    EXPECT_FALSE(m_frame.IsActive());
    EXPECT_EQ(plat::GetShellTitle(), L"mZelmar");
    m_frame.Send(CMainFrame::WM_ACTIVATE, CMainFrame::WA_ACTIVE, 0);
    EXPECT_TRUE(m_frame.IsActive());
    EXPECT_EQ(plat::GetShellTitle(), L"Map 1");
    EXPECT_EQ(m_links.calls, (std::vector<std::wstring>{L"pause", L"resume"}));

    // While a modal dialog is open the title is the dialog's.
    m_frame.Send(CMainFrame::kMsgModalCount, 1, 0);
    EXPECT_TRUE(m_frame.IsModalOpen());
    m_frame.SetCaption(L"Map 2");
    EXPECT_EQ(plat::GetShellTitle(), L"Map 1");
    m_frame.Send(CMainFrame::kMsgModalCount, static_cast<WParam>(-1), 0);
    EXPECT_FALSE(m_frame.IsModalOpen());
}

TEST_F(MainFrameTest, MinimisingTellsTheMapWindowOnceAndPausesTheThreads) {
    MakeReadyFrame();
    const plat::WindowHandle map = m_frame.MapWindow()->Handle();
    plat::MessageQueue::Instance().RemoveAll(map);
    m_links.calls.clear();
    m_frame.Send(plat::WM_SIZE, CMainFrame::SIZE_MINIMIZED, plat::MakeLParam(240, 320));
    plat::Message notice;
    ASSERT_TRUE(
        plat::PeekMessage(notice, map, CMainFrame::kMsgAppReady, CMainFrame::kMsgAppReady, true));
    EXPECT_EQ(notice.wParam, 1u);
    EXPECT_EQ(notice.lParam, 1);
    // Activation with the minimised flag counts as going to the background.
    m_frame.Send(CMainFrame::WM_ACTIVATE, CMainFrame::WA_ACTIVE | 0x10000u, 0);
    EXPECT_FALSE(m_frame.IsActive());
    EXPECT_EQ(m_links.calls, std::vector<std::wstring>{L"pause"});
}

TEST_F(MainFrameTest, CommandsGoToTheMapFirstWithTheirParameter) {
    MakeReadyFrame();
    ASSERT_NE(m_links.lastMap, nullptr);
    m_links.lastMap->takes = 30311;
    m_links.calls.clear();
    m_frame.Send(CMainFrame::kMsgExecCommand, 30311, 42);
    EXPECT_TRUE(m_links.calls.empty());
    m_frame.Send(CMainFrame::kMsgExecCommand, 30308, 7);
    EXPECT_EQ(m_links.calls, std::vector<std::wstring>{L"command 30308 7"});
    EXPECT_EQ(m_links.lastMap->commands, (std::vector<int>{30311, 30308}));

    // A key's command sent straight to the frame has no parameter of its own, not the last
    // action's.
    m_links.calls.clear();
    m_frame.Send(plat::WM_COMMAND, 30316, 0);
    EXPECT_EQ(m_links.calls, std::vector<std::wstring>{L"command 30316 0"});
}

TEST_F(MainFrameTest, TheFrameComingBackWhileAnActionRunsLeavesTheThreadsToTheAction) {
    MakeReadyFrame();
    ASSERT_NE(m_links.lastMap, nullptr);
    // The action's dialog takes the front and gives it back before the action ends; the
    // sender of the action resumes the threads after it.
    m_links.lastMap->onCommand = [this](int) {
        m_frame.Send(CMainFrame::WM_ACTIVATE, CMainFrame::WA_INACTIVE, 0);
        m_frame.Send(CMainFrame::WM_ACTIVATE, CMainFrame::WA_ACTIVE, 0);
    };
    m_links.calls.clear();
    m_frame.Send(CMainFrame::kMsgExecCommand, 30308, 0);
    EXPECT_EQ(m_links.calls, (std::vector<std::wstring>{L"pause", L"command 30308 0"}));
    EXPECT_TRUE(m_frame.IsActive());

    // Outside an action the front resumes them as before.
    m_links.lastMap->onCommand = nullptr;
    m_links.calls.clear();
    m_frame.Send(CMainFrame::WM_ACTIVATE, CMainFrame::WA_INACTIVE, 0);
    m_frame.Send(CMainFrame::WM_ACTIVATE, CMainFrame::WA_ACTIVE, 0);
    EXPECT_EQ(m_links.calls, (std::vector<std::wstring>{L"pause", L"resume"}));
}

// ---- closing: waypoints, then settings --------------------------------------------------------

// The files renamed into place in the watched folders, in the order it happened.
class RenameWatch {
public:
    explicit RenameWatch(const std::vector<std::filesystem::path>& folders)
        : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        for (const auto& folder : folders) {
            // The creations of the temporary files come between the renames: the kernel
            // merges identical events that follow each other unread, which would count many
            // replaces of a file as one.
            ::inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_TO | IN_CREATE);
        }
    }
    ~RenameWatch() { ::close(m_fd); }
    RenameWatch(const RenameWatch&) = delete;
    RenameWatch& operator=(const RenameWatch&) = delete;

    std::vector<std::string> Names() {
        std::vector<std::string> names;
        alignas(inotify_event) char buf[16384];
        for (;;) {
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0) {
                return names;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
                if (ev->len > 0 && (ev->mask & IN_MOVED_TO) != 0) {
                    names.emplace_back(ev->name);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            }
        }
    }

private:
    int m_fd;
};

class QuietXmlMessages : public XmlDocMessages {
public:
    void ShowError(std::wstring_view text) override { shown.emplace_back(text); }
    std::vector<std::wstring> shown;
};

class MainFrameCloseTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        m_profilePath = m_services.documents / "Default.xml";
        // The profile the program started with.
        ASSERT_EQ(m_profile.Create(L"CONFIG"), 1);
        ASSERT_TRUE(m_profile.WriteDouble(L"FlightProps", L"Mc", 0.5));
        ASSERT_EQ(m_profile.Save(W(m_profilePath)), 1);
        m_oldProfile = test::ReadFileBytes(m_profilePath);
        m_settings.SetConfig(&m_profile);
        m_settings.flightProps.mc = 1.5;
        // Waypoints edited in flight.
        m_waypoints.Reset();
        m_waypoints.SetModified(true);
        m_waypointFile = m_services.documents / "Points.zmp";
    }

    // Opens the profile file as the next start would; false when it does not open.
    static bool ReadProfile(const std::filesystem::path& path, double& mc) {
        CZelXmlConfig next(L"NextXmlConfig");
        if (next.Open(W(path)) == 0) {
            return false;
        }
        mc = next.GetDouble(L"FlightProps", L"Mc", -1.0);
        return true;
    }

    // The profile the program started with as Club.xml in a folder of its own, the frame's
    // profile from now on.
    std::filesystem::path ProfileInFolderOfItsOwn() {
        const std::filesystem::path folder = m_sandbox.Dir() / "profiles";
        std::filesystem::create_directories(folder);
        const std::filesystem::path path = folder / "Club.xml";
        test::WriteFileBytes(path, m_oldProfile);
        m_links.profilePath = W(path);
        return path;
    }

    // The frame closed by a user who cannot write into the folder.
    void CloseWithFolderReadOnly(const std::filesystem::path& folder) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
        {
            NoFileRights asUser;
            ASSERT_TRUE(asUser.Ok());
            m_frame.Send(plat::WM_CLOSE, 0, 0);
        }
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }

    bool RegistryHolds(std::wstring_view section) {
        return m_registry.GetRegistry().KeyExists(CZelRegConfig::SectionKey(section));
    }

    std::filesystem::path m_profilePath;
    std::string m_oldProfile;
    CZelXmlConfig m_profile{L"XmlConfig"};
    ScopedGlobal m_profileGlobal{m_profile};
    CWpContainer m_waypoints{L"WpContainer"};
    ScopedGlobal m_waypointsGlobal{m_waypoints};
    std::filesystem::path m_waypointFile;
    QuietXmlMessages m_xmlMessages;
    ScopedInstall<XmlDocMessages> m_useXmlMessages{m_xmlMessages};
};

TEST_F(MainFrameCloseTest, ClosingSavesTheWaypointsThenTheSettingsIntoTheProfile) {
    MakeReadyFrame();
    const std::filesystem::path registryFile = m_sandbox.UserRegistryFile();
    ASSERT_TRUE(m_registry.WriteDouble(L"FlightProps", L"Mc", 9.0)); // from an earlier exit
    RenameWatch watch({m_services.documents, registryFile.parent_path()});
    m_links.calls.clear();

    m_frame.Send(plat::WM_CLOSE, 0, 0);

    // The waypoint file first, then the registry's version stamp, then the profile.
    const std::vector<std::string> names = watch.Names();
    const auto where = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) - names.begin();
    };
    const std::string registryName = registryFile.filename().string();
    ASSERT_LT(where("Points.zmp"), static_cast<long>(names.size()));
    ASSERT_LT(where(registryName), static_cast<long>(names.size()));
    ASSERT_LT(where("Default.xml"), static_cast<long>(names.size()));
    EXPECT_LT(where("Points.zmp"), where(registryName));
    EXPECT_LT(where(registryName), where("Default.xml"));

    EXPECT_TRUE(std::filesystem::exists(m_waypointFile));
    EXPECT_FALSE(m_waypoints.IsModified());
    double mc = 0;
    ASSERT_TRUE(ReadProfile(m_profilePath, mc));
    EXPECT_EQ(mc, 1.5);
    // The profile holds the settings now; the registry only its own values.
    EXPECT_FALSE(RegistryHolds(L"FlightProps"));
    EXPECT_EQ(m_registry.GetString(L"Version", L"Version", L""), L"2.3");
    EXPECT_EQ(m_settings.GetConfig(), &m_registry);
    EXPECT_TRUE(test::TempNames(m_services.documents).empty());

    // The info strip went first; the frame is gone with its splash, the menu freed.
    ASSERT_FALSE(m_links.calls.empty());
    EXPECT_EQ(m_links.calls.front(), L"info gone");
    EXPECT_EQ(m_links.calls.back(), L"free menu");
    EXPECT_FALSE(m_frame.IsCreated());
    EXPECT_EQ(GetAppSplash(), nullptr);
    EXPECT_EQ(m_frame.ShellFlags(),
              CMainFrame::kShowTaskBar | CMainFrame::kShowSipButton | CMainFrame::kShowStartIcon);
    EXPECT_FALSE(CommandTables().HasBuiltTable());
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
}

TEST_F(MainFrameCloseTest, AProfileThatCannotBeWrittenStaysAsItWasAndThePilotIsTold) {
    MakeReadyFrame();
    // The profile's folder cannot be written: no temporary file can be made beside it.
    const std::filesystem::path path = ProfileInFolderOfItsOwn();
    const std::filesystem::path folder = path.parent_path();
    ASSERT_NO_FATAL_FAILURE(CloseWithFolderReadOnly(folder));

    EXPECT_EQ(test::ReadFileBytes(path), m_oldProfile);
    EXPECT_TRUE(test::TempNames(folder).empty());
    ASSERT_EQ(m_boxes.ShownBoxes().size(), 1u);
    const auto& box = m_boxes.ShownBoxes()[0];
    EXPECT_NE(box.text.find(W(path)), std::wstring::npos)
        << std::string(box.text.begin(), box.text.end());
    EXPECT_NE(box.text.find(L"previous profile was kept"), std::wstring::npos);
    EXPECT_EQ(box.type & plat::MB_ICONMASK, plat::MB_ICONSTOP);
    EXPECT_FALSE(m_frame.IsCreated());

    // The settings wait in the registry, where the next start finds them over the profile.
    EXPECT_TRUE(RegistryHolds(L"FlightProps"));
    EXPECT_EQ(m_registry.GetDouble(L"FlightProps", L"Mc", 0.0), 1.5);
    // The waypoints were saved before.
    EXPECT_TRUE(std::filesystem::exists(m_waypointFile));
}

TEST_F(MainFrameCloseTest, SettingsFallingBackToTheRegistryReplaceItsFileOnce) {
    MakeReadyFrame();
    const std::filesystem::path path = ProfileInFolderOfItsOwn();
    const std::filesystem::path folder = path.parent_path();
    // The version stamp from an earlier exit: the close has nothing but the settings to write.
    ASSERT_TRUE(CSettings::SaveVersionStamp());
    const std::filesystem::path registryFile = m_sandbox.UserRegistryFile();
    RenameWatch watch({registryFile.parent_path()});
    ASSERT_NO_FATAL_FAILURE(CloseWithFolderReadOnly(folder));

    // Every setting, in one replace of the registry file (not one per setting, which held the
    // close for many seconds).
    const std::vector<std::string> names = watch.Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), registryFile.filename().string()), 1)
        << names.size() << " renames";
    EXPECT_EQ(m_registry.GetDouble(L"FlightProps", L"Mc", 0.0), 1.5);
    std::vector<plat::RegValueInfo> values;
    std::size_t stored = 0;
    std::vector<std::wstring> sections;
    ASSERT_TRUE(m_registry.GetRegistry().EnumKeys(CZelRegConfig::kProgramKey, sections));
    for (const std::wstring& section : sections) {
        if (m_registry.GetRegistry().EnumValues(CZelRegConfig::SectionKey(section), values)) {
            stored += values.size();
        }
    }
    EXPECT_GT(stored, 100u) << "the settings as a whole";
    EXPECT_TRUE(test::TempNames(registryFile.parent_path()).empty());
    EXPECT_EQ(test::ReadFileBytes(path), m_oldProfile);
}

TEST_F(MainFrameCloseTest, WithoutSaveProfileNeitherProfileNorRegistrySettingsAreTouched) {
    MakeReadyFrame();
    ASSERT_TRUE(m_registry.WriteDouble(L"FlightProps", L"Mc", 9.0));
    m_frame.SetSaveProfile(false);
    m_frame.Send(plat::WM_CLOSE, 0, 0);
    EXPECT_EQ(test::ReadFileBytes(m_profilePath), m_oldProfile);
    EXPECT_EQ(m_registry.GetDouble(L"FlightProps", L"Mc", 0.0), 9.0);
    EXPECT_TRUE(std::filesystem::exists(m_waypointFile)); // waypoints are saved all the same
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
    EXPECT_FALSE(m_frame.IsCreated());
}

TEST_F(MainFrameCloseTest, RestoringTheDefaultsRewritesTheProfileWithoutSettings) {
    MakeReadyFrame();
    ASSERT_TRUE(m_registry.WriteDouble(L"FlightProps", L"Mc", 9.0));
    m_links.keep = false;
    m_frame.Send(plat::WM_CLOSE, 0, 0);
    double mc = 0;
    ASSERT_TRUE(ReadProfile(m_profilePath, mc));
    EXPECT_EQ(mc, -1.0); // no settings in it
    EXPECT_NE(test::ReadFileBytes(m_profilePath), m_oldProfile);
    EXPECT_FALSE(RegistryHolds(L"FlightProps"));
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
}

TEST_F(MainFrameCloseTest, AWaypointFileThatCannotBeWrittenIsReported) {
    MakeReadyFrame();
    m_settings.system.fileWaypoints = W(m_sandbox.Dir() / "no-such-folder" / "Points.zmp");
    m_frame.Send(plat::WM_CLOSE, 0, 0);
    ASSERT_EQ(m_boxes.ShownBoxes().size(), 1u);
    EXPECT_NE(m_boxes.ShownBoxes()[0].text.find(L"no-such-folder"), std::wstring::npos);
    EXPECT_TRUE(m_waypoints.IsModified());
    // The settings are saved all the same.
    double mc = 0;
    ASSERT_TRUE(ReadProfile(m_profilePath, mc));
    EXPECT_EQ(mc, 1.5);
}

// ---- the exit command ---------------------------------------------------------------------------

// What the open question looked like when it was answered.
struct Answered {
    bool asked = false;
    QString title;
    bool profileEnabled = false;
    bool profileChecked = false;
    bool waypointsEnabled = false;
};

// At the next turn of the event loop (the question's own modal loop): notes what the open
// dialog shows, unchecks the boxes named and clicks the button with the text (none: closes
// the dialog as its window's close box does).
void AnswerLater(Answered& seen, const QString& button, const QStringList& uncheck = {}) {
    test::Later([&seen, button, uncheck] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        seen.asked = true;
        seen.title = window->windowTitle();
        for (auto* box : window->findChildren<QCheckBox*>()) {
            if (box->text() == QStringLiteral("Save profile")) {
                seen.profileEnabled = box->isEnabled();
                seen.profileChecked = box->isChecked();
            } else if (box->text() == QStringLiteral("Save waypoints and tasks")) {
                seen.waypointsEnabled = box->isEnabled();
            }
            if (uncheck.contains(box->text())) {
                box->setChecked(false);
            }
        }
        if (button.isEmpty()) {
            window->close();
            return;
        }
        for (auto* push : window->findChildren<QPushButton*>()) {
            if (push->text() == button) {
                push->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << button.toStdString();
        window->close();
    });
}

using MainFrameExitTest = MainFrameCloseTest;

TEST_F(MainFrameExitTest, NoOrClosingTheQuestionKeepsTheProgramRunning) {
    MakeReadyFrame();
    for (const QString& answer : {QStringLiteral("No"), QString()}) {
        SCOPED_TRACE(answer.toStdString());
        Answered seen;
        AnswerLater(seen, answer);
        m_links.calls.clear();
        m_frame.Send(plat::WM_COMMAND, CMainFrame::kCmdExit, 0);
        EXPECT_TRUE(seen.asked);
        EXPECT_EQ(seen.title, QStringLiteral("Exit"));
        // The frame answered it itself; nothing was saved and nothing goes.
        EXPECT_FALSE(PassedOn());
        EXPECT_TRUE(m_frame.IsCreated());
        EXPECT_TRUE(m_frame.GetSaveProfile());
        EXPECT_TRUE(m_waypoints.IsModified());
        EXPECT_FALSE(std::filesystem::exists(m_waypointFile));
        EXPECT_EQ(test::ReadFileBytes(m_profilePath), m_oldProfile);
    }
}

TEST_F(MainFrameExitTest, YesClosesAndSavesProfileAndWaypoints) {
    MakeReadyFrame();
    Answered seen;
    AnswerLater(seen, QStringLiteral("Yes"));
    m_frame.Send(plat::WM_COMMAND, CMainFrame::kCmdExit, 0);
    ASSERT_TRUE(seen.asked);
    EXPECT_TRUE(seen.profileEnabled);
    EXPECT_TRUE(seen.profileChecked);
    EXPECT_TRUE(seen.waypointsEnabled); // the waypoints were changed
    EXPECT_FALSE(m_frame.IsCreated());
    EXPECT_TRUE(m_frame.GetSaveProfile());
    EXPECT_TRUE(std::filesystem::exists(m_waypointFile));
    double mc = 0;
    ASSERT_TRUE(ReadProfile(m_profilePath, mc));
    EXPECT_EQ(mc, 1.5);
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
}

TEST_F(MainFrameExitTest, YesWithNeitherBoxWritesNeitherAndTheBoxesStayOffNextTime) {
    CRteContainer routes(L"RteContainer");
    ScopedGlobal routesGlobal(routes);
    routes.SetModified(true);
    MakeReadyFrame();
    Answered seen;
    AnswerLater(seen, QStringLiteral("Yes"),
                {QStringLiteral("Save profile"), QStringLiteral("Save waypoints and tasks")});
    m_frame.Send(plat::WM_COMMAND, CMainFrame::kCmdExit, 0);
    ASSERT_TRUE(seen.asked);
    EXPECT_FALSE(m_frame.IsCreated());
    EXPECT_FALSE(m_frame.GetSaveProfile());
    // Nothing was left to write: the changes are dropped, the files are as they were.
    EXPECT_FALSE(m_waypoints.IsModified());
    EXPECT_FALSE(routes.IsModified());
    EXPECT_FALSE(std::filesystem::exists(m_waypointFile));
    EXPECT_EQ(test::ReadFileBytes(m_profilePath), m_oldProfile);
    EXPECT_EQ(m_registry.GetInt(L"SaveOptions", L"Profile", -1), 0);
    EXPECT_EQ(m_registry.GetInt(L"SaveOptions", L"WpRte", -1), 0);
}

TEST_F(MainFrameExitTest, WithTheDefaultsAskedForTheProfileIsRewrittenEmpty) {
    m_links.keep = false;
    MakeReadyFrame();
    Answered seen;
    AnswerLater(seen, QStringLiteral("Yes"));
    m_frame.Send(CMainFrame::kMsgExecCommand, CMainFrame::kCmdExit, 0);
    ASSERT_TRUE(seen.asked);
    EXPECT_FALSE(seen.profileEnabled); // not the pilot's choice now
    EXPECT_FALSE(m_frame.IsCreated());
    double mc = 0;
    ASSERT_TRUE(ReadProfile(m_profilePath, mc));
    EXPECT_EQ(mc, -1.0); // the defaults return at the next start
}

// The desktop's close box (the window manager's close reaches the frame's widget as a close
// event) asks as the exit command does.
TEST_F(MainFrameExitTest, TheCloseBoxAsksTheExitQuestionAndNoKeepsTheProgramRunning) {
    MakeReadyFrame();
    for (const QString& answer : {QStringLiteral("No"), QString()}) {
        SCOPED_TRACE(answer.toStdString());
        Answered seen;
        AnswerLater(seen, answer);
        EXPECT_FALSE(m_frame.Widget()->close());
        EXPECT_TRUE(seen.asked);
        EXPECT_EQ(seen.title, QStringLiteral("Exit"));
        ASSERT_TRUE(m_frame.IsCreated());
        EXPECT_TRUE(m_frame.Widget()->isVisible());
        EXPECT_TRUE(m_waypoints.IsModified());
        EXPECT_FALSE(std::filesystem::exists(m_waypointFile));
        EXPECT_EQ(test::ReadFileBytes(m_profilePath), m_oldProfile);
    }
}

TEST_F(MainFrameExitTest, TheCloseBoxWithYesSavesAndClosesAskingOnce) {
    MakeReadyFrame();
    int questions = 0;
    QTimer watch;
    QPointer<QWidget> last;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (window == nullptr || window == last) {
            return;
        }
        last = window;
        ++questions;
        for (auto* push : window->findChildren<QPushButton*>()) {
            if (push->text() == QStringLiteral("Yes")) {
                push->click();
                return;
            }
        }
        window->close();
    });
    watch.start(1);
    m_frame.Widget()->close();
    watch.stop();
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(m_frame.IsCreated());
    EXPECT_TRUE(std::filesystem::exists(m_waypointFile));
    double mc = 0;
    ASSERT_TRUE(ReadProfile(m_profilePath, mc));
    EXPECT_EQ(mc, 1.5);
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
    // The widget went at the end of the event that closed it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MainFrameTest, TheAboutBoxOpensFromItsCommandAndItsAction) {
    MakeReadyFrame();
    for (const int id : {CMainFrame::kCmdAbout, CMainFrame::kCmdAboutAction}) {
        SCOPED_TRACE(id);
        Answered seen;
        AnswerLater(seen, QString());
        m_links.calls.clear();
        m_frame.Send(plat::WM_COMMAND, static_cast<WParam>(id), 0);
        EXPECT_TRUE(seen.asked);
        EXPECT_EQ(seen.title, QStringLiteral("About"));
        EXPECT_FALSE(PassedOn());
        EXPECT_TRUE(m_frame.IsCreated());
    }
}

TEST(MainFrameKilledSave, AProcessKilledWhileSavingTheProfileNeverLeavesItDamaged) {
    test::RegSandbox sandbox;
    const std::filesystem::path path = sandbox.Dir() / "Default.xml";
    std::mt19937 random(20240607);
    std::uniform_int_distribution<int> delayUs(0, 30000);
    for (int kill = 0; kill < 20; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        const pid_t child = test::SpawnRole(kSaveRole, path.string(), ready[1]);
        ::close(ready[1]);
        ASSERT_GT(child, 0);
        char byte = 0;
        pollfd p{ready[0], POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 60000), 1);
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(delayUs(random)));
        ::kill(child, SIGKILL);
        EXPECT_EQ(test::WaitChild(child), 128 + SIGKILL);

        // Whatever moment it was: the profile is a whole one, of one round or the other.
        CZelXmlConfig next(L"NextXmlConfig");
        ASSERT_EQ(next.Open(W(path)), 1) << "after kill " << kill;
        const double mc = next.GetDouble(L"FlightProps", L"Mc", -1.0);
        EXPECT_TRUE(mc == 1.5 || mc == 2.5) << mc;
    }
}

// ---- the frame on the screen --------------------------------------------------------------------

TEST_F(MainFrameTest, TheFrameWithItsCommandBarRendersOffscreen) {
    m_settings.system.showCommandBar = true;
    m_settings.system.showTaskBar = false;
    AssignToolButtons({30300, 30323, 30312, 30316, 30315});
    m_settings.GetProfile(0).zoomKind = 0;
    m_settings.GetProfile(0).screenDist = 25000.0;
    m_settings.GetProfile(0).showMap = true;
    MakeReadyFrame();
    m_frame.Send(CMainFrame::kMsgLayout, 0, 0);
    ASSERT_TRUE(Bar().IsVisible());
    QWidget* widget = m_frame.Widget();
    ASSERT_NE(widget, nullptr);
    plat::Surface surface(widget->width(), widget->height(), plat::Surface::Format::Rgb32);
    surface.Image().fill(Qt::black);
    widget->render(&surface.Image());
    EXPECT_TRUE(test::WriteSnapshot(surface.Image(), "MainFrame"));

    ASSERT_EQ(surface.Image().size(), QSize(240, 320));
    // The map's stand-in above, the bar's face below it.
    EXPECT_EQ(surface.Image().pixel(5, 5) & 0xFFFFFF, 0xF0F0F0u);
    const ScreenRect cell = Bar().ButtonRect(4);
    EXPECT_EQ(surface.Image().pixel(cell.right + 3, 294 + 1) & 0xFFFFFF, 0xC0C0C0u);
    // The checked map button is drawn sunken.
    const ScreenRect checked = Bar().ButtonRect(2);
    EXPECT_EQ(surface.Image().pixel(checked.left + 2, 294 + checked.top + 2) & 0xFFFFFF, 0xA0A0A0u);
}

} // namespace
