#pragma once

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>

// Driving a modal dialog from a test: steps run inside the dialog's modal loop.
namespace test {

// Runs `step` at the next turn of whatever event loop runs (the dialog's modal loop).
inline void Later(std::function<void()> step) {
    QTimer::singleShot(0, qApp, std::move(step));
}

// Runs `step` once `ready` holds, looking every millisecond (inside whatever loop runs).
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
