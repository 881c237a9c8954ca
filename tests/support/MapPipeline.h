#pragma once

// The moving map's whole road over a MapScene, wired as the program wires it: the reader
// thread replaying the scene's flight through the flight computer's per-fix update, the
// target and draw threads as its consumers, and the map window (offscreen) that the target
// thread tells of every fix and that composes the draw thread's finished map. It measures
// what the benchmarks, the soak run and the long threads test want to know: when each fix
// was published (the reader's notice, taken as it is posted), when the window painted it,
// and how many renders and updates there were.

#include "MapScene.h"
#include "app/ProgramMessages.h"
#include "app/ZelDrawThread.h"
#include "app/ZelTargetThread.h"
#include "app/map/MapWnd.h"
#include "live/computer/PlaneUpdate.h"
#include "live/readers/NotifyPoster.h"
#include "live/readers/ReaderThread.h"
#include "platform/gui/window/Messages.h"
#include "platform/os/Screen.h"

#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace test {

using PipelineClock = std::chrono::steady_clock;

// The p-quantile (0 to 1) of the values; 0 without any.
inline double QuantileOf(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    const auto index = std::min(values.size() - 1,
                                static_cast<std::size_t>(p * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index),
                     values.end());
    return values[index];
}

// Fix times (OLE dates) with the moment each was published and the delays until the map
// window first painted it. Any thread.
class FixLatencies {
public:
    // The places along the road where a fix is seen after its publication: the target thread
    // woken for it, the map window's update of it ended, the window's paint of it ended.
    enum Stage { kWoken, kUpdated, kPainted, kStages };

    // The room for the delays is taken at once: a soak that measures the program's memory
    // must not see its own measurements grow.
    FixLatencies() {
        for (std::vector<double>& delays : m_delaysMs) {
            delays.resize(kMaxDelays);
            delays.clear();
        }
    }

    void Published(double fixTime) {
        const std::lock_guard lock(m_mx);
        m_fixes[Key(fixTime)] = Fix{PipelineClock::now(), {}};
        ++m_publishedCount;
        // Fixes that were never painted (the window shows only the newest) are let go.
        while (m_fixes.size() > kKept) {
            m_fixes.erase(m_fixes.begin());
        }
    }
    // The fix reached a stage at `when`: the first time counts; a paint is the last stage.
    void Reached(Stage stage, double fixTime,
                 PipelineClock::time_point when = PipelineClock::now()) {
        const std::lock_guard lock(m_mx);
        const auto it = m_fixes.find(Key(fixTime));
        if (it == m_fixes.end() || it->second.seen[stage]) {
            return;
        }
        it->second.seen[stage] = true;
        std::vector<double>& delays = m_delaysMs[stage];
        // The newest delays only, so that a long run does not grow its own measurements.
        if (delays.size() >= kMaxDelays) {
            delays.erase(delays.begin(), delays.begin() + kMaxDelays / 2);
        }
        delays.push_back(
            std::chrono::duration<double, std::milli>(when - it->second.published).count());
        if (stage == kPainted) {
            ++m_paintedCount;
            m_fixes.erase(it);
        }
    }
    std::uint64_t PublishedCount() const {
        const std::lock_guard lock(m_mx);
        return m_publishedCount;
    }
    std::uint64_t PaintedCount() const {
        const std::lock_guard lock(m_mx);
        return m_paintedCount;
    }
    // The p-quantile of the delays from publication to a stage in milliseconds; 0 without
    // any.
    double Quantile(double p, Stage stage = kPainted) const {
        std::vector<double> delays;
        {
            const std::lock_guard lock(m_mx);
            delays = m_delaysMs[stage];
        }
        return QuantileOf(delays, p);
    }
    void Clear() {
        const std::lock_guard lock(m_mx);
        m_fixes.clear();
        for (std::vector<double>& delays : m_delaysMs) {
            delays.clear();
        }
    }

private:
    static constexpr std::size_t kKept = 256;
    static constexpr std::size_t kMaxDelays = 65536;
    // Milliseconds of the day's date: fix times are whole seconds.
    static std::int64_t Key(double fixTime) { return std::llround(fixTime * 86400000.0); }
    struct Fix {
        PipelineClock::time_point published;
        std::array<bool, kStages> seen{};
    };

