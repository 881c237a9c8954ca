#pragma once

#include <memory>
#include <mutex>

// The lazily made drawing object of a style descriptor. The draw thread and the
// user-interface thread both ask for it, so making, reading and dropping it are serialised
// by one lock; the object itself is immutable once made and is handed out shared, so a
// caller keeps a valid object even when the descriptor drops it a moment later.
//
// The cache does not know the drawing types (they live in the GUI half): it keeps the object
// type-erased, and each descriptor asks for it as the one type it stores.
//
// A copy starts empty: descriptors are copied freely and must never share drawing objects.
class CHandleCache {
public:
    CHandleCache() = default;
    CHandleCache(const CHandleCache&) {}
    CHandleCache& operator=(const CHandleCache&) {
        Reset();
        return *this;
    }
    ~CHandleCache() = default;

    // The cached object, made by `make` (which returns std::shared_ptr<const T>, null when
    // the object cannot be made) when there is none. `make` runs under the cache's lock and
    // must not call back into this cache.
    template <class T, class Make> std::shared_ptr<const T> Get(Make&& make) const {
        std::lock_guard lock(m_mutex);
        if (!m_handle) {
            std::shared_ptr<const T> made = make();
            m_handle = made;
            return made;
        }
        return std::static_pointer_cast<const T>(m_handle);
    }

    // Runs `change` under the cache's lock and drops the cached object; the object is
    // destroyed after the lock is released.
    template <class F> void Change(F&& change) {
        std::shared_ptr<const void> old;
        {
            std::lock_guard lock(m_mutex);
            change();
            old = std::move(m_handle);
            m_handle.reset();
        }
    }

    void Reset() {
        Change([] {});
    }

    bool HasHandle() const {
        std::lock_guard lock(m_mutex);
        return m_handle != nullptr;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::shared_ptr<const void> m_handle;
};
