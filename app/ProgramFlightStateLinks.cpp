#include "app/ProgramFlightStateLinks.h"

#include "app/FaiArea.h"

#include <QMetaObject>
#include <QThread>

ProgramFlightStateLinks::ProgramFlightStateLinks() : m_context(std::make_unique<QObject>()) {}

ProgramFlightStateLinks::~ProgramFlightStateLinks() = default;

void ProgramFlightStateLinks::ClearFaiArea() {
    if (QThread::currentThread() == m_context->thread()) {
        FaiArea().Clear();
        return;
    }
    QMetaObject::invokeMethod(
        m_context.get(), [] { FaiArea().Clear(); }, Qt::QueuedConnection);
}
