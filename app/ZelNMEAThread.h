#pragma once

#include "core/base/ZelCS.h"
#include "core/base/ZelEventThread.h"
#include "live/readers/ReaderConsumer.h"
#include "live/state/PlaneData.h"
#include "platform/gui/window/Messages.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

class CReaderThread;

// Base of the worker threads that consume the reader thread's fixes (the target and the draw
// thread). Each sleeps on its own auto-reset event; the reader sets the new-data flag and the
// event after every published state (SignalNewData) and never waits for the consumer. On
// waking the thread copies the newest state from its source into "PD" (the reader's lock is
// taken inside that copy only) and then, under its own lock "CS", into "PlaneData", and does
// its own work (Process) without holding up the reader. Wake-ups that arrive while one is
// handled are merged by the event.
//
// Locks: "CS" (object name + "CS") guards "PlaneData", the source and the notify window; it is
// never held while the reader's lock or "TaskCS" is taken.
//
// Pausing: Pause sets the pause flag and then waits until the thread acknowledges, that is
// until it has left the work it may be in (Process and whatever a subclass puts inside a
// WorkScope), so that whoever paused may change the stores that work reads. A paused thread
// still copies each new state, but starts no work until Continue.
class CZelNMEAThread : public CZelEventThread, public CReaderConsumer {
public:
    // Longest wait of OnExit for busy work.
    static constexpr std::uint32_t kBusyWaitMs = 2000;
    // Longest wait of Pause for the acknowledgement (real milliseconds).
    static constexpr std::uint32_t kPauseWaitMs = 5000;

    CZelNMEAThread(std::wstring name, const std::wstring& eventName, std::uint32_t startParam,
                   int priority);
    // Stops the thread while the members it uses still exist.
    ~CZelNMEAThread() override;

    // The event thread's exit, then a wait in 100 ms sleeps while the busy count is above 0,
    // at most kBusyWaitMs.
    int OnExit() override;
    // New data := false; "PD" := the source's state; under "CS" "PlaneData" := "PD"; then,
    // unless paused, Process.
    void OnEvent() override;
    // The consumer's own work; nothing in the base. Runs inside a WorkScope.
    virtual void Process();

    // The pause flag, then the wait for the acknowledgement (WaitPaused with kPauseWaitMs). A
    // thread that does not acknowledge in time (it waits for a lock its pauser holds) is
    // reported on stderr; it will stop at its next work.
    void Pause() override;
    // True when the thread is paused and not inside its work (or not paused at all), after
    // waiting at most timeoutMs for it.
    bool WaitPaused(std::uint32_t timeoutMs);
    // True while the thread is inside its work.
    bool IsWorking();

    // Under "CS".
    void SetSource(CReaderThread* source) override;
    CReaderThread* GetSource();
    // New data := true and the event is set; never blocks.
    void SignalNewData() override;
    // A copy of "PlaneData" under "CS".
    void GetPlaneData(CPlaneData& out);

    // The window that receives this thread's messages (kNoWindow: none). No change when it is
    // the same; when it becomes none and the old window still exists, every WM_USER+113 queued
    // for it is removed, under "CS" where posting happens, so none from this thread is left.
    void SetNotifyWnd(plat::WindowHandle window);
    plat::WindowHandle GetNotifyWnd();
    // Under "CS": when the notify window exists, posts msg with wParam and this thread as
    // lParam. False when nothing was posted.
    bool PostToNotifyWnd(std::uint32_t msg, plat::WParam wParam);

    bool HasNewData() const { return m_newData.load(std::memory_order_acquire); }
    // Work that must finish before the thread ends (OnExit waits for it).
    void EnterBusy() { m_busy.fetch_add(1, std::memory_order_acq_rel); }
    void LeaveBusy() { m_busy.fetch_sub(1, std::memory_order_acq_rel); }
    // Events handled so far; tests wait on it.
    std::uint64_t GetEventCount() const { return m_events.load(std::memory_order_acquire); }

protected:
    // Marks the thread's work for the pause handshake: it is entered only while the thread is
    // running and not paused (test with the bool conversion); leaving it tells a waiting Pause.
    class WorkScope {
    public:
        explicit WorkScope(CZelNMEAThread& thread);
        ~WorkScope();
        WorkScope(const WorkScope&) = delete;
        WorkScope& operator=(const WorkScope&) = delete;
        explicit operator bool() const { return m_entered; }

    private:
        CZelNMEAThread& m_thread;
        bool m_entered;
    };

    // Steps 1 to 3 of the consumer event: the flag cleared, "PD" and "PlaneData" taken.
    void CopyFromSource();
    void CountEvent() { m_events.fetch_add(1, std::memory_order_acq_rel); }
    CZelCS& Lock() { return m_cs; }
    // "PlaneData": read and written under Lock().
    CPlaneData& PlaneDataLocked() { return m_planeData; }
    // "PD": the worker's own copy.
    CPlaneData& WorkingData() { return m_pd; }

private:
    bool EnterWork();
    void LeaveWork();

    CZelCS m_cs;
    CPlaneData m_planeData;
    CPlaneData m_pd;                                  // the worker's own
    CReaderThread* m_source = nullptr;                // under m_cs
    plat::WindowHandle m_notifyWnd = plat::kNoWindow; // under m_cs
    std::atomic<bool> m_newData{false};
    std::atomic<int> m_busy{0};
    std::atomic<std::uint64_t> m_events{0};
    // The pause handshake.
    std::mutex m_workMx;
    std::condition_variable m_workCv;
    bool m_working = false; // under m_workMx
};
