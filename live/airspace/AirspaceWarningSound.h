#pragma once

#include "core/base/Fallbacks.h"
#include "core/base/Installed.h"

class CSettings;

// The sound of a new airspace warning: the warning scan plays it once each time it marks an
// airspace (the settings' "SoundAsWarning" wave file, played once, not as a looping alarm).
// Playing sounds belongs to the program, so the scan calls it through this interface, which
// the program installs at start-up (Installed<AirspaceWarningSound>::Install); the fall-back
// plays nothing. Called on the target thread.
class AirspaceWarningSound {
public:
    virtual ~AirspaceWarningSound() = default;
    // settings: the live settings the scan read (never null).
    virtual void Play(const CSettings& settings) {
        ZEL_FALLBACK_REACHED();
        (void)settings;
    }
};
