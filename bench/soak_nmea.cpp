// Runs the whole program in this process as its main starts it, on a home of its own (the demo
// data of scripts/run), with a GPS receiver on a serial port (a pseudo-terminal) sending 50
// fixes a second, and measures what the pilot would feel: how long the user-interface thread
// was kept from its event loop, and how much memory the process holds.
//
// The user-interface thread carries a probe, a timer every 5 ms; the largest gap between two
// of its ticks is the longest stall. Every minute and at the end the program prints the
// longest stall of the minute and of the run, the number of stalls over the limit (50 ms), and
// the resident memory (VmRSS, RssAnon). The fixes are the demo flight from half an hour after
// its start, between its records moved on in straight lines, dated as the receiver would date
// them (hundredths of a second).
//
//   soak_nmea [SECONDS]       (default 600; or the environment variable SOAK_SECONDS)
//
// SOAK_STALL_STACKS=1 also samples the user-interface thread's stack (every 10 ms while it is
// stalled over 30 ms) and prints the most common stacks at the end: what it was doing.
// The exit code is 0 when the longest stall stayed under the limit, 3 when it did not, 1 when
// the program could not be started.

#include "app/MainFrame.h"
#include "app/ProgramParts.h"
#include "app/ProgramServices.h"
#include "app/SplashWnd.h"
#include "app/ZelmarApp.h"
#include "bench/ProcStatus.h"
#include "config/store/ZelXmlConfig.h"
#include "core/base/Globals.h"
#include "live/computer/HistBuf.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/gui/window/Application.h"
#include "platform/os/Folders.h"
#include "support/IgcNmea.h"
#include "support/PtyPair.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr int kProbeMs = 5;
constexpr double kStallLimitMs = 50.0;
constexpr int kFixesPerSecond = 50;
// Half an hour into the demo flight the glider is well up and flying.
constexpr int kFlightOffsetSeconds = 1800;

