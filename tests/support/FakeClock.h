#pragma once

#include "core/codec/Calendar.h"
#include "platform/os/Clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

namespace test {

// Replaces the tick counter, sleeping and the wall clock for the life of the object: TickCount
// answers `Now()`, every SleepMs (on any thread) is recorded and advances the clock by its length
// instead of sleeping, and the wall clock (NowUtcOle, NowLocalOle and the program's clock on
// them) reads `Utc()`. Code that waits in ticks or reads the time of day then runs without real
// time passing, and a test knows to the millisecond what time the code under test saw.
class FakeClock {
public:
    // 2023-07-15 12:00:00 UTC, where the wall clock starts unless a test sets it.
    static constexpr double kStartUtc = 45122.5;

    explicit FakeClock(std::uint32_t start = 0) : m_now(start), m_wallMs(WallMsOf(kStartUtc)) {
        plat::SetTickSource([this] { return m_now.load(); });
        plat::SetSleepHook([this](std::uint32_t ms) {
            {
                std::lock_guard<std::mutex> lock(m_mx);
                m_sleeps.push_back(ms);
            }
            Advance(ms);
        });
        plat::SetWallClockSource([this] { return m_wallMs.load(); });
    }
    ~FakeClock() {
        plat::SetWallClockSource({});
        plat::SetSleepHook({});
        plat::SetTickSource({});
    }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    std::uint32_t Now() const { return m_now.load(); }
    // Puts the tick counter anywhere (its wrap, say); the wall clock stays where it is.
    void Set(std::uint32_t now) { m_now.store(now); }
    // Time passes: the tick counter and the wall clock move on together.
    void Advance(std::uint32_t ms) {
        m_wallMs.fetch_add(ms);
        m_now.fetch_add(ms);
    }

    // The wall clock as an OLE date (UTC), the same number NowUtcOle gives; and setting it (to
    // the millisecond).
    double Utc() const {
        const std::chrono::milliseconds ms{m_wallMs.load()};
        const auto days = std::chrono::floor<std::chrono::days>(ms);
        return static_cast<double>(days.count() - codec::kOleEpochDay) +
               static_cast<double>((ms - days).count()) / static_cast<double>(kMsPerDay);
    }
    void SetUtc(double oleDate) { m_wallMs.store(WallMsOf(oleDate)); }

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
    static constexpr std::int64_t kMsPerDay = 86400000;
    // Milliseconds since 1970-01-01 00:00 UTC, as the wall clock source counts them.
    static std::int64_t WallMsOf(double oleDate) {
        return std::llround((oleDate + static_cast<double>(codec::kOleEpochDay)) *
                            static_cast<double>(kMsPerDay));
    }

    std::atomic<std::uint32_t> m_now;
    std::atomic<std::int64_t> m_wallMs;
    mutable std::mutex m_mx;
    std::vector<std::uint32_t> m_sleeps;
};

} // namespace test
