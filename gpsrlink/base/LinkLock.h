#pragma once

#include <mutex>

namespace gpsr {

// The plug-in's lock for short, non-nested sections. Also BasicLockable, for std::lock_guard
// and std::scoped_lock.
class CLinkLock {
public:
    CLinkLock() = default;
    CLinkLock(const CLinkLock&) = delete;
    CLinkLock& operator=(const CLinkLock&) = delete;

    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    std::mutex m_mutex;
};

} // namespace gpsr