double MsSince(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

using bench::StatusKb;

// A home of its own under $TMPDIR for the run: registry, documents and recovery files; removed
// at the end.
class Home {
public:
    Home() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/soak_nmea.XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
            ::setenv("XDG_CONFIG_HOME", (m_path / "config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (m_path / "data").c_str(), 1);
            ::setenv("XDG_STATE_HOME", (m_path / "state").c_str(), 1);
        }
    }
    ~Home() {
        std::error_code ec;
        if (!m_path.empty() && std::getenv("SOAK_KEEP_HOME") == nullptr) {
            fs::remove_all(m_path, ec);
        }
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    bool Ok() const { return !m_path.empty(); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

std::wstring Wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// The demo home of scripts/run in the documents folder, its profile changed to read a GPS
// receiver on `port`.
bool MakeDemoHome(const fs::path& documents, const std::string& port) {
    const std::string command =
        "python3 '" ZEL_DEMO_SCRIPT "' '" + documents.string() + "' > /dev/null";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "soak_nmea: %s failed\n", command.c_str());
        return false;
    }
    CZelXmlConfig profile(L"SoakProfile");
    const std::wstring file = Wide((documents / "Default.xml").string());
    return profile.Open(file) != 0 && profile.WriteInt(L"System", L"Reader", 0) &&
           profile.WriteString(L"SerialReader", L"ComParams", Wide(port + ":115200,N,8,1")) &&
           profile.Save(file) != 0;
}

// ---- the receiver -------------------------------------------------------------------------

std::string Checksummed(const std::string& body) {
    unsigned char sum = 0;
    for (const char c : body) {
        sum ^= static_cast<unsigned char>(c);
    }
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// Latitude and longitude as NMEA writes them: DDMM.mmmm,N and DDDMM.mmmm,E.
std::string NmeaAngle(double degrees, int degreeDigits, char positive, char negative) {
    const char hemisphere = degrees < 0.0 ? negative : positive;
    degrees = std::fabs(degrees);
    int whole = static_cast<int>(degrees);
    double minutes = (degrees - whole) * 60.0;
    if (minutes >= 59.99995) {
        minutes = 0.0;
        ++whole;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%07.4f,%c", degreeDigits, whole, minutes, hemisphere);
    return text;
}

// The flight as a receiver sends it 50 times a second: $GPGGA and $GPRMC for every 20 ms,
// the position moved on in a straight line between the flight's records.
class Receiver {
public:
    Receiver(const test::IgcTrack& flight, test::PtyPair& pty) : m_flight(flight), m_pty(pty) {
        m_first = m_flight.fixes.empty() ? 0 : m_flight.fixes.front().seconds;
    }
    ~Receiver() { Stop(); }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    void Start(int offsetSeconds) {
        m_offset = offsetSeconds;
        m_thread = std::thread([this] { Run(); });
    }
    void Stop() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    long long Sent() const { return m_sent.load(); }
    long long Dropped() const { return m_dropped.load(); }
    // Flight time (seconds of the day) of the newest fix sent.
    double NewestTime() const { return m_newest.load(); }

private:
    void Run() {
        const auto step = std::chrono::microseconds(1000000 / kFixesPerSecond);
        auto due = SteadyClock::now();
        std::size_t segment = 0;
        for (long long n = 0; !m_stop; ++n) {
            Drain();
            const double t = m_first + m_offset + static_cast<double>(n) / kFixesPerSecond;
            const std::string block = Block(t, segment);
            m_newest = t;
            if (Write(block)) {
                ++m_sent;
            } else {
                ++m_dropped;
            }
            due += step;
            std::this_thread::sleep_until(due);
        }
    }

    // Nothing the program sends to the receiver is wanted, but it must not fill the line.
    void Drain() {
        char buf[1024];
        while (::read(m_pty.Master(), buf, sizeof buf) > 0) {
        }
    }

    // A receiver does not wait for its listener: what the line cannot take now is lost.
    bool Write(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t r = ::write(m_pty.Master(), bytes.data() + done, bytes.size() - done);
            if (r <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(r);
        }
        return true;
    }

    std::string Block(double t, std::size_t& segment) {
        const auto& fixes = m_flight.fixes;
        while (segment + 1 < fixes.size() && fixes[segment + 1].seconds <= t) {
            ++segment;
        }
        const test::IgcFix& a = fixes[segment];
        const test::IgcFix& b = segment + 1 < fixes.size() ? fixes[segment + 1] : a;
        const double span = b.seconds - a.seconds;
        const double f = span > 0.0 ? std::clamp((t - a.seconds) / span, 0.0, 1.0) : 0.0;
        const double latitude = a.latitude + (b.latitude - a.latitude) * f;
        const double longitude = a.longitude + (b.longitude - a.longitude) * f;
        const double altitude = a.gpsAltitude + (b.gpsAltitude - a.gpsAltitude) * f;
        double metres = 0.0;
        double course = 0.0;
        if (span > 0.0) {
            test::DistanceBearing(a, b, metres, course);
        }
        const double knots = span > 0.0 ? metres / span / (1852.0 / 3600.0) : 0.0;

        const long hundredths = std::lround(t * 100.0) % (86400L * 100L);
        char hms[16];
        std::snprintf(hms, sizeof hms, "%02ld%02ld%02ld.%02ld", hundredths / 360000,
                      hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
        const std::string lat = NmeaAngle(latitude, 2, 'N', 'S');
        const std::string lon = NmeaAngle(longitude, 3, 'E', 'W');
        char gga[192];
        std::snprintf(gga, sizeof gga, "GPGGA,%s,%s,%s,1,08,0.9,%.1f,M,47.0,M,,", hms, lat.c_str(),
                      lon.c_str(), altitude);
        char rmc[192];
        std::snprintf(rmc, sizeof rmc, "GPRMC,%s,A,%s,%s,%.1f,%.1f,%02d%02d%02d,,,A", hms,
                      lat.c_str(), lon.c_str(), knots, course, m_flight.day, m_flight.month,
                      m_flight.year % 100);
        return Checksummed(gga) + Checksummed(rmc);
    }

    const test::IgcTrack& m_flight;
    test::PtyPair& m_pty;
    int m_first = 0;
    int m_offset = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_sent{0};
    std::atomic<long long> m_dropped{0};
    std::atomic<double> m_newest{0.0};
};

// ---- the probe ----------------------------------------------------------------------------

// Stacks of the user-interface thread taken while it stalls: a watchdog thread signals it, the
// handler records the return addresses into the next free slot.
constexpr int kStackDepth = 48;
constexpr int kStackSlots = 4096;
struct StackSlot {
    std::array<void*, kStackDepth> frames{};
    int depth = 0;
};
std::array<StackSlot, kStackSlots> g_stacks;
std::atomic<int> g_stackCount{0};

void OnStackSignal(int) {
    const int slot = g_stackCount.load(std::memory_order_relaxed);
    if (slot >= kStackSlots) {
        return;
    }
    g_stacks[static_cast<std::size_t>(slot)].depth =
        ::backtrace(g_stacks[static_cast<std::size_t>(slot)].frames.data(), kStackDepth);
    g_stackCount.store(slot + 1, std::memory_order_release);
}

std::string FrameName(void* address) {
    char** symbols = ::backtrace_symbols(&address, 1);
    std::string text = symbols != nullptr ? symbols[0] : "?";
    std::free(symbols);
    // "file(mangled+0x12) [0x...]": the demangled function is the useful part.
    const std::size_t open = text.find('(');
    const std::size_t plus = text.find('+', open);
    if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
        const std::string mangled = text.substr(open + 1, plus - open - 1);
        int status = 0;
        char* name = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
        if (status == 0 && name != nullptr) {
            text = name;
        } else {
            text = mangled;
        }
        std::free(name);
    }
    return text.size() > 160 ? text.substr(0, 160) : text;
}

void PrintStallStacks() {
    const int count = std::min(g_stackCount.load(std::memory_order_acquire), kStackSlots);
    std::map<std::string, int> seen;
    for (int i = 0; i < count; ++i) {
        const StackSlot& s = g_stacks[static_cast<std::size_t>(i)];
        std::string stack;
        // Skip the handler and the signal frame.
        for (int f = 2; f < s.depth && f < 2 + 18; ++f) {
            stack += "    " + FrameName(s.frames[static_cast<std::size_t>(f)]) + "\n";
        }
        ++seen[stack];
    }
    std::vector<std::pair<int, std::string>> sorted;
    for (const auto& [stack, n] : seen) {
        sorted.emplace_back(n, stack);
    }
    std::sort(sorted.rbegin(), sorted.rend());
    std::printf("stall stacks: %d samples, %zu distinct\n", count, sorted.size());
    for (std::size_t i = 0; i < sorted.size() && i < 8; ++i) {
        std::printf("  %d samples:\n%s", sorted[i].first, sorted[i].second.c_str());
    }
}

// A timer on the user-interface thread every 5 ms; the largest gap between two ticks is the
// longest time the thread was kept from its events.
class TickProbe {
public:
    explicit TickProbe(bool sampleStacks) : m_sampleStacks(sampleStacks) {
        m_ui = ::pthread_self();
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        if (m_sampleStacks) {
            void* warm[4];
            (void)::backtrace(warm, 4); // the first call loads the unwinder; not in a handler
            struct sigaction action {};
            action.sa_handler = OnStackSignal;
            action.sa_flags = SA_RESTART;
            ::sigemptyset(&action.sa_mask);
            ::sigaction(SIGURG, &action, nullptr);
        }
    }
    ~TickProbe() { Stop(); }
    TickProbe(const TickProbe&) = delete;
    TickProbe& operator=(const TickProbe&) = delete;

    void Start() {
        m_start = SteadyClock::now();
        m_lastTick.store(m_start.time_since_epoch().count());
        m_timer.start(kProbeMs);
        if (m_sampleStacks) {
            m_watch = std::thread([this] { Watch(); });
        }
    }
    void Stop() {
        m_timer.stop();
        m_stop = true;
        if (m_watch.joinable()) {
            m_watch.join();
        }
    }

    double Elapsed() const { return MsSince(m_start, SteadyClock::now()) / 1000.0; }
    // The longest gap since the last call (the minute's), and of the whole run.
    double TakeMinuteMax() { return std::exchange(m_minuteMax, 0.0); }
    double RunMax() const { return m_runMax; }
    double RunMaxAt() const { return m_runMaxAt; }
    long long Over() const { return m_over; }
    long long Ticks() const { return m_ticks; }
    const std::vector<std::pair<double, double>>& Stalls() const { return m_stalls; }

private:
    void Tick() {
        const SteadyClock::time_point now = SteadyClock::now();
        const SteadyClock::time_point last{
            SteadyClock::duration(m_lastTick.exchange(now.time_since_epoch().count()))};
        const double gap = MsSince(last, now);
        ++m_ticks;
        m_minuteMax = std::max(m_minuteMax, gap);
        if (gap > m_runMax) {
            m_runMax = gap;
            m_runMaxAt = MsSince(m_start, now) / 1000.0;
        }
        if (gap >= kStallLimitMs) {
            ++m_over;
            m_stalls.emplace_back(MsSince(m_start, now) / 1000.0, gap);
        }
    }

    void Watch() {
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const SteadyClock::time_point last{SteadyClock::duration(m_lastTick.load())};
            if (MsSince(last, SteadyClock::now()) > 30.0) {
                ::pthread_kill(m_ui, SIGURG);
            }
        }
    }

    bool m_sampleStacks;
    pthread_t m_ui{};
    QTimer m_timer;
    SteadyClock::time_point m_start{};
    std::atomic<SteadyClock::rep> m_lastTick{0};
    std::thread m_watch;
    std::atomic<bool> m_stop{false};
    double m_minuteMax = 0.0;
    double m_runMax = 0.0;
    double m_runMaxAt = 0.0;
    long long m_over = 0;
    long long m_ticks = 0;
    std::vector<std::pair<double, double>> m_stalls;
};

void Report(const char* when, TickProbe& probe, const Receiver& receiver, double minuteMax) {
    double lag = -1.0;
    if (const auto* history = FindGlobal<CHistBuf>(L"HistBuf")) {
        if (const auto last = history->GetLast()) {
            const double taken = std::fmod(last->time, 1.0) * 86400.0;
            lag = receiver.NewestTime() - taken;
        }
    }
    std::printf("%s t=%.0fs VmRSS=%ld kB RssAnon=%ld kB VmHWM=%ld kB stall_max_ms=%.1f "
                "run_stall_max_ms=%.1f stalls_over_50ms=%lld ticks=%lld fixes_sent=%lld "
                "dropped=%lld lag_s=%.2f\n",
                when, probe.Elapsed(), StatusKb("VmRSS"), StatusKb("RssAnon"), StatusKb("VmHWM"),
                minuteMax, probe.RunMax(), probe.Over(), probe.Ticks(), receiver.Sent(),
                receiver.Dropped(), lag);
    std::fflush(stdout);
}

int ParseSeconds(const char* text) {
    int value = 0;
    const char* end = text + std::strlen(text);
    if (std::from_chars(text, end, value).ptr != end || value <= 0) {
        return -1;
    }
    return value;
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 600;
    if (const char* env = std::getenv("SOAK_SECONDS")) {
        seconds = ParseSeconds(env);
    }
    if (argc > 1) {
        seconds = ParseSeconds(argv[1]);
    }
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: soak_nmea [SECONDS]   (or SOAK_SECONDS)\n");
        return 2;
    }
    const bool sampleStacks = std::getenv("SOAK_STALL_STACKS") != nullptr;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    Home home;
    test::PtyPair pty;
    if (!home.Ok() || !pty.Ok()) {
        std::fprintf(stderr, "soak_nmea: no home or no pseudo-terminal\n");
        return 1;
    }
    if (!MakeDemoHome(plat::DocumentsFolder(), pty.Slave())) {
        return 1;
    }
    const test::IgcTrack flight =
        test::ReadIgcTrack(plat::DocumentsFolder() / "Flights" / "Demo.Igc");
    if (flight.fixes.size() < 2) {
        std::fprintf(stderr, "soak_nmea: the demo flight has no fixes\n");
        return 1;
    }
    const int flightSeconds = flight.fixes.back().seconds - flight.fixes.front().seconds;
    const int offset = std::clamp(flightSeconds - seconds - 120, 0, kFlightOffsetSeconds);

    int qtArgc = 1;
    char name[] = "mZelmar";
    char* qtArgv[] = {name, nullptr};
    plat::Application application(qtArgc, qtArgv);
    plat::ScriptedMessageBoxService boxes;
    plat::ScopedMessageBoxService installBoxes(boxes);
    CProgramServices services;
    CProgramParts parts;
    CZelmarApp app(parts);
    Receiver receiver(flight, pty);
    if (!app.InitInstance()) {
        std::fprintf(stderr, "soak_nmea: the program did not start (%d)\n", app.ExitInstance());
        return 1;
    }
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainFrame());
    if (frame == nullptr) {
        app.ExitInstance();
        return 1;
    }
    receiver.Start(offset);
    std::printf("started VmRSS=%ld kB, %d fixes a second for %d s from %d s into the flight\n",
                StatusKb("VmRSS"), kFixesPerSecond, seconds, offset);
    std::fflush(stdout);

    TickProbe probe(sampleStacks);
    QTimer minute;
    QObject::connect(&minute, &QTimer::timeout,
                     [&] { Report("minute", probe, receiver, probe.TakeMinuteMax()); });
    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (frame->CommandBar().ButtonCount() > 0 && GetAppSplash() == nullptr) {
            ready.stop();
            probe.Start();
            minute.start(60000);
            QTimer::singleShot(seconds * 1000, [] { QCoreApplication::exit(0); });
        }
    });
    ready.start(1);
    const int loop = application.Run();
    const double lastMinute = probe.TakeMinuteMax();
    probe.Stop();
    minute.stop();
    Report("end", probe, receiver, lastMinute);
    receiver.Stop();
    const int exitCode = app.ExitInstance();

    std::vector<std::pair<double, double>> stalls = probe.Stalls();
    std::sort(stalls.begin(), stalls.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    std::printf("longest stall %.1f ms at t=%.1fs; %lld stalls of %.0f ms or more", probe.RunMax(),
                probe.RunMaxAt(), probe.Over(), kStallLimitMs);
    for (std::size_t i = 0; i < stalls.size() && i < 10; ++i) {
        std::printf("%s%.0f ms at %.1fs", i == 0 ? ": " : ", ", stalls[i].second, stalls[i].first);
    }
    std::printf("\n");
    for (const auto& box : boxes.ShownBoxes()) {
        std::printf("message box: %ls\n", box.text.c_str());
    }
    if (sampleStacks) {
        PrintStallStacks();
    }
    std::printf("loop=%d exit=%d\n", loop, exitCode);
    return probe.RunMax() < kStallLimitMs ? 0 : 3;
}
