#pragma once

#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace plat {

// An auto- or manual-reset event. A manual-reset event stays signalled until Reset and releases
// every waiter; an auto-reset event releases exactly one waiter per Set (the longest waiting)
// and, when nobody waits, stays signalled until one Wait takes the signal.
//
// Events with a non-empty name live in a process-wide registry: opening a name that is alive
// gives the same event (its reset mode and state stay as they are), as named platform events do.
// The name is dropped when the last holder lets go.
class Event {
public:
    static constexpr std::uint32_t kSignalled = 0;
    static constexpr std::uint32_t kTimeout = 258;
    static constexpr std::uint32_t kFailed = 0xFFFFFFFFu;
    static constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

    // A new event, or the live one of that name; `existed` (may be null) tells which.
    static std::shared_ptr<Event> Open(const std::wstring& name, bool manualReset,
                                       bool initialState, bool* existed = nullptr);

    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    bool Set();
    bool Reset();
    // Releases the threads waiting now (all, or one for auto-reset) and leaves the event
    // non-signalled; with nobody waiting it changes nothing but the state.
    bool Pulse();
    // kSignalled, or kTimeout when `ms` of program time passed first (0 only tests the state,
    // kInfinite waits for ever). Time scaling shortens the wait.
    std::uint32_t Wait(std::uint32_t ms);

    bool IsManualReset() const { return m_manual; }
    // Threads blocked in Wait right now (for tests and diagnostics).
    int WaitingCount();
    const std::wstring& GetName() const { return m_name; }

private:
    struct Waiter {
        bool released = false;
    };

    Event(std::wstring name, bool manualReset, bool initialState);
    // Under m_mx: releases the longest waiting thread; false when nobody waits.
    bool ReleaseOne();
    void ReleaseAll();

    const std::wstring m_name;
    const bool m_manual;
    std::mutex m_mx;
    std::condition_variable m_cv;
    bool m_signalled;
    std::list<Waiter*> m_waiters;
};

} // namespace plat
