#pragma once

#include "platform/os/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace gpsr {

// The plug-in's worker-thread base. The thread exists from construction but starts only on
// Resume; its procedure calls OnStart (parameter) once, then Run over and over while the
// running flag is up, then OnExit, whose answer is the thread's exit code.
//
// Stop lowers the running flag and waits up to 5000 ms (program time) for the procedure to
// end. A thread is never killed: one that does not end within the wait is reported (Stop
// answers false) and joined when the object goes, so a derived class must let Run return once
// the flag drops. Suspension is cooperative: a suspended thread holds between two passes of Run.
//
// Derived classes that override Run, OnStart or OnExit must call Stop in their own destructor,
// before their members go.
class CLinkThread {
public:
    static constexpr std::uint32_t kStopWaitMs = 5000;
    static constexpr std::uint32_t kPollMs = 100;

    CLinkThread(std::int32_t parameter, int priority);
    virtual ~CLinkThread();
    CLinkThread(const CLinkThread&) = delete;
    CLinkThread& operator=(const CLinkThread&) = delete;

    virtual void SetRunning(bool running);
    virtual bool OnStart(std::int32_t parameter);
    // One pass of the thread's work; the base ends the loop.
    virtual void Run();
    virtual int OnExit();
    virtual void Pause();
    virtual void Continue();

    // True when the thread has ended (or never started) by the end of the wait; false when
    // it still runs after kStopWaitMs, which is reported on stderr.
    bool Stop();
    // The platform's previous suspend count, -1 on failure; a failing call is retried every
    // 100 ms for up to 5000 ms.
    int Resume();
    int Suspend();

    bool IsRunning() const { return m_running.load(); }
    bool IsFinished() const { return m_finished.load(); }
    bool IsPaused() const { return m_paused.load(); }
    std::int32_t Parameter() const { return m_parameter; }
    bool IsWorkerThread() const;
    // The exit code once the procedure has returned, else -1.
    int ExitCode() const;

protected:
    // Sleeps ms milliseconds in 100 ms slices and returns early when the running flag drops;
    // below 100 ms it sleeps once.
    void SleepWhileRunning(std::uint32_t ms);

private:
    int Procedure();
    template <class Call> int Retry(Call call);

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_stopRequested{false};
    std::int32_t m_parameter;
    std::unique_ptr<plat::Thread> m_thread;
};

} // namespace gpsr
