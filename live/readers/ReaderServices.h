#pragma once

#include "live/readers/ReaderSettings.h"

#include <functional>
#include <memory>

class CNMEAString;
class CNotifyPoster;
class CPlaneData;

// What the reader thread and its readers need from the rest of the program. Each member may be
// left empty; the thread then goes without it as noted. Installed before the thread starts and
// not changed while it runs; the functions are called on the reader thread (the settings also
// on the thread that calls SetMode).
struct ReaderServices {
    // The current reader settings, read when a reader is made. Empty: the defaults.
    std::function<ReaderSettings()> settings;
    // Window messages. Empty: no window is ever alive, nothing is posted.
    std::shared_ptr<CNotifyPoster> windows;
    // The instrument registry's OnSentence, for every good sentence the serial reader
    // receives; called under the reader lock. Empty: sentences only fill the fix.
    std::function<void(const CNMEAString& sentence)> onSentence;
    // The per-fix update chain, run on the working state before it is published, with no lock
    // held, unless the thread is frozen; mode: 1 serial, 2 simulation, 3 file replay. Empty:
    // the state is published as the reader delivered it.
    std::function<void(CPlaneData& state, int mode)> updatePlane;
    // Clears the flight state (SetMode with reset, a replay that starts again). Empty: nothing.
    std::function<void()> resetFlightState;
    // Stops the IGC logger when there is one (SetMode with reset to a mode other than serial).
    std::function<void()> stopLogger;
};
