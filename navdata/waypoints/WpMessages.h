#pragma once

#include "core/base/Fallbacks.h"

#include <string_view>

// What the waypoint and route containers ask of the user: a message when a pool is full, the
// questions of the device checks and the wait cursor while a file is read. An upward interface
// (core/base/Installed.h): the program installs its message boxes and its question dialog. The
// fall-back has nobody to ask: it writes messages to the standard error and answers every question
// No, so that nothing is changed or sent without the user's word.
class WpMessages {
public:
    // Answers of the question dialog (button ids).
    enum Answer : int { kCancel = 2, kYes = 6, kNo = 7, kYesToAll = 1250, kNoToAll = 1251 };

    virtual ~WpMessages() = default;

    // An error message box.
    virtual void ShowError(std::wstring_view text);
    // A Yes/No message box; true for Yes.
    virtual bool AskYesNo(std::wstring_view text);
    // The question dialog with Yes, No, Yes to all, No to all and Cancel; the button chosen.
    virtual int AskYesNoAll(std::wstring_view text);
    // The wait cursor while a waypoint file is read, and the previous cursor back after it.
    // The fall-backs do nothing.
    virtual void BeginWait() { ZEL_FALLBACK_REACHED(); }
    virtual void EndWait() { ZEL_FALLBACK_REACHED(); }
};
