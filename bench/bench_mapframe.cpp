// bench-app
// The moving map's frame over a large scene (tests/support/MapScene.h: 96 terrain tiles,
// airspaces and waypoints spread over 4 x 6 degrees around the flight (1,000 and 5,000 unless
// the arguments say otherwise), a task and a 6-hour history at a sample a second) on a 480 x 640
// screen, offscreen:
//
//   BM_MapFrame      one full frame: the draw thread's render of the map surface (forced, so
//                    every layer is drawn), then the map window's update (the finished map
//                    composed under the symbols) and a paint of the window into an image. The
//                    aircraft stands still (the replay is paused after its first fix). Goal:
//                    under 16 ms, and the window's update under 2 ms at any waypoint count.
//                    Arguments: the seconds of trail drawn (300, the settings' default, and the
//                    whole 6 hours), the waypoints and the airspaces of the scene (national
//                    files: 50,000 and 200,000 waypoints with a country's 20,000 airspaces),
//                    and the side of their area in tenths of the 4 x 6 degrees (20: a world
//                    file of 200,000 waypoints, as dense as the national 50,000).
//                    Counters: render_ms, update_ms, paint_ms (means per frame).
//   BM_FixToPaint    the reader replaying the scene's flight at 10 Hz through the flight
//                    computer into the target and draw threads and the map window, the window
//                    painting on the Qt event loop: the delay from the reader's publication of
//                    a fix to the end of the window's paint that first shows it, over 20 s of
//                    replay. Counters: median_ms (goal under 20 ms), p90_ms, max_ms, painted
//                    (fixes painted), published, renders, and to_update_median_ms (the part up
//                    to the end of the window's update, before Qt paints), to_wake_median_ms
//                    (the part up to the target thread's wake-up for the fix), and
//                    target_to_notice_median_ms (the target thread from its wake-up to its
//                    work, the notice posted on the way), target_work_median_ms / _p90_ms
//                    (its work after the notice, which a fix that arrives meanwhile waits
//                    for).
//
//   bench_mapframe [benchmark flags]

#include "platform/os/Screen.h"
#include "support/MapPipeline.h"
#include "support/MapScene.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <chrono>
#include <memory>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 640;

constexpr int kDefaultWaypoints = 5000;
constexpr int kDefaultAirspaces = 1000;

// The scene of the running benchmark: made anew when a benchmark asks for other counts (the old
// one goes first, its stores being registered under the program's names).
std::unique_ptr<test::MapScene> g_scene;

test::MapScene* SceneWith(int waypoints, int airspaces, int spreadTenths = 10) {
    const double spread = spreadTenths / 10.0;
    if (g_scene && g_scene->Recipe().waypoints == waypoints &&
        g_scene->Recipe().airspaces == airspaces &&
        g_scene->Recipe().spreadLat == test::MapSceneRecipe{}.spreadLat * spread) {
        return g_scene.get();
    }
    g_scene.reset();
    g_scene = test::MakeLargeScene("bench_mapframe", kWidth, kHeight, waypoints, airspaces, spread);
    return g_scene.get();
}

