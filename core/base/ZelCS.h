#pragma once

#include "core/base/ZelSync.h"
#include "platform/os/Lock.h"

#include <atomic>
#include <memory>
#include <string>

// A named re-entrant lock ("MapCS", "TaskCS", ...). The holder may lock it again and unlocks it
// as often. Only a lock made with a name has a lock section; every live one is held in "CSList"
// (created and destroyed on the user-interface thread, which is what keeps that list unlocked).
class CZelCS : public CZelSync {
public:
    explicit CZelCS(std::wstring name);
    ~CZelCS() override;

    // Frees the lock section; the lock is unusable afterwards.
    void DeleteSection();
    bool IsValid() const { return m_initialised.load(std::memory_order_acquire); }

    // Blocks until the lock is free. On a lock without a section (no name, or deleted) both
    // calls do nothing, rather than touching a section that is not there.
    void Lock();
    void Unlock();

    // BasicLockable, so std::lock_guard / std::scoped_lock can hold it.
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    std::unique_ptr<plat::RecursiveLock> m_section;
    std::atomic<bool> m_initialised{false};
};
