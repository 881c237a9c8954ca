#pragma once

#include <QWidget>

namespace plat {

class MessageTarget;

// The default widget of a Window: turns Qt's events into the window's messages.
// WM_PAINT carries a DC over the widget's painter; the mouse gives WM_LBUTTON* and WM_MOUSEMOVE
// with client coordinates, the keyboard WM_KEYDOWN / WM_KEYUP with virtual keys and WM_CHAR.
class WindowWidget : public QWidget {
public:
    WindowWidget(MessageTarget* owner, QWidget* parent);
    ~WindowWidget() override;

    // The window stops receiving events (it is being destroyed).
    void Detach() { m_owner = nullptr; }

    // True while any window widget is handling a Qt event: a widget may then be on the call
    // stack and must be deleted later rather than at once.
    static bool InEvent() { return s_eventDepth > 0; }

    // The virtual key of a Qt key, 0 when the program has none for it.
    static unsigned VirtualKey(int qtKey);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Mouse(unsigned msg, QMouseEvent* event);
    static int s_eventDepth;
    MessageTarget* m_owner;
};

} // namespace plat
