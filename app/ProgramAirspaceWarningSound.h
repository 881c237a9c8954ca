#pragma once

#include "live/airspace/AirspaceWarningSound.h"

// The sound of a new airspace warning in the program: the live settings' event sound of the
// warning type ("SoundAsWarning", PlayEventSound type 2, played once; the instrument hears of
// it too). Installed once at start-up with Installed<AirspaceWarningSound>::Install. Called on
// the target thread; the sound player only queues the request.
class ProgramAirspaceWarningSound : public AirspaceWarningSound {
public:
    // The sound mark of an alarm lives in the live settings object, which the scan read; the
    // scan hands it over read-only, so the live object itself is used.
    void Play(const CSettings& settings) override;
};
