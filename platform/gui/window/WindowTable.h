#pragma once

#include "platform/gui/window/MessageTarget.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace plat {

// The table behind window handles. A handle is the slot index + 1 in its low 16 bits and the
// slot's generation in its high 16 bits; the generation changes whenever a slot is freed, so a
// handle kept after its window was destroyed no longer finds anything, even once the slot holds
// a new window. Freed slots are reused oldest first, which spreads the 65535 generations of a
// slot over a long time.
//
// Any thread may ask whether a handle is valid (PostMessage does); only the user-interface
// thread adds, removes and uses the windows found. A window is kept as the message target it
// is, so the message queue and the timers deliver without knowing the window class
// (Window::FromHandle gives the window).
class WindowTable {
public:
    static WindowTable& Instance();

    // kNoWindow when the table is full (65535 windows at once).
    WindowHandle Add(MessageTarget* window);
    void Remove(WindowHandle handle);
    MessageTarget* Find(WindowHandle handle) const;
    bool IsValid(WindowHandle handle) const { return Find(handle) != nullptr; }
    std::size_t Count() const;

private:
    struct Slot {
        MessageTarget* window = nullptr;
        std::uint16_t generation = 1;
    };
    static constexpr std::size_t kMaxSlots = 0xFFFF;

    // Slot of a handle whose generation matches, or nullptr. Caller holds m_mutex.
    const Slot* Lookup(WindowHandle handle) const;

    mutable std::mutex m_mutex;
    std::vector<Slot> m_slots;
    std::deque<std::uint16_t> m_free;
    std::size_t m_count = 0;
};

} // namespace plat
