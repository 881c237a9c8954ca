#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace plat {

// A thread that exists from construction but runs its procedure only once Resume has opened its
// start gate (threads are created suspended). The suspend count starts at 1: Resume lowers it and
// returns the previous count, Suspend raises it. Linux cannot stop another thread where it
// stands, so suspension is cooperative: the procedure calls WaitWhileSuspended between passes of
// its work and is held there while the count is above 0.
//
// A thread is never killed. ReleaseGate opens the gate for good so that a suspended procedure can
// see that it must end; GiveUp detaches a thread that does not end, leaving it to the process
// exit. The destructor joins a thread that never started (its procedure is not called) or whose
// procedure has returned, and gives up on one that still runs, so owners end the procedure first.
class Thread {
public:
    using Proc = std::function<int()>;
    // The largest suspend count; Suspend fails above it.
    static constexpr int kMaxSuspendCount = 127;

    // name: shown by debuggers (the first 15 bytes); priority: advice only, kept for callers.
    explicit Thread(Proc proc, std::string name = {}, int priority = 0);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // True while the thread exists and has not been given up.
    bool IsValid() const { return m_valid.load(std::memory_order_acquire); }

    // Previous suspend count; the procedure starts (or goes on) when the count reaches 0.
    // -1 when there is no thread.
    int Resume();
    // Previous suspend count; -1 when there is no thread or the count is at its maximum.
    int Suspend();
    int SuspendCount() const;

    // Called on the thread itself: blocks while the suspend count is above 0.
    void WaitWhileSuspended();
    // Opens the gate for good (stopping): WaitWhileSuspended no longer blocks. A thread that was
    // never resumed still does not start.
    void ReleaseGate();

    // The gate has been opened at least once (the procedure runs or has run).
    bool HasStarted() const;
    // The procedure has returned.
    bool HasEnded() const;
    // The caller is this thread.
    bool IsCurrentThread() const;
    // The procedure's result once it has returned.
    std::optional<int> ExitCode() const;

    // Waits for the thread to end and joins it; for a procedure that is known to be ending.
    // False when there is nothing to join, or when called on the thread itself (which is then
    // given up instead).
    bool Join();
    // Leaves a thread that does not end to the process exit.
    void GiveUp();

    int GetPriority() const { return m_priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) { m_priority.store(priority, std::memory_order_relaxed); }
    const std::string& GetName() const { return m_name; }

private:
    struct State;

    std::shared_ptr<State> m_state;
    std::thread m_thread;
    std::string m_name;
    std::atomic<int> m_priority;
    std::atomic<bool> m_valid{false};
};

} // namespace plat
