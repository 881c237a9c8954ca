#pragma once

#include "app/ZelTargetThread.h"
#include "core/codec/Calendar.h"
#include "live/state/PlaneData.h"
#include "support/IgcNmea.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

// A recorded flight fed to the whole program through a serial port, paced by the program: the
// bounds of the waits for it, and the comparisons of what it took and logged with the fed
// fixes.

namespace test {

// Generous bounds of the waits for the program, so that a loaded machine under the sanitizers
// slows the test down rather than failing it: for a fix, and for the first one (the port
// opens and the threads start in their own time).
constexpr auto kFixLimit = std::chrono::seconds(60);
constexpr auto kStartLimit = std::chrono::seconds(120);
// A receiver never falls silent: while the test waits, the last fix goes out again this often,
// for after 5 s without a fix the reader would take the receiver for silent. The same fix
// again changes nothing.
constexpr auto kKeepAlive = std::chrono::seconds(3);

// Polls until `done` holds; false when it still does not after `limit`.
template <class F>
bool WaitFor(F done, std::chrono::steady_clock::duration limit,
             std::chrono::milliseconds poll = std::chrono::milliseconds(1)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return done();
        }
        std::this_thread::sleep_for(poll);
    }
    return true;
}

namespace flightfeed {
constexpr double kSecond = 1.0 / 86400.0; // of an OLE date
} // namespace flightfeed

// The fix's time as the program keeps it (OLE date, UTC).
inline double OleTime(const IgcTrack& flight, const IgcFix& fix) {
    const auto day = codec::OleDayFromCivil(codec::CivilDay{
        flight.year, static_cast<unsigned>(flight.month), static_cast<unsigned>(flight.day)});
    return static_cast<double>(day) + fix.seconds * flightfeed::kSecond;
}

// Two OLE times of the same second.
inline bool SameTime(double a, double b) {
    return std::fabs(a - b) < 0.5 * flightfeed::kSecond;
}

// The target thread has handled the fix of OLE time `time`: it counted an event since the
// last look (`seenEvents`), and its state carries the fix's time. (Its state is copied only
// when the count moved: a copy every millisecond would cost the program more time than the
// fix.)
inline bool TakenBy(CZelTargetThread& target, std::uint64_t& seenEvents, double time) {
    const std::uint64_t events = target.GetEventCount();
    if (events == seenEvents) {
        return false;
    }
    seenEvents = events;
    CPlaneData plane;
    target.GetPlaneData(plane);
    return SameTime(plane.time, time);
}

// A B record's coordinate in thousandths of a minute, for comparing with the fed one.
inline long Thousandths(const std::string& text, int degreeDigits) {
    const auto d = static_cast<std::size_t>(degreeDigits);
    return std::atol(text.substr(0, d).c_str()) * 60000L + std::atol(text.substr(d, 5).c_str());
}

} // namespace test
