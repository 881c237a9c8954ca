/*
 * Carries the requests that follow a settings change to the live program objects, starting from
 * two stored values: the reader pointer and the map window's handle. Window work looks the handle
 * up again on each call, and the draw thread is reached through the window which that lookup
 * finds. A null reader or draw thread turns a request into no action, or into false, 0 or empty
 * text.
 */
#include "app/ProgramSettingsApplyLinks.h"

#include "app/DrawObj.h"
#include "app/MainFrame.h"
#include "app/ProgramMenuActions.h"
#include "app/SplashWnd.h"
#include "app/ZelDrawThread.h"
#include "app/map/MapWnd.h"
#include "config/symbols/gui/NavBoxLayout.h"
#include "live/readers/ReaderThread.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Window.h"

#include <string>

namespace {

constexpr std::uint32_t kMsgNewFix = plat::WM_USER + 113;

// Gives null both for a handle without a window object and for a window of another class, so
// callers need only one check.
CMapWnd* MapWnd(plat::WindowHandle window) {
    return dynamic_cast<CMapWnd*>(plat::Window::FromHandle(window));
}

CZelDrawThread* DrawThreadOf(plat::WindowHandle window) {
    CMapWnd* map = MapWnd(window);
    return map != nullptr ? map->GetDrawThread() : nullptr;
}

} // namespace

void ProgramSettingsApplyLinks::RelayoutSymbols(std::uint32_t mask) {
    if (CMapWnd* map = MapWnd(m_mapWindow)) {
        map->RelayoutSymbols(mask);
    }
}

bool ProgramSettingsApplyLinks::DrawThreadExists() {
    return DrawThreadOf(m_mapWindow) != nullptr;
}

void ProgramSettingsApplyLinks::RequestRedraw(std::uint32_t mask) {
    if (CZelDrawThread* draw = DrawThreadOf(m_mapWindow)) {
        draw->RequestRedraw(static_cast<int>(mask));
    }
}

std::uint32_t ProgramSettingsApplyLinks::PendingRedraw() {
    CZelDrawThread* draw = DrawThreadOf(m_mapWindow);
    // A missing draw thread reads as nothing pending.
    return draw != nullptr ? static_cast<std::uint32_t>(draw->IsRedrawPending()) : 0;
}

bool ProgramSettingsApplyLinks::IsMapDrawn() {
    CZelDrawThread* draw = DrawThreadOf(m_mapWindow);
    if (draw == nullptr) {
        return false;
    }
    // Starts as null so that a lock which hands out no surface counts as not drawn.
    CDrawObj* surface = nullptr;
    draw->LockSurface(surface);
    // The flag is read into a local while the lock is held; after UnlockSurface the surface must
    // not be touched.
    const bool drawn = surface != nullptr && surface->valid;
    draw->UnlockSurface();
    return drawn;
}

void ProgramSettingsApplyLinks::UpdateCommandBar() {
    CMapWnd* map = MapWnd(m_mapWindow);
    // The bar is updated only when the map's parent really is a CMainFrame; another parent, or
    // none, leaves it alone.
    if (auto* frame = map != nullptr ? dynamic_cast<CMainFrame*>(map->Parent()) : nullptr) {
        (void)frame->UpdateCommandBar();
    }
}

void ProgramSettingsApplyLinks::RebuildUserMenu() {
    BuildMenuActions();
}

bool ProgramSettingsApplyLinks::MapWindowAlive() {
    return plat::Window::IsWindow(m_mapWindow);
}

void ProgramSettingsApplyLinks::ResumeThreads() {
    if (m_reader != nullptr && m_reader->IsPaused()) {
        m_reader->Continue();
    }
}

bool ProgramSettingsApplyLinks::SplashShown() {
    return GetAppSplash() != nullptr;
}

bool ProgramSettingsApplyLinks::ShowSplash() {
    // Without a map window the splash is made with no parent. A splash already held is replaced,
    // not kept beside the new one.
    return ShowAppSplash(plat::Window::FromHandle(m_mapWindow)) != nullptr;
}

void ProgramSettingsApplyLinks::CloseSplash() {
    CloseAppSplash();
}

void ProgramSettingsApplyLinks::SetSplashText(unsigned int stringId,
                                              std::wstring_view defaultText) {
    // A string_view need not end in a zero character, so it is copied before c_str() is taken. The
    // call below needs its leading :: because this method hides the free function of the same
    // name.
    const std::wstring text(defaultText);
    (void)::SetSplashText(stringId, text.c_str());
}

void ProgramSettingsApplyLinks::RestartReader(int reader) {
    if (m_reader != nullptr) {
        (void)m_reader->SetMode(reader, true);
    }
}

void ProgramSettingsApplyLinks::GetReaderStatus(std::wstring& text, int& percent) {
    // Both results are reset first, so a caller without a reader gets empty text and 0 instead of
    // its old values.
    text.clear();
    percent = 0;
    if (m_reader != nullptr) {
        m_reader->GetStatus(text, percent);
    }
}

void ProgramSettingsApplyLinks::RequestReaderRefresh() {
    if (m_reader != nullptr) {
        m_reader->RequestRefresh();
    }
}

// Looks at the notice by taking it out and posting it again, so the map window still receives it.
// fixStatus is written only when the result is true.
bool ProgramSettingsApplyLinks::PeekFixNotice(int& fixStatus) {
    plat::Message newest;
    if (m_mapWindow == plat::kNoWindow ||
        !plat::TakeNewestMessage(newest, m_mapWindow, kMsgNewFix)) {
        return false;
    }
    (void)plat::PostMessage(newest.window, newest.msg, newest.wParam, newest.lParam);
    // The status is the second lowest byte of wParam: 0x0302 gives 3.
    fixStatus = static_cast<int>((newest.wParam >> 8) & 0xFF);
    return true;
}

void ProgramSettingsApplyLinks::PostMapCommand(unsigned int command) {
    (void)plat::PostMessage(m_mapWindow, plat::WM_COMMAND, command, 0);
}

void ProgramSettingsApplyLinks::LayoutNavBoxes(int profileIndex) {
    LayoutNavBoxRow(profileIndex);
}
