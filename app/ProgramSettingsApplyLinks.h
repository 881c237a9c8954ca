#pragma once

#include "config/settings/SettingsApplyLinks.h"
#include "platform/gui/window/Messages.h"

class CReaderThread;

// The program's side of applying a settings change (config/settings/SettingsChanges.h): the
// start-up window, the position reader thread, the map window's message queue and the
// automatic navigation-box layout. Installed once at start-up with
// Installed<SettingsApplyLinks>::Install; the application makes it, so it stands for the
// application object.
//
// The application hands over what it has made as it makes it: the reader thread and the map
// window's handle. The symbols are laid out again by the map window (CMapWnd), and the draw
// thread is the one that window shows: without a map window of that class no draw thread is
// reported. The command bar is that of the main frame holding the map window (CMainFrame). The
// new-fix notices the wait for a fix looks for come from the target thread once it exists;
// until then the map window gets them as the reader thread's newest notify window.
//
// User-interface thread only.
class ProgramSettingsApplyLinks : public SettingsApplyLinks {
public:
    // The reader thread ("ReaderThread"); none when it is gone. Not owned.
    void SetReaderThread(CReaderThread* reader) { m_reader = reader; }
    // The map window; kNoWindow when it is gone.
    void SetMapWindow(plat::WindowHandle window) { m_mapWindow = window; }

    bool ApplicationExists() override { return true; }
    bool MapWindowExists() override { return m_mapWindow != plat::kNoWindow; }
    bool MapWindowAlive() override;
    // The reader thread, when it is paused.
    void ResumeThreads() override;

    // The application's start-up window (app/SplashWnd.h), over the map window.
    bool SplashShown() override;
    bool ShowSplash() override;
    void CloseSplash() override;
    void SetSplashText(unsigned int stringId, std::wstring_view defaultText) override;

    bool ReaderThreadExists() override { return m_reader != nullptr; }
    // CReaderThread::SetMode(reader, reset).
    void RestartReader(int reader) override;
    void GetReaderStatus(std::wstring& text, int& percent) override;
    void RequestReaderRefresh() override;
    // The newest queued WM_USER+113 of the map window: all are taken out, the newest put back
    // (the map window only ever uses the newest), so a notice of a bad fix waiting in front
    // cannot hide the good ones behind it.
    bool PeekFixNotice(int& fixStatus) override;
    void PostMapCommand(unsigned int command) override;

    // Through the map window (CMapWnd) and the draw thread it shows.
    void RelayoutSymbols(std::uint32_t mask) override;
    bool DrawThreadExists() override;
    void RequestRedraw(std::uint32_t mask) override;
    std::uint32_t PendingRedraw() override;
    bool IsMapDrawn() override;
    // CMainFrame::UpdateCommandBar of the map window's frame.
    void UpdateCommandBar() override;
    // BuildMenuActions (app/ProgramMenuActions.h).
    void RebuildUserMenu() override;

    // LayoutNavBoxRow (config/symbols/gui/NavBoxLayout.h).
    void LayoutNavBoxes(int profileIndex) override;

private:
    CReaderThread* m_reader = nullptr;
    plat::WindowHandle m_mapWindow = plat::kNoWindow;
};
