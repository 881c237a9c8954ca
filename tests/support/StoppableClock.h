#pragma once

#include "platform/os/Clock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace test {

// The program's tick counter for a test that drives the running program, worker threads and
// all: it runs with real time except while the test holds it still, and the test may move it on
// by hand. It never goes back, so a thread that compares ticks as elapsed time sees at most a
// pause or a leap forward, as on a loaded machine.
//
// FakeClock does not suit a running program: its sleep hook turns every worker thread's sleep
// into a busy loop that moves the shared fake time on by itself (a tap may then last seconds),
// makes the threads' own waits return at once, and putting the real ticks back afterwards
// moves the time the threads compare against by an arbitrary amount either way (the replay's
// pacing, the receiver's silence and the drawing budgets all misread that). Here sleeping and
// the wall clock stay real.
//
// A gesture whose meaning depends on how long it lasts (a tap, a tap-and-hold) is made while
// the clock is held still (Stopped): it lasts exactly what the test advances, however slowly
// the machine runs it. While it is held, the file replay delivers nothing new either.
//
// Install it before the program starts and let it go once the program has ended: taking it
// away puts the real ticks back, a step by however far the clock got from real time (what the
// test advanced less the time it stood still), which only the threads of a running program
// would misread. A thread left running past the end still finds the clock it read alive (the
// tick source keeps it).
class StoppableClock {
    struct State;

public:
    StoppableClock() : m_state(std::make_shared<State>(plat::TickCount())) {
        plat::SetTickSource([state = m_state] { return state->Now(); });
    }
    ~StoppableClock() { plat::SetTickSource({}); }
    StoppableClock(const StoppableClock&) = delete;
    StoppableClock& operator=(const StoppableClock&) = delete;

    std::uint32_t Now() const { return m_state->Now(); }
    // Time passes by hand: held still, the clock stays at its new time; running, it runs on
    // from there.
    void Advance(std::uint32_t ms) { m_state->Advance(ms); }

    // The clock held still for the life of the object, and going on from where it stood after.
    class Stopped {
    public:
        explicit Stopped(StoppableClock& clock) : m_state(clock.m_state) { m_state->Stop(); }
        ~Stopped() { m_state->Go(); }
        Stopped(const Stopped&) = delete;
        Stopped& operator=(const Stopped&) = delete;

    private:
        std::shared_ptr<State> m_state;
    };

private:
    struct State {
        explicit State(std::uint32_t base) : base(base), start(std::chrono::steady_clock::now()) {}

        std::uint32_t Now() {
            std::lock_guard<std::mutex> lock(mx);
            return base + static_cast<std::uint32_t>(ProgramMsLocked());
        }
        void Advance(std::uint32_t ms) {
            std::lock_guard<std::mutex> lock(mx);
            (stopped ? stoppedAt : offset) += ms;
        }
        void Stop() {
            std::lock_guard<std::mutex> lock(mx);
            if (!stopped) {
                stoppedAt = ProgramMsLocked();
                stopped = true;
            }
        }
        void Go() {
            std::lock_guard<std::mutex> lock(mx);
            if (stopped) {
                offset = stoppedAt - RealMs();
                stopped = false;
            }
        }

        // Real milliseconds since the clock was installed.
        std::int64_t RealMs() const {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - start)
                .count();
        }
        // Program milliseconds since the clock was installed; never less than an answer given
        // before (a thread that read the clock just before a change may not see it go back).
        std::int64_t ProgramMsLocked() {
            last = std::max(last, stopped ? stoppedAt : RealMs() + offset);
            return last;
        }

        std::mutex mx;
        const std::uint32_t base;
        const std::chrono::steady_clock::time_point start;
        bool stopped = false;
        std::int64_t stoppedAt = 0;
        std::int64_t offset = 0;
        std::int64_t last = 0;
    };

    std::shared_ptr<State> m_state;
};

} // namespace test
