#pragma once

#include <cstdint>
#include <functional>

namespace plat {

// The 32-bit millisecond tick (CLOCK_MONOTONIC), wrapping after about 49.7 days. Compare
// ticks only as elapsed time (core TickDiff / MsSince), never by value.
std::uint32_t TickCount();

// Sleeps for ms milliseconds of program time (0 gives up the time slice).
void SleepMs(std::uint32_t ms);

// UTC and local wall time as OLE dates (days since 1899-12-30, fraction = time of day),
// milliseconds included.
double NowUtcOle();
double NowLocalOle();

// Test hooks. Time scaling makes program time run `factor` times faster than real time:
// ticks advance factor ms per real ms and SleepMs sleeps ms/factor real ms. Waits that
// are measured in ticks (time-outs of the reader, device protocols, thread stops) shrink
// accordingly. A tick source replaces the tick counter outright (a fake clock); SleepMs then
// advances nothing by itself, so code under a fake clock must not depend on sleeping.
void SetTimeScale(double factor); // 1.0 = real time
double TimeScale();
// Real milliseconds that a wait of `ms` program milliseconds takes (at least 1 when ms > 0;
// 0xFFFFFFFF, the infinite wait, stays infinite).
std::uint32_t RealMs(std::uint32_t ms);
void SetTickSource(std::function<std::uint32_t()> source); // empty function = real ticks
// Replaces sleeping: SleepMs(ms) calls hook(ms) (program milliseconds, 0 included) instead of
// sleeping. Together with a tick source whose clock the hook advances, code that sleeps and
// measures time runs without real time passing and counts every sleep it makes.
void SetSleepHook(std::function<void(std::uint32_t ms)> hook); // empty function = real sleep

// Replaces the system's wall clock: NowUtcOle and NowLocalOle read source() (milliseconds since
// 1970-01-01 00:00 UTC) instead; local time still follows the system's time zone. Time scaling
// leaves it alone, as it leaves the system's wall clock.
void SetWallClockSource(std::function<std::int64_t()> source); // empty function = system clock

// RAII form of SetTimeScale for tests.
class ScopedTimeScale {
public:
    explicit ScopedTimeScale(double factor) : m_old(TimeScale()) { SetTimeScale(factor); }
    ~ScopedTimeScale() { SetTimeScale(m_old); }
    ScopedTimeScale(const ScopedTimeScale&) = delete;
    ScopedTimeScale& operator=(const ScopedTimeScale&) = delete;

private:
    double m_old;
};

} // namespace plat
