#pragma once

#include "config/settings/EventSound.h"

#include "platform/gui/window/UiCalls.h"

#include <QSoundEffect>

#include <memory>
#include <string>

// The program's event sounds: wave files played by Qt Multimedia's QSoundEffect (asynchronous,
// looping for alarms, stopped at once; no shell, no outside player), and the instrument alarm
// of the instrument registry "Hardware". Installed once at start-up with
// Installed<EventSoundLinks>::Install, after the Qt application exists.
//
// Sounds are asked for from the user-interface thread, the target thread and the airspace
// warning check; the sound effect lives on the user-interface thread, so a call from another
// thread is queued to it and returns at once. A file that cannot be played (missing, not a
// wave file, no sound device) plays nothing.
class ProgramEventSounds : public EventSoundLinks {
public:
    ProgramEventSounds();
    ~ProgramEventSounds() override;
    ProgramEventSounds(const ProgramEventSounds&) = delete;
    ProgramEventSounds& operator=(const ProgramEventSounds&) = delete;

    void PlaySoundFile(const std::wstring& path, bool loop) override;
    void StopSound() override;
    // CZelHardware::Alarm(type) when "Hardware" exists; 0 (the alarm has no answer).
    int InstrumentAlarm(int type) override;

    // The sound effect (for the program's own checks and tests); user-interface thread.
    const QSoundEffect& Effect() const { return *m_effect; }

private:
    std::unique_ptr<QSoundEffect> m_effect;
    // Calls from other threads run on the user-interface thread; those still waiting when the
    // sounds go are dropped before the effect is (declared after it, destroyed first).
    plat::UiCalls m_uiCalls;
};
