#include "platform/gui/window/TimerTable.h"

#include "platform/gui/window/MessageTarget.h"
#include "platform/gui/window/UiThread.h"
#include "platform/gui/window/WindowTable.h"
#include "platform/os/Clock.h"

#include <QCoreApplication>
#include <QTimerEvent>
#include <algorithm>

namespace plat {

TimerTable& TimerTable::Instance() {
    // Lives as long as the process; Qt timers it holds belong to the user-interface thread.
    static TimerTable* table = [] {
        auto* t = new TimerTable();
        if (QCoreApplication::instance() != nullptr) {
            t->moveToThread(QCoreApplication::instance()->thread());
        }
        return t;
    }();
    return *table;
}

bool TimerTable::Set(WindowHandle window, std::uintptr_t id, std::uint32_t ms) {
    if (!IsUiThread() || !WindowTable::Instance().IsValid(window)) {
        return false;
    }
    Kill(window, id);
    // The old platform raised intervals below 10 ms to 10 ms.
    const std::uint32_t programMs = std::max<std::uint32_t>(ms, 10);
    const int realMs =
        static_cast<int>(std::clamp<std::uint32_t>(RealMs(programMs), 1, 0x7FFFFFFF));
    const int qtId = startTimer(realMs, Qt::PreciseTimer);
    if (qtId == 0) {
        return false;
    }
    m_byKey[Key{window, id}] = qtId;
    m_byQtId[qtId] = Key{window, id};
    return true;
}

bool TimerTable::Kill(WindowHandle window, std::uintptr_t id) {
    if (!IsUiThread()) {
        return false;
    }
    const auto it = m_byKey.find(Key{window, id});
    if (it == m_byKey.end()) {
        return false;
    }
    killTimer(it->second);
    m_byQtId.erase(it->second);
    m_byKey.erase(it);
    return true;
}

void TimerTable::KillAll(WindowHandle window) {
    if (!IsUiThread()) {
        return;
    }
    auto it = m_byKey.lower_bound(Key{window, 0});
    while (it != m_byKey.end() && it->first.first == window) {
        killTimer(it->second);
        m_byQtId.erase(it->second);
        it = m_byKey.erase(it);
    }
}

void TimerTable::timerEvent(QTimerEvent* event) {
    const auto it = m_byQtId.find(event->timerId());
    if (it == m_byQtId.end()) {
        killTimer(event->timerId());
        return;
    }
    const Key key = it->second;
    MessageTarget* window = WindowTable::Instance().Find(key.first);
    if (window == nullptr) {
        Kill(key.first, key.second);
        return;
    }
    window->OnMessage(WM_TIMER, key.second, 0);
}

} // namespace plat
