#pragma once

#include "app/ZelNMEAThread.h"

// The draw thread "DrawThread" (event "DrawEvent", priority 4), the second consumer of the
// reader's fixes. It renders the map off screen with its own code; until that is there, a fix
// is only copied (the consumer's step) and nothing is drawn.
class CZelDrawThread : public CZelNMEAThread {
public:
    static constexpr wchar_t kName[] = L"DrawThread";
    static constexpr wchar_t kEventName[] = L"DrawEvent";
    static constexpr int kPriority = 4;

    CZelDrawThread(std::wstring name = kName, const std::wstring& eventName = kEventName,
                   std::uint32_t startParam = 0, int priority = kPriority);
    ~CZelDrawThread() override;
};
