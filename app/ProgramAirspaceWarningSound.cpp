/*
 * Plays the airspace warning sound once from the live settings, not the passed ones; silent
 * without them.
 */
#include "app/ProgramAirspaceWarningSound.h"

#include "config/settings/EventSound.h"
#include "config/settings/Settings.h"

void ProgramAirspaceWarningSound::Play(const CSettings& /*settings*/) {
    if (CSettings* live = GetAppSettings()) {
        (void)PlayEventSound(*live, kSoundAirspaceWarning, /*alarm=*/false);
    }
}
