/*
 * Opens the home screen at up to 480 by 640, less where the available screen is smaller, loads its
 * items and runs the event loop until exit.
 */
#include "shell/home/gui/HomeHost.h"

#include <QApplication>
#include <QScreen>

#include <algorithm>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mZMHome"));
    CHomeHost host;
    host.setWindowTitle(QStringLiteral("Today"));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->availableSize();
        host.resize(std::min(size.width(), 480), std::min(size.height(), 640));
    }
    host.show();
    host.Reload();
    return QApplication::exec();
}
