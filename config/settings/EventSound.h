#pragma once

#include "core/base/Fallbacks.h"
#include "core/base/Installed.h"

#include <string>

class CSettings;

// Playing the configured warning sounds. The settings name a wave file for each event type;
// playing one belongs to the platform and the instrument alarm to the instrument registry,
// both above the settings, so PlayEventSound reaches them through this interface
// (core/base/Installed.h), which the program installs at start-up
// (Installed<EventSoundLinks>::Install). Each body here is the fall-back: without the program
// nothing sounds and no instrument hears of it.
//
// Called from the user-interface thread, the target thread and the airspace warning check: an
// implementation returns at once (it never waits for a sound to end) and takes no lock a
// caller could hold.
class EventSoundLinks {
public:
    virtual ~EventSoundLinks() = default;

    // Plays a wave file asynchronously in place of whatever sound is playing; with loop it
    // plays again and again until StopSound. A file that cannot be played (missing, not a
    // wave file, no sound device) plays nothing: there is no default sound in its place.
    virtual void PlaySoundFile(const std::wstring& path, bool loop) {
        ZEL_FALLBACK_REACHED();
        (void)path;
        (void)loop;
    }
    // Stops the sound that is playing, at once; nothing when none is.
    virtual void StopSound() { ZEL_FALLBACK_REACHED(); }
    // Passes the event type to the instrument registry's alarm, when the registry exists, and
    // gives its answer; 0 without a registry.
    virtual int InstrumentAlarm(int type) {
        ZEL_FALLBACK_REACHED();
        (void)type;
        return 0;
    }
};

// Event types of PlayEventSound.
enum EventSoundType {
    kSoundStop = 0,
    kSoundAirspaceAlarm = 1,   // System/SoundAsAlarm
    kSoundAirspaceWarning = 2, // System/SoundAsWarning
    kSoundZone = 3,            // System/SoundZone
    kSoundEnterOz = 4,         // System/SoundEnterOz
};

// Plays the sound of an event type and tells the instrument registry; gives the registry's
// answer (0 without one, and when nothing was done).
//
// Type 0 stops any sound and ends an alarm. Types 1 to 4 play the settings' wave file of that
// type; with `alarm` it loops until a type-0 call stops it, and while such an alarm loops
// every other type is ignored (nothing but a stop interrupts an alarm). A sound played
// without `alarm` replaces the one playing and blocks nothing after it. Other types play
// nothing and are passed on to the registry as they are.
//
// The alarm mark is the settings' alarmSoundPlaying flag. One lock for the whole program
// orders the callers' checks and starts of sounds, so that a warning on one thread cannot slip
// in behind an alarm that another thread has just started.
int PlayEventSound(CSettings& settings, int type, bool alarm);
