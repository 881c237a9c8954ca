/*
 * Keeps one sound effect, so a new sound replaces the one playing; starts and stops go through
 * m_uiCalls, while instrument alarms go to the hardware directly on the caller's thread.
 */
#include "app/ProgramEventSounds.h"

#include "core/base/Globals.h"
#include "live/devices/ZelHardware.h"

#include <QUrl>

ProgramEventSounds::ProgramEventSounds() : m_effect(std::make_unique<QSoundEffect>()) {}

ProgramEventSounds::~ProgramEventSounds() = default;

void ProgramEventSounds::PlaySoundFile(const std::wstring& path, bool loop) {
    // The path is captured as a copy, because a queued call can run after the caller's string is
    // gone.
    m_uiCalls.Run([this, file = QString::fromStdWString(path), loop] {
        m_effect->stop();
        if (file.isEmpty()) {
            m_effect->setSource(QUrl());
            return; // nothing configured: nothing plays, no default sound either
        }
        m_effect->setLoopCount(loop ? QSoundEffect::Infinite : 1);
        m_effect->setSource(QUrl::fromLocalFile(file));
        m_effect->play();
    });
}

void ProgramEventSounds::StopSound() {
    m_uiCalls.Run([this] { m_effect->stop(); });
}

int ProgramEventSounds::InstrumentAlarm(int type) {
    if (CZelHardware* hardware = FindGlobal<CZelHardware>(L"Hardware")) {
        hardware->Alarm(type);
    }
    return 0;
}
