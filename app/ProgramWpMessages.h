#pragma once

#include "navdata/waypoints/WpMessages.h"

// What the waypoint and route containers ask of the pilot, in the program: errors in an error
// message box, questions in a Yes/No message box with the question icon, the name checks in
// the batch question dialog (CDlgMessage: Yes, No, Yes to all, No to all, Cancel) over the main
// frame, and the wait cursor while a waypoint file is read. Installed once at start-up with
// Installed<WpMessages>::Install.
//
// Windows and the cursor belong to the user-interface thread. Asked on another thread (a
// device's waypoints read on the driver's thread), nobody can be asked there: the answers are
// those of the interface's own bodies (the text on the standard error, every question No) and
// the cursor stays as it is.
class ProgramWpMessages : public WpMessages {
public:
    void ShowError(std::wstring_view text) override;
    bool AskYesNo(std::wstring_view text) override;
    int AskYesNoAll(std::wstring_view text) override;
    void BeginWait() override;
    void EndWait() override;
};
