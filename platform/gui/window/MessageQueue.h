#pragma once

#include "platform/gui/window/Messages.h"

#include <QPointer>
#include <QSocketNotifier>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>

namespace plat {

// The program's own message queue. Worker threads never touch windows: they post messages,
// and the user-interface thread dispatches them to the windows' handlers in the order posted.
//
// Posting appends under a lock and wakes the user-interface thread through a single wake-up
// (an eventfd counter watched by a QSocketNotifier): an atomic flag tells whether a wake-up is
// already on its way, so a burst of posts costs one wake-up, not one each. The wake-up drains what
// is queued at that moment (messages posted while it runs get their own wake-up), so a handler that
// keeps posting to itself cannot starve Qt's own events. Dialogs and message boxes run nested Qt
// event loops, which deliver the wake-ups too: the queue keeps flowing during modal loops.
//
// A message whose window has been destroyed by the time it is dispatched is dropped.
class MessageQueue {
public:
    static MessageQueue& Instance();

    // Any thread. False (nothing queued) when the handle is not a live window.
    bool Post(WindowHandle window, std::uint32_t msg, WParam wParam, LParam lParam);

    // Looks for the oldest queued message for `window` (kNoWindow = any) whose number lies in
    // first..last (both 0 = any number) and copies it to `out`; removes it when `remove`.
    bool Peek(Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last,
              bool remove);

    // Removes every queued `msg` for `window` (kNoWindow = any) and gives the newest of them.
    // False when none was queued. The map window uses it to drop duplicate fix notices and keep
    // only the newest.
    bool TakeNewest(Message& out, WindowHandle window, std::uint32_t msg);

    // Queued messages matching the same filter as Peek.
    std::size_t Count(WindowHandle window = kNoWindow, std::uint32_t first = 0,
                      std::uint32_t last = 0) const;

    // Drops everything queued for a window (its destruction does this).
    void RemoveAll(WindowHandle window);

    // User-interface thread: dispatches up to `max` queued messages in order, returns how many
    // reached a window. Called by the wake-up event; tests may call it directly.
    std::size_t Dispatch(std::size_t max = std::numeric_limits<std::size_t>::max());

    // User-interface thread, once a Qt application exists: starts watching for wake-ups. The
    // application and the first window call it.
    void Attach();

    // How many wake-ups have been signalled so far, and whether one is on its way (tests check
    // the coalescing).
    std::uint64_t WakeUps() const { return m_wakeUps.load(std::memory_order_relaxed); }
    bool WakePending() const { return m_wakePending.load(std::memory_order_acquire); }

private:
    MessageQueue();
    void Wake();
    static bool Matches(const Message& m, WindowHandle window, std::uint32_t first,
                        std::uint32_t last);
    void OnWake();

    mutable std::mutex m_mutex;
    std::deque<Message> m_queue;
    const int m_eventFd;
    QPointer<QSocketNotifier> m_notifier; // user-interface thread only
    std::atomic<bool> m_wakePending{false};
    std::atomic<std::uint64_t> m_wakeUps{0};
};

// Any thread: queues a message for a window. False for a handle that is not a live window.
bool PostMessage(WindowHandle window, std::uint32_t msg, WParam wParam = 0, LParam lParam = 0);

// User-interface thread: calls the window's handler directly and returns its result. From any
// other thread, or for a stale handle, nothing is called and 0 is returned (worker threads must
// post instead).
LResult SendMessage(WindowHandle window, std::uint32_t msg, WParam wParam = 0, LParam lParam = 0);

// See MessageQueue::Peek and MessageQueue::TakeNewest.
bool PeekMessage(Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last,
                 bool remove);
bool TakeNewestMessage(Message& out, WindowHandle window, std::uint32_t msg);

} // namespace plat
