// Replays an IGC file fix by fix through the flight computer as the program feeds it (the
// reader thread's per-fix chain into history, wind, thermals and statistics, the target
// thread's step of the flight optimisation) and prints what it found, one line each: the
// six-leg distance with its seven points and times, the flight start, the statistics, the
// thermals, the wind layers and the time spent in the optimisation.
//
//   replay-flight FILE.igc [--exact]
// --exact also computes the best six-leg route over every fix of the started flight (a
// dynamic programme over all of them, which takes seconds) and what the simplified track of
// the optimisation costs against it.

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/base/ZelTime.h"
#include "live/computer/ExactRoute.h"
#include "live/computer/FlightReplay.h"
#include "navdata/igc/Flight.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kDeg = 57.29577951308232;

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        if (c == L'\r') {
            continue;
        }
        out +=
            c == L'\n' ? std::string("; ") : std::string(1, c < 128 ? static_cast<char>(c) : '?');
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.igc [--exact]\n", argv[0]);
        return 2;
    }
    const bool exact = argc > 2 && std::strcmp(argv[2], "--exact") == 0;

    CFlight flight;
    int error = 0;
    if (!flight.Load(argv[1], 0, error)) {
        std::fprintf(stderr, "%s: cannot load (error %d)\n", argv[1], error);
        return 1;
    }
    // The live settings with their defaults, without a recovery folder: no files are kept.
    CSettings settings(L"Settings");
    settings.system.recoverFolder.clear();
    ScopedGlobal registered(settings);

    test::FlightReplay replay;
    CPlaneData state(L"ReaderThreadState");
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < flight.GetCount(); ++i) {
        test::StateFromFix(flight.GetAt(i), state);
        replay.Fix(state);
    }
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();

    const FltOptResult result = replay.opt.Snapshot();
    const int legs = FltOptResult::kRoutes - 1;
    std::printf("optimisation: %d legs %.3f km (weighted %.3f km):", legs + 1,
                result.PlainLength(legs) / 1000.0, result.totals[legs] / 1000.0);
    for (int i = 0; i < legs + 2; ++i) {
        const FltOptPoint& p = result.routes[legs][static_cast<std::size_t>(i)];
        std::printf(" %s %.5f %.5f", test::Hms(p.time).c_str(), p.position.lat * kDeg,
                    p.position.lon * kDeg);
    }
    std::printf("\n");
    std::printf("optimisation by legs:");
    for (int a = 0; a <= legs; ++a) {
        std::printf(" %d: %.3f km (%.3f)", a + 1, result.PlainLength(a) / 1000.0,
                    result.totals[static_cast<std::size_t>(a)] / 1000.0);
    }
    std::printf("; track %d points, tolerance %.0f m, chord limit %.0f m\n", result.committed + 1,
                result.tolerance, result.chordLimit);
    const FlightStatState stat = replay.stat.GetState();
    std::printf("flight start: %s (first seen %s), take-off %s, last flying fix %s, "
                "%d take-offs\n",
                test::Hms(stat.startTime).c_str(), test::Hms(replay.firstStart).c_str(),
                test::Hms(stat.takeOffTime).c_str(), test::Hms(stat.lastFlyingTime).c_str(),
                replay.takeOffs);
    std::printf("statistics: %s\n", Narrow(replay.stat.GetFlightStatistics()).c_str());
    std::printf("recent statistics: %s\n", Narrow(replay.stat.GetRecentStatistics()).c_str());
    const ThermalRing ring = replay.thermals.Snapshot();
    const double average = replay.thermals.GetAverageClimb(ring.count);
    std::printf("thermals: %d, average %s m/s:", ring.count,
                IsUnknown(average) ? "---" : std::to_string(average).substr(0, 4).c_str());
    for (int k = ring.count - 1; k >= 0; --k) {
        const ThermalEntry& e = *ring.Newest(k);
        std::printf(" %s+%.0fs %.1fm/s", test::Hms(e.startTime).c_str(), e.Duration(),
                    e.averageClimb);
    }
    std::printf("\n");
    std::printf("wind layers (%.0f m):", replay.wind.GetLayerThickness());
    for (int i = 0; i < replay.wind.GetTopLayer(); ++i) {
        const WindLayer layer = replay.wind.GetLayer(i);
        if (IsUnknown(layer.speed)) {
            continue;
        }
        std::printf(" %d: %03.0f/%.1f", i,
                    layer.direction * kDeg < 0 ? layer.direction * kDeg + 360
                                               : layer.direction * kDeg,
                    layer.speed);
    }
    std::printf("\n");
    std::printf("optimisation time: %.3f ms in %d calls over %d fixes (replay %.1f ms)\n",
                replay.optNanoseconds / 1e6, replay.optCalls, replay.fixes, wallMs);

    if (exact) {
        std::vector<GeoPoint> points;
        for (std::int32_t i = 0; i < replay.history.GetCount(); ++i) {
            HistSample s;
            if (replay.history.GetSample(i, s) && (s.flags & kPlaneFlightStarted) != 0 &&
                (s.flags & kPlaneNoValidFix) == 0) {
                points.push_back(s.Position());
            }
        }
        const test::ExactRoute best = test::BestExactRoute(points, legs);
        std::printf("exact over %zu fixes: weighted %.3f km, plain %.3f km; the simplified track "
                    "costs %.3f %% of the weighted distance\n",
                    points.size(), best.weighted / 1000.0, best.plain / 1000.0,
                    best.weighted > 0.0 ? 100.0 * (1.0 - result.totals[legs] / best.weighted)
                                        : 0.0);
    }
    return 0;
}
