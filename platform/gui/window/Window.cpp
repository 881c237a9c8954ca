#include "platform/gui/window/Window.h"

#include "platform/gui/draw/DC.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/TimerTable.h"
#include "platform/gui/window/WindowTable.h"
#include "platform/gui/window/WindowWidget.h"

#include <QWidget>
#include <algorithm>

namespace plat {

Window::Window() = default;

Window::~Window() {
    Destroy();
}

bool Window::Create(Window* parent, const ScreenRect& rect, int childId, bool visible) {
    Destroy();
    MessageQueue::Instance().Attach(); // messages to windows flow from the first window on
    if (parent != nullptr && (!parent->IsCreated() || parent->Widget() == nullptr)) {
        return false;
    }
    const WindowHandle handle = WindowTable::Instance().Add(this);
    if (handle == kNoWindow) {
        return false;
    }
    m_handle = handle;
    m_childId = childId;
    m_parent = parent;
    m_lastSize = Size{-1, -1};
    if (parent != nullptr) {
        parent->m_children.push_back(this);
    }
    m_widget = CreateWidget(parent != nullptr ? parent->Widget() : nullptr);
    if (m_widget == nullptr) {
        Destroy();
        return false;
    }
    ScreenRect r = rect;
    r.Normalize();
    m_widget->setGeometry(r.left, r.top, r.Width(), r.Height());
    OnMessage(WM_CREATE, 0, 0);
    if (!IsCreated()) {
        return false; // the handler destroyed it
    }
    NotifySize(r.Width(), r.Height());
    if (visible && IsCreated()) {
        Show(true);
    }
    return IsCreated();
}

QWidget* Window::CreateWidget(QWidget* parent) {
    return new WindowWidget(this, parent);
}

void Window::Destroy() {
    if (!IsCreated() || m_destroying) {
        return;
    }
    m_destroying = true;
    OnMessage(WM_DESTROY, 0, 0);
    // Children first; each one detaches itself from m_children.
    while (!m_children.empty()) {
        Window* child = m_children.back();
        child->Destroy();
        if (!m_children.empty() && m_children.back() == child) {
            m_children.pop_back(); // it was being destroyed already
        }
    }
    TimerTable::Instance().KillAll(m_handle);
    MessageQueue::Instance().RemoveAll(m_handle);
    WindowTable::Instance().Remove(m_handle);
    m_handle = kNoWindow;
    if (m_parent != nullptr) {
        m_parent->Detach(this);
        m_parent = nullptr;
    }
    if (QWidget* widget = m_widget.data()) {
        m_widget.clear();
        if (auto* own = dynamic_cast<WindowWidget*>(widget)) {
            own->Detach();
        }
        widget->hide();
        // A widget that may be handling an event right now goes at the next event loop turn.
        if (WindowWidget::InEvent()) {
            widget->deleteLater();
        } else {
            delete widget;
        }
    }
    m_destroying = false;
}

void Window::Detach(Window* child) {
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
}

Window* Window::GetChild(int childId) const {
    for (Window* child : m_children) {
        if (child->m_childId == childId) {
            return child;
        }
    }
    return nullptr;
}

void Window::Show(bool visible) {
    if (m_widget != nullptr) {
        m_widget->setVisible(visible);
    }
}

bool Window::IsVisible() const {
    return m_widget != nullptr && m_widget->isVisible();
}

void Window::Move(const ScreenRect& rect) {
    if (m_widget == nullptr) {
        return;
    }
    ScreenRect r = rect;
    r.Normalize();
    m_widget->setGeometry(r.left, r.top, r.Width(), r.Height());
    // Qt tells a hidden widget its new size only when it is shown; the window learns it now.
    NotifySize(r.Width(), r.Height());
}

void Window::CenterOver(const Window* reference, bool top) {
    if (m_widget == nullptr) {
        return;
    }
    ScreenRect ref = Screen::GetRect();
    if (reference != nullptr && reference->Widget() != nullptr) {
        const QPoint origin = reference->Widget()->mapToGlobal(QPoint(0, 0));
        const ScreenRect client = reference->GetClientRect();
        ref = ScreenRect{origin.x(), origin.y(), origin.x() + client.Width(),
                         origin.y() + client.Height()};
    }
    const int width = m_widget->width();
    const int height = m_widget->height();
    const int x = std::max(0, (ref.left + ref.right) / 2 - width / 2);
    const int y = std::max(0, top ? ref.top : (ref.top + ref.bottom) / 2 - height / 2);
    QPoint pos(x, y);
    if (!m_widget->isWindow() && m_widget->parentWidget() != nullptr) {
        pos = m_widget->parentWidget()->mapFromGlobal(pos);
    }
    Move(ScreenRect{pos.x(), pos.y(), pos.x() + width, pos.y() + height});
}

ScreenRect Window::GetWindowRect() const {
    if (m_widget == nullptr) {
        return ScreenRect{};
    }
    const QRect g = m_widget->geometry();
    return ScreenRect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

ScreenRect Window::GetClientRect() const {
    if (m_widget == nullptr) {
        return ScreenRect{};
    }
    return ScreenRect{0, 0, m_widget->width(), m_widget->height()};
}

void Window::Invalidate(const ScreenRect* rect) {
    if (m_widget == nullptr) {
        return;
    }
    if (rect == nullptr) {
        m_widget->update();
    } else if (!rect->IsEmpty()) {
        m_widget->update(QRect(rect->left, rect->top, rect->Width(), rect->Height()));
    }
}

void Window::Update() {
    if (m_widget != nullptr && m_widget->isVisible()) {
        m_widget->repaint();
    }
}

void Window::SetFocus() {
    if (m_widget != nullptr) {
        m_widget->setFocus(Qt::OtherFocusReason);
    }
}

bool Window::SetTimer(std::uintptr_t id, std::uint32_t ms) {
    return IsCreated() && TimerTable::Instance().Set(m_handle, id, ms);
}

bool Window::KillTimer(std::uintptr_t id) {
    return IsCreated() && TimerTable::Instance().Kill(m_handle, id);
}

bool Window::Post(std::uint32_t msg, WParam wParam, LParam lParam) {
    return PostMessage(m_handle, msg, wParam, lParam);
}

Window* Window::FromHandle(WindowHandle handle) {
    // Only windows take handles; the table knows them by what it delivers to.
    return dynamic_cast<Window*>(WindowTable::Instance().Find(handle));
}

bool Window::IsWindow(WindowHandle handle) {
    return WindowTable::Instance().IsValid(handle);
}

void Window::NotifySize(int width, int height) {
    if (!IsCreated() || (m_lastSize.cx == width && m_lastSize.cy == height)) {
        return;
    }
    m_lastSize = Size{width, height};
    OnMessage(WM_SIZE, 0, MakeLParam(width, height));
}

LResult Window::OnMessage(std::uint32_t msg, WParam wParam, LParam lParam) {
    switch (msg) {
    case WM_ERASEBKGND:
        if (DC* dc = PaintDC(wParam)) {
            dc->FillRect(GetClientRect(), 0x00FFFFFF);
            return 1;
        }
        return 0;
    case WM_CLOSE:
        Destroy();
        return 0;
    default:
        (void)lParam;
        return 0;
    }
}

} // namespace plat
