#pragma once

#include "core/types/ScreenRect.h"

#include <cstdint>

// Tells a tap-and-hold from a tap and from a stroke, without blocking: the owner reports the
// press, every stylus move and the release, and checks the clock from a timer while the
// stylus is down. A press becomes a hold once the stylus has stayed within kHoldSlop of the
// press point for kHoldMs; moving further first makes it a stroke that can no longer become a
// hold. Time is the program's tick count (plat::TickCount), so a test's fake clock decides.
//
// The owner learns of the hold the moment Check() reports it, so work that only a hold may
// start (a symbol the pilot must hold to activate) runs while the stylus is still down.
//
// User-interface thread only.
class CTapAndHold {
public:
    // A deliberate tap lasts well under a quarter of a second even with gloves in turbulence;
    // twice that is long enough not to turn a hurried tap into a hold, and short enough that
    // a pilot holding the stylus on a symbol gets the answer without waiting noticeably.
    static constexpr std::uint32_t kHoldMs = 500;
    // How far (reference pixels, scaled to the screen, horizontal plus vertical) the stylus
    // may wander while held: a finger or a stylus in a bumpy cockpit shakes by a few pixels,
    // and the map's own tap tolerance is eight reference pixels, so a hold forgives what a
    // tap forgives.
    static constexpr int kHoldSlop = 8;
    // How often the owner's timer should call Check while the stylus is down: a tenth of the
    // hold time keeps the answer within 50 ms of the hold.
    static constexpr std::uint32_t kCheckEveryMs = 50;

    enum class State {
        Idle,    // the stylus is up
        Pressed, // down, not (yet) held, not moved
        Held,    // held still for kHoldMs
        Moved,   // moved beyond the slop before the hold: a stroke
    };

    // The stylus went down at point.
    void Press(const ScreenPoint& point);
    // The stylus is at point: beyond the slop before the hold, the press becomes a stroke. A
    // hold stays a hold however far the stylus moves afterwards; Moved() tells.
    void Move(const ScreenPoint& point);
    // True exactly once, when the press has just become a hold (call it from the timer and
    // on every move).
    bool Check();
    // The stylus went up: the state it ended in (Check is run a last time first, so a hold
    // that the timer had no chance to report still counts); back to Idle.
    State Release();
    // Forgets the press (the window lost the stylus).
    void Cancel() { m_state = State::Idle; }

    State GetState() const { return m_state; }
    bool IsDown() const { return m_state != State::Idle; }
    bool IsHeld() const { return m_state == State::Held; }
    // Whether the stylus left the slop at any time since the press (a hold that was dragged).
    bool HasMoved() const { return m_moved; }
    const ScreenPoint& PressPoint() const { return m_press; }

    // The slop in screen pixels.
    static int Slop();
    // Whether point lies beyond the slop from the press point.
    static bool IsBeyondSlop(const ScreenPoint& press, const ScreenPoint& point);

private:
    State m_state = State::Idle;
    ScreenPoint m_press;
    std::uint32_t m_pressTick = 0;
    bool m_moved = false;
};
