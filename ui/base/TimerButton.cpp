/*
 * Adds repeating to an existing button by watching its events and running a timer while it is
 * held. SubclassDlgItem must come first: it installs the event filter and stores the button, its
 * id and the dialog's handle. The filter starts the timer on a press and stops it on release,
 * hiding or disabling; OnTimer counts the ticks and posts the repeats.
 */
#include "ui/base/TimerButton.h"

#include "platform/gui/dialog/Dialog.h"

#include <QAbstractButton>
#include <QMouseEvent>

CTimerButton::CTimerButton() {
    m_timer.setInterval(kTickMs);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

CTimerButton::~CTimerButton() {
    if (m_button != nullptr) {
        m_button->removeEventFilter(this);
    }
}

bool CTimerButton::SubclassDlgItem(int id, plat::Dialog& dialog) {
    auto* button = dialog.GetItem<QAbstractButton>(id);
    if (button == nullptr) {
        return false;
    }
    // One object watches one button: a second call lets go of the first and ends its repeat before
    // taking the new one.
    if (m_button != nullptr) {
        m_button->removeEventFilter(this);
    }
    Stop();
    m_button = button;
    m_widget = button;
    m_parent = dialog.Handle();
    m_id = id;
    button->installEventFilter(this);
    // A button that goes while held must not leave the timer posting for it.
    QObject::connect(button, &QObject::destroyed, this, [this] { Stop(); });
    return true;
}

void CTimerButton::Stop() {
    m_timer.stop();
}

void CTimerButton::OnTimer() {
    ++m_ticks;
    // Looked up at each tick from the handle, since the dialog may have closed since the press.
    plat::Window* parent = plat::Window::FromHandle(m_parent);
    // With ticks of 250 ms, ticks 1 to 3 only count; the fourth, 1000 ms after the press, posts
    // the first repeat.
    if (m_ticks < kFirstRepeatTick || m_button == nullptr || parent == nullptr) {
        return;
    }
    parent->Post(plat::WM_COMMAND, plat::MakeWParam(static_cast<unsigned>(m_id), 0),
                 reinterpret_cast<plat::LParam>(m_widget));
}

bool CTimerButton::eventFilter(QObject* watched, QEvent* event) {
    if (m_button == nullptr || watched != m_button.data()) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt reports the second press of a quick pair as a double click, so without this case that
    // press could not repeat.
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_widget->isEnabled()) {
            Stop();
            // The count starts afresh, so each press waits the full second again.
            m_ticks = 0;
            m_timer.start();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            Stop();
        }
        break;
    case QEvent::Hide:
    case QEvent::EnabledChange:
        // A hidden or disabled button gets no release: stop here rather than repeat forever.
        Stop();
        break;
    default:
        break;
    }
    return false; // the button's own handling follows: its click on release
}
