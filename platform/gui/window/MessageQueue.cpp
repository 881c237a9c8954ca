#include "platform/gui/window/MessageQueue.h"

#include "platform/gui/window/MessageTarget.h"
#include "platform/gui/window/UiThread.h"
#include "platform/gui/window/WindowTable.h"
#include "platform/os/Clock.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

namespace plat {

MessageQueue& MessageQueue::Instance() {
    // Never destroyed: worker threads may still post while the process exits.
    static MessageQueue* queue = new MessageQueue();
    return *queue;
}

MessageQueue::MessageQueue() : m_eventFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

void MessageQueue::Attach() {
    if (m_notifier != nullptr || m_eventFd < 0 || !IsUiThread()) {
        return;
    }
    // Owned by the application object, so it goes when that goes.
    m_notifier =
        new QSocketNotifier(m_eventFd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(m_notifier.data(), &QSocketNotifier::activated, m_notifier.data(),
                     [this] { OnWake(); });
}

bool MessageQueue::Matches(const Message& m, WindowHandle window, std::uint32_t first,
                           std::uint32_t last) {
    if (window != kNoWindow && m.window != window) {
        return false;
    }
    if (first == 0 && last == 0) {
        return true;
    }
    return m.msg >= first && m.msg <= last;
}

bool MessageQueue::MustArrive(std::uint32_t msg) {
    return msg == WM_CLOSE || msg == WM_COMMAND;
}

bool MessageQueue::AdmitLocked(const Message& m) {
    const std::size_t size = m_queue.size();
    if (size >= kLimit) {
        if (!MustArrive(m.msg)) {
            return false;
        }
        // Searched from the newest: a copy posted past the bound sits near the end.
        const auto same = std::find_if(m_queue.rbegin(), m_queue.rend(), [&](const Message& q) {
            return q.window == m.window && q.msg == m.msg && q.wParam == m.wParam &&
                   q.lParam == m.lParam;
        });
        if (same != m_queue.rend()) {
            return true;
        }
        if (size >= kLimit + kReserve) {
            return false;
        }
    }
    m_queue.push_back(m);
    m_peak = std::max(m_peak, m_queue.size());
    return true;
}

bool MessageQueue::Post(WindowHandle window, std::uint32_t msg, WParam wParam, LParam lParam) {
    if (!WindowTable::Instance().IsValid(window)) {
        return false;
    }
    bool admitted = false;
    {
        std::lock_guard lock(m_mutex);
        admitted = AdmitLocked(Message{window, msg, wParam, lParam});
    }
    if (!admitted) {
        m_refused.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Wake();
    return true;
}

std::size_t MessageQueue::Peak() const {
    std::lock_guard lock(m_mutex);
    return m_peak;
}

void MessageQueue::Wake() {
    if (m_wakePending.exchange(true, std::memory_order_acq_rel)) {
        return; // a wake-up is already on its way and will see this message
    }
    m_wakeUps.fetch_add(1, std::memory_order_relaxed);
    // The wake-up is a counter of the kernel's: posting takes no Qt object (and no allocation)
    // on the worker's side. The user-interface thread watches it with a socket notifier, also
    // inside modal loops; one posted before that exists is seen once it does.
    const std::uint64_t one = 1;
    ssize_t written = -1;
    do {
        written = write(m_eventFd, &one, sizeof one);
    } while (written < 0 && errno == EINTR);
    // EAGAIN: the counter is at its limit, so a wake-up is pending anyway.
}

void MessageQueue::OnWake() {
    std::uint64_t count = 0;
    while (read(m_eventFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
    // Cleared before draining: a post that races with the drain schedules a new wake-up
    // rather than relying on this one to see its message. (The exchange also makes every
    // message queued before the flag was set visible here.)
    m_wakePending.exchange(false, std::memory_order_acq_rel);
    std::size_t queued = 0;
    {
        std::lock_guard lock(m_mutex);
        queued = m_queue.size();
    }
    Dispatch(queued, kWakeBudgetMs);
    // What is left (the budget ran out, or messages came in meanwhile) gets a new wake-up
    // rather than this loop: Qt's timers, painting and input run before it.
    bool more = false;
    {
        std::lock_guard lock(m_mutex);
        more = !m_queue.empty();
    }
    if (more) {
        Wake();
    }
}

std::size_t MessageQueue::Dispatch(std::size_t max, std::uint32_t budgetMs) {
    if (!IsUiThread()) {
        return 0;
    }
    Attach();
    const std::uint32_t start = TickCount();
    std::size_t delivered = 0;
    for (std::size_t i = 0; i < max; ++i) {
        Message m;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty()) {
                break;
            }
            m = m_queue.front();
            m_queue.pop_front();
        }
        // Null when the window was destroyed since the message was posted.
        if (MessageTarget* window = WindowTable::Instance().Find(m.window)) {
            window->OnMessage(m.msg, m.wParam, m.lParam);
            ++delivered;
        }
        // Unsigned difference: elapsed time stays right across the tick's wrap.
        if (budgetMs != kNoBudget && static_cast<std::uint32_t>(TickCount() - start) >= budgetMs) {
            break;
        }
    }
    return delivered;
}

bool MessageQueue::Peek(Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last,
                        bool remove) {
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_queue.begin(), m_queue.end(),
                                 [&](const Message& m) { return Matches(m, window, first, last); });
    if (it == m_queue.end()) {
        return false;
    }
    out = *it;
    if (remove) {
        m_queue.erase(it);
    }
    return true;
}

bool MessageQueue::TakeNewest(Message& out, WindowHandle window, std::uint32_t msg) {
    std::lock_guard lock(m_mutex);
    bool found = false;
    auto kept = m_queue.begin();
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (it->msg == msg && (window == kNoWindow || it->window == window)) {
            out = *it; // later matches overwrite earlier ones: the newest wins
            found = true;
        } else {
            if (kept != it) {
                *kept = *it;
            }
            ++kept;
        }
    }
    m_queue.erase(kept, m_queue.end());
    return found;
}

std::size_t MessageQueue::Count(WindowHandle window, std::uint32_t first,
                                std::uint32_t last) const {
    std::lock_guard lock(m_mutex);
    if (window == kNoWindow && first == 0 && last == 0) {
        return m_queue.size();
    }
    return static_cast<std::size_t>(
        std::count_if(m_queue.begin(), m_queue.end(),
                      [&](const Message& m) { return Matches(m, window, first, last); }));
}

void MessageQueue::RemoveAll(WindowHandle window) {
    std::lock_guard lock(m_mutex);
    const auto end = std::remove_if(m_queue.begin(), m_queue.end(),
                                    [&](const Message& m) { return m.window == window; });
    m_queue.erase(end, m_queue.end());
}

bool PostMessage(WindowHandle window, std::uint32_t msg, WParam wParam, LParam lParam) {
    return MessageQueue::Instance().Post(window, msg, wParam, lParam);
}

LResult SendMessage(WindowHandle window, std::uint32_t msg, WParam wParam, LParam lParam) {
    if (!IsUiThread()) {
        return 0;
    }
    MessageTarget* target = WindowTable::Instance().Find(window);
    if (target == nullptr) {
        return 0;
    }
    return target->OnMessage(msg, wParam, lParam);
}

bool PeekMessage(Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last,
                 bool remove) {
    return MessageQueue::Instance().Peek(out, window, first, last, remove);
}

bool TakeNewestMessage(Message& out, WindowHandle window, std::uint32_t msg) {
    return MessageQueue::Instance().TakeNewest(out, window, msg);
}

} // namespace plat
