#pragma once

#include "platform/gui/dialog/Dialog.h"

#include <cstdint>
#include <optional>
#include <string>

// The two settings every dialog reads. They belong to the settings object (DialogTimeout,
// DialogFullScreen); until that object exists they are handed in here, and without them (the
// profile dialog runs before the settings are loaded) dialogs are full screen with no time-out.
struct DialogSettings {
    std::int32_t dialogTimeout = 10000; // ms of inactivity before a dialog closes; 0 = never
    bool dialogFullScreen = true;
};

// The base of every dialog of the program.
//
// - Soft-key bar by id (178 OK/Cancel/Help by default, negative for none); the Help key (30299)
//   opens help at the dialog's help key.
// - Full screen by the setting DialogFullScreen; a dialog that is not is centred on its parent.
// - An inactivity time-out (DialogTimeout) that posts a command (IDCANCEL by default) to the
//   outermost open dialog once no key or button press has come for longer than the time-out,
//   so that a forgotten dialog gives the moving map back in flight. Time is the tick counter
//   (plat::TickCount), checked every 100 ms.
// - The title shown while it is open is the dialog's caption; the one before comes back after.
// - The hardware application keys belong to the dialog while it is open; when it closes they
//   go back to the window that held them before (the map window, or the dialog under it).
//
// The main frame keeps the count of open dialogs and the dialog that gets the tick (messages
// WM_USER+109 and WM_USER+106); its handlers call NoteModalCount and NoteActiveDialog, and its
// 100 ms timer TickTimedDialog. Until a frame is set (SetMainFrame), the dialogs do this
// themselves: the timed dialog then ticks on a timer of its own window.
class CTimeoutDialog : public plat::Dialog {
public:
    // Frame messages, sent on opening and closing.
    static constexpr std::uint32_t kMsgActiveDialog =
        plat::WM_USER + 106; // wParam 1/0, lParam the dialog
    static constexpr std::uint32_t kMsgModalCount = plat::WM_USER + 109; // wParam +1/-1
    static constexpr int kHelpCommand = 30299;
    static constexpr int kDefaultMenuBar = 178;
    // The id of the dialog's own tick timer while no frame exists.
    static constexpr std::uintptr_t kOwnTickTimer = 0x7D01;
    static constexpr std::uint32_t kTickMs = 100;

    // helpKey: the help topic ("wind"), null or empty for none.
    CTimeoutDialog(int templateId, plat::Window* parent, const wchar_t* helpKey);
    ~CTimeoutDialog() override;

    void SetTimeout(std::int32_t ms) { m_timeout = ms; }
    std::int32_t GetTimeout() const { return m_timeout; }
    void SetMenuBarId(int id) { m_menuBarId = id; }
    int GetMenuBarId() const { return m_menuBarId; }
    void SetTimeoutCommand(int command) { m_timeoutCommand = command; }
    int GetTimeoutCommand() const { return m_timeoutCommand; }
    const std::wstring& HelpKey() const { return m_helpKey; }
    const std::wstring& SavedTitle() const { return m_savedTitle; }

    // Last input := now.
    void TouchActivity();
    // The tick: when the time-out is on and more than it has passed since the last input,
    // posts WM_COMMAND with the time-out command to the dialog (again on every tick while it
    // stays overdue). The timer id is not used by the base.
    virtual void CheckTimeout(std::uintptr_t timerId);

    int DoModal() override;
    bool PreTranslateMessage(const plat::Message& msg) override;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

    // The settings of dialogs; nullopt = no settings object yet. User-interface thread.
    static void SetDialogSettings(std::optional<DialogSettings> settings);
    static std::optional<DialogSettings> GetDialogSettings();

    // The main frame that counts the dialogs (kNoWindow: none yet).
    static void SetMainFrame(plat::WindowHandle frame);
    static plat::WindowHandle MainFrame();

    // The frame's rules (also used without a frame): the count of open modal dialogs, and the
    // one dialog that receives the tick: the first that asks, forgotten when it closes or when
    // no modal dialog is open any more.
    static void NoteModalCount(int delta);
    static void NoteActiveDialog(bool open, CTimeoutDialog* dialog);
    static int ModalCount();
    static CTimeoutDialog* TimedDialog();
    // The frame's tick: the timed dialog checks its time-out while its window exists.
    static void TickTimedDialog(std::uintptr_t timerId);
    // Switches off the time-out of the timed dialog (help is being read).
    static void DisableDialogTimeout();
    // Help at a topic: switches the time-out off; when no help can be shown, says "No help
    // found!" in a message box.
    static void ShowHelpTopic(const std::wstring& topic);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;

private:
    // Releases the application keys as the window goes and hands them back to their holder
    // before the dialog.
    void GiveBackAppKeys();

    std::uint32_t m_lastInput = 0;
    std::int32_t m_timeout = 0;
    int m_timeoutCommand = plat::IDCANCEL;
    int m_menuBarId = kDefaultMenuBar;
    std::wstring m_savedTitle;
    std::wstring m_helpKey;
    plat::WindowHandle m_keysBefore = plat::kNoWindow; // who held the application keys
};
