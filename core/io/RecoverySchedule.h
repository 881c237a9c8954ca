#pragma once

#include <cstdint>
#include <mutex>

// When the recovery files that follow every fix are written. A write replaces a whole file and
// syncs it, and fixes may come 50 times a second: writing each of them would keep the disk
// busy and the threads that wait for the writers' locks waiting. The first change after a
// quiet spell is written at once; later ones wait until the interval since the last write has
// passed, so a crash loses at most the interval (and the gap to the next fix). Time is the
// program's tick clock, so tests drive it with a fake clock. Thread-safe.
class CRecoverySchedule {
public:
    // A crash loses at most this much of the flight.
    static constexpr std::uint32_t kIntervalMs = 3000;

    explicit CRecoverySchedule(std::uint32_t intervalMs = kIntervalMs);

    // A change is waiting to be written: true when it is to be written now (and the interval
    // starts again from now).
    bool Due();
    // A write made outside the schedule (a whole file saved): the interval starts from now.
    void Written();
    // The next change is written at once (after a reset or a deleted file, whose new state
    // should not wait).
    void Restart();
    std::uint32_t Interval() const { return m_intervalMs; }

private:
    const std::uint32_t m_intervalMs;
    std::mutex m_mx;
    bool m_written = false;
    std::uint32_t m_lastWrite = 0;
};
