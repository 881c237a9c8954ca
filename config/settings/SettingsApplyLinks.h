#pragma once

#include "core/base/Fallbacks.h"
#include "core/base/Installed.h"

#include <cstdint>
#include <string>
#include <string_view>

// What applying a settings change (SettingsChanges.h) needs of the program above the
// settings: the application with its worker threads, the start-up window, the position reader
// thread, the map window, the draw thread and the main frame's command bar. The settings reach
// them through this interface (core/base/Installed.h), which the program installs at start-up
// (Installed<SettingsApplyLinks>::Install). Each body here is the fall-back: without the
// program there is no application, so applying does nothing. User-interface thread only.
class SettingsApplyLinks {
public:
    virtual ~SettingsApplyLinks() = default;

    // ---- the application and its windows ----
    // Whether the application object exists.
    virtual bool ApplicationExists() {
        ZEL_FALLBACK_REACHED();
        return false;
    }
    // Whether the map window exists, and whether it is a live window.
    virtual bool MapWindowExists() {
        ZEL_FALLBACK_REACHED();
        return false;
    }
    virtual bool MapWindowAlive() {
        ZEL_FALLBACK_REACHED();
        return false;
    }
    // Resumes the target, draw and reader threads (those that exist) after a pause.
    virtual void ResumeThreads() { ZEL_FALLBACK_REACHED(); }

    // ---- the start-up window ----
    virtual bool SplashShown() {
        ZEL_FALLBACK_REACHED();
        return false;
    }
    // Shows a start-up window over the map window; false when none could be made.
    virtual bool ShowSplash() {
        ZEL_FALLBACK_REACHED();
        return false;
    }
    virtual void CloseSplash() { ZEL_FALLBACK_REACHED(); }
    // Shows the string of the id (defaultText when the language has none) in the start-up
    // window, when there is one.
    virtual void SetSplashText(unsigned int stringId, std::wstring_view defaultText) {
        ZEL_FALLBACK_REACHED();
        (void)stringId;
        (void)defaultText;
    }

    // ---- the position reader thread ----
    virtual bool ReaderThreadExists() {
        ZEL_FALLBACK_REACHED();
        return false;
    }
    // Switches the reader thread to the reader of that kind (the Reader setting), with the
    // flight state reset: the reader is made anew with the settings as they are now.
    virtual void RestartReader(int reader) {
        ZEL_FALLBACK_REACHED();
        (void)reader;
    }
    // The reader's status text and percentage (100 ready, 0 or less nothing to wait for).
    virtual void GetReaderStatus(std::wstring& text, int& percent) {
        ZEL_FALLBACK_REACHED();
        text.clear();
        percent = 0;
    }
    // One pass of the reader thread that only wakes its consumers, so that what they derive
    // from the settings is computed again.
    virtual void RequestReaderRefresh() { ZEL_FALLBACK_REACHED(); }
    // The fix status (bits 8-15 of wParam) of the newest new-fix notice (WM_USER+113) waiting
    // in the map window's queue, which stays queued; false when none waits.
    virtual bool PeekFixNotice(int& fixStatus) {
        ZEL_FALLBACK_REACHED();
        (void)fixStatus;
        return false;
    }
    // Posts WM_COMMAND with a command id to the map window.
    virtual void PostMapCommand(unsigned int command) {
        ZEL_FALLBACK_REACHED();
        (void)command;
    }

    // ---- the map window, the draw thread and the main frame ----
    // The map window lays out the symbols the mask concerns again.
    virtual void RelayoutSymbols(std::uint32_t mask) {
        ZEL_FALLBACK_REACHED();
        (void)mask;
    }
    virtual bool DrawThreadExists() {
        ZEL_FALLBACK_REACHED();
        return false;
    }
    // The draw thread's redraw request (a change mask) is set; its pending request read.
    virtual void RequestRedraw(std::uint32_t mask) {
        ZEL_FALLBACK_REACHED();
        (void)mask;
    }
    virtual std::uint32_t PendingRedraw() {
        ZEL_FALLBACK_REACHED();
        return 0;
    }
    // Whether the draw thread's finished surface holds a drawn map (read under its lock).
    virtual bool IsMapDrawn() {
        ZEL_FALLBACK_REACHED();
        return false;
    }
    // The main frame's command bar is built again.
    virtual void UpdateCommandBar() { ZEL_FALLBACK_REACHED(); }
    // The user menu is built again from the settings' menu list.
    virtual void RebuildUserMenu() { ZEL_FALLBACK_REACHED(); }
    // The navigation boxes of map profile 0 or 1 are laid out again over the map window.
    virtual void LayoutNavBoxes(int profileIndex) {
        ZEL_FALLBACK_REACHED();
        (void)profileIndex;
    }
};
