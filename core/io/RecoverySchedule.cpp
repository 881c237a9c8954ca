#include "core/io/RecoverySchedule.h"

#include "core/base/ZelTime.h"
#include "platform/os/Clock.h"

CRecoverySchedule::CRecoverySchedule(std::uint32_t intervalMs) : m_intervalMs(intervalMs) {}

bool CRecoverySchedule::Due() {
    const std::lock_guard lock(m_mx);
    const std::uint32_t now = plat::TickCount();
    if (m_written && TickDiff(m_lastWrite, now) < m_intervalMs) {
        return false;
    }
    m_written = true;
    m_lastWrite = now;
    return true;
}

void CRecoverySchedule::Written() {
    const std::lock_guard lock(m_mx);
    m_written = true;
    m_lastWrite = plat::TickCount();
}

void CRecoverySchedule::Restart() {
    const std::lock_guard lock(m_mx);
    m_written = false;
}
