/*
 * Sorts one stylus press into tap, hold or stroke from its position and the clock. Press opens it,
 * Move and Check lead on to Moved or Held, and Release hands back the final state and returns to
 * Idle, so each stroke needs its own Press.
 */
#include "ui/base/TapAndHold.h"

#include "core/base/ZelTime.h"
#include "core/geo/DisplayMetrics.h"
#include "platform/os/Clock.h"

#include <cstdlib>

int CTapAndHold::Slop() {
    return ScaleX(kHoldSlop);
}

bool CTapAndHold::IsBeyondSlop(const ScreenPoint& press, const ScreenPoint& point) {
    // Widened before subtracting, so that coordinates far apart cannot overflow. The two axes add
    // up: with a slop of 8, a shift of 5 and 3 is still near, 5 and 4 is beyond.
    const long long dx = std::llabs(static_cast<long long>(point.x) - press.x);
    const long long dy = std::llabs(static_cast<long long>(point.y) - press.y);
    return dx + dy > Slop();
}

void CTapAndHold::Press(const ScreenPoint& point) {
    m_state = State::Pressed;
    m_press = point;
    m_pressTick = plat::TickCount();
    m_moved = false;
}

void CTapAndHold::Move(const ScreenPoint& point) {
    if (m_state == State::Idle || !IsBeyondSlop(m_press, point)) {
        return;
    }
    // A hold that is reached while the stylus was still near counts, even when the move comes
    // before the timer looked.
    Check();
    m_moved = true;
    if (m_state == State::Pressed) {
        m_state = State::Moved;
    }
}

bool CTapAndHold::Check() {
    if (m_state != State::Pressed || MsSince(m_pressTick) < kHoldMs) {
        return false;
    }
    m_state = State::Held;
    return true;
}

CTapAndHold::State CTapAndHold::Release() {
    Check();
    const State state = m_state;
    m_state = State::Idle;
    return state;
}
