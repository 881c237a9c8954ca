#include "core/gui/WindowHelpers.h"

#include "core/DisplayMetrics.h"
#include "platform/gui/Window.h"

#include <QWidget>
#include <algorithm>

namespace {

constexpr plat::WindowHandle kInvalidHandle = static_cast<plat::WindowHandle>(-1);

plat::Rect WorkArea() {
    ScreenRect r;
    GetScreenRect(r);
    return plat::Rect{r.left, r.top, r.right, r.bottom};
}

// The client area of a window in screen coordinates.
plat::Rect ClientOnScreen(const plat::Window& window) {
    const QPoint origin = window.Widget()->mapToGlobal(QPoint(0, 0));
    const plat::Rect client = window.GetClientRect();
    return plat::Rect{origin.x(), origin.y(), origin.x() + client.Width(),
                      origin.y() + client.Height()};
}

bool HasWidget(const plat::Window* window) {
    return window != nullptr && window->IsCreated() && window->Widget() != nullptr;
}

} // namespace

bool IsWindowAlive(plat::WindowHandle handle) {
    return handle != plat::kNoWindow && handle != kInvalidHandle && plat::Window::IsWindow(handle);
}

void CenterWindow(plat::Window* window, plat::Window* parent, bool top) {
    if (!HasWidget(window)) {
        return;
    }
    const bool withParent = HasWidget(parent);
    const plat::Rect ref = withParent ? ClientOnScreen(*parent) : WorkArea();
    QWidget* widget = window->Widget();
    const int width = widget->width();
    const int height = widget->height();
    const int x = std::max(0, (ref.left + ref.right) / 2 - width / 2);
    const int y = std::max(0, top ? ref.top : (ref.top + ref.bottom) / 2 - height / 2);
    QPoint pos(x, y);
    if (!widget->isWindow() && widget->parentWidget() != nullptr) {
        pos = widget->parentWidget()->mapFromGlobal(pos);
    }
    window->Move(plat::Rect{pos.x(), pos.y(), pos.x() + width, pos.y() + height});
    if (!withParent) {
        if (widget->isWindow()) {
            // Changing a window's flags hides it: a shown window is shown again.
            const bool visible = widget->isVisible();
            widget->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            if (visible) {
                widget->show();
            }
        }
        widget->raise();
    }
}

void FillParentWindow(plat::Window* window) {
    if (!HasWidget(window) || !IsWindowAlive(window->Handle())) {
        return;
    }
    QWidget* widget = window->Widget();
    plat::Rect target = WorkArea();
    if (plat::Window* parent = window->Parent(); HasWidget(parent)) {
        target = parent->GetClientRect();
    } else if (widget->isWindow()) {
        const bool visible = widget->isVisible();
        widget->setWindowFlag(Qt::FramelessWindowHint, true);
        widget->setWindowFlag(Qt::Tool, true);
        if (visible) {
            widget->show();
        }
    }
    window->Move(target);
}
