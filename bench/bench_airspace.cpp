// bench-gui
// The airspace store over generated files of 10,000, 20,000 and 50,000 airspaces (the first
// argument of every benchmark; polygons of 16 to 64 points, 3 to 25 km across, of every type
// and class, spread over 8 x 6 degrees of the Alps, denser as they grow):
//
//   BM_AirspaceRender        one full render at 480 x 640 (goal under 16 ms): with the whole
//                            file in view and every record drawn (the worst case), and at a
//                            100 km map scale around the middle of the area; with the
//                            settings' 2-pixel pens and with 1-pixel pens, with and without
//                            labels
//   BM_AirspaceSweep         the geometry the warning scan needs of each record: the inside
//                            test, the path crossing and the distance to the outline, over all
//                            records (goal: a full sweep within 54 ms)
//   BM_AirspaceSweepBoxed    the sweep as the scan makes it: the box test for every record,
//                            the outline work for those near the aircraft
//   BM_AirspaceWarningScan   CheckWarnings itself, one full sweep of the records per
//                            iteration (goal: within one call's 54 ms slice, calls_per_sweep
//                            1): as the settings warn (2 minutes ahead at 40 m/s, 500 m, an
//                            aircraft at 1500 m), and the worst case, in which every record is
//                            within the warning distance and tested with its outline
//
//   bench_airspace [--write-zmb=FILE] [benchmark flags]
//
// --write-zmb keeps the file of 10,000 airspaces at FILE; the others are temporary files.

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
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kDefaultAirspaces = 10000;
constexpr int kWidth = 480;
constexpr int kHeight = 640;
constexpr double kDegree = std::numbers::pi / 180.0;
// The generated area: 44 to 50 N, 5 to 13 E.
constexpr double kSouth = 44.0 * kDegree;
constexpr double kNorth = 50.0 * kDegree;
constexpr double kWest = 5.0 * kDegree;
constexpr double kEast = 13.0 * kDegree;