    mutable std::mutex m_mx;
    std::map<std::int64_t, Fix> m_fixes;
    std::array<std::vector<double>, kStages> m_delaysMs;
    std::uint64_t m_publishedCount = 0;
    std::uint64_t m_paintedCount = 0;
};

// The reader's window side: records the publication of each fix (the fix time handed over
// by the per-fix update that ran just before on the same thread) and posts nothing.
class PublicationPoster : public CNotifyPoster {
public:
    static constexpr Window kWindow = 1;

    explicit PublicationPoster(FixLatencies& latencies) : m_latencies(latencies) {}

    // Reader thread: the fix about to be published.
    void SetPending(double fixTime) { m_pending.store(fixTime, std::memory_order_release); }

    bool IsWindowAlive(Window window) const override { return window == kWindow; }
    bool Post(Window window, std::uint32_t msg, std::uintptr_t, std::intptr_t) override {
        if (window != kWindow) {
            return false;
        }
        if (msg == CReaderThread::kMsgNewData) {
            m_latencies.Published(m_pending.load(std::memory_order_acquire));
        }
        return true;
    }
    void RemoveQueued(Window, std::uint32_t) override {}
    Window GetMapWindow() const override { return kNoWindow; }

private:
    FixLatencies& m_latencies;
    std::atomic<double> m_pending{0.0};
};

// Durations in milliseconds, the newest 65536 kept. Any thread.
class Durations {
public:
    // The room is taken at once, as for FixLatencies.
    Durations() {
        m_ms.resize(kMax);
        m_ms.clear();
    }
    void Add(PipelineClock::time_point from, PipelineClock::time_point to) {
        const std::lock_guard lock(m_mx);
        if (m_ms.size() >= kMax) {
            m_ms.erase(m_ms.begin(), m_ms.begin() + kMax / 2);
        }
        m_ms.push_back(std::chrono::duration<double, std::milli>(to - from).count());
    }
    double Quantile(double p) const {
        std::vector<double> ms;
        {
            const std::lock_guard lock(m_mx);
            ms = m_ms;
        }
        return QuantileOf(ms, p);
    }

private:
    static constexpr std::size_t kMax = 65536;
    mutable std::mutex m_mx;
    std::vector<double> m_ms;
};

// The target thread, timing the two parts of its event: up to its work (the copy, the
// target's figures, the task, the notice to the map window), and its work after the notice
// (waypoint values, warnings, the flight optimisation), which a fix that arrives meanwhile
// waits for.
class ObservedTargetThread : public CZelTargetThread {
public:
    // Where the wake-up for each fix is told (set before the thread starts).
    explicit ObservedTargetThread(FixLatencies& latencies) : m_latencies(latencies) {}
    ~ObservedTargetThread() override { Stop(); }

    void OnEvent() override {
        const PipelineClock::time_point woken = PipelineClock::now();
        m_processStart = woken;
        CZelTargetThread::OnEvent();
        m_latencies.Reached(FixLatencies::kWoken, WorkingData().time, woken);
        if (m_processStart != woken) {
            toNotice.Add(woken, m_processStart);
        }
    }
    void Process() override {
        m_processStart = PipelineClock::now();
        CZelTargetThread::Process();
        work.Add(m_processStart, PipelineClock::now());
    }

    Durations toNotice; // wake-up to the start of the work: the notice is posted in it
    Durations work;

private:
    FixLatencies& m_latencies;
    PipelineClock::time_point m_processStart; // the thread's own
};

// The draw thread, telling when a render was swapped in.
class ObservedDrawThread : public CZelDrawThread {
public:
    ~ObservedDrawThread() override { Stop(); }

    std::uint64_t RenderedCount() {
        const std::lock_guard lock(m_mx);
        return m_rendered;
    }
    // Waits until more than `renders` renders were swapped in; false after the timeout.
    bool WaitForRenderAfter(std::uint64_t renders, std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mx);
        return m_cv.wait_for(lock, timeout, [&] { return m_rendered > renders; });
    }

protected:
    void OnRendered() override {
        const std::lock_guard lock(m_mx);
        ++m_rendered;
        m_cv.notify_all();
    }

private:
    std::mutex m_mx;
    std::condition_variable m_cv;
    std::uint64_t m_rendered = 0;
};

