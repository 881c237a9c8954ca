#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace plat {

// A re-entrant lock: the owning thread may lock it again and unlocks it as often as it locked
// it. Unlock by a thread that does not hold it is refused instead of corrupting the lock.
// Also BasicLockable (lock/unlock), for std::lock_guard and std::scoped_lock.
class RecursiveLock {
public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void Lock() {
        m_mx.lock();
        if (m_depth++ == 0) {
            m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        }
    }

    bool TryLock() {
        if (!m_mx.try_lock()) {
            return false;
        }
        if (m_depth++ == 0) {
            m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        }
        return true;
    }

    // False (and nothing changes) when the calling thread does not hold the lock.
    bool Unlock() {
        if (!IsHeldByMe()) {
            return false;
        }
        if (--m_depth == 0) {
            m_owner.store(std::thread::id(), std::memory_order_relaxed);
        }
        m_mx.unlock();
        return true;
    }

    // Only the owner ever stores its own id, so the answer is exact for the calling thread.
    bool IsHeldByMe() const {
        return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

    void lock() { Lock(); }
    bool try_lock() { return TryLock(); }
    void unlock() { Unlock(); }

private:
    std::recursive_mutex m_mx;
    int m_depth = 0; // guarded by m_mx
    std::atomic<std::thread::id> m_owner{};
};

} // namespace plat
