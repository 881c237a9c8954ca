#pragma once

#include "platform/gui/window/Messages.h"

#include <QObject>
#include <cstdint>
#include <map>
#include <utility>

namespace plat {

// The window timers: one Qt timer per (window, id), delivering WM_TIMER (wParam = id) straight
// to the window's handler on the user-interface thread. Like the old platform's timers they do
// not pile up: a handler that takes longer than the interval gets the next WM_TIMER when it
// returns, not a backlog. A timer whose window has gone stops by itself.
//
// Intervals are program milliseconds: under the clock's time scaling (tests) they shrink like
// every other wait of the program. Scaling changed later applies to timers set later.
class TimerTable : public QObject {
public:
    static TimerTable& Instance();

    // User-interface thread only; false otherwise or for a stale window.
    bool Set(WindowHandle window, std::uintptr_t id, std::uint32_t ms);
    bool Kill(WindowHandle window, std::uintptr_t id);
    void KillAll(WindowHandle window);
    std::size_t Count() const { return m_byKey.size(); }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    using Key = std::pair<WindowHandle, std::uintptr_t>;
    TimerTable() = default;

    std::map<Key, int> m_byKey; // -> Qt timer id
    std::map<int, Key> m_byQtId;
};

} // namespace plat
