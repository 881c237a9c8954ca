#pragma once

// Helpers shared by the reader tests: a pseudo-terminal pair standing for the receiver (and a
// link standing for its device name), NMEA sentences with their checksums, a tick counter that
// only the test moves, a window stand-in that records what is posted, and a wait with a
// real-time limit.

#include "core/base/ZelTime.h"
#include "live/readers/NotifyPoster.h"
#include "platform/os/Clock.h"
#include "support/PtyPair.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <numbers>
#include <poll.h>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace readertest {

using test::PtyPair;

// "$" + body + "*hh" + CR LF, hh the XOR of the body's bytes.
inline std::string Sentence(const std::string& body) {
    unsigned sum = 0;
    for (unsigned char c : body) {
        sum ^= c;
    }
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum & 0xFFu);
    return "$" + body + tail;
}

// Locale-free "%.*f" for the sentence texts.
inline std::string Fixed(double value, int decimals) {
    const long long scale = decimals == 4 ? 10000 : decimals == 2 ? 100 : decimals == 1 ? 10 : 1;
    const long long scaled = std::llround(std::abs(value) * static_cast<double>(scale));
    std::string out = value < 0 ? "-" : "";
    out += std::to_string(scaled / scale);
    if (scale > 1) {
        const std::string frac = std::to_string(scaled % scale);
        out.push_back('.');
        out.append(static_cast<std::size_t>(decimals) - frac.size(), '0');
        out.append(frac);
    }
    return out;
}

// One block of a receiver's output for fix i of a flight sampled every periodMs, and the
// values the decoded block must carry.
struct GpsBlock {
    std::string text;
    double time = 0.0; // OLE date, UTC
    double latitude = 0.0;
    double longitude = 0.0;
    double gpsAltitude = 0.0;
    double groundSpeed = 0.0;
    double track = 0.0;
    int fixStatus = 0;
    int satellites = 0;
    std::vector<std::string> lines; // the sentences, CR LF included
};

// withGsa: the sentence set of a 1 Hz receiver ($GPGGA, $GPGSA, two $GPGSV, $GPRMC, 3D fix);
// without it that of a 10 Hz one ($GPGGA and $GPRMC only, a plain valid fix).
inline GpsBlock MakeGpsBlock(int i, int periodMs, bool withGsa) {
    GpsBlock b;
    const int ms = 12 * 3600000 + i * periodMs;
    const int hh = ms / 3600000;
    const int mm = ms / 60000 % 60;
    const int ss = ms / 1000 % 60;
    const int fff = ms % 1000;
    char hms[32];
    std::snprintf(hms, sizeof hms, "%02d%02d%02d.%03d", hh, mm, ss, fff);
    const double latMin = 30.0 + 0.0105 * i;
    const double lonMin = 15.0 + 0.0157 * i;
    const double knots = 52.5 + 0.5 * (i % 4);
    const double trackDeg = 46.2 + 0.1 * (i % 3);
    const double alt = 1234.5 - 0.4 * i;
    const std::string lat = "47" + std::string(latMin < 10 ? "0" : "") + Fixed(latMin, 4);
    const std::string lon = "011" + std::string(lonMin < 10 ? "0" : "") + Fixed(lonMin, 4);

    b.lines.push_back(Sentence("GPGGA," + std::string(hms) + "," + lat + ",N," + lon +
                               ",E,1,09,0.9," + Fixed(alt, 1) + ",M,47.8,M,,"));
    if (withGsa) {
        b.lines.push_back(Sentence("GPGSA,A,3,04,05,09,12,17,20,24,25,29,,,,1.6,0.9,1.3"));
        b.lines.push_back(Sentence("GPGSV,2,1,08,04,65,103,44,05,20,187,38,09,12,320,35,12,"
                                   "45,051,42"));
        b.lines.push_back(
            Sentence("GPGSV,2,2,08,17,33,270,40,20,08,140,31,24,51,300,43,25,27,077,39"));
    }
    b.lines.push_back(Sentence("GPRMC," + std::string(hms) + ",A," + lat + ",N," + lon + ",E," +
                               Fixed(knots, 2) + "," + Fixed(trackDeg, 2) + ",150723,2.5,E"));
    for (const std::string& line : b.lines) {
        b.text += line;
    }
    b.time = DateFromYmd(2023, 7, 15) + TimeFromHms(hh, mm, ss, fff);
    b.latitude = (47.0 + latMin / 60.0) * std::numbers::pi / 180.0;
    b.longitude = (11.0 + lonMin / 60.0) * std::numbers::pi / 180.0;
    b.gpsAltitude = alt;
    b.groundSpeed = knots * 0.5147724242;
    b.track = trackDeg * std::numbers::pi / 180.0;
    b.fixStatus = withGsa ? 5 : 3;
    b.satellites = 9;
    return b;
}

