#include "platform/gui/window/WindowTable.h"

namespace plat {

WindowTable& WindowTable::Instance() {
    static WindowTable table;
    return table;
}

WindowHandle WindowTable::Add(MessageTarget* window) {
    if (window == nullptr) {
        return kNoWindow;
    }
    std::lock_guard lock(m_mutex);
    std::size_t index = 0;
    if (!m_free.empty()) {
        index = m_free.front();
        m_free.pop_front();
    } else if (m_slots.size() < kMaxSlots) {
        index = m_slots.size();
        m_slots.emplace_back();
    } else {
        return kNoWindow;
    }
    Slot& slot = m_slots[index];
    slot.window = window;
    ++m_count;
    return (static_cast<WindowHandle>(slot.generation) << 16) |
           static_cast<WindowHandle>(index + 1);
}

const WindowTable::Slot* WindowTable::Lookup(WindowHandle handle) const {
    const std::size_t low = handle & 0xFFFF;
    if (low == 0 || low > m_slots.size()) {
        return nullptr;
    }
    const Slot& slot = m_slots[low - 1];
    if (slot.window == nullptr || slot.generation != (handle >> 16)) {
        return nullptr;
    }
    return &slot;
}

void WindowTable::Remove(WindowHandle handle) {
    std::lock_guard lock(m_mutex);
    if (Lookup(handle) == nullptr) {
        return;
    }
    const std::size_t index = (handle & 0xFFFF) - 1;
    Slot& slot = m_slots[index];
    slot.window = nullptr;
    --m_count;
    // A slot whose generations are used up is retired rather than wrapped: a worker may still
    // hold a handle from its first generation, and it must never reach a newer window.
    if (slot.generation == 0xFFFF) {
        return;
    }
    ++slot.generation;
    m_free.push_back(static_cast<std::uint16_t>(index));
}

MessageTarget* WindowTable::Find(WindowHandle handle) const {
    std::lock_guard lock(m_mutex);
    const Slot* slot = Lookup(handle);
    return slot != nullptr ? slot->window : nullptr;
}

std::size_t WindowTable::Count() const {
    std::lock_guard lock(m_mutex);
    return m_count;
}

} // namespace plat
