#pragma once

#include "live/readers/NotifyPoster.h"

#include <atomic>

// The reader thread's window access over the program's message queue and window table.
class CQueueNotifyPoster : public CNotifyPoster {
public:
    bool IsWindowAlive(Window window) const override;
    bool Post(Window window, std::uint32_t msg, std::uintptr_t wParam,
              std::intptr_t lParam) override;
    void RemoveQueued(Window window, std::uint32_t msg) override;
    Window GetMapWindow() const override { return m_mapWindow.load(std::memory_order_acquire); }

    // The map window, set by the application once it exists (kNoWindow: none).
    void SetMapWindow(Window window) { m_mapWindow.store(window, std::memory_order_release); }

private:
    std::atomic<Window> m_mapWindow{kNoWindow};
};
