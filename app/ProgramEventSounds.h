#pragma once

#include "config/settings/EventSound.h"

#include <QObject>
#include <QPointer>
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
    // Runs the call on the user-interface thread: at once there, queued from anywhere else.
    template <class F> void OnUiThread(F&& call);

    std::unique_ptr<QObject> m_context; // lives on the user-interface thread
    std::unique_ptr<QSoundEffect> m_effect;
};