// A tick counter that stands still until the test moves it. It lives for the whole program, so a
// thread that reads it while the test ends never reads a destroyed clock; sleeping stays real.
inline std::atomic<std::uint32_t>& TestNow() {
    static std::atomic<std::uint32_t> now{0};
    return now;
}

class ScopedTestTicks {
public:
    explicit ScopedTestTicks(std::uint32_t start) {
        TestNow().store(start);
        plat::SetTickSource([] { return TestNow().load(); });
    }
    ~ScopedTestTicks() { plat::SetTickSource({}); }
    ScopedTestTicks(const ScopedTestTicks&) = delete;
    ScopedTestTicks& operator=(const ScopedTestTicks&) = delete;

    void Set(std::uint32_t now) { TestNow().store(now); }
    void Advance(std::uint32_t ms) { TestNow().fetch_add(ms); }
    std::uint32_t Now() const { return TestNow().load(); }
};

// Points a symbolic link at a device, replacing what it pointed at in one step: the device
// name of a receiver that was unplugged and comes back as another device.
inline void PointLink(const std::filesystem::path& link, const std::string& device) {
    const std::filesystem::path next = link.string() + ".next";
    std::filesystem::remove(next);
    std::filesystem::create_symlink(device, next);
    std::filesystem::rename(next, link);
}

// Waits (polling every millisecond) until pred holds. The limit of real time only guards
// against a hang: a loaded machine must never reach it.
inline bool WaitUntil(const std::function<bool()>& pred, int limitMs = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) {
            return pred();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Windows by number that the test makes alive or dead, and every message posted to them.
class RecordingPoster : public CNotifyPoster {
public:
    struct Posted {
        Window window;
        std::uint32_t msg;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        std::uint32_t tick;
    };

    bool IsWindowAlive(Window window) const override {
        std::lock_guard<std::mutex> lock(m_mx);
        return m_alive.count(window) != 0;
    }
    bool Post(Window window, std::uint32_t msg, std::uintptr_t wParam,
              std::intptr_t lParam) override {
        std::lock_guard<std::mutex> lock(m_mx);
        if (m_alive.count(window) == 0) {
            return false;
        }
        m_posted.push_back({window, msg, wParam, lParam, plat::TickCount()});
        return true;
    }
    void RemoveQueued(Window window, std::uint32_t msg) override {
        std::lock_guard<std::mutex> lock(m_mx);
        std::erase_if(m_posted,
                      [&](const Posted& p) { return p.window == window && p.msg == msg; });
    }
    Window GetMapWindow() const override {
        std::lock_guard<std::mutex> lock(m_mx);
        return m_map;
    }

    void SetAlive(Window window, bool alive) {
        std::lock_guard<std::mutex> lock(m_mx);
        if (alive) {
            m_alive.insert(window);
        } else {
            m_alive.erase(window);
        }
    }
    void SetMapWindow(Window window) {
        std::lock_guard<std::mutex> lock(m_mx);
        m_map = window;
    }
    std::vector<Posted> Messages(std::uint32_t msg) const {
        std::lock_guard<std::mutex> lock(m_mx);
        std::vector<Posted> out;
        for (const Posted& p : m_posted) {
            if (p.msg == msg) {
                out.push_back(p);
            }
        }
        return out;
    }
    std::size_t Count(std::uint32_t msg) const { return Messages(msg).size(); }

private:
    mutable std::mutex m_mx;
    std::set<Window> m_alive;
    Window m_map = kNoWindow;
    std::vector<Posted> m_posted;
};

} // namespace readertest

namespace readertest {

// Sets an environment variable for the life of the object (before any thread reads it).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
            m_hadOld = true;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_hadOld) {
            ::setenv(m_name, m_old.c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::string m_old;
    bool m_hadOld = false;
};

} // namespace readertest
