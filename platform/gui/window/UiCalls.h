#pragma once

#include "platform/gui/window/MessageTarget.h"
#include "platform/gui/window/Messages.h"

#include <deque>
#include <functional>
#include <mutex>

namespace plat {

// Calls handed from any thread to the user-interface thread, which runs them in the order given
// at its next turn. They travel through the program's own message queue (a message to a target
// of the window table that has no widget), so the hand-over is the queue's lock and wake-up,
// which every checker of threads can see; calls still waiting when the object goes are dropped
// with it.
//
// Post from any thread; construct, destroy and run on the user-interface thread.
class UiCalls : public MessageTarget {
public:
    UiCalls();
    ~UiCalls() override;
    UiCalls(const UiCalls&) = delete;
    UiCalls& operator=(const UiCalls&) = delete;

    // On the user-interface thread the call runs at once; elsewhere it is queued. False when the
    // message queue was full: the call then waits for the next one that gets through.
    bool Run(std::function<void()> call);

    LResult OnMessage(std::uint32_t msg, WParam wParam, LParam lParam) override;
    void NotifySize(int /*width*/, int /*height*/) override {}

private:
    WindowHandle m_handle = kNoWindow;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls; // under m_mutex
};

} // namespace plat
