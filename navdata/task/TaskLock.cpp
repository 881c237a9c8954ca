#include "navdata/task/TaskLock.h"

#include "core/base/Globals.h"
#include "core/base/ZelCS.h"

CTaskLock::CTaskLock() : m_lock(FindGlobal<CZelCS>(kLockName)) {
    if (m_lock != nullptr) {
        m_lock->Lock();
    }
}

CTaskLock::~CTaskLock() {
    if (m_lock != nullptr) {
        m_lock->Unlock();
    }
}
