#pragma once

#include "platform/gui/window/Messages.h"

#include <cstdint>

namespace plat {

// What the message queue, the timers and a window's default widget deliver to: the window's
// one message handler and its size notice. Window implements it; the parts that deliver know
// only this, so they sit below the window instead of including it while it includes them.
class MessageTarget {
public:
    virtual ~MessageTarget() = default;

    virtual LResult OnMessage(std::uint32_t msg, WParam wParam, LParam lParam) = 0;
    // The widget was resized; WM_SIZE follows when the size really changed.
    virtual void NotifySize(int width, int height) = 0;
};

} // namespace plat
