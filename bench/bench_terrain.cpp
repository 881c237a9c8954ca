// bench-gui
// The terrain store: elevation lookups per second (along a track, where the remembered tile
// answers, and at scattered positions, where the tile is searched for), and one full shaded
// drawing of a 480 x 640 map (areas in two levels, map elements and place names) from a
// generated terrain file of 80 tiles.
//
//   bench_terrain [--write-zmt=FILE] [benchmark flags]
// --write-zmt writes the generated terrain file to FILE and runs nothing.

#include "config/settings/Settings.h"
#include "live/terrain/TerrainContainer.h"
#include "live/terrain/TerrainGenerator.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

test::TerrainRecipe Recipe() {
    test::TerrainRecipe recipe;
    recipe.tilesX = 8;
    recipe.tilesY = 10;
    recipe.gridSteps = 64;
    recipe.hills = 60;
    return recipe;
}

struct Fixture {
    std::filesystem::path path;
    CTerrainContainer terrain;
    std::shared_ptr<const CTerrainFile> file;
    std::vector<std::pair<double, double>> track;     // a glider's way, 20 m apart
    std::vector<std::pair<double, double>> scattered; // anywhere in the area
    CMapProfile profile;
    CMapProjection projection;
    double mapScale = 60000.0;
    double north = 0, south = 0, west = 0, east = 0;
};

Fixture* g_fixture = nullptr;

void Setup(const std::string& bytes) {
    auto* f = new Fixture;
    f->path = std::filesystem::temp_directory_path() /
              ("bench_terrain_" + std::to_string(::getpid()) + ".zmt");
    {
        std::ofstream out(f->path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    int error = 0;
    if (!f->terrain.Open(f->path, error)) {
        std::fprintf(stderr, "cannot open the generated terrain (%d)\n", error);
        std::exit(1);
    }
    f->file = f->terrain.Snapshot();
    const test::TerrainRecipe recipe = Recipe();
    const double width = recipe.tileWidth * recipe.tilesX;
    const double height = recipe.tileHeight * recipe.tilesY;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 65536; ++i) {
        f->scattered.emplace_back(recipe.west + u(rng) * width, recipe.south + u(rng) * height);
    }
    // 20 m per step eastwards and a little north, about 0.9 s of flight at 80 km/h.
    double lon = recipe.west + 0.1 * width;
    double lat = recipe.south + 0.3 * height;
    for (int i = 0; i < 65536; ++i) {
        f->track.emplace_back(lon, lat);
        lon += 20.0 / 6370775.0 / std::cos(lat) * 0.9;
        lat += 20.0 / 6370775.0 * 0.3;
        if (lon > recipe.west + 0.9 * width) {
            lon = recipe.west + 0.1 * width;
        }
    }

    f->profile.altClr.CopyFrom(CSettings::BuiltInScheme(0));
    f->profile.UpdateAltitudeFills();
    f->profile.terrainResolution = 2;
    f->profile.screenDist = f->mapScale;
    LogFontValue font;
    font.height = -12;
    font.faceName = L"DejaVu Sans";
    f->profile.fonts[CMapProfile::kFontMap].SetLogFont(font);
    const Color colours[5] = {RgbHex(0x0000FF), RgbHex(0xFF0000), RgbHex(0x804000),
                              RgbHex(0xFF0000), RgbHex(0xFFFF00)};
    for (int k = 0; k < 5; ++k) {
        f->profile.zoomColors[k].zoom = 100000.0;
        f->profile.zoomColors[k].fill = CFillDesc(colours[k], 1);
    }
    // 60 km across the 480 pixels, centred on the area.
    f->projection.Setup(recipe.south + height / 2, recipe.west + width / 2, f->mapScale, 480, 240,
                        320, 0.0);
    f->projection.ToLatLon(0, 0, f->west, f->north);
    f->projection.ToLatLon(480, 640, f->east, f->south);
    g_fixture = f;
}

// Through the store, along the track (0) or scattered (1).
void BM_Elevation(benchmark::State& state) {
    const auto& points = state.range(0) == 0 ? g_fixture->track : g_fixture->scattered;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& p = points[i++ & 0xFFFF];
        benchmark::DoNotOptimize(g_fixture->terrain.GetElevation(p.first, p.second));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Elevation)->ArgName("scattered")->Arg(0)->Arg(1);

// On a file held by the caller: along the track with the caller's own remembered tile (0; the
// glide check and other callers that look up much at once), or scattered with every search
// starting at tile 0, without a remembered tile (1).
void BM_FileElevation(benchmark::State& state) {
    const bool scattered = state.range(0) != 0;
    const auto& points = scattered ? g_fixture->scattered : g_fixture->track;
    const CTerrainFile& file = *g_fixture->file;
    std::size_t i = 0;
    int hint = 0;
    for (auto _ : state) {
        const auto& p = points[i++ & 0xFFFF];
        if (scattered) {
            hint = 0;
        }
        benchmark::DoNotOptimize(file.GetElevation(p.first, p.second, hint));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FileElevation)->ArgName("nohint")->Arg(0)->Arg(1);

void BM_GlidePath(benchmark::State& state) {
    const test::TerrainRecipe recipe = Recipe();
    const double lat = recipe.south + recipe.tileHeight * recipe.tilesY / 2;
    for (auto _ : state) {
        double clearance = 0;
        double elevation = 0;
        // About 60 km across the hills at a 1:40 glide from 2000 m.
        benchmark::DoNotOptimize(g_fixture->terrain.CheckGlidePath(recipe.west + 0.01, lat, 2000.0,
                                                                   recipe.west + 0.022, lat + 0.002,
                                                                   500.0, clearance, elevation));
    }
}
BENCHMARK(BM_GlidePath);

// One whole map: the areas and map elements of every tile on the map, then the place names.
void BM_RenderMap(benchmark::State& state) {
    Fixture& f = *g_fixture;
    f.profile.terrainResolution = static_cast<int>(state.range(0));
    plat::Surface surface(480, 640, plat::Surface::Format::Rgb32);
    plat::DC dc(surface);
    dc.SetBkMode(plat::BkMode::Transparent);
    for (auto _ : state) {
        f.terrain.BeginDraw(&dc, f.projection, &f.profile, state.range(1), UnknownValue);
        int cursor = f.terrain.GetTileCount() - 1;
        while (cursor >= 0) {
            f.terrain.DrawTiles(&dc, f.north, f.south, f.west, f.east, f.projection, cursor);
        }
        cursor = f.terrain.GetTileCount() - 1;
        while (cursor >= 0) {
            f.terrain.DrawLabels(&dc, f.north, f.south, f.west, f.east, f.projection, cursor);
        }
        benchmark::ClobberMemory();
    }
    state.counters["levels"] = f.terrain.DrawPass().LevelCount();
}
// The default resolution at the bench's map scale, and every level at a closer scale.
BENCHMARK(BM_RenderMap)->Args({2, 60000})->Args({3, 40000})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    test::TerrainGenerator generator(Recipe());
    const std::string bytes = generator.Build().Build();
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-zmt=", 12) == 0) {
            std::ofstream out(argv[i] + 12, std::ios::binary);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            return out ? 0 : 1;
        }
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Setup(bytes);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(g_fixture->path);
    delete g_fixture;
    return 0;
}
