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
// already on its way, so a burst of posts costs one wake-up, not one each. A wake-up dispatches
// at most what is queued at that moment (messages posted while it runs get their own wake-up),
// and stops early once it has spent kWakeBudgetMs of program time; whatever is left re-arms the
// wake-up and the user-interface thread goes back to Qt's event loop first, so timers, painting
// and input keep their turn however fast the workers post. Dialogs and message boxes run nested
// Qt event loops, which deliver the wake-ups too: the queue keeps flowing during modal loops.
//
// The queue is bounded: posting threads that outrun the user-interface thread would otherwise
// grow it without end, and every queued message is a delay for the ones behind it. A post that
// finds kLimit messages queued is refused (false) and counted (Refused), unless the message is
// one that must arrive (MustArrive: a close, which is also how the program quits, and commands).
// Those are few and never come in floods. Past the bound, one identical to a message still
// waiting is folded into it (the waiting one will do), the others take one of kReserve places
// kept for them, and when those are gone they are refused and counted too: nothing can make the
// queue hold more than kLimit + kReserve messages.
//
// A message whose window has been destroyed by the time it is dispatched is dropped.
class MessageQueue {
public:
    // Messages the queue holds before it refuses all but those that must arrive (about
    // 1.5 MB; far more than the user-interface thread ever has to catch up with).
    static constexpr std::size_t kLimit = 65536;
    // Places above kLimit that only messages which must arrive may take.
    static constexpr std::size_t kReserve = 256;
    // Program milliseconds one wake-up may spend dispatching before Qt gets its turn.
    static constexpr std::uint32_t kWakeBudgetMs = 10;
    static constexpr std::uint32_t kNoBudget = 0xFFFFFFFF;

    static MessageQueue& Instance();

    // WM_CLOSE and WM_COMMAND: what the user or the program itself asked for, which the bound
    // must not swallow.
    static bool MustArrive(std::uint32_t msg);

    // Any thread. False (nothing queued) when the handle is not a live window, or when the
    // queue is full (see the bound above; the refusal is counted).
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
    // reached a window. With a budget it stops as soon as `budgetMs` program milliseconds
    // (plat::TickCount) have passed since it began, after one message at least. The wake-up
    // calls it with kWakeBudgetMs; tests may call it directly.
    std::size_t Dispatch(std::size_t max = std::numeric_limits<std::size_t>::max(),
                         std::uint32_t budgetMs = kNoBudget);

    // User-interface thread, once a Qt application exists: starts watching for wake-ups. The
    // application and the first window call it.
    void Attach();

    // How many wake-ups have been signalled so far, and whether one is on its way (tests check
    // the coalescing).
    std::uint64_t WakeUps() const { return m_wakeUps.load(std::memory_order_relaxed); }
    bool WakePending() const { return m_wakePending.load(std::memory_order_acquire); }

    // Posts refused because the queue was full, since the program started (for its log).
    std::uint64_t Refused() const { return m_refused.load(std::memory_order_relaxed); }
    // The most messages the queue has held at once since the program started.
    std::size_t Peak() const;

private:
    MessageQueue();
    void Wake();
    bool AdmitLocked(const Message& m);
    static bool Matches(const Message& m, WindowHandle window, std::uint32_t first,
                        std::uint32_t last);
    void OnWake();

    mutable std::mutex m_mutex;
    std::deque<Message> m_queue;
    std::size_t m_peak = 0; // under m_mutex
    const int m_eventFd;
    QPointer<QSocketNotifier> m_notifier; // user-interface thread only
    std::atomic<bool> m_wakePending{false};
    std::atomic<std::uint64_t> m_wakeUps{0};
    std::atomic<std::uint64_t> m_refused{0};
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
