/*
 * Opens a bare top-level window over the whole screen and quits Qt's event loop once that window
 * is closed.
 */
#include "app/StandInFrame.h"

#include "core/geo/DisplayMetrics.h"

#include <QCoreApplication>
#include <QWidget>

CStandInFrame::~CStandInFrame() {
    Destroy();
}

bool CStandInFrame::CreateFrame() {
    ScreenRect screen{};
    GetScreenRect(screen);
    if (!Create(nullptr, screen, 0, true)) {
        return false;
    }
    if (QWidget* widget = Widget()) {
        widget->setWindowTitle(QStringLiteral("mZelmar"));
    }
    return true;
}

plat::LResult CStandInFrame::OnMessage(std::uint32_t msg, plat::WParam wParam,
                                       plat::LParam lParam) {
    // Handled here in full: the base class does not see the close, so the window is destroyed
    // once.
    if (msg == plat::WM_CLOSE) {
        Destroy();
        QCoreApplication::quit();
        return 0;
    }
    return plat::Window::OnMessage(msg, wParam, lParam);
}
