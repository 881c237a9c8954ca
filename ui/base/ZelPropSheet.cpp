/*
 * Keeps a modal property sheet in step with the rest of the program while it is open. DoModal
 * raises the modal count and remembers the shell title before it enters the base class's loop.
 * Inside the loop OnInitDialog takes the application keys, makes the soft-key bar and lays out the
 * tabs, and WM_DESTROY hands the keys back. When the loop returns, DoModal lowers the count and
 * restores the title, by the route it chose at the start.
 */
#include "ui/base/ZelPropSheet.h"

#include "core/gui/ShellHelpers.h"
#include "core/text/LoadStr.h"
#include "platform/gui/services/ShellTitle.h"
#include "platform/gui/window/MessageQueue.h"
#include "ui/SoftKeyBars.h"
#include "ui/TimeoutDialog.h"

#include <QTabWidget>

namespace {

bool FrameAlive(plat::WindowHandle frame) {
    // DoModal asks this twice about one handle, because the frame can go away while the modal loop
    // runs.
    return frame != plat::kNoWindow && plat::Window::IsWindow(frame);
}

} // namespace

int PropSheetCallback(plat::PropertySheet& sheet, int message) {
    switch (message) {
    case plat::kSheetInitialized:
        if (QTabWidget* tabs = sheet.Tabs()) {
            tabs->setTabPosition(sheet.TabsOnTop() ? QTabWidget::North : QTabWidget::South);
        }
        return 0;
    case plat::kSheetGetVersion:
        return sheet.TabsOnTop() ? plat::kSheetStyleClassic : plat::kSheetStylePocket;
    default:
        return 0;
    }
}

CZelPropSheet::CZelPropSheet(bool tabsOnTop, std::wstring caption, plat::Window* parent,
                             int startPage, const wchar_t* helpKey)
    : plat::PropertySheet(std::move(caption), parent, startPage, tabsOnTop),
      m_helpKey(helpKey != nullptr ? helpKey : L"") {
    // The page titles and soft keys in the program's language, also when a sheet is the first
    // window the program opens.
    static const bool installed = [] {
        // The static initializer runs this once per process, so later sheets skip it.
        plat::SetTextLookup(
            [](unsigned id, const wchar_t* defaultText) { return LoadStr(id, defaultText); });
        RegisterProgramSoftKeyBars();
        return true;
    }();
    (void)installed;
    SetCallback(&PropSheetCallback);
}

CZelPropSheet::~CZelPropSheet() {
    // Virtual calls still reach this class here, so a WM_DESTROY raised by the call runs
    // GiveBackAppKeys; from the base destructor it would not.
    Destroy();
}

int CZelPropSheet::DoModal() {
    const plat::WindowHandle frame = CTimeoutDialog::MainFrame();
    // Decided once, so that the count goes down by the route it went up. A frame that dies
    // meanwhile is sent nothing.
    const bool hasFrame = FrameAlive(frame);
    if (hasFrame) {
        plat::SendMessage(frame, CTimeoutDialog::kMsgModalCount, 1, 0);
    } else {
        CTimeoutDialog::NoteModalCount(1);
    }
    const std::wstring shellTitle = plat::GetShellTitle();
    const int result = plat::PropertySheet::DoModal();
    if (hasFrame) {
        if (FrameAlive(frame)) {
            plat::SendMessage(frame, CTimeoutDialog::kMsgModalCount, static_cast<plat::WParam>(-1),
                              0);
            plat::SetShellTitle(plat::Window::FromHandle(frame), shellTitle);
        }
    } else {
        CTimeoutDialog::NoteModalCount(-1);
        CTimeoutDialog::NoteActiveDialog(false, nullptr);
        plat::SetShellTitle(ParentWindow(), shellTitle);
    }
    return result;
}

bool CZelPropSheet::OnInitDialog() {
    plat::PropertySheet::OnInitDialog();
    // Read before the sheet takes the keys; afterwards the holder would be the sheet itself.
    m_keysBefore = GetAppKeysHolder();
    SetAppKeys(this, true);
    // The bar comes first: the classic sheet below is then laid over its parent bar included.
    CreateMenuBar(m_menuBarId);
    m_hasBar = true;
    if (TabsOnTop()) {
        if (plat::Window* parent = ParentWindow(); parent != nullptr && parent->Widget()) {
            const QWidget* under = parent->Widget();
            const QPoint origin = under->mapToGlobal(QPoint(0, 0));
            Move(ScreenRect{origin.x(), origin.y(), origin.x() + under->width(),
                            origin.y() + under->height()});
        }
    }
    LayoutTabs();
    plat::SetShellTitle(this, GetWindowText());
    return true;
}

void CZelPropSheet::RecreateMenuBar() {
    if (!m_hasBar || !IsCreated()) {
        return;
    }
    CreateMenuBar(m_menuBarId);
    LayoutTabs();
}

bool CZelPropSheet::OnCommand(int id, unsigned code) {
    if (id == kHelpCommand && code == 0) {
        // Posted, so help opens from OnMessage, by the same path as any other WM_HELP.
        Post(plat::WM_HELP, 0, 0);
        return true;
    }
    return plat::PropertySheet::OnCommand(id, code);
}

void CZelPropSheet::GiveBackAppKeys() {
    const plat::WindowHandle before = m_keysBefore;
    m_keysBefore = plat::kNoWindow;
    if (GetAppKeysHolder() != Handle()) {
        return; // another window took them meanwhile
    }
    SetAppKeys(this, false);
    if (before != Handle()) {
        SetAppKeys(plat::Window::FromHandle(before), true);
    }
}

plat::LResult CZelPropSheet::OnMessage(std::uint32_t msg, plat::WParam wParam,
                                       plat::LParam lParam) {
    switch (msg) {
    case plat::WM_HELP:
        CTimeoutDialog::ShowHelpTopic(m_helpKey);
        return 1;
    case plat::WM_DESTROY:
        // Before the base class handles the message, since the hand-back compares the key holder
        // with this sheet's Handle().
        GiveBackAppKeys();
        m_hasBar = false;
        break;
    default:
        break;
    }
    return plat::PropertySheet::OnMessage(msg, wParam, lParam);
}
