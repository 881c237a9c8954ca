#pragma once

#include "platform/os/Clock.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace test {

// Replaces the tick counter and sleeping for the life of the object: TickCount answers `Now()`,
// and every SleepMs (on any thread) is recorded and advances the clock by its length instead of
// sleeping. Code that waits in ticks then runs without real time passing.
class FakeClock {
public:
    explicit FakeClock(std::uint32_t start = 0) : m_now(start) {
        plat::SetTickSource([this] { return m_now.load(); });
        plat::SetSleepHook([this](std::uint32_t ms) {
            {
                std::lock_guard<std::mutex> lock(m_mx);
                m_sleeps.push_back(ms);
            }
            m_now.fetch_add(ms);
        });
    }
    ~FakeClock() {
        plat::SetSleepHook({});
        plat::SetTickSource({});
    }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    std::uint32_t Now() const { return m_now.load(); }
    void Set(std::uint32_t now) { m_now.store(now); }
    void Advance(std::uint32_t ms) { m_now.fetch_add(ms); }

    // Every SleepMs length so far, in call order.
    std::vector<std::uint32_t> Sleeps() const {
        std::lock_guard<std::mutex> lock(m_mx);
        return m_sleeps;
    }
    void ClearSleeps() {
        std::lock_guard<std::mutex> lock(m_mx);
        m_sleeps.clear();
    }

private:
    std::atomic<std::uint32_t> m_now;
    mutable std::mutex m_mx;
    std::vector<std::uint32_t> m_sleeps;
};

} // namespace test
