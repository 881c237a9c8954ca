#include "platform/gui/window/WindowWidget.h"

#include "platform/gui/draw/DC.h"
#include "platform/gui/window/MessageTarget.h"
#include "platform/gui/window/Messages.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

namespace plat {

int WindowWidget::s_eventDepth = 0;

WindowWidget::WindowWidget(MessageTarget* owner, QWidget* parent)
    : QWidget(parent), m_owner(owner) {
    setFocusPolicy(Qt::StrongFocus);
}

WindowWidget::~WindowWidget() = default;

bool WindowWidget::event(QEvent* event) {
    ++s_eventDepth;
    const bool result = QWidget::event(event);
    --s_eventDepth;
    return result;
}

void WindowWidget::paintEvent(QPaintEvent* event) {
    if (m_owner == nullptr) {
        return;
    }
    QPainter painter(this);
    DC dc(painter);
    const QRect area = event->rect();
    const ScreenRect rect{area.left(), area.top(), area.left() + area.width(),
                          area.top() + area.height()};
    dc.SetClipRect(&rect);
    m_owner->OnMessage(WM_ERASEBKGND, reinterpret_cast<WParam>(&dc), 0);
    if (m_owner != nullptr) {
        m_owner->OnMessage(WM_PAINT, reinterpret_cast<WParam>(&dc),
                           reinterpret_cast<LParam>(&rect));
    }
}

void WindowWidget::resizeEvent(QResizeEvent* event) {
    if (m_owner != nullptr) {
        m_owner->NotifySize(event->size().width(), event->size().height());
    }
}

void WindowWidget::moveEvent(QMoveEvent* event) {
    if (m_owner != nullptr) {
        m_owner->OnMessage(WM_MOVE, 0, MakeLParam(event->pos().x(), event->pos().y()));
    }
}

void WindowWidget::Mouse(unsigned msg, QMouseEvent* event) {
    if (m_owner == nullptr) {
        return;
    }
    WParam flags = 0;
    if ((event->buttons() & Qt::LeftButton) != 0) {
        flags |= MK_LBUTTON;
    }
    if ((event->modifiers() & Qt::ShiftModifier) != 0) {
        flags |= MK_SHIFT;
    }
    if ((event->modifiers() & Qt::ControlModifier) != 0) {
        flags |= MK_CONTROL;
    }
    const QPoint p = event->position().toPoint();
    m_owner->OnMessage(msg, flags, MakeLParam(p.x(), p.y()));
}

void WindowWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Mouse(WM_LBUTTONDOWN, event);
    }
}

void WindowWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Mouse(WM_LBUTTONUP, event);
    }
}

void WindowWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Mouse(WM_LBUTTONDBLCLK, event);
    }
}

void WindowWidget::mouseMoveEvent(QMouseEvent* event) {
    Mouse(WM_MOUSEMOVE, event);
}

unsigned WindowWidget::VirtualKey(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
        return static_cast<unsigned>(qtKey); // Qt uses the upper-case ASCII codes as well
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        return VK_F1 + static_cast<unsigned>(qtKey - Qt::Key_F1);
    }
    switch (qtKey) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        return 0;
    }
}

void WindowWidget::keyPressEvent(QKeyEvent* event) {
    if (m_owner == nullptr) {
        return;
    }
    const unsigned vk = VirtualKey(event->key());
    const LParam repeat = std::max(1, event->count()) & 0xFFFF;
    if (vk != 0) {
        m_owner->OnMessage(WM_KEYDOWN, vk, repeat | (event->isAutoRepeat() ? kKeyWasDown : 0));
    }
    // A held key's characters carry the previous-state bit too, so that whoever runs a command
    // per character can tell a repeat from a new press.
    const LParam charState = repeat | (event->isAutoRepeat() ? kKeyWasDown : 0);
    const QString text = event->text();
    if (m_owner != nullptr && !text.isEmpty()) {
        for (const char32_t c : text.toUcs4()) {
            if (m_owner == nullptr) {
                break;
            }
            if (c != 0x7F) { // delete is a key, not a character
                m_owner->OnMessage(WM_CHAR, c, charState);
            }
        }
    }
}

void WindowWidget::keyReleaseEvent(QKeyEvent* event) {
    if (m_owner == nullptr) {
        return;
    }
    const unsigned vk = VirtualKey(event->key());
    if (vk != 0) {
        m_owner->OnMessage(WM_KEYUP, vk, 1 | kKeyWasDown | kKeyReleased);
    }
}

void WindowWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (m_owner != nullptr) {
        m_owner->OnMessage(WM_SETFOCUS, 0, 0);
    }
}

void WindowWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (m_owner != nullptr) {
        m_owner->OnMessage(WM_KILLFOCUS, 0, 0);
    }
}

void WindowWidget::showEvent(QShowEvent* /*event*/) {
    if (m_owner != nullptr) {
        m_owner->OnMessage(WM_SHOWWINDOW, 1, 0);
    }
}

void WindowWidget::hideEvent(QHideEvent* /*event*/) {
    if (m_owner != nullptr) {
        m_owner->OnMessage(WM_SHOWWINDOW, 0, 0);
    }
}

void WindowWidget::closeEvent(QCloseEvent* event) {
    // The window decides: the base handler destroys it, others may refuse.
    event->ignore();
    if (m_owner != nullptr) {
        m_owner->OnMessage(WM_CLOSE, 0, 0);
    }
}

} // namespace plat
