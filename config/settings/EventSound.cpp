#include "config/settings/EventSound.h"

#include "config/settings/Settings.h"

#include <mutex>

namespace {

std::mutex& SoundMutex() {
    static std::mutex mutex;
    return mutex;
}

// The wave file of an event type, none for a type without one.
const std::wstring* SoundFile(const CSettings& settings, int type) {
    switch (type) {
    case kSoundAirspaceAlarm:
        return &settings.system.soundAsAlarm;
    case kSoundAirspaceWarning:
        return &settings.system.soundAsWarning;
    case kSoundZone:
        return &settings.system.soundZone;
    case kSoundEnterOz:
        return &settings.system.soundEnterOz;
    default:
        return nullptr;
    }
}

} // namespace

int PlayEventSound(CSettings& settings, int type, bool alarm) {
    EventSoundLinks& links = Installed<EventSoundLinks>::Get();
    {
        const std::lock_guard lock(SoundMutex());
        if (type != kSoundStop && settings.alarmSoundPlaying.load(std::memory_order_acquire)) {
            return 0; // nothing interrupts an alarm but a stop
        }
        if (type == kSoundStop) {
            links.StopSound();
            settings.alarmSoundPlaying.store(false, std::memory_order_release);
        } else if (const std::wstring* file = SoundFile(settings, type)) {
            links.PlaySoundFile(*file, alarm);
            // A single sound does not hold back the ones after it; an alarm does until stopped.
            settings.alarmSoundPlaying.store(alarm, std::memory_order_release);
        }
    }
    return links.InstrumentAlarm(type);
}
