#pragma once

#include "app/ZelNMEAThread.h"

#include <atomic>

// The target thread "TargetThread" (event "TargetEvent", priority 4): after every fix it tells
// the map window (WM_USER+113 with the fix status, the take-target request and the hold flag).
// The target figures, the task navigation, the warnings and the instrument's navigation data
// come with their own code; until then a fix only passes through.
class CZelTargetThread : public CZelNMEAThread {
public:
    static constexpr wchar_t kName[] = L"TargetThread";
    static constexpr wchar_t kEventName[] = L"TargetEvent";
    static constexpr int kPriority = 4;

    CZelTargetThread(std::wstring name = kName, const std::wstring& eventName = kEventName,
                     std::uint32_t startParam = 0, int priority = kPriority);
    ~CZelTargetThread() override;

    // The consumer's copy, then WM_USER+113 to the notify window, then Process.
    void OnEvent() override;

    // The map window's view target will be taken at the next fix; hold ends.
    void RequestTarget();
    // The map window keeps its own view target meanwhile.
    void Hold();
    bool IsTargetRequested() const { return m_takeTarget.load(std::memory_order_acquire); }
    bool IsHeld() const { return m_hold.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_takeTarget{false};
    std::atomic<bool> m_hold{false};
};
