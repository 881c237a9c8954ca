#include "core/base/ZelEventThread.h"

CZelEventThread::CZelEventThread(std::wstring name, const std::wstring& eventName,
                                 std::uint32_t startParam, int priority)
    : CZelThread(std::move(name), startParam, priority),
      m_event(eventName + L"Run", /*initialState=*/false, /*manualReset=*/false) {}

CZelEventThread::~CZelEventThread() {
    Stop();
}

void CZelEventThread::SetRunning(bool running) {
    CZelThread::SetRunning(running);
    if (!running && m_event.IsValid()) {
        m_event.Set();
    }
}

bool CZelEventThread::OnStart(std::uint32_t /*startParam*/) {
    return m_event.IsValid();
}

void CZelEventThread::Run() {
    const std::uint32_t result = m_event.Wait(CZelEvent::kInfinite);
    if (!IsRunning()) {
        return;
    }
    if (result == CZelEvent::kWaitSignalled) {
        OnEvent();
    } else {
        SetRunning(false);
    }
}

int CZelEventThread::OnExit() {
    return 0;
}

void CZelEventThread::OnEvent() {}
