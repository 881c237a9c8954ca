#pragma once

#include "app/CommandBar.h"
#include "app/LogerNoticeReader.h"
#include "app/ProgramMessages.h"
#include "platform/gui/window/Window.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

struct CCommandDef;
class CMapProfile;
class CSettings;
class MainFrameLinks;

// The program's only top-level window. It holds the map window as its view (child 0xE900)
// and the command bar with five configurable buttons (child 0xE800) under it, keeps the
// window full-screen above or below the task bar as the settings say, pauses the worker
// threads while the program is in the background, counts the open modal dialogs, routes
// commands first to the map window and then to its own handlers, and runs the deferred work on
// its 100 ms timer. Closing it saves the waypoints and then the settings before it goes; the
// desktop's close box asks the exit question first, as the exit command does.
//
// The platform has no shell of its own here: the task bar is a band of the virtual screen
// above the work area (26 reference pixels), and the shell's full-screen flags are kept for
// whoever looks (ShellFlags). The rest of the program is reached through MainFrameLinks.
//
// User-interface thread only.
class CMainFrame : public plat::Window {
public:
    // Child ids and the timer.
    static constexpr int kMapWindowId = 0xE900;
    static constexpr int kCommandBarId = 0xE800;
    static constexpr std::uintptr_t kTimerId = 1;
    static constexpr std::uint32_t kTickMs = 100;
    // A layout runs this long after it was requested.
    static constexpr std::uint32_t kLayoutDelayMs = 300;

    // The program's messages the frame handles.
    static constexpr std::uint32_t kMsgExecCommand = msg::kFrameCommand;
    static constexpr std::uint32_t kMsgActiveDialog = msg::kActiveDialog;
    static constexpr std::uint32_t kMsgModalCount = msg::kModalCount;
    static constexpr std::uint32_t kMsgLayout = msg::kFrameLayout;
    static constexpr std::uint32_t kMsgAppReady = msg::kNotice;

    // Activation and minimising, with the platform's numbers: WM_ACTIVATE carries the state
    // in the low word of wParam and a non-zero high word while minimised; WM_SIZE carries the
    // kind of sizing in wParam.
    static constexpr std::uint32_t WM_ACTIVATE = 0x0006;
    static constexpr plat::WParam WA_INACTIVE = 0;
    static constexpr plat::WParam WA_ACTIVE = 1;
    static constexpr plat::WParam SIZE_MINIMIZED = 1;

    // The tool buttons and their command-table rows 30220 ("Tool btn 1") to 30224.
    static constexpr int kButtonCount = 5;
    static constexpr int kFirstToolRow = 30220;

    // Commands with a button of text rather than a picture.
    static constexpr int kCmdZoom = 30300;
    static constexpr int kCmdDisplayOptions = 30323;
    static constexpr int kCmdFirstPanText = 31000;
    static constexpr int kCmdLastPanText = 31003;
    // The frame's own commands: the About box and the exit question (the platform's standard
    // ids; the menu's exit entry and a hardware key send the exit straight to the frame), and
    // the "About" action that runs the About box.
    static constexpr int kCmdAbout = 57664;
    static constexpr int kCmdExit = 57665;
    static constexpr int kCmdAboutAction = 30317;

    // The settings-change bits a text button shows as a pending redraw: the zoom (0x1), the
    // display options (0x44110), and those after which the frame's timer rebuilds the bar.
    static constexpr std::uint32_t kZoomPendingBits = 0x1;
    static constexpr std::uint32_t kDisplayPendingBits = 0x44110;
    static constexpr std::uint32_t kRebuildWaitBits = 0x44111;

    // The shell's full-screen flags.
    static constexpr unsigned kShowTaskBar = 0x1;
    static constexpr unsigned kHideTaskBar = 0x2;
    static constexpr unsigned kShowSipButton = 0x4;
    static constexpr unsigned kHideSipButton = 0x8;
    static constexpr unsigned kShowStartIcon = 0x10;
    static constexpr unsigned kHideStartIcon = 0x20;

    // Texts of the failures at creation.
    static constexpr const wchar_t* kViewFailed = L"Failed to create view window. Terminating...";
    static constexpr const wchar_t* kBarFailed = L"Failed to create commandbar. Terminating...";
    // Said when the profile could not be written at close (%s: its path); the second sentence
    // follows when the settings went to the registry instead.
    static constexpr const wchar_t* kProfileSaveFailed =
        L"Failed to save profile \"%s\"! The previous profile was kept.";
    static constexpr const wchar_t* kSettingsInRegistry =
        L"The settings were saved in the registry and are used at the next start.";

    explicit CMainFrame(std::wstring title = L"mZelmar");
    ~CMainFrame() override;

