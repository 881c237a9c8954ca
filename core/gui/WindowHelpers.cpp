#include "core/gui/WindowHelpers.h"

#include "core/geo/DisplayMetrics.h"
#include "platform/gui/window/Window.h"

#include <QWidget>
#include <algorithm>

namespace {

constexpr plat::WindowHandle kInvalidHandle = static_cast<plat::WindowHandle>(-1);

ScreenRect WorkArea() {
    ScreenRect r;
    GetScreenRect(r);
    return r;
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
    window->CenterOver(withParent ? parent : nullptr, top);
    QWidget* widget = window->Widget();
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
    ScreenRect target = WorkArea();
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
