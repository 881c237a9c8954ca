#pragma once

#include <cstdint>

// How the reader thread reaches windows without depending on the windowing library: window
// handles are the program's integer handles (0 = none), messages its window messages. The
// program installs the implementation over its message queue (live/gui/QueueNotifyPoster.h);
// tests may install their own. Every member may be called from any thread.
class CNotifyPoster {
public:
    using Window = std::uint32_t;
    static constexpr Window kNoWindow = 0;

    virtual ~CNotifyPoster() = default;

    // True while the handle names a window that exists.
    virtual bool IsWindowAlive(Window window) const = 0;
    // Queues a message for the window; false when it is not a live window.
    virtual bool Post(Window window, std::uint32_t msg, std::uintptr_t wParam,
                      std::intptr_t lParam) = 0;
    // Drops every queued message msg of the window.
    virtual void RemoveQueued(Window window, std::uint32_t msg) = 0;
    // The map window, kNoWindow when there is none.
    virtual Window GetMapWindow() const = 0;
};
