#pragma once

#include "core/base/ZelCS.h"
#include "core/base/ZelEventThread.h"
#include "live/readers/ReaderConsumer.h"
#include "live/state/PlaneData.h"
#include "platform/gui/window/Messages.h"

#include <atomic>
#include <cstdint>
#include <string>

class CReaderThread;

// Base of the worker threads that consume the reader thread's fixes (target and draw thread).
// Each sleeps on its own event; the reader sets the new-data flag and the event after every
// published state (SignalNewData), and the thread then copies the newest state from its source
// into "PD" and, under its lock "CS", into "PlaneData", and does its own work (Process) without
// holding up the reader.
//
// Locks: "CS" (object name + "CS") guards "PlaneData", the source and the notify window. The
// reader's own lock is taken only inside CReaderThread::GetPlaneData, never while "CS" is held.
class CZelNMEAThread : public CZelEventThread, public CReaderConsumer {
public:
    CZelNMEAThread(std::wstring name, const std::wstring& eventName, std::uint32_t startParam,
                   int priority);
    ~CZelNMEAThread() override;

    // The event thread's exit, then a wait in 100 ms sleeps while the busy count is above 0,
    // at most 2000 ms.
    int OnExit() override;
    // New data := false; "PD" := the source's state; under "CS" "PlaneData" := "PD"; Process.
    void OnEvent() override;
    // The consumer's own work; nothing in the base.
    virtual void Process();

    // Under "CS".
    void SetSource(CReaderThread* source) override;
    // New data := true and the event is set; never blocks.
    void SignalNewData() override;
    // A copy of "PlaneData" under "CS".
    void GetPlaneData(CPlaneData& out);

    // The window that receives this thread's messages (kNoWindow: none). No change when it is
    // the same; when it becomes none, every WM_USER+113 still queued for the old window is
    // removed, under "CS" where posting happens, so none from this thread is left behind.
    void SetNotifyWnd(plat::WindowHandle window);
    plat::WindowHandle GetNotifyWnd();
    // Under "CS": when the notify window exists, posts msg with wParam and this thread as
    // lParam. False when nothing was posted.
    bool PostToNotifyWnd(std::uint32_t msg, plat::WParam wParam);

    bool HasNewData() const { return m_newData.load(std::memory_order_acquire); }
    // Work that must finish before the thread ends (OnExit waits for it).
    void EnterBusy() { m_busy.fetch_add(1, std::memory_order_acq_rel); }
    void LeaveBusy() { m_busy.fetch_sub(1, std::memory_order_acq_rel); }
    // Events handled so far (tests wait on it).
    std::uint64_t GetEventCount() const { return m_events.load(std::memory_order_acquire); }

    static constexpr std::uint32_t kBusyWaitMs = 2000;

protected:
    // Steps 1 to 3 of the consumer event: the flag cleared and both copies taken.
    void CopyFromSource();
    void CountEvent() { m_events.fetch_add(1, std::memory_order_acq_rel); }
    CZelCS& Lock() { return m_cs; }
    // "PlaneData": read and written under Lock().
    CPlaneData& PlaneDataLocked() { return m_planeData; }
    CPlaneData& WorkingData() { return m_pd; }

private:
    CZelCS m_cs;
    CPlaneData m_planeData;
    CPlaneData m_pd;                                  // the worker's own
    CReaderThread* m_source = nullptr;                // under m_cs
    plat::WindowHandle m_notifyWnd = plat::kNoWindow; // under m_cs
    std::atomic<bool> m_newData{false};
    std::atomic<int> m_busy{0};
    std::atomic<std::uint64_t> m_events{0};
};
