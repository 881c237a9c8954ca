#pragma once

#include "navdata/task/TaskNavigationEvents.h"

// What the program does as the glider flies the task: the zone sounds are the live settings'
// event sounds (PlayEventSound, played once), and a new leg makes its point the map window's
// target (WM_USER+112 code 3, handled on the user-interface thread). Installed once at start-up
// with Installed<TaskNavigationEvents>::Install.
//
// Called on the target thread while it holds "TaskCS": both only hand the work on (the sound
// player queues what it is asked, the leg is a posted message) and take no lock but the sound
// services' own.
class ProgramTaskEvents : public TaskNavigationEvents {
public:
    // Nothing without live settings.
    void PlaySound(int type) override;
    // Posted to the application's map window; nothing while there is none.
    void LegChanged(int index) override;
};
