#include "platform/os/Clock.h"

#include "core/codec/Calendar.h"
#include "platform/os/KeptForProcess.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace plat {
namespace {

constexpr std::int64_t kNsPerMs = 1000000;
constexpr std::int64_t kMsPerDay = 86400000;
// 1970-01-01 as an OLE date.
constexpr std::int64_t kUnixEpochOleDay = -codec::kOleEpochDay;

std::int64_t RealNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Program time = baseProg + (real - baseReal) * factor. Changing the factor moves both bases to
// "now", so program time continues from where it was and never jumps. The real clock is read
// under the same lock as the bases: a reader that computed a tick with the old factor did so
// before the change, so no later tick can come out smaller.
struct ScaleState {
    std::mutex mx;
    std::int64_t baseReal = 0;
    std::int64_t baseProg = 0;
    double factor = 1.0;
};

// Never destroyed: a thread left running at exit may still read the clock.
ScaleState& Scale() {
    static ScaleState* state = KeptForProcess(new ScaleState);
    return *state;
}

// Under ScaleState::mx.
std::int64_t ProgramNsLocked(const ScaleState& s, std::int64_t realNs) {
    const std::int64_t delta = realNs - s.baseReal;
    if (s.factor == 1.0) {
        return s.baseProg + delta;
    }
    return s.baseProg + static_cast<std::int64_t>(static_cast<double>(delta) * s.factor);
}

std::int64_t ProgramNsNow() {
    ScaleState& s = Scale();
    std::lock_guard<std::mutex> lock(s.mx);
    return ProgramNsLocked(s, RealNs());
}

double Factor() {
    ScaleState& s = Scale();
    std::lock_guard<std::mutex> lock(s.mx);
    return s.factor;
}

// One replaceable function of the clock; the flag spares the common case (none set) the lock.
template <class Signature> struct Hook {
    std::shared_ptr<const std::function<Signature>> fn;
    std::atomic<bool> set{false};
};

// The replaceable tick source, sleep hook and wall clock, under one lock.
struct Hooks {
    std::mutex mx;
    Hook<std::uint32_t()> tick;
    Hook<void(std::uint32_t)> sleep;
    Hook<std::int64_t()> wall;
};

Hooks& TheHooks() {
    static Hooks* hooks = KeptForProcess(new Hooks);
    return *hooks;
}

// The function set for a hook; null when none is.
template <class Signature>
std::shared_ptr<const std::function<Signature>> Current(Hook<Signature>& hook) {
    if (!hook.set.load(std::memory_order_acquire)) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(TheHooks().mx);
    return hook.fn && *hook.fn ? hook.fn : nullptr;
}

template <class Signature> void Replace(Hook<Signature>& hook, std::function<Signature> fn) {
    std::lock_guard<std::mutex> lock(TheHooks().mx);
    const bool has = static_cast<bool>(fn);
    hook.fn = has ? std::make_shared<const std::function<Signature>>(std::move(fn)) : nullptr;
    hook.set.store(has, std::memory_order_release);
}

// The wall clock as whole seconds since 1970-01-01 00:00 UTC and the milliseconds into the
// second (0 to 999, also before 1970).
struct WallTime {
    std::int64_t sec = 0;
    std::int64_t ms = 0;
};

WallTime WallNow() {
    if (const auto source = Current(TheHooks().wall)) {
        const std::chrono::milliseconds ms{(*source)()};
        const auto sec = std::chrono::floor<std::chrono::seconds>(ms);
        return WallTime{sec.count(), (ms - sec).count()};
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return WallTime{static_cast<std::int64_t>(ts.tv_sec), ts.tv_nsec / kNsPerMs};
}

double OleFromDaysAndMs(std::int64_t days, std::int64_t msOfDay) {
    return static_cast<double>(days) +
           static_cast<double>(msOfDay) / static_cast<double>(kMsPerDay);
}

} // namespace

std::uint32_t TickCount() {
    if (const auto source = Current(TheHooks().tick)) {
        return (*source)();
    }
    const std::int64_t ms = ProgramNsNow() / kNsPerMs;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

void SleepMs(std::uint32_t ms) {
    if (const auto hook = Current(TheHooks().sleep)) {
        (*hook)(ms);
        return;
    }
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    const double factor = Factor();
    const double us = std::ceil(static_cast<double>(ms) * 1000.0 / factor);
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<std::int64_t>(us)));
}

double NowUtcOle() {
    const WallTime now = WallNow();
    const std::chrono::sys_seconds sec{std::chrono::seconds{now.sec}};
    const auto day = std::chrono::floor<std::chrono::days>(sec);
    const std::int64_t msOfDay = (sec - day).count() * 1000 + now.ms;
    return OleFromDaysAndMs(day.time_since_epoch().count() + kUnixEpochOleDay, msOfDay);
}

double NowLocalOle() {
    const WallTime now = WallNow();
    const time_t sec = static_cast<time_t>(now.sec);
    tm local{};
    if (localtime_r(&sec, &local) == nullptr) {
        return NowUtcOle();
    }
    const std::int64_t days = codec::DaysFromCivil({static_cast<std::int64_t>(local.tm_year) + 1900,
                                                    static_cast<unsigned>(local.tm_mon + 1),
                                                    static_cast<unsigned>(local.tm_mday)});
    // A leap second (tm_sec 60) is folded into the last millisecond of the day.
    std::int64_t msOfDay =
        (static_cast<std::int64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) *
            1000 +
        now.ms;
    if (msOfDay >= kMsPerDay) {
        msOfDay = kMsPerDay - 1;
    }
    return OleFromDaysAndMs(days + kUnixEpochOleDay, msOfDay);
}

void SetTimeScale(double factor) {
    if (!std::isfinite(factor) || factor <= 0.0) {
        return;
    }
    ScaleState& s = Scale();
    std::lock_guard<std::mutex> lock(s.mx);
    const std::int64_t now = RealNs();
    s.baseProg = ProgramNsLocked(s, now);
    s.baseReal = now;
    s.factor = factor;
}

double TimeScale() {
    return Factor();
}

std::uint32_t RealMs(std::uint32_t ms) {
    if (ms == 0 || ms == 0xFFFFFFFFu) {
        return ms;
    }
    const double real = std::ceil(static_cast<double>(ms) / Factor());
    if (real < 1.0) {
        return 1;
    }
    if (real >= 4294967294.0) {
        return 0xFFFFFFFEu;
    }
    return static_cast<std::uint32_t>(real);
}

void SetTickSource(std::function<std::uint32_t()> source) {
    Replace(TheHooks().tick, std::move(source));
}

void SetSleepHook(std::function<void(std::uint32_t ms)> hook) {
    Replace(TheHooks().sleep, std::move(hook));
}

void SetWallClockSource(std::function<std::int64_t()> source) {
    Replace(TheHooks().wall, std::move(source));
}

} // namespace plat
