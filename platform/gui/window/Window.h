#pragma once

#include "platform/gui/window/MessageTarget.h"
#include "platform/os/Screen.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace plat {

class DC;

// A window of the program: an integer handle, a child id, a parent, and one message handler.
// Everything that happens to the window (creation, sizing, painting, input, timers, the
// program's own messages) arrives at OnMessage on the user-interface thread.
//
// The C++ object and the window are separate lifetimes, as the system's code expects: an object
// exists before Create and after Destroy (its handle is then 0), and destroying a parent
// destroys its child windows, not their objects. A derived class that wants WM_DESTROY in its
// own handler calls Destroy in its own destructor; the base destructor destroys what is left.
//
// On the screen a window is a QWidget: by default one that turns Qt's events into messages
// (paint, size, mouse, keys); a window class for a Qt control makes its own in CreateWidget.
//
// All members: user-interface thread only, except Handle().
class Window : public MessageTarget {
public:
    Window();
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Makes the window: takes a handle, builds the widget, places it at `rect` (in the parent's
    // client coordinates, or on the virtual screen without a parent) and sends WM_CREATE. A
    // window that exists is destroyed first. False when no handle is free or the parent has
    // no window.
    bool Create(Window* parent, const ScreenRect& rect, int childId = 0, bool visible = true);
    // Sends WM_DESTROY, destroys the child windows, stops the timers, drops the queued
    // messages and frees the handle (which from then on is stale). Nothing when not created.
    void Destroy();

    bool IsCreated() const { return m_handle != kNoWindow; }
    WindowHandle Handle() const { return m_handle; }
    int ChildId() const { return m_childId; }
    Window* Parent() const { return m_parent; }
    // The child window with that id, or null.
    Window* GetChild(int childId) const;
    const std::vector<Window*>& Children() const { return m_children; }
    QWidget* Widget() const { return m_widget.data(); }

    void Show(bool visible);
    bool IsVisible() const;
    // Position and size in the parent's client coordinates; WM_SIZE follows a change of size.
    void Move(const ScreenRect& rect);
    // Centres the window over the reference's client area (none: the screen), or puts it at
    // the reference's top when top is set; never past the top or left edge.
    void CenterOver(const Window* reference, bool top);
    ScreenRect GetWindowRect() const;
    // (0, 0, width, height).
    ScreenRect GetClientRect() const;
    // Marks an area (null: all) to be painted through WM_PAINT when Qt next paints.
    void Invalidate(const ScreenRect* rect = nullptr);
    // Paints what is invalid now (a visible window only).
    void Update();
    void SetFocus();

    // A timer per (window, id): WM_TIMER with wParam = id every `ms` program milliseconds
    // (time-scaled like every wait of the program). Setting an id again restarts it.
    bool SetTimer(std::uintptr_t id, std::uint32_t ms);
    bool KillTimer(std::uintptr_t id);

    LResult Send(std::uint32_t msg, WParam wParam = 0, LParam lParam = 0) {
        return OnMessage(msg, wParam, lParam);
    }
    bool Post(std::uint32_t msg, WParam wParam = 0, LParam lParam = 0);

    // The window of a handle, or null for a stale or unknown handle.
    static Window* FromHandle(WindowHandle handle);
    static bool IsWindow(WindowHandle handle);

    // The one message handler. The base handles WM_ERASEBKGND (fills the area white through
    // the DC in wParam and returns 1) and WM_CLOSE (destroys the window); everything else
    // returns 0.
    LResult OnMessage(std::uint32_t msg, WParam wParam, LParam lParam) override;

    // The DC of a WM_PAINT or WM_ERASEBKGND message.
    static DC* PaintDC(WParam wParam) { return reinterpret_cast<DC*>(wParam); }
    // The area of a WM_PAINT message.
    static const ScreenRect* PaintRect(LParam lParam) {
        return reinterpret_cast<const ScreenRect*>(lParam);
    }

    // Called by the widget when Qt resized it; sends WM_SIZE when the size really changed.
    void NotifySize(int width, int height) override;

protected:
    // Builds the widget of this window. The default widget turns Qt events into messages.
    virtual QWidget* CreateWidget(QWidget* parent);

private:
    void Detach(Window* child);

    WindowHandle m_handle = kNoWindow;
    int m_childId = 0;
    Window* m_parent = nullptr;
    std::vector<Window*> m_children;
    QPointer<QWidget> m_widget;
    Size m_lastSize{-1, -1};
    bool m_destroying = false;
};

} // namespace plat
