/*
 * Implements waitable events on one mutex and condition variable each, plus a process-wide table
 * that lets equal names share one event. Open looks a name up under the registry lock and holds it
 * only weakly, so callers own the event and its destructor removes the entry. Wait takes a set
 * signal at once or queues a Waiter, which Set and Pulse mark as released under the event's mutex.
 */
#include "platform/os/Event.h"

#include "platform/os/Clock.h"
#include "platform/os/KeptForProcess.h"

#include <chrono>
#include <map>

namespace plat {
namespace {

struct Registry {
    std::mutex mx;
    std::map<std::wstring, std::weak_ptr<Event>> byName;
};

// Never destroyed: events that outlive static destruction still find it.
Registry& TheRegistry() {
    static Registry* registry = KeptForProcess(new Registry);
    return *registry;
}

} // namespace

std::shared_ptr<Event> Event::Open(const std::wstring& name, bool manualReset, bool initialState,
                                   bool* existed) {
    if (existed != nullptr) {
        *existed = false;
    }
    if (name.empty()) {
        return std::shared_ptr<Event>(new Event(name, manualReset, initialState));
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mx);
    auto it = registry.byName.find(name);
    if (it != registry.byName.end()) {
        // The lock fails when the last holder has let go but the destructor has not yet removed
        // the entry; a new event then replaces it below.
        if (std::shared_ptr<Event> live = it->second.lock()) {
            if (existed != nullptr) {
                *existed = true;
            }
            return live;
        }
    }
    std::shared_ptr<Event> event(new Event(name, manualReset, initialState));
    registry.byName[name] = event;
    return event;
}

Event::Event(std::wstring name, bool manualReset, bool initialState)
    : m_name(std::move(name)), m_manual(manualReset), m_signalled(initialState) {}

Event::~Event() {
    if (m_name.empty()) {
        return;
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mx);
    auto it = registry.byName.find(m_name);
    // A new event of the same name may already have taken the entry.
    if (it != registry.byName.end() && it->second.expired()) {
        registry.byName.erase(it);
    }
}

bool Event::ReleaseOne() {
    if (m_waiters.empty()) {
        return false;
    }
    m_waiters.front()->released = true;
    m_waiters.pop_front();
    return true;
}

void Event::ReleaseAll() {
    for (Waiter* w : m_waiters) {
        w->released = true;
    }
    m_waiters.clear();
}

// With two threads waiting on an auto-reset event, one Set marks the first and leaves m_signalled
// false, so a later Wait cannot take that signal.
bool Event::Set() {
    std::lock_guard<std::mutex> lock(m_mx);
    if (m_manual) {
        m_signalled = true;
        ReleaseAll();
    } else if (!ReleaseOne()) {
        m_signalled = true;
    }
    // All waiters share m_cv, so waking just one could pick a thread whose own flag is still
    // false.
    m_cv.notify_all();
    return true;
}

bool Event::Reset() {
    std::lock_guard<std::mutex> lock(m_mx);
    m_signalled = false;
    return true;
}

bool Event::Pulse() {
    std::lock_guard<std::mutex> lock(m_mx);
    if (m_manual) {
        ReleaseAll();
    } else {
        ReleaseOne();
    }
    m_signalled = false;
    m_cv.notify_all();
    return true;
}

int Event::WaitingCount() {
    std::lock_guard<std::mutex> lock(m_mx);
    return static_cast<int>(m_waiters.size());
}

std::uint32_t Event::Wait(std::uint32_t ms) {
    std::unique_lock<std::mutex> lock(m_mx);
    if (m_signalled) {
        if (!m_manual) {
            m_signalled = false;
        }
        return kSignalled;
    }
    if (ms == 0) {
        return kTimeout;
    }
    // The list points into this stack frame, so the entry must be gone before returning: a release
    // pops it, a timeout erases it.
    Waiter self;
    auto pos = m_waiters.insert(m_waiters.end(), &self);
    if (ms == kInfinite) {
        m_cv.wait(lock, [&] { return self.released; });
        return kSignalled;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(RealMs(ms));
    // The result is the flag's final value, so a release that arrives right at the deadline still
    // counts as signalled.
    if (m_cv.wait_until(lock, deadline, [&] { return self.released; })) {
        return kSignalled;
    }
    // Not released, so still queued.
    m_waiters.erase(pos);
    return kTimeout;
}

} // namespace plat
