#include "config/settings/MapPageLock.h"

#include "core/base/Globals.h"
#include "core/base/ZelCS.h"

namespace {

std::recursive_mutex& StandInLock() {
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

CMapPageLock::CMapPageLock() : m_lock(FindGlobal<CZelCS>(kLockName)) {
    if (m_lock != nullptr && m_lock->IsValid()) {
        m_lock->Lock();
    } else {
        m_lock = nullptr;
        m_standIn = std::unique_lock(StandInLock());
    }
}

CMapPageLock::~CMapPageLock() {
    if (m_lock != nullptr) {
        m_lock->Unlock();
    }
}
