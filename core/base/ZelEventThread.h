#pragma once

#include "core/base/ZelEvent.h"
#include "core/base/ZelThread.h"

#include <cstdint>
#include <string>

// A worker thread that sleeps on its auto-reset event (named event name + "Run") and calls
// OnEvent once per wake-up. Other threads wake it with GetEvent().Set(). Stopping sets the event,
// so a waiting thread ends at once.
class CZelEventThread : public CZelThread {
public:
    CZelEventThread(std::wstring name, const std::wstring& eventName, std::uint32_t startParam,
                    int priority);
    // Stops the thread while its event still exists, so a waiting Run is woken instead of
    // being left waiting; then the event goes.
    ~CZelEventThread() override;

    // Dropping the flag also sets the event, so a waiting Run returns.
    void SetRunning(bool running) override;
    // Refuses to start without a valid event.
    bool OnStart(std::uint32_t startParam) override;
    // Waits for the event without time-out; calls OnEvent when it was signalled and the thread
    // is still running, ends the thread on any other wait result.
    void Run() override;
    int OnExit() override;
    // The work of one wake-up; called on the worker.
    virtual void OnEvent();

    CZelEvent& GetEvent() { return m_event; }

private:
    CZelEvent m_event;
};
