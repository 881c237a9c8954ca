#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <functional>

namespace test {

// Runs `step` once `ready` holds, looking every millisecond inside whatever loop runs (a
// dialog's modal loop): how a test acts on a dialog that waits for something.
inline void When(std::function<bool()> ready, std::function<void()> step) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, step] {
        if (ready()) {
            timer->stop();
            timer->deleteLater();
            step();
        }
    });
    timer->start();
}

} // namespace test
