// The whole flight optimisation of a flight of 6,000, 30,000 and 100,000 fixes (the argument),
// fed fix by fix as the program feeds it: each fix is added to the flight history (the reader
// thread's part) and the optimiser takes it within its per-fix budget (the target thread's part).
// The time is that of the optimiser's calls only; the history is filled outside the measurement in
// between.
//
// The flight is made up but flies like a glider: one fix a second, straight glides at 30 to
// 45 m/s along a course that wanders and turns at the task's turn points, and climbs every few
// kilometres, circling 18 s a turn at 120 m radius while the wind drifts the circles.

#include "core/geo/Geometry.h"
#include "live/computer/FltOpt.h"
#include "live/computer/HistBuf.h"
#include "live/state/PlaneData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

struct Fix {
    double time;
    double lat;
    double lon;
    bool circling;
};

// A deterministic pseudo-random sequence (the flight is the same on every run).
class Random {
public:
    double Next() {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(m_state >> 11) / 9007199254740992.0;
    }

private:
    std::uint64_t m_state = 0x2545F4914F6CDD1DULL;
};

std::vector<Fix> MakeFlight(int count) {
    std::vector<Fix> fixes;
    fixes.reserve(static_cast<std::size_t>(count));
    Random random;
    double lat = 50.0 * kPi / 180.0;
    double lon = 8.0 * kPi / 180.0;
    const double start = 45000.5;
    // Turn points of a triangle of about 300 km, flown as far as the fixes go.
    const double legCourses[] = {0.3, 2.4, 4.4};
    int leg = 0;
    double legLeft = 100000.0;
    double course = legCourses[0];
    double untilClimb = 6000.0;
    int circleLeft = 0;
    double turn = 0.0;
    const double windEast = 3.0;
    const double windNorth = 1.5;
    for (int i = 0; i < count; ++i) {
        double east = 0.0;
        double north = 0.0;
        const bool circling = circleLeft > 0;
        if (circling) {
            // 120 m radius, 18 s a turn: 42 m/s around the circle, drifting with the wind.
            turn += 2.0 * kPi / 18.0;
            east = std::sin(turn) * 42.0 + windEast;
            north = std::cos(turn) * 42.0 + windNorth;
            --circleLeft;
        } else {
            const double speed = 30.0 + 15.0 * random.Next();
            course += (random.Next() - 0.5) * 0.08;
            east = std::sin(course) * speed + windEast;
            north = std::cos(course) * speed + windNorth;
            legLeft -= speed;
            untilClimb -= speed;
            if (legLeft <= 0.0) {
                leg = (leg + 1) % 3;
                course = legCourses[leg];
                legLeft = 100000.0;
            }
            if (untilClimb <= 0.0) {
                circleLeft = 180 + static_cast<int>(random.Next() * 180.0);
                untilClimb = 4000.0 + random.Next() * 8000.0;
                turn = course;
            }
        }
        lat += north / EarthRadius;
        lon += east / (EarthRadius * std::cos(lat));
        fixes.push_back(Fix{start + i / 86400.0, lat, lon, circling});
    }
    return fixes;
}

void BM_FlightOptimisation(benchmark::State& st) {
    const int count = static_cast<int>(st.range(0));
    const std::vector<Fix> flight = MakeFlight(count);
    CPlaneData state(L"Published");
    double worstCall = 0.0;
    double allSpent = 0.0;
    std::int64_t runs = 0;
    for (auto _ : st) {
        st.PauseTiming();
        CHistBuf history;
        history.Allocate(CHistBuf::kDefaultCapacity);
        CFltOpt opt;
        double spent = 0.0;
        for (const Fix& f : flight) {
            state.time = f.time;
            state.latitude = f.lat;
            state.longitude = f.lon;
            state.flags =
                kPlaneFlying | kPlaneFlightStarted | (f.circling ? kPlaneCirclingLeft : 0);
            history.AddSample(state, false);
            const auto before = std::chrono::steady_clock::now();
            opt.Update(history, false);
            const double call =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
            spent += call;
            worstCall = std::max(worstCall, call);
        }
        st.SetIterationTime(spent);
        allSpent += spent;
        ++runs;
        st.ResumeTiming();
        benchmark::DoNotOptimize(opt.GetWeightedDistance(5));
        st.counters["km"] = opt.GetDistance(5) / 1000.0;
        st.counters["points"] = opt.Snapshot().committed + 1;
        st.counters["tolerance_m"] = opt.Snapshot().tolerance;
    }
    st.counters["worst_call_ms"] = worstCall * 1000.0;
    st.counters["fixes"] = count;
    // The work per fix: flat when the optimisation is linear in the fixes of the flight.
    st.counters["us_per_fix"] = runs > 0 ? allSpent / static_cast<double>(runs) / count * 1e6 : 0.0;
}
BENCHMARK(BM_FlightOptimisation)
    ->ArgNames({"fixes"})
    ->Args({6000})
    ->Args({30000})
    ->Args({100000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
