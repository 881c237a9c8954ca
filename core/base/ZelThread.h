#pragma once

#include "core/base/ZelBase.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace plat {
class Thread;
}

// Base of every worker thread. The thread is created with the object but held at its start gate
// until the first Resume; it then runs OnStart, Run while the running flag stays set, and OnExit
// (ThreadProc). Every live object is held in "ThreadList" (construction and destruction happen on
// the user-interface thread; the workers never touch the list).
//
// A thread is never killed: Stop asks it to end and waits up to 5000 ms of program time; a thread
// that has not finished by then is reported on stderr and left to the process exit.
//
// Suspend is cooperative: the suspend count is checked between passes of Run, so a suspended
// thread finishes the pass it is in and then waits until Resume. Pause/Continue only set a flag
// that the subclass's Run consults.
//
// Owners call Stop before destroying a thread object: the destructors stop it too, but by then
// the subclass's own parts are already gone while its Run may still be using them.
class CZelThread : public CZelBase {
public:
    // Time Stop gives the thread to finish, in program milliseconds.
    static constexpr std::uint32_t kStopTimeoutMs = 5000;

    // priority: advice only on this platform (kept, readable with GetPriority).
    CZelThread(std::wstring name, std::uint32_t startParam, int priority);
    ~CZelThread() override;
    CZelThread(const CZelThread&) = delete;
    CZelThread& operator=(const CZelThread&) = delete;

    virtual void SetRunning(bool running);
    // Called first on the new thread; false ends the thread at once (exit code 0, no OnExit).
    virtual bool OnStart(std::uint32_t startParam);
    // One pass of the work; the default ends the loop after one pass.
    virtual void Run();
    // The thread's exit code.
    virtual int OnExit();
    virtual void Pause();
    virtual void Continue();

    // Asks the thread to end and waits for it (see above). Returns at once when the thread was
    // never resumed or there is no thread.
    void Stop();
    // The previous suspend count (1 for a new thread, which then starts), -1 when there is no
    // thread.
    int Resume();
    // The previous suspend count, -1 when there is no thread or the count is at its maximum.
    int Suspend();

    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    bool IsFinished() const { return m_finished.load(std::memory_order_acquire); }
    bool IsPaused() const { return m_paused.load(std::memory_order_acquire); }
    void SetFinished(bool finished) { m_finished.store(finished, std::memory_order_release); }
    std::uint32_t GetStartParam() const { return m_startParam; }
    int GetPriority() const { return m_priority; }

    // Sleeps ms of program time in slices of 100 ms, returning early after a slice when the
    // running flag has dropped; 0 gives up the time slice. Called on the worker.
    void SleepWhileRunning(std::uint32_t ms);

    // The thread procedure has returned (also true when OnStart refused).
    bool HasEnded() const;
    // Its result once it has returned.
    std::optional<int> GetExitCode() const;
    // Stop gave up on the thread: it was reported and left running.
    bool IsAbandoned() const { return m_abandoned.load(std::memory_order_acquire); }

private:
    static int ThreadProc(CZelThread* self);

    std::unique_ptr<plat::Thread> m_thread;
    const std::uint32_t m_startParam;
    const int m_priority;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_abandoned{false};
    // Orders a Stop against the thread's own start: once Stop has been asked for, the thread
    // does not set its running flag any more.
    std::mutex m_stopMx;
    bool m_stopRequested = false;
};
