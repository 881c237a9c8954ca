#pragma once

#include "core/gui/AppLinks.h"

#include <string>

// The program's answers to the core's links (AppLinks): the application's main frame and map
// window, the kind of its reader thread's position source and the text commands passed to
// that source, the time-out of the dialog the frame marks as current, the last point of the
// edited task "EditTask", and from the live settings ("Settings", GetAppSettings) the help file
// reference and the caption font of the info pages. Without an application (or before it has
// made the object asked for) each answers as the object does not exist. Installed once at
// start-up with Installed<AppLinks>::Install.
class ProgramLinks : public AppLinks {
public:
    plat::Window* MainFrame() override;
    plat::Window* MapWindow() override;
    // CReaderThread::GetMode of the application's reader thread; 0 without one.
    int ReaderKind() override;
    void SendReaderCommand(std::wstring_view command) override;
    // CTimeoutDialog::DisableDialogTimeout: the dialog that gets the frame's tick.
    void DisableDialogTimeout() override;
    // Read under the task's lock, "TaskCS".
    std::optional<double> EditTaskLastElevation() override;
    // The live settings' helpFile; empty without live settings.
    std::wstring HelpFileReference() override;
    // The live settings' StatSmall font with its colour; false without live settings.
    bool SelectCaptionFont(plat::DC& dc) override;
};
