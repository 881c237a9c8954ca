#pragma once

#include "core/base/ZelSync.h"
#include "platform/os/Event.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// A named event; the name is also the process-wide name of the underlying event, so two objects
// with the same non-empty name share one event. An object without a name has no event: it is
// not valid, Set/Reset/Pulse answer false and Wait the failure result. Every live one is held in
// "EventList".
class CZelEvent : public CZelSync {
public:
    // Results of Wait.
    static constexpr std::uint32_t kWaitSignalled = plat::Event::kSignalled; // 0
    static constexpr std::uint32_t kWaitTimeout = plat::Event::kTimeout;     // 258
    static constexpr std::uint32_t kWaitFailed = plat::Event::kFailed;       // all bits set
    // A Wait time-out that never runs out.
    static constexpr std::uint32_t kInfinite = plat::Event::kInfinite;

    CZelEvent(std::wstring name, bool initialState, bool manualReset);
    ~CZelEvent() override;

    // Lets go of the event; a thread waiting on it keeps waiting (as on the platform) until
    // another holder of the name sets it.
    void Close();
    bool IsValid() const;

    bool Set();
    bool Reset();
    bool Pulse();
    // 0 when signalled, 258 when `ms` (program time) ran out first, all bits set when the object
    // has no event. 0 only tests the state; kInfinite waits for ever.
    std::uint32_t Wait(std::uint32_t ms);

private:
    std::shared_ptr<plat::Event> Handle() const;

    // Guards the handle itself (Close may run while another thread waits); the event has its own
    // lock for its state.
    mutable std::mutex m_mx;
    std::shared_ptr<plat::Event> m_handle;
};
