#pragma once

#include "platform/gui/window/Messages.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;
namespace plat {
class Dialog;
}

// A push button that repeats while it is held: a tap is one step (the button's ordinary click
// on release), a held button steps four times a second from one second after the press and once
// more on release. Each repeat is a WM_COMMAND with the button's id (code 0) and its widget,
// posted to the dialog, as the click itself arrives.
//
// The button stays the dialog's own control; this object watches its presses and owns the
// repeat timer, which stops when the button goes. The dialog is remembered by handle, so a
// repeat for a dialog that has gone is dropped.
class CTimerButton : public QObject {
public:
    static constexpr int kTickMs = 250;
    // The tick that sends the first repeat (kFirstRepeatTick x kTickMs after the press).
    static constexpr int kFirstRepeatTick = 4;

    CTimerButton();
    ~CTimerButton() override;

    // Watches the dialog's button `id`. False for an unknown id or a control that is not a button.
    bool SubclassDlgItem(int id, plat::Dialog& dialog);
    QWidget* Button() const { return m_button != nullptr ? m_widget : nullptr; }

    // One tick of the repeat timer (Qt's timer calls it; tests call it directly).
    void OnTimer();
    bool IsRepeating() const { return m_timer.isActive(); }
    int TimerInterval() const { return m_timer.interval(); }
    int Ticks() const { return m_ticks; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Stop();

    // Watched as a plain object: while a widget is being destroyed it is no button any more.
    QPointer<QObject> m_button;
    QWidget* m_widget = nullptr; // the same, valid while m_button is
    plat::WindowHandle m_parent = plat::kNoWindow;
    int m_id = 0;
    int m_ticks = 0;
    QTimer m_timer;
};