std::string GenerateZmb(int airspaces) {
    using namespace test::zmb;
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double scale = static_cast<double>(kScale);
    std::vector<Airspace> list;
    list.reserve(static_cast<std::size_t>(airspaces));
    for (int i = 0; i < airspaces; ++i) {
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

// The generated files, one per airspace count, written and opened when a benchmark first asks
// for the count.
class Stores {
public:
    ~Stores() {
        for (auto& [count, entry] : m_entries) {
            entry->store.Close();
            if (entry->temporary) {
                std::error_code ec;
                std::filesystem::remove(entry->path, ec);
            }
        }
    }

    void KeepAt(int count, std::string path) { m_kept[count] = std::move(path); }

    CAirspaceContainer* Get(int count) {
        auto it = m_entries.find(count);
        if (it != m_entries.end()) {
            return &it->second->store;
        }
        auto entry = std::make_unique<Entry>();
        const auto kept = m_kept.find(count);
        if (kept != m_kept.end()) {
            entry->path = kept->second;
        } else {
            const char* tmp = std::getenv("TMPDIR");
            entry->path = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_airspace_" +
                          std::to_string(getpid()) + "_" + std::to_string(count) + ".zmb";
            entry->temporary = true;
        }
        test::zmb::WriteFile(entry->path, GenerateZmb(count));
        int error = 0;
        if (!entry->store.Open(entry->path, error)) {
            std::fprintf(stderr, "cannot open %s (%d)\n", entry->path.c_str(), error);
            std::exit(1);
        }
        return &m_entries.emplace(count, std::move(entry)).first->second->store;
    }

private:
    struct Entry {
        std::string path;
        bool temporary = false;
        CAirspaceContainer store;
    };
    std::map<int, std::unique_ptr<Entry>> m_entries;
    std::map<int, std::string> m_kept;
};

Stores* g_stores = nullptr;

CAirspaceContainer* Store(const benchmark::State& state) {
    return g_stores->Get(static_cast<int>(state.range(0)));
}

constexpr int kCounts[] = {10000, 20000, 50000};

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

// Arguments: airspaces, metres across the screen (0: the whole area), pen width, labels (1) or
// not (0).
void BM_AirspaceRender(benchmark::State& state) {
    CAirspaceContainer* store = Store(state);
    double metresAcross = static_cast<double>(state.range(1));
    CSettings settings(L"BenchSettings");
    CMapProfile& profile = settings.GetProfile(0);
    PrepareProfile(profile, static_cast<int>(state.range(2)), state.range(3) != 0);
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
    for (int i = 0; i < store->GetCount(); ++i) {
        const AirspaceRecord* r = store->GetRecord(i);
        drawn += GeoRectsOverlap(r->Box(), area) ? 1 : 0;
    }
    for (auto _ : state) {
        plat::DC dc(surface);
        dc.FillRect(ScreenRect{0, 0, kWidth, kHeight}, Rgb(0xFF, 0xFF, 0xFF));
        dc.SetBkMode(plat::BkMode::Transparent);
        store->BeginDraw(&dc, &profile, metresAcross);
        int cursor = store->GetCount() - 1;
        while (cursor >= 0) {
            store->DrawTimed(&dc, area, projection, cursor, points);
        }
        benchmark::DoNotOptimize(surface.Bits());
    }
    state.counters["drawn"] = drawn;
    state.counters["km_across"] = metresAcross / 1000.0;
}
void RenderRows(benchmark::internal::Benchmark* b) {
    for (const int count : kCounts) {
        b->Args({count, 0, 2, 1});      // the whole file, as the settings draw it
        b->Args({count, 0, 1, 1});      // the same with 1-pixel pens
        b->Args({count, 0, 1, 0});      // ... and without labels
        b->Args({count, 100000, 2, 1}); // a 100 km map
        b->Args({count, 100000, 1, 1});
        b->Args({count, 100000, 1, 0});
    }
}
BENCHMARK(BM_AirspaceRender)
    ->ArgNames({"airspaces", "across_m", "pen", "labels"})
    ->Apply(RenderRows)
    ->Unit(benchmark::kMillisecond);

// The aircraft in the middle of the area, 60 s ahead at 40 m/s to the north-east.
struct Position {
    double lon = (kWest + kEast) / 2.0;
    double lat = (kNorth + kSouth) / 2.0;
    double dx = 2400.0 / EarthRadius / std::cos((kNorth + kSouth) / 2.0) * std::sqrt(0.5);
    double dy = 2400.0 / EarthRadius * std::sqrt(0.5);
};

void BM_AirspaceSweep(benchmark::State& state) {
    CAirspaceContainer* store = Store(state);
    const Position p;
    int inside = 0;
    for (auto _ : state) {
        inside = 0;
        double nearest = 1e30;
        for (int i = 0; i < store->GetCount(); ++i) {
            double distance = 0.0;
            const int hit =
                store->HitTest(store->GetRecord(i), p.lon, p.lat, p.dx, p.dy, &distance);
            inside += hit & CAirspaceContainer::kHitInside;
            nearest = std::min(nearest, distance);
        }
        benchmark::DoNotOptimize(nearest);
    }
    state.counters["inside"] = inside;
    state.SetItemsProcessed(state.iterations() * store->GetCount());
}
BENCHMARK(BM_AirspaceSweep)
    ->ArgNames({"airspaces"})
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

void BM_AirspaceSweepBoxed(benchmark::State& state) {
    CAirspaceContainer* store = Store(state);
    const Position p;
    const double margin = 5000.0 / EarthRadius;
    const GeoRect box{
        std::max(p.lat, p.lat + p.dy) + margin, std::min(p.lat, p.lat + p.dy) - margin,
        std::min(p.lon, p.lon + p.dx) - margin, std::max(p.lon, p.lon + p.dx) + margin};
    int tested = 0;
    for (auto _ : state) {
        tested = 0;
        for (int i = 0; i < store->GetCount(); ++i) {
            const AirspaceRecord* r = store->GetRecord(i);
            if (r->West() < box.east && r->East() > box.west && r->North() > box.south &&
                r->South() < box.north) {
                double distance = 0.0;
                benchmark::DoNotOptimize(store->HitTest(r, p.lon, p.lat, p.dx, p.dy, &distance));
                ++tested;
            }
        }
    }
    state.counters["tested"] = tested;
}
BENCHMARK(BM_AirspaceSweepBoxed)
    ->ArgNames({"airspaces"})
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMicrosecond);

// Arguments: airspaces; 0 as the settings warn, 1 every record within the warning distance.
void BM_AirspaceWarningScan(benchmark::State& state) {
    CAirspaceContainer* store = Store(state);
    const bool everything = state.range(1) != 0;
    CSettings settings(L"Settings");
    settings.warnings.airspaceShowWarnings = true;
    settings.warnings.asWarnMeTime = everything ? 0 : 120;
    settings.warnings.asWarnMeDis = everything ? 2e6 : 500.0;
    settings.warnings.asWarnMeAlt = 100.0;
    settings.warnings.asWarnings.fill(1);
    const ScopedGlobal registered(settings);
    store->ClearDeactivations(true);
    const std::uint32_t count = static_cast<std::uint32_t>(store->GetCount());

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
            reported = store->CheckWarnings(plane) >= 0;
        } while (!reported && store->GetScanPosition() < count);
        if (!reported) {
            break;
        }
    }
    store->ClearDeactivations(true);
    std::int64_t calls = 0;
    std::int64_t sweeps = 0;
    for (auto _ : state) {
        do {
            benchmark::DoNotOptimize(store->CheckWarnings(plane));
            ++calls;
        } while (store->GetScanPosition() < count);
        ++sweeps;
    }
    state.counters["calls_per_sweep"] = static_cast<double>(calls) / static_cast<double>(sweeps);
    state.counters["marked"] = store->GetMarkedCount();
    state.counters["nearest_m"] = store->GetNearest().distance;
    state.SetItemsProcessed(sweeps * count);
    store->ClearDeactivations(true);
}
BENCHMARK(BM_AirspaceWarningScan)
    ->ArgNames({"airspaces", "everything"})
    ->ArgsProduct({{10000, 20000, 50000}, {0, 1}})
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

    Stores stores;
    if (!writePath.empty()) {
        stores.KeepAt(kDefaultAirspaces, writePath);
    }
    g_stores = &stores;

    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_stores = nullptr;
    return 0;
}
