#pragma once

#include "core/base/Fallbacks.h"
#include "core/base/Installed.h"

// What the task navigation tells the program above the navigation data as the glider flies
// the task: the zone sounds, and that another task point has become the one flown to. Playing
// sounds and posting to the map window belong to the program, so the navigation calls them
// through this interface (core/base/Installed.h), which the program installs at start-up with
// Installed<TaskNavigationEvents>::Install. Each body here is the fall-back, which does
// nothing: without the program the task is navigated in silence.
//
// Called on the thread that navigates (the target thread, or the user-interface thread for
// the dialogs' steps) while it holds "TaskCS": an implementation returns at once and takes no
// lock that a holder of another lock could be waiting for with "TaskCS" wanted.
class TaskNavigationEvents {
public:
    // The event sound types of the settings services' PlayEventSound that the task plays.
    static constexpr int kSoundZone = 3;    // SoundZone: a start, a point reached
    static constexpr int kSoundEnterOz = 4; // SoundEnterOz: back into the start zone

    virtual ~TaskNavigationEvents() = default;

    // Plays the event sound of that type once (PlayEventSound(settings, type, no alarm)).
    virtual void PlaySound(int type) {
        ZEL_FALLBACK_REACHED();
        (void)type;
    }
    // Task point index has become the point flown to: the map window (WM_USER+112, wParam 3,
    // lParam index) makes it the go-to target, when that window exists.
    virtual void LegChanged(int index) {
        ZEL_FALLBACK_REACHED();
        (void)index;
    }
};
