// Runs the moving map's whole road over the large scene of the map benchmark for a while,
// offscreen: the reader replaying the scene's flight at 10 Hz through the flight computer, the
// target and draw threads, and the map window painting on the Qt event loop. Every minute and
// at the end it prints the resident memory (VmRSS) and its peak (VmHWM) from
// /proc/self/status (and how much of it is anonymous memory and how much mapped files, and
// at the end the largest mappings from /proc/self/smaps), with the fixes published and painted, the
// renders and the updates.
//
//   soak_map [SECONDS]      (default 600)

#include "bench/ProcStatus.h"
#include "platform/os/Screen.h"
#include "support/MapPipeline.h"
#include "support/MapScene.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 640;

using bench::StatusKb;

// Where the resident memory lies: /proc/self/smaps summed by what is mapped (a file, the
// heap, anonymous memory), the largest first.
void PrintMappings(std::size_t most) {
    std::ifstream in("/proc/self/smaps");
    std::map<std::string, long> rss;
    std::string line;
    std::string current;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        if (std::isxdigit(static_cast<unsigned char>(line[0])) != 0 &&
            line.find('-') < line.find(' ')) {
            // address perms offset dev inode [path]
            std::istringstream fields(line);
            std::string skip;
            for (int i = 0; i < 5; ++i) {
                fields >> skip;
            }
            std::getline(fields >> std::ws, current);
            if (current.empty()) {
                current = "[anonymous]";
            }
        } else if (line.rfind("Rss:", 0) == 0) {
            rss[current] += std::stol(line.substr(4));
        }
    }
    std::vector<std::pair<long, std::string>> sorted;
    for (const auto& [name, kb] : rss) {
        sorted.emplace_back(kb, name);
    }
    std::sort(sorted.rbegin(), sorted.rend());
    for (std::size_t i = 0; i < sorted.size() && i < most; ++i) {
        std::printf("  %8ld kB  %s\n", sorted[i].first, sorted[i].second.c_str());
    }
}

void Report(const char* when, double seconds, test::MapPipeline& pipeline) {
    std::printf("%s t=%.0fs RssAnon=%ld kB RssFile=%ld kB RssShmem=%ld kB\n", when, seconds,
                StatusKb("RssAnon"), StatusKb("RssFile"), StatusKb("RssShmem"));
    std::printf("%s t=%.0fs VmRSS=%ld kB VmHWM=%ld kB published=%llu painted=%llu renders=%llu "
                "updates=%llu paints=%llu median_ms=%.2f p90_ms=%.2f to_wake_median_ms=%.2f "
                "to_update_median_ms=%.2f target_to_notice_median_ms=%.2f "
                "target_work_median_ms=%.2f target_work_p90_ms=%.2f\n",
                when, seconds, StatusKb("VmRSS"), StatusKb("VmHWM"),
                static_cast<unsigned long long>(pipeline.latencies.PublishedCount()),
                static_cast<unsigned long long>(pipeline.latencies.PaintedCount()),
                static_cast<unsigned long long>(pipeline.draw.GetRenderCount()),
                static_cast<unsigned long long>(pipeline.map.GetUpdateCount()),
                static_cast<unsigned long long>(pipeline.map.PaintCount()),
                pipeline.latencies.Quantile(0.5), pipeline.latencies.Quantile(0.9),
                pipeline.latencies.Quantile(0.5, test::FixLatencies::kWoken),
                pipeline.latencies.Quantile(0.5, test::FixLatencies::kUpdated),
                pipeline.target.toNotice.Quantile(0.5), pipeline.target.work.Quantile(0.5),
                pipeline.target.work.Quantile(0.9));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 600;
    if (argc > 1) {
        const char* end = argv[1] + std::strlen(argv[1]);
        if (std::from_chars(argv[1], end, seconds).ptr != end || seconds <= 0) {
            std::fprintf(stderr, "usage: soak_map [SECONDS]\n");
            return 2;
        }
    }
    test::UseOffscreenPlatform();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const std::unique_ptr<test::MapScene> scene = test::MakeLargeScene("soak_map", kWidth, kHeight);
    if (!scene) {
        return 1;
    }
    std::printf("scene ready VmRSS=%ld kB VmHWM=%ld kB\n", StatusKb("VmRSS"), StatusKb("VmHWM"));
    test::MapPipeline pipeline(*scene, 10);
    if (!pipeline.Start(kWidth, kHeight)) {
        std::fprintf(stderr, "soak_map: the map window was not created\n");
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    QEventLoop loop;
    QTimer minute;
    QObject::connect(&minute, &QTimer::timeout, [&] { Report("minute", elapsed(), pipeline); });
    minute.start(60000);
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    minute.stop();
    Report("end", elapsed(), pipeline);
    PrintMappings(12);
    pipeline.Stop();
    return 0;
}
