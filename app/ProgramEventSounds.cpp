#include "app/ProgramEventSounds.h"

#include "core/base/Globals.h"
#include "live/devices/ZelHardware.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QUrl>

#include <utility>

ProgramEventSounds::ProgramEventSounds()
    : m_context(std::make_unique<QObject>()), m_effect(std::make_unique<QSoundEffect>()) {}

ProgramEventSounds::~ProgramEventSounds() = default;

template <class F> void ProgramEventSounds::OnUiThread(F&& call) {
    if (QThread::currentThread() == m_context->thread()) {
        call();
        return;
    }
    // Destroyed with the context, a queued call that has not run yet is dropped.
    QMetaObject::invokeMethod(m_context.get(), std::forward<F>(call), Qt::QueuedConnection);
}

void ProgramEventSounds::PlaySoundFile(const std::wstring& path, bool loop) {
    OnUiThread([this, file = QString::fromStdWString(path), loop] {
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
    OnUiThread([this] { m_effect->stop(); });
}

int ProgramEventSounds::InstrumentAlarm(int type) {
    if (CZelHardware* hardware = FindGlobal<CZelHardware>(L"Hardware")) {
        hardware->Alarm(type);
    }
    return 0;
}
