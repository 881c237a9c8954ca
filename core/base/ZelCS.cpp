#include "core/base/ZelCS.h"

#include "core/base/ZelList.h"

CZelCS::CZelCS(std::wstring name) : CZelSync(std::move(name)) {
    if (!GetName().empty()) {
        m_section = std::make_unique<plat::RecursiveLock>();
        m_initialised.store(true, std::memory_order_release);
    }
    CSList().AddUnique(this);
}

CZelCS::~CZelCS() {
    CSList().Remove(this);
    DeleteSection();
}

void CZelCS::DeleteSection() {
    if (m_initialised.exchange(false, std::memory_order_acq_rel)) {
        m_section.reset();
    }
}

void CZelCS::Lock() {
    if (IsValid()) {
        m_section->Lock();
    }
}

void CZelCS::Unlock() {
    if (IsValid()) {
        m_section->Unlock();
    }
}
