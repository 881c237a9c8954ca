// bench-gui
// The airspace store over a generated file of 10,000 airspaces (polygons of 16 to 64 points,
// 3 to 25 km across, of every type and class, spread over 8 x 6 degrees of the Alps):
//
//   BM_AirspaceRender        one full render at 480 x 640 (goal under 16 ms): with the whole
//                            file in view and every record drawn (the worst case), and at a
//                            100 km map scale around the middle of the area; with the
//                            settings' 2-pixel pens and with 1-pixel pens, with and without
//                            labels
//   BM_AirspaceSweep         the geometry the warning scan needs of each record: the inside
//                            test, the path crossing and the distance to the outline, over all
//                            10,000 records (goal: a full sweep within 54 ms)
//   BM_AirspaceSweepBoxed    the sweep as the scan makes it: the box test for every record,
//                            the outline work for those near the aircraft
//   BM_AirspaceWarningScan   CheckWarnings itself, one full sweep of the 10,000 records per
//                            iteration (goal: within one call's 54 ms slice, calls_per_sweep
//                            1): as the settings warn (2 minutes ahead at 40 m/s, 500 m, an
//                            aircraft at 1500 m), and the worst case, in which every record is
//                            within the warning distance and tested with its outline
//
//   bench_airspace [--write-zmb=FILE] [benchmark flags]

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Geometry.h"
#include "core/geo/MapProjection.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/airspace/ZmbWriter.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kAirspaces = 10000;
constexpr int kWidth = 480;
constexpr int kHeight = 640;
constexpr double kDegree = std::numbers::pi / 180.0;
// The generated area: 44 to 50 N, 5 to 13 E.
constexpr double kSouth = 44.0 * kDegree;
constexpr double kNorth = 50.0 * kDegree;
constexpr double kWest = 5.0 * kDegree;
constexpr double kEast = 13.0 * kDegree;

CAirspaceContainer* g_store = nullptr;

std::string GenerateZmb() {
    using namespace test::zmb;
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double scale = static_cast<double>(kScale);
    std::vector<Airspace> list;
    list.reserve(kAirspaces);
    for (int i = 0; i < kAirspaces; ++i) {
        const double lat = kSouth + unit(random) * (kNorth - kSouth);
        const double lon = kWest + unit(random) * (kEast - kWest);
        const double radius = (1500.0 + unit(random) * 11000.0) / EarthRadius; // radians
        const int points = 16 + static_cast<int>(unit(random) * 48.0);
        const double cosLat = std::cos(lat);
        // Corners of the box in whole units, the outline's points relative to its south-west.
        const int west = static_cast<int>(std::floor((lon - radius / cosLat) / scale));
        const int south = static_cast<int>(std::floor((lat - radius) / scale));
        std::vector<std::pair<int, int>> outline;
        for (int k = 0; k < points; ++k) {
            const double a = 2.0 * std::numbers::pi * k / points;
            const double r = radius * (0.8 + 0.2 * unit(random));
            const double px = (lon + r * std::sin(a) / cosLat) / scale;
            const double py = (lat + r * std::cos(a)) / scale;
            outline.emplace_back(static_cast<int>(std::lround(px)) - west,
                                 static_cast<int>(std::lround(py)) - south);
        }
        Airspace a;
        a.west = static_cast<float>(west * scale);
        a.south = static_cast<float>(south * scale);
        a.entries = Outline(outline, i % 10 != 0); // one in ten is an open line
        a.type = static_cast<std::uint8_t>(random() % 13);
        a.cls = static_cast<std::uint8_t>(random() % 7);
        a.lowerKind = 2;
        a.lower = static_cast<std::int16_t>(random() % 3000);
        a.upperKind = static_cast<std::uint8_t>(2 + random() % 2);
        a.upper = static_cast<std::int16_t>(a.lower + 500 + static_cast<int>(random() % 4000));
        a.name = "AIRSPACE " + std::to_string(i);
        list.push_back(std::move(a));
    }
    return Build(list).bytes;
}

