#include "ui/TimeoutDialog.h"

#include "core/base/ZelTime.h"
#include "core/gui/ShellHelpers.h"
#include "core/text/LoadStr.h"
#include "platform/gui/services/ShellTitle.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/os/Clock.h"
#include "ui/SoftKeyBars.h"

namespace {

std::optional<DialogSettings> g_settings;
plat::WindowHandle g_frame = plat::kNoWindow;
int g_modalCount = 0;
CTimeoutDialog* g_timed = nullptr;

bool HasFrame() {
    return g_frame != plat::kNoWindow && plat::Window::IsWindow(g_frame);
}

} // namespace

CTimeoutDialog::CTimeoutDialog(int templateId, plat::Window* parent, const wchar_t* helpKey)
    : plat::Dialog(templateId, parent), m_helpKey(helpKey != nullptr ? helpKey : L"") {
    // The program's texts and soft-key bars, once, for every dialog that follows.
    static const bool installed = [] {
        plat::SetTextLookup(
            [](unsigned id, const wchar_t* defaultText) { return LoadStr(id, defaultText); });
        RegisterProgramSoftKeyBars();
        return true;
    }();
    (void)installed;
    m_timeout = g_settings ? g_settings->dialogTimeout : 0;
    SetFullScreen(g_settings ? g_settings->dialogFullScreen : true);
}

CTimeoutDialog::~CTimeoutDialog() {
    if (g_timed == this) {
        g_timed = nullptr;
    }
    Destroy();
}

void CTimeoutDialog::SetDialogSettings(std::optional<DialogSettings> settings) {
    g_settings = settings;
}

std::optional<DialogSettings> CTimeoutDialog::GetDialogSettings() {
    return g_settings;
}

void CTimeoutDialog::SetMainFrame(plat::WindowHandle frame) {
    g_frame = frame;
}

plat::WindowHandle CTimeoutDialog::MainFrame() {
    return g_frame;
}

void CTimeoutDialog::NoteModalCount(int delta) {
    g_modalCount += delta;
    if (g_modalCount < 0) {
        g_modalCount = 0;
    }
}

void CTimeoutDialog::NoteActiveDialog(bool open, CTimeoutDialog* dialog) {
    if (open && g_timed == nullptr) {
        g_timed = dialog;
    } else if (!open && g_timed == dialog) {
        g_timed = nullptr;
    }
    if (g_modalCount <= 0) {
        g_timed = nullptr;
    }
}

int CTimeoutDialog::ModalCount() {
    return g_modalCount;
}

CTimeoutDialog* CTimeoutDialog::TimedDialog() {
    return g_timed;
}

void CTimeoutDialog::TickTimedDialog(std::uintptr_t timerId) {
    if (g_timed != nullptr && g_timed->IsCreated()) {
        g_timed->CheckTimeout(timerId);
    }
}

void CTimeoutDialog::DisableDialogTimeout() {
    if (g_timed != nullptr) {
        g_timed->SetTimeout(0);
    }
}

void CTimeoutDialog::ShowHelpTopic(const std::wstring& topic) {
    // Reading help must not close the dialog it was opened from.
    DisableDialogTimeout();
    // The program's one way to help: the configured help file, checked, at the topic.
    ::ShowHelp(topic);
}

void CTimeoutDialog::TouchActivity() {
    m_lastInput = plat::TickCount();
}

void CTimeoutDialog::CheckTimeout(std::uintptr_t /*timerId*/) {
    // A negative time-out (a bad setting) counts as none rather than as already elapsed.
    if (m_timeout <= 0 || !IsCreated()) {
        return;
    }
    if (MsSince(m_lastInput) > static_cast<std::uint32_t>(m_timeout)) {
        Post(plat::WM_COMMAND, plat::MakeWParam(static_cast<unsigned>(m_timeoutCommand), 0), 0);
    }
}

