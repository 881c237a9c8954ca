#pragma once

#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/window/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <string>

// Driving a modal dialog from a test: steps run inside the dialog's modal loop.
namespace test {

// Runs `step` at the next turn of whatever event loop runs (the dialog's modal loop).
inline void Later(std::function<void()> step) {
    QTimer::singleShot(0, qApp, std::move(step));
}

// Runs `step` once `ready` holds, looking every `everyMs` milliseconds (inside whatever loop
// runs). The look goes with its owner: one given to a window of a program that ends first
// leaves nothing behind.
inline void When(std::function<bool()> ready, std::function<void()> step, QObject* owner = qApp,
                 int everyMs = 1) {
    auto* timer = new QTimer(owner);
    timer->setInterval(everyMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, step] {
        if (ready()) {
            timer->stop();
            timer->deleteLater();
            step();
        }
    });
    timer->start();
}

// Runs a dialog of the program modally; `steps` run inside its modal loop once it is active
// (with `settle`, after the events it posted itself at its start have run). A dialog still
// open after them is cancelled. The dialog's result.
template <class Dialog>
int RunModal(Dialog& dlg, const std::function<void()>& steps, bool settle = false) {
    Later([&dlg, &steps, settle] {
        (void)QTest::qWaitForWindowActive(dlg.Widget(), 10000);
        if (settle) {
            QCoreApplication::processEvents();
        }
        steps();
        if (dlg.IsCreated() && dlg.Widget()->isVisible()) {
            dlg.Send(plat::WM_COMMAND, plat::MakeWParam(plat::IDCANCEL, 0), 0);
        }
    });
    return dlg.DoModal();
}

// OK as the dialog's OK key gives it.
template <class Dialog> void SendOk(Dialog& dlg) {
    dlg.Send(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0);
}

// The window's title; empty for no window.
// The text of the window's first label that starts with `prefix` ("Declaration" finds the
// upload dialog's status line); empty when there is none or no window.
inline std::wstring LabelStartingWith(QWidget* window, const std::wstring& prefix) {
    if (window == nullptr) {
        return {};
    }
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        std::wstring text = label->text().toStdWString();
        if (text.starts_with(prefix)) {
            return text;
        }
    }
    return {};
}

inline QString TitleOf(QWidget* window) {
    return window != nullptr ? window->windowTitle() : QString();
}

// Clicks the button with the text in the window; false when there is none.
inline bool Click(QWidget* window, const QString& text) {
    for (auto* button : window->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            button->click();
            return true;
        }
    }
    return false;
}

// The pilot picks entry `index` of a combo box (a selection change, as a tap in its list gives);
// false when the widget is no combo box or has no such entry.
inline bool PickComboEntry(QWidget* widget, int index) {
    auto* combo = qobject_cast<QComboBox*>(widget);
    if (combo == nullptr || index < 0 || index >= combo->count()) {
        return false;
    }
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
    QCoreApplication::processEvents();
    return true;
}

// Notes the title of every modal window that shows while it watches and sends the window away,
// as a pilot busy flying would: from its making on, or from Start() when made to wait.
class ModalWatch {
public:
    enum class From { kNow, kStart };

    explicit ModalWatch(From from = From::kNow) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* window = QApplication::activeModalWidget()) {
                m_shown << TitleOf(window);
                window->close();
            }
        });
        if (from == From::kNow) {
            Start();
        }
    }
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;

    void Start() { m_timer.start(1); }
    void Stop() { m_timer.stop(); }
    // The titles, in the order the windows showed.
    std::string Shown() const { return m_shown.join(QStringLiteral(", ")).toStdString(); }
    bool None() const { return m_shown.isEmpty(); }

private:
    QTimer m_timer;
    QStringList m_shown;
};

// The widget as it is drawn now.
inline QImage Picture(QWidget* widget) {
    return widget != nullptr ? widget->grab().toImage() : QImage();
}

// How many pixels of the image's rectangle are neither the given background nor near white,
// grey or black: the coloured pixels of a picture.
inline int ColouredPixels(const QImage& image, const QRect& rect) {
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int spread =
                std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            n += spread > 40 ? 1 : 0;
        }
    }
    return n;
}

} // namespace test
