#include "app/ZelDrawThread.h"

CZelDrawThread::CZelDrawThread(std::wstring name, const std::wstring& eventName,
                               std::uint32_t startParam, int priority)
    : CZelNMEAThread(std::move(name), eventName, startParam, priority) {}

CZelDrawThread::~CZelDrawThread() {
    Stop();
}