int CTimeoutDialog::DoModal() {
    m_savedTitle.clear();
    TouchActivity();
    const bool frame = HasFrame();
    if (frame) {
        plat::SendMessage(g_frame, kMsgModalCount, 1, 0);
        plat::SendMessage(g_frame, kMsgActiveDialog, 1, reinterpret_cast<plat::LParam>(this));
    } else {
        NoteModalCount(1);
        NoteActiveDialog(true, this);
    }
    const std::wstring shellTitle = plat::GetShellTitle();
    const int result = plat::Dialog::DoModal();
    if (frame) {
        if (HasFrame()) {
            plat::SendMessage(g_frame, kMsgModalCount, static_cast<plat::WParam>(-1), 0);
            plat::SendMessage(g_frame, kMsgActiveDialog, 0, reinterpret_cast<plat::LParam>(this));
            plat::SetShellTitle(plat::Window::FromHandle(g_frame), shellTitle);
        }
    } else {
        NoteModalCount(-1);
        NoteActiveDialog(false, this);
        // Without a frame the title goes back to the window under the dialog, if any.
        plat::SetShellTitle(ParentWindow(), shellTitle);
    }
    if (g_timed == this) {
        g_timed = nullptr;
    }
    return result;
}

bool CTimeoutDialog::OnInitDialog() {
    plat::Dialog::OnInitDialog();
    if (!IsFullScreen()) {
        CenterWindow(ParentWindow());
    }
    m_savedTitle = GetWindowText();
    m_keysBefore = GetAppKeysHolder();
    SetAppKeys(this, true);
    CreateMenuBar(m_menuBarId);
    if (!HasFrame()) {
        SetTimer(kOwnTickTimer, kTickMs);
    }
    TouchActivity();
    plat::SetShellTitle(this, m_savedTitle);
    return true;
}

void CTimeoutDialog::GiveBackAppKeys() {
    const plat::WindowHandle before = m_keysBefore;
    m_keysBefore = plat::kNoWindow;
    if (GetAppKeysHolder() != Handle()) {
        return; // taken over by another window meanwhile: leave them there
    }
    SetAppKeys(this, false);
    // Otherwise the keys would reach nobody after the first dialog: the window that had them
    // before the dialog opened (the map window, an outer dialog) gets them back while it lives.
    if (before != Handle()) {
        SetAppKeys(plat::Window::FromHandle(before), true);
    }
}

bool CTimeoutDialog::PreTranslateMessage(const plat::Message& msg) {
    switch (msg.msg) {
    case plat::WM_KEYDOWN:
    case plat::WM_LBUTTONDOWN:
    case plat::WM_LBUTTONDBLCLK:
    case plat::WM_RBUTTONDOWN:
    case plat::WM_RBUTTONDBLCLK:
    case plat::WM_MBUTTONDOWN:
    case plat::WM_MBUTTONDBLCLK:
    case plat::WM_MOUSEWHEEL:
        TouchActivity();
        break;
    default:
        break;
    }
    return plat::Dialog::PreTranslateMessage(msg);
}

bool CTimeoutDialog::OnCommand(int id, unsigned code) {
    if (id == kHelpCommand && code == 0) {
        Post(plat::WM_HELP, 0, 0);
        return true;
    }
    return plat::Dialog::OnCommand(id, code);
}

plat::LResult CTimeoutDialog::OnMessage(std::uint32_t msg, plat::WParam wParam,
                                        plat::LParam lParam) {
    switch (msg) {
    case plat::WM_HELP:
        ShowHelpTopic(m_helpKey);
        return 1;
    case plat::WM_DESTROY:
        GiveBackAppKeys();
        break;
    case plat::WM_TIMER:
        if (wParam == kOwnTickTimer) {
            if (g_timed == this && !HasFrame()) {
                CheckTimeout(wParam);
            }
            return 0;
        }
        break;
    default:
        break;
    }
    return plat::Dialog::OnMessage(msg, wParam, lParam);
}
