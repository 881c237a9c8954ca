#include "app/ZelTargetThread.h"

#include "app/ProgramMessages.h"

#include <algorithm>
#include <mutex>

CZelTargetThread::CZelTargetThread(std::wstring name, const std::wstring& eventName,
                                   std::uint32_t startParam, int priority)
    : CZelNMEAThread(std::move(name), eventName, startParam, priority) {}

CZelTargetThread::~CZelTargetThread() {
    Stop();
}

void CZelTargetThread::OnEvent() {
    CopyFromSource();
    int status = 0;
    {
        std::lock_guard lock(Lock());
        status = std::clamp(static_cast<int>(PlaneDataLocked().fixStatus), 0, 255);
    }
    plat::WParam wParam = static_cast<plat::WParam>(status) << msg::kNewDataStatusShift;
    if (IsTargetRequested()) {
        wParam |= msg::kNewDataTakeTarget;
    }
    if (IsHeld()) {
        wParam |= msg::kNewDataHold;
    }
    PostToNotifyWnd(msg::kNewData, wParam);
    Process();
    CountEvent();
}

void CZelTargetThread::RequestTarget() {
    m_takeTarget.store(true, std::memory_order_release);
    m_hold.store(false, std::memory_order_release);
}

void CZelTargetThread::Hold() {
    m_hold.store(true, std::memory_order_release);
}
