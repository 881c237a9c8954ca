// Latency of the reader thread: from the last byte of a block of NMEA sentences written to a
// pseudo-terminal to the fix notice being posted to the notify window. Each iteration writes one
// block ($GPGGA, $GPRMC, as a 10 Hz receiver sends them) in two parts, the last part being the
// final line feed, while the thread waits on the port as it does between fixes; the time is
// taken from just before that last byte goes out to the moment the thread posts its notice.
//
//   bench_reader_latency [benchmark flags]
// Counters: median_ms, p99_ms and max_ms over the iterations (1000 blocks).

#include "live/readers/NotifyPoster.h"
#include "live/readers/ReaderThread.h"
#include "platform/os/SerialPort.h"
#include "tests/live/readers/ReaderTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The notify window: records when each notice is posted.
class TimingPoster : public CNotifyPoster {
public:
    static constexpr Window kPage = 1;

    bool IsWindowAlive(Window window) const override { return window == kPage; }
    bool Post(Window window, std::uint32_t msg, std::uintptr_t, std::intptr_t) override {
        if (window != kPage || msg != CReaderThread::kMsgNewData) {
            return false;
        }
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> lock(m_mx);
        m_posted.push_back(now);
        m_cv.notify_all();
        return true;
    }
    void RemoveQueued(Window, std::uint32_t) override {}
    Window GetMapWindow() const override { return kNoWindow; }

    // Waits for notice number n (1-based); false after 5 s.
    bool WaitFor(std::size_t n, Clock::time_point& when) {
        std::unique_lock<std::mutex> lock(m_mx);
        if (!m_cv.wait_for(lock, std::chrono::seconds(5), [&] { return m_posted.size() >= n; })) {
            return false;
        }
        when = m_posted[n - 1];
        return true;
    }

private:
    std::mutex m_mx;
    std::condition_variable m_cv;
    std::vector<Clock::time_point> m_posted;
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(
        values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
    return values[index];
}

void BM_ReaderLatency(benchmark::State& state) {
    // A documents folder of its own, without an NMEALOG folder: no log is written.
    char folder[] = "/tmp/zelbench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    readertest::ScopedEnv dataHome("XDG_DATA_HOME", folder);
    readertest::PtyPair pty;
    if (!pty.Ok() || !plat::SerialPort::SetPortPath("COM6", pty.Slave())) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    auto poster = std::make_shared<TimingPoster>();
    ReaderServices services;
    ReaderSettings settings;
    settings.reader = CReaderThread::kModeSerial;
    settings.comParams = L"COM6:38400,N,8,1";
    services.settings = [settings] { return settings; };
    services.windows = poster;
    {
        CReaderThread thread(L"ReaderThread", 0, 3, services);
        thread.AddNotifyWnd(TimingPoster::kPage);
        thread.Resume();
        std::wstring text;
        int percent = 0;
        for (int i = 0; i < 5000 && percent != 100; ++i) {
            thread.GetStatus(text, percent);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (percent != 100) {
            state.SkipWithError("the port did not open");
        }

        std::vector<double> latencies;
        std::size_t block = 0;
        for (auto _ : state) {
            const std::string text =
                readertest::MakeGpsBlock(static_cast<int>(block), 100, false).text;
            ++block;
            // All but the last byte; the thread reads the first line and waits again.
            pty.Send(text.substr(0, text.size() - 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const Clock::time_point start = Clock::now();
            pty.Send(text.substr(text.size() - 1));
            Clock::time_point posted;
            if (!poster->WaitFor(block, posted)) {
                state.SkipWithError("a block was not published");
                break;
            }
            const double seconds = std::chrono::duration<double>(posted - start).count();
            latencies.push_back(seconds * 1000.0);
            state.SetIterationTime(seconds);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.counters["median_ms"] = Percentile(latencies, 0.5);
        state.counters["p99_ms"] = Percentile(latencies, 0.99);
        state.counters["max_ms"] =
            latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end());
        thread.Stop();
    }
    plat::SerialPort::ResetPortTable();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

BENCHMARK(BM_ReaderLatency)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