// The map window, telling after each fix notice and each paint which fix it showed.
class ObservedMapWnd : public CMapWnd {
public:
    std::function<void(const CPlaneData& shown)> onUpdated;
    std::function<void(const CPlaneData& shown)> onPainted;
    std::uint64_t PaintCount() const { return m_paints; }

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override {
        const plat::LResult result = CMapWnd::OnMessage(msg, wParam, lParam);
        if (msg == msg::kNewData && onUpdated) {
            onUpdated(ViewData());
        }
        if (msg == plat::WM_PAINT) {
            ++m_paints;
            if (onPainted) {
                onPainted(ViewData());
            }
        }
        return result;
    }

private:
    std::uint64_t m_paints = 0;
};

class MapPipeline {
public:
    // rate: the replay's speed factor (the scene's flight has a fix a second: 10 is 10 Hz).
    MapPipeline(const MapScene& scene, int rate) {
        ReaderSettings settings;
        settings.reader = CReaderThread::kModeFile;
        settings.fileName = scene.FlightPath().wstring();
        settings.fileDataRate = rate;
        settings.fileRepeat = true;
        ReaderServices services;
        services.settings = [settings] { return settings; };
        UseFlightComputer(services);
        auto poster = std::make_shared<PublicationPoster>(latencies);
        services.windows = poster;
        services.updatePlane = [poster, update = services.updatePlane](CPlaneData& state,
                                                                       int mode) {
            update(state, mode);
            poster->SetPending(state.time);
        };
        reader = std::make_unique<CReaderThread>(L"ReaderThread", 0, 3, std::move(services));
        reader->AddNotifyWnd(PublicationPoster::kWindow);
        map.onUpdated = [this](const CPlaneData& shown) {
            latencies.Reached(FixLatencies::kUpdated, shown.time);
        };
        map.onPainted = [this](const CPlaneData& shown) {
            latencies.Reached(FixLatencies::kPainted, shown.time);
        };
    }
    ~MapPipeline() { Stop(); }
    MapPipeline(const MapPipeline&) = delete;
    MapPipeline& operator=(const MapPipeline&) = delete;

    // Creates the window at the screen's size, lets the threads go as the program does when it
    // is ready, and starts the replay (unless replay is false: the reader stays paused).
    bool Start(int width, int height, bool replay = true) {
        map.SetTargetThread(&target);
        map.SetDrawThread(&draw);
        if (!map.Create(nullptr, ScreenRect{0, 0, width, height})) {
            return false;
        }
        target.SetNotifyWnd(map.Handle());
        draw.SetNotifyWnd(map.Handle());
        map.Send(msg::kNotice, 0, 0);
        reader->AddConsumer(&target);
        reader->AddConsumer(&draw);
        if (replay) {
            reader->Resume();
        }
        return true;
    }

    // Stops the threads, reader first, and detaches them from the window. Safe to repeat.
    void Stop() {
        if (m_stopped) {
            return;
        }
        m_stopped = true;
        reader->Stop();
        target.Stop();
        draw.Stop();
        reader->RemoveAllConsumers();
        map.SetTargetThread(nullptr);
        map.SetDrawThread(nullptr);
        map.Destroy();
    }

    FixLatencies latencies;
    std::unique_ptr<CReaderThread> reader;
    ObservedTargetThread target{latencies};
    ObservedDrawThread draw;
    ObservedMapWnd map;

private:
    bool m_stopped = false;
};

// Runs the Qt event loop (and with it the program's message queue) for a while.
inline void RunEventLoop(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(duration.count()), &loop, &QEventLoop::quit);
    loop.exec();
}

// For the programs that run the pipeline outside the tests: Qt without a display. Call before
// the application object is made.
inline void UseOffscreenPlatform() {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// The screen at the given size and the large scene on it, with as many waypoints and
// airspaces as asked (negative: the recipe's own counts) spread over the recipe's area times
// spread along each side; null, with the reason on stderr under the program's name, when the
// scene cannot be made.
inline std::unique_ptr<MapScene> MakeLargeScene(const char* program, int width, int height,
                                                int waypoints = -1, int airspaces = -1,
                                                double spread = 1.0) {
    plat::Screen::SetSize(width, height);
    MapSceneRecipe recipe;
    recipe.spreadLat *= spread;
    recipe.spreadLon *= spread;
    if (waypoints >= 0) {
        recipe.waypoints = waypoints;
    }
    if (airspaces >= 0) {
        recipe.airspaces = airspaces;
    }
    try {
        return std::make_unique<MapScene>(recipe);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return nullptr;
    }
}

} // namespace test