// A map profile in which every airspace is drawn at every scale, a third of the styles
// filled through the mask, a third filled plainly, with labels; the pens as wide as asked
// (the settings' airspace pens are 2 pixels wide).
void PrepareProfile(CMapProfile& profile, int penWidth, bool labels) {
    for (std::size_t i = 0; i < profile.airspaceSettings.size(); ++i) {
        profile.airspaceSettings[i].zoom = 1e9;
        profile.airspaceSettings[i].fillStyle = static_cast<std::int32_t>(i % 3);
        profile.airspaceSettings[i].fill.Pen().SetWidth(penWidth);
    }
    profile.airspaceLabelZoom = labels ? 1e9 : 0.0;
}

// Arguments: metres across the screen (0: the whole area), pen width, labels (1) or not (0).
void BM_AirspaceRender(benchmark::State& state) {
    double metresAcross = static_cast<double>(state.range(0));
    CSettings settings(L"BenchSettings");
    CMapProfile& profile = settings.GetProfile(0);
    PrepareProfile(profile, static_cast<int>(state.range(1)), state.range(2) != 0);
    plat::Surface surface(kWidth, kHeight, plat::Surface::Format::Rgb32);
    CMapProjection projection;
    const double lat0 = (kNorth + kSouth) / 2.0;
    const double lon0 = (kWest + kEast) / 2.0;
    if (metresAcross <= 0.0) {
        metresAcross = projection.SetupToFit(ScreenRect{0, 0, kWidth, kHeight}, kSouth, kNorth,
                                             kWest, kEast, 1.0, 0.0);
    } else {
        projection.Setup(lat0, lon0, metresAcross, kWidth, kWidth / 2, kHeight / 2, 0.0);
    }
    GeoRect area;
    GeoBoundsOfScreenRect(ScreenRect{0, 0, kWidth, kHeight}, projection, area);
    std::vector<ScreenPoint> points;
    int drawn = 0;
    for (int i = 0; i < g_store->GetCount(); ++i) {
        const AirspaceRecord* r = g_store->GetRecord(i);
        drawn += GeoRectsOverlap(r->Box(), area) ? 1 : 0;
    }
    for (auto _ : state) {
        plat::DC dc(surface);
        dc.FillRect(ScreenRect{0, 0, kWidth, kHeight}, Rgb(0xFF, 0xFF, 0xFF));
        dc.SetBkMode(plat::BkMode::Transparent);
        g_store->BeginDraw(&dc, &profile, metresAcross);
        int cursor = g_store->GetCount() - 1;
        while (cursor >= 0) {
            g_store->DrawTimed(&dc, area, projection, cursor, points);
        }
        benchmark::DoNotOptimize(surface.Bits());
    }
    state.counters["drawn"] = drawn;
    state.counters["km_across"] = metresAcross / 1000.0;
}
BENCHMARK(BM_AirspaceRender)
    ->ArgNames({"across_m", "pen", "labels"})
    ->Args({0, 2, 1})      // the whole file, as the settings draw it
    ->Args({0, 1, 1})      // the same with 1-pixel pens
    ->Args({0, 1, 0})      // ... and without labels
    ->Args({100000, 2, 1}) // a 100 km map
    ->Args({100000, 1, 1})
    ->Args({100000, 1, 0})
    ->Unit(benchmark::kMillisecond);

// The aircraft in the middle of the area, 60 s ahead at 40 m/s to the north-east.
struct Position {
    double lon = (kWest + kEast) / 2.0;
    double lat = (kNorth + kSouth) / 2.0;
    double dx = 2400.0 / EarthRadius / std::cos((kNorth + kSouth) / 2.0) * std::sqrt(0.5);
    double dy = 2400.0 / EarthRadius * std::sqrt(0.5);
};

void BM_AirspaceSweep(benchmark::State& state) {
    const Position p;
    int inside = 0;
    for (auto _ : state) {
        inside = 0;
        double nearest = 1e30;
        for (int i = 0; i < g_store->GetCount(); ++i) {
            double distance = 0.0;
            const int hit =
                g_store->HitTest(g_store->GetRecord(i), p.lon, p.lat, p.dx, p.dy, &distance);
            inside += hit & CAirspaceContainer::kHitInside;
            nearest = std::min(nearest, distance);
        }
        benchmark::DoNotOptimize(nearest);
    }
    state.counters["inside"] = inside;
    state.SetItemsProcessed(state.iterations() * g_store->GetCount());
}
BENCHMARK(BM_AirspaceSweep)->Unit(benchmark::kMillisecond);

