#pragma once

#include <mutex>

class CZelCS;

// Holds "MapCS", the lock of the current map page (System/Page), for a scope. The draw and
// target threads read the page through the settings' map-profile look-ups while the
// user-interface thread may switch pages; the lock guards the page number only (the profiles'
// contents change on the user-interface thread while the worker threads are paused) and is
// held for a few instructions, never while another lock is held.
//
// Before the program has made "MapCS" (in tools and tests without it) a process-wide lock of
// its own stands in, so that the page is never read and written at once.
class CMapPageLock {
public:
    static constexpr wchar_t kLockName[] = L"MapCS";

    CMapPageLock();
    ~CMapPageLock();
    CMapPageLock(const CMapPageLock&) = delete;
    CMapPageLock& operator=(const CMapPageLock&) = delete;

private:
    CZelCS* m_lock;
    std::unique_lock<std::recursive_mutex> m_standIn;
};
