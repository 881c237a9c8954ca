#include "app/ZelNMEAThread.h"

#include "app/MessageDrain.h"
#include "live/readers/ReaderThread.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Window.h"
#include "platform/os/Clock.h"

#include <mutex>

CZelNMEAThread::CZelNMEAThread(std::wstring name, const std::wstring& eventName,
                               std::uint32_t startParam, int priority)
    : CZelEventThread(name, eventName, startParam, priority), m_cs(name + L"CS"),
      m_planeData(name + L"PlaneData"), m_pd(name + L"PD") {}

CZelNMEAThread::~CZelNMEAThread() {
    // The worker uses the members of this class: it must end before they go.
    Stop();
}

int CZelNMEAThread::OnExit() {
    const int code = CZelEventThread::OnExit();
    const std::uint32_t start = plat::TickCount();
    while (m_busy.load(std::memory_order_acquire) > 0 && plat::TickCount() - start < kBusyWaitMs) {
        plat::SleepMs(100);
    }
    return code;
}

void CZelNMEAThread::CopyFromSource() {
    m_newData.store(false, std::memory_order_release);
    CReaderThread* source = nullptr;
    {
        std::lock_guard lock(m_cs);
        source = m_source;
    }
    // The reader's lock is taken inside GetPlaneData, never while "CS" is held. The source
    // lives until the application has detached every consumer and stopped this thread.
    if (source != nullptr) {
        source->GetPlaneData(m_pd);
    }
    std::lock_guard lock(m_cs);
    m_planeData.CopyFrom(m_pd);
}

void CZelNMEAThread::OnEvent() {
    CopyFromSource();
    Process();
    CountEvent();
}

void CZelNMEAThread::Process() {}

void CZelNMEAThread::SetSource(CReaderThread* source) {
    std::lock_guard lock(m_cs);
    m_source = source;
}

void CZelNMEAThread::SignalNewData() {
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
    if (window == plat::kNoWindow && plat::Window::IsWindow(old)) {
        msg::RemoveQueuedNewData(old);
    }
}

plat::WindowHandle CZelNMEAThread::GetNotifyWnd() {
    std::lock_guard lock(m_cs);
    return m_notifyWnd;
}

bool CZelNMEAThread::PostToNotifyWnd(std::uint32_t message, plat::WParam wParam) {
    std::lock_guard lock(m_cs);
    if (m_notifyWnd == plat::kNoWindow) {
        return false;
    }
    // A window that is gone refuses the post.
    return plat::PostMessage(m_notifyWnd, message, wParam, reinterpret_cast<plat::LParam>(this));
}