void BM_AirspaceSweepBoxed(benchmark::State& state) {
    const Position p;
    const double margin = 5000.0 / EarthRadius;
    const GeoRect box{
        std::max(p.lat, p.lat + p.dy) + margin, std::min(p.lat, p.lat + p.dy) - margin,
        std::min(p.lon, p.lon + p.dx) - margin, std::max(p.lon, p.lon + p.dx) + margin};
    int tested = 0;
    for (auto _ : state) {
        tested = 0;
        for (int i = 0; i < g_store->GetCount(); ++i) {
            const AirspaceRecord* r = g_store->GetRecord(i);
            if (r->West() < box.east && r->East() > box.west && r->North() > box.south &&
                r->South() < box.north) {
                double distance = 0.0;
                benchmark::DoNotOptimize(g_store->HitTest(r, p.lon, p.lat, p.dx, p.dy, &distance));
                ++tested;
            }
        }
    }
    state.counters["tested"] = tested;
}
BENCHMARK(BM_AirspaceSweepBoxed)->Unit(benchmark::kMicrosecond);

// Arguments: 0 as the settings warn, 1 every record within the warning distance.
void BM_AirspaceWarningScan(benchmark::State& state) {
    const bool everything = state.range(0) != 0;
    CSettings settings(L"Settings");
    settings.warnings.airspaceShowWarnings = true;
    settings.warnings.asWarnMeTime = everything ? 0 : 120;
    settings.warnings.asWarnMeDis = everything ? 2e6 : 500.0;
    settings.warnings.asWarnMeAlt = 100.0;
    settings.warnings.asWarnings.fill(1);
    const ScopedGlobal registered(settings);
    g_store->ClearDeactivations(true);
    const std::uint32_t count = static_cast<std::uint32_t>(g_store->GetCount());

    // An aircraft at 1500 m flying north-east at 40 m/s, at the first place south-west of the
    // middle of the area where no airspace is about to be entered (a report would hold the
    // sweep at that airspace for as long as it lasts).
    CPlaneData plane;
    plane.time = 45123.5;
    plane.baroAltitude = everything ? UnknownValue : 1500.0; // no altitude: no band either
    plane.groundSpeed = 40.0;
    plane.track = std::numbers::pi / 4;
    const Position middle;
    for (int step = 0; step < 1000; ++step) {
        plane.latitude = middle.lat - step * 1000.0 / EarthRadius;
        plane.longitude = middle.lon - step * 1000.0 / EarthRadius / std::cos(middle.lat);
        bool reported = false;
        do {
            reported = g_store->CheckWarnings(plane) >= 0;
        } while (!reported && g_store->GetScanPosition() < count);
        if (!reported) {
            break;
        }
    }
    g_store->ClearDeactivations(true);
    std::int64_t calls = 0;
    std::int64_t sweeps = 0;
    for (auto _ : state) {
        do {
            benchmark::DoNotOptimize(g_store->CheckWarnings(plane));
            ++calls;
        } while (g_store->GetScanPosition() < count);
        ++sweeps;
    }
    state.counters["calls_per_sweep"] = static_cast<double>(calls) / static_cast<double>(sweeps);
    state.counters["marked"] = g_store->GetMarkedCount();
    state.counters["nearest_m"] = g_store->GetNearest().distance;
    state.SetItemsProcessed(sweeps * count);
    g_store->ClearDeactivations(true);
}
BENCHMARK(BM_AirspaceWarningScan)
    ->ArgNames({"everything"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    std::string writePath;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--write-zmb=", 0) == 0) {
            writePath = arg.substr(12);
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    bool temporary = false;
    if (writePath.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        writePath = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_airspace_" +
                    std::to_string(getpid()) + ".zmb";
        temporary = true;
    }
    test::zmb::WriteFile(writePath, GenerateZmb());
    CAirspaceContainer store;
    int error = 0;
    if (!store.Open(writePath, error)) {
        std::fprintf(stderr, "cannot open %s (%d)\n", writePath.c_str(), error);
        return 1;
    }
    g_store = &store;

    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_store = nullptr;
    store.Close();
    if (temporary) {
        std::error_code ec;
        std::filesystem::remove(writePath, ec);
    }
    return 0;
}
