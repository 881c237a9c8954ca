/*
 * Gives a consumer thread its own copy of the reader's aircraft data and a pause that waits for
 * running work. SignalNewData wakes the thread; OnEvent then copies the data and calls Process
 * inside a WorkScope. One mutex guards the source, the copy and the notify window, a second one
 * the working flag that Pause waits on.
 */
#include "app/ZelNMEAThread.h"

#include "live/readers/ReaderThread.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Window.h"
#include "platform/os/Clock.h"

#include <chrono>
#include <cstdio>
#include <mutex>

namespace {

constexpr std::uint32_t kMsgNewData = plat::WM_USER + 113;

} // namespace

// The name is copied to the base, not moved, because the members are named from it: "DrawThread"
// gives "DrawThreadCS", "DrawThreadPlaneData" and "DrawThreadPD".
CZelNMEAThread::CZelNMEAThread(std::wstring name, const std::wstring& eventName,
                               std::uint32_t startParam, int priority)
    : CZelEventThread(name, eventName, startParam, priority), m_cs(name + L"CS"),
      m_planeData(name + L"PlaneData"), m_pd(name + L"PD") {}

CZelNMEAThread::~CZelNMEAThread() {
    Stop();
}

int CZelNMEAThread::OnExit() {
    const int code = CZelEventThread::OnExit();
    const std::uint32_t start = plat::TickCount();
    // Polls every 100 ms and goes on after kBusyWaitMs even if the count has not reached zero.
    while (m_busy.load(std::memory_order_acquire) > 0 && plat::TickCount() - start < kBusyWaitMs) {
        plat::SleepMs(100);
    }
    return code;
}

void CZelNMEAThread::CopyFromSource() {
    // Cleared before the copy, so that data signalled during it sets the flag again.
    m_newData.store(false, std::memory_order_release);
    CReaderThread* source = GetSource();
    // The reader's lock is taken inside its GetPlaneData, never while "CS" is held. The source
    // lives until the application has detached every consumer and stopped this thread.
    if (source != nullptr) {
        source->GetPlaneData(m_pd);
    }
    std::lock_guard lock(m_cs);
    m_planeData.CopyFrom(m_pd);
}

// The copy is made while paused too; only Process is left out.
void CZelNMEAThread::OnEvent() {
    CopyFromSource();
    if (WorkScope work(*this); work) {
        Process();
    }
    CountEvent();
}

void CZelNMEAThread::Process() {}

bool CZelNMEAThread::EnterWork() {
    std::lock_guard lock(m_workMx);
    // The flag is read under the handshake's mutex: a Pause that set it before this point
    // is seen here; one that sets it later finds m_working and waits.
    if (IsPaused() || !IsRunning()) {
        return false;
    }
    m_working = true;
    return true;
}

void CZelNMEAThread::LeaveWork() {
    {
        std::lock_guard lock(m_workMx);
        m_working = false;
    }
    m_workCv.notify_all();
}

CZelNMEAThread::WorkScope::WorkScope(CZelNMEAThread& thread)
    : m_thread(thread), m_entered(thread.EnterWork()) {}

CZelNMEAThread::WorkScope::~WorkScope() {
    if (m_entered) {
        m_thread.LeaveWork();
    }
}

void CZelNMEAThread::Pause() {
    // The flag must be set before the wait, or new work could start after it. Called from inside
    // Process, this would wait out the whole time, as the work cannot end meanwhile.
    CZelEventThread::Pause();
    if (!WaitPaused(kPauseWaitMs)) {
        std::fprintf(stderr, "%ls: not paused after %u ms\n", GetName().c_str(), kPauseWaitMs);
    }
}

bool CZelNMEAThread::WaitPaused(std::uint32_t timeoutMs) {
    std::unique_lock lock(m_workMx);
    return m_workCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return !m_working; });
}

bool CZelNMEAThread::IsWorking() {
    std::lock_guard lock(m_workMx);
    return m_working;
}

void CZelNMEAThread::SetSource(CReaderThread* source) {
    std::lock_guard lock(m_cs);
    m_source = source;
}

CReaderThread* CZelNMEAThread::GetSource() {
    std::lock_guard lock(m_cs);
    return m_source;
}

void CZelNMEAThread::SignalNewData() {
    // Set before the event: the other way round, the thread could clear the flag first and leave
    // it set for data already copied.
    m_newData.store(true, std::memory_order_release);
    GetEvent().Set();
}

void CZelNMEAThread::GetPlaneData(CPlaneData& out) {
    std::lock_guard lock(m_cs);
    out.CopyFrom(m_planeData);
}

void CZelNMEAThread::SetNotifyWnd(plat::WindowHandle window) {
    std::lock_guard lock(m_cs);
    if (window == m_notifyWnd) {
        return;
    }
    const plat::WindowHandle old = m_notifyWnd;
    m_notifyWnd = window;
    // Only clearing the window withdraws a queued message, not changing to another one. The lock
    // keeps PostToNotifyWnd from posting in between.
    if (window == plat::kNoWindow && old != plat::kNoWindow && plat::Window::IsWindow(old)) {
        plat::Message dropped;
        plat::TakeNewestMessage(dropped, old, kMsgNewData);
    }
}

plat::WindowHandle CZelNMEAThread::GetNotifyWnd() {
    std::lock_guard lock(m_cs);
    return m_notifyWnd;
}

bool CZelNMEAThread::PostToNotifyWnd(std::uint32_t message, plat::WParam wParam) {
    std::lock_guard lock(m_cs);
    if (m_notifyWnd == plat::kNoWindow) {
        // The message carries this object's address, so a receiver may use it only while the
        // thread object lives.
        return false;
    }
    // A window that is gone refuses the post.
    return plat::PostMessage(m_notifyWnd, message, wParam, reinterpret_cast<plat::LParam>(this));
}