    // Makes the frame on the virtual screen (a top-level window); false when the creation
    // failed (the reason was shown).
    bool CreateFrame();

    plat::Window* MapWindow() const { return m_map.get(); }
    CCommandBar& CommandBar() { return m_bar; }

    // ---- the operations of the frame ----
    // WM_USER+110: the full-screen layout; lParam 1 forces the command bar visible.
    void OnLayout(plat::LParam lParam);
    // WM_USER+112 from the application object. 0, or -1 when the command bar failed.
    plat::LResult OnAppReady();
    void OnExecCommand(plat::WParam wParam, plat::LParam lParam);
    void OnSetActiveDialog(plat::WParam wParam, plat::LParam lParam);
    void OnModalCount(plat::WParam wParam);
    // The five buttons from the current key table and map profile; false without settings
    // or command bar.
    bool RebuildCommandBar();
    bool UpdateCommandBar() { return RebuildCommandBar(); }
    // The button and image sizes, measured once.
    void MeasureCommandBar();
    // The image of button index for the command (null: none), into the image strip.
    void DrawCommandButton(int index, const CCommandDef* command);
    // Stores the flag as layoutDone; with false the layout runs about 300 ms from now.
    void SetLayoutPending(bool done);
    // The caption the map window gives; the title in the shell's bar while the frame is active
    // and no modal dialog is open.
    void SetCaption(const std::wstring& caption);
    bool IsActive() const { return m_active; }
    bool IsModalOpen() const { return m_modalCount > 0; }

    // "Save profile" of the exit dialog; on by default.
    void SetSaveProfile(bool save) { m_saveProfile = save; }
    bool GetSaveProfile() const { return m_saveProfile; }

    // For the program's own checks and the tests.
    const ScreenRect& WorkArea() const { return m_workArea; }
    // The frame's rectangle of the last layout (the command bar sits under it when shown).
    const ScreenRect& FrameRect() const { return m_frameRect; }
    unsigned ShellFlags() const { return m_shellFlags; }
    bool IsLayoutDone() const { return m_layoutDone; }
    bool IsRebuildPending() const { return m_rebuildPending; }
    int ModalCount() const { return m_modalCount; }
    std::intptr_t CommandParameter() const { return m_commandParameter; }
    const std::wstring& ButtonText(int index) const {
        return m_buttonTexts.at(static_cast<size_t>(index));
    }
    int ButtonCommand(int index) const { return m_buttonCommands.at(static_cast<size_t>(index)); }
    bool ButtonChecked(int index) const { return m_buttonChecked.at(static_cast<size_t>(index)); }
    // The text drawn on a button's image (empty for a picture or no command).
    const std::wstring& DrawnText(int index) const {
        return m_drawnTexts.at(static_cast<size_t>(index));
    }
    const std::wstring& WindowTitle() const { return m_title; }

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    plat::LResult OnCreate();
    void OnTick();
    void OnActivate(plat::WParam wParam);
    void OnMinimized();
    void OnClose();
    void OnDestroy();
    bool RouteCommand(plat::WParam wParam, plat::LParam lParam);
    // The commands the frame answers itself; true when the id was one of them.
    bool OnOwnCommand(int id);
    // The exit question; "Yes" closes the frame with the pilot's choices.
    void OnExit();
    void SetShellTitleFor(const std::wstring& text);
    void PlaceChildren(bool barShown);
    bool IsForeground() const;
    // The text of a text button and whether it waits for a redraw.
    std::wstring TextButtonText(const CCommandDef& command, const CMapProfile* profile,
                                std::uint32_t pending, bool& waiting) const;

    std::wstring m_title;
    std::unique_ptr<plat::Window> m_map;
    CCommandBar m_bar;
    ScreenRect m_workArea;
    ScreenRect m_frameRect;
    int m_barHeight = 0;
    int m_buttonWidth = 0;
    int m_buttonHeight = 0;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_buttonCount = -1; // -1 until measured
    std::vector<QImage> m_imageStrip;
    std::array<int, kButtonCount> m_buttonCommands{-1, -1, -1, -1, -1};
    std::array<bool, kButtonCount> m_buttonChecked{};
    std::array<std::wstring, kButtonCount> m_buttonTexts;
    std::array<std::wstring, kButtonCount> m_drawnTexts;
    bool m_layoutDone = true;
    std::uint32_t m_layoutStamp = 0;
    bool m_rebuildPending = false;
    CLogerNoticeReader m_logerNotices;
    bool m_active = false;
    int m_modalCount = 0;
    std::intptr_t m_commandParameter = 0;
    // Actions (WM_USER+105) running now, with the worker threads paused by their sender.
    int m_actionDepth = 0;
    std::wstring m_activeCaption;
    bool m_saveProfile = true;
    unsigned m_shellFlags = 0;
};
