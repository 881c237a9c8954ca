#include "core/base/ZelEvent.h"

#include "core/base/ZelList.h"

CZelEvent::CZelEvent(std::wstring name, bool initialState, bool manualReset)
    : CZelSync(std::move(name)) {
    if (!GetName().empty()) {
        m_handle = plat::Event::Open(GetName(), manualReset, initialState);
    }
    EventList().AddUnique(this);
}

CZelEvent::~CZelEvent() {
    EventList().Remove(this);
    Close();
}

void CZelEvent::Close() {
    std::shared_ptr<plat::Event> old;
    {
        std::lock_guard<std::mutex> lock(m_mx);
        old.swap(m_handle);
    }
}

bool CZelEvent::IsValid() const {
    return Handle() != nullptr;
}

std::shared_ptr<plat::Event> CZelEvent::Handle() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_handle;
}

bool CZelEvent::Set() {
    auto handle = Handle();
    return handle && handle->Set();
}

bool CZelEvent::Reset() {
    auto handle = Handle();
    return handle && handle->Reset();
}

bool CZelEvent::Pulse() {
    auto handle = Handle();
    return handle && handle->Pulse();
}

std::uint32_t CZelEvent::Wait(std::uint32_t ms) {
    // The waiter keeps its own reference, so a Close meanwhile cannot free the event under it.
    auto handle = Handle();
    return handle ? handle->Wait(ms) : kWaitFailed;
}
