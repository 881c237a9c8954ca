#pragma once

#include "platform/os/Clock.h"

#include <atomic>
#include <cstdint>

namespace test {

// A tick counter that moves on by a step at every look, for the life of the object (the first
// look answers start): work that checks its time budget before each item then does a known
// number of items per call, without any real time passing.
class SteppingClock {
public:
    explicit SteppingClock(std::uint32_t step, std::uint32_t start = 0) : m_now(start) {
        plat::SetTickSource([this, step] { return m_now.fetch_add(step); });
    }
    ~SteppingClock() { plat::SetTickSource({}); }
    SteppingClock(const SteppingClock&) = delete;
    SteppingClock& operator=(const SteppingClock&) = delete;

private:
    std::atomic<std::uint32_t> m_now;
};

} // namespace test