double Ms(test::PipelineClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_MapFrame(benchmark::State& state) {
    test::MapScene* scene =
        SceneWith(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)),
                  static_cast<int>(state.range(3)));
    if (scene == nullptr) {
        state.SkipWithError("the scene was not made");
        return;
    }
    scene->settings.GetProfile(0).fltLen = static_cast<int>(state.range(0));
    test::MapPipeline pipeline(*scene, 10);
    if (!pipeline.Start(kWidth, kHeight)) {
        state.SkipWithError("the map window was not created");
        return;
    }
    // The first fix reaches both threads; then the replay rests and the aircraft stays.
    const std::uint64_t first = pipeline.draw.RenderedCount();
    if (!pipeline.draw.WaitForRenderAfter(first, std::chrono::seconds(10))) {
        state.SkipWithError("no first render");
        return;
    }
    pipeline.reader->Pause();
    test::RunEventLoop(std::chrono::milliseconds(200));

    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QWidget* widget = pipeline.map.Widget();
    double renderMs = 0.0;
    double updateMs = 0.0;
    double paintMs = 0.0;
    for (auto _ : state) {
        const auto t0 = test::PipelineClock::now();
        const std::uint64_t renders = pipeline.draw.RenderedCount();
        pipeline.draw.RequestRedraw(-1);
        pipeline.draw.SignalNewData();
        if (!pipeline.draw.WaitForRenderAfter(renders, std::chrono::seconds(10))) {
            state.SkipWithError("a render did not finish");
            break;
        }
        const auto t1 = test::PipelineClock::now();
        pipeline.map.Update(0, &pipeline.draw);
        const auto t2 = test::PipelineClock::now();
        widget->render(&image);
        const auto t3 = test::PipelineClock::now();
        renderMs += Ms(t1 - t0);
        updateMs += Ms(t2 - t1);
        paintMs += Ms(t3 - t2);
        benchmark::DoNotOptimize(image.constBits());
    }
    const double n =
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["render_ms"] = renderMs / n;
    state.counters["update_ms"] = updateMs / n;
    state.counters["paint_ms"] = paintMs / n;
    state.counters["history"] = scene->history.GetCount();
    state.counters["abandoned"] =
        static_cast<double>(pipeline.draw.GetRenderStarts() - pipeline.draw.GetRenderCount());
    pipeline.Stop();
}
BENCHMARK(BM_MapFrame)
    ->ArgNames({"trail_s", "waypoints", "airspaces", "spread_x10"})
    ->Args({300, kDefaultWaypoints, kDefaultAirspaces, 10})
    ->Args({21600, kDefaultWaypoints, kDefaultAirspaces, 10})
    ->Args({300, 50000, 20000, 10})
    ->Args({300, 200000, 20000, 10})
    // A world's file: as many waypoints to the square kilometre as the national one above.
    ->Args({300, 200000, 20000, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FixToPaint(benchmark::State& state) {
    test::MapScene* scene = SceneWith(kDefaultWaypoints, kDefaultAirspaces);
    if (scene == nullptr) {
        state.SkipWithError("the scene was not made");
        return;
    }
    scene->settings.GetProfile(0).fltLen = 300;
    for (auto _ : state) {
        test::MapPipeline pipeline(*scene, 10);
        if (!pipeline.Start(kWidth, kHeight)) {
            state.SkipWithError("the map window was not created");
            return;
        }
        // The first seconds settle (first renders, caches), then the delays are counted.
        test::RunEventLoop(std::chrono::seconds(2));
        pipeline.latencies.Clear();
        const std::uint64_t published = pipeline.latencies.PublishedCount();
        const std::uint64_t painted = pipeline.latencies.PaintedCount();
        const std::uint64_t renders = pipeline.draw.GetRenderCount();
        test::RunEventLoop(std::chrono::seconds(20));
        state.counters["median_ms"] = pipeline.latencies.Quantile(0.5);
        state.counters["p90_ms"] = pipeline.latencies.Quantile(0.9);
        state.counters["max_ms"] = pipeline.latencies.Quantile(1.0);
        state.counters["to_wake_median_ms"] =
            pipeline.latencies.Quantile(0.5, test::FixLatencies::kWoken);
        state.counters["to_update_median_ms"] =
            pipeline.latencies.Quantile(0.5, test::FixLatencies::kUpdated);
        state.counters["target_to_notice_median_ms"] = pipeline.target.toNotice.Quantile(0.5);
        state.counters["target_work_median_ms"] = pipeline.target.work.Quantile(0.5);
        state.counters["target_work_p90_ms"] = pipeline.target.work.Quantile(0.9);
        state.counters["painted"] =
            static_cast<double>(pipeline.latencies.PaintedCount() - painted);
        state.counters["published"] =
            static_cast<double>(pipeline.latencies.PublishedCount() - published);
        state.counters["renders"] = static_cast<double>(pipeline.draw.GetRenderCount() - renders);
        pipeline.Stop();
    }
}
BENCHMARK(BM_FixToPaint)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    test::UseOffscreenPlatform();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    if (SceneWith(kDefaultWaypoints, kDefaultAirspaces) == nullptr) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_scene.reset();
    return 0;
}
