#include "platform/gui/window/UiThread.h"

#include <QCoreApplication>
#include <QThread>

namespace plat {

bool IsUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace plat
