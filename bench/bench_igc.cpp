// Fixes per second read from an IGC flight file: the whole load (file read, record decoding,
// midnight rule) of a long flight.
//
//   bench_igc [--write-igc=FILE] [--igc=FILE] [benchmark flags]
// Without --igc a 10-hour flight at one fix a second (36000 B records with FXA, ENL and GSP
// extensions) is generated into a temporary file; --write-igc writes it to FILE instead, so
// that other readers can read the same file.

#include "navdata/igc/Flight.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::filesystem::path g_path;

std::string GenerateIgc(int seconds) {
    std::string text = "AXXXZ01 BENCH FLIGHT\r\n"
                       "HFDTE150723\r\n"
                       "HFFXA035\r\n"
                       "HFPLTPILOTINCHARGE:Jane Doe\r\n"
                       "HFGTYGLIDERTYPE:ASW 20\r\n"
                       "HFGIDGLIDERID:D-1234\r\n"
                       "HFDTM100GPSDATUM:WGS-1984\r\n"
                       "HFGPSRECEIVER:uBlox,NEO-6M,50,12000\r\n"
                       "I033638FXA3941ENL4246GSP\r\n";
    double lat = 47.5;
    double lon = 11.5;
    double alt = 1200.0;
    double track = 45.0;
    char line[96];
    for (int i = 0; i < seconds; ++i) {
        const bool circling = (i / 120) % 3 == 1;
        const double speed = circling ? 25.0 : 33.0;
        track = std::fmod(track + (circling ? 16.0 : 0.3) + 360.0, 360.0);
        const int t = 8 * 3600 + i;
        const int latMilli = static_cast<int>(std::lround(std::fabs(lat) * 60000.0));
        const int lonMilli = static_cast<int>(std::lround(std::fabs(lon) * 60000.0));
        std::snprintf(line, sizeof line,
                      "B%02d%02d%02d%02d%05d%c%03d%05d%cA%05d%05d%03d%03d%05d\r\n", (t / 3600) % 24,
                      (t / 60) % 60, t % 60, latMilli / 60000, latMilli % 60000,
                      lat < 0 ? 'S' : 'N', lonMilli / 60000, lonMilli % 60000, lon < 0 ? 'W' : 'E',
                      static_cast<int>(alt) - 30, static_cast<int>(alt), 12, 20 + i % 30,
                      static_cast<int>(speed * 360.0));
        text += line;
        if (i % 3600 == 1800) {
            text += "LXXXhalf an hour, \"note\r\n";
        }
        const double d = speed / 6371000.0 * 180.0 / std::numbers::pi;
        lat += d * std::cos(track * std::numbers::pi / 180.0);
        lon += d * std::sin(track * std::numbers::pi / 180.0) /
               std::cos(lat * std::numbers::pi / 180.0);
        alt += circling ? 1.8 : -0.9;
    }
    text += "GSECURITYRECORD0123456789\r\n";
    return text;
}

void BM_IgcLoad(benchmark::State& state) {
    CFlight flight;
    int error = 0;
    for (auto _ : state) {
        if (!flight.Load(g_path, 0, error)) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(flight.GetData());
    }
    state.SetItemsProcessed(state.iterations() * flight.GetCount());
    state.counters["fixes"] = flight.GetCount();
}
BENCHMARK(BM_IgcLoad)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    std::string readPath;
    std::string writePath;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--igc=", 0) == 0) {
            readPath = arg.substr(6);
        } else if (arg.rfind("--write-igc=", 0) == 0) {
            writePath = arg.substr(12);
        } else {
            rest.push_back(argv[i]);
        }
    }
    bool temporary = false;
    if (!readPath.empty()) {
        g_path = readPath;
    } else {
        if (writePath.empty()) {
            const char* tmp = std::getenv("TMPDIR");
            writePath = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_igc_" +
                        std::to_string(getpid()) + ".igc";
            temporary = true;
        }
        std::ofstream out(writePath, std::ios::binary | std::ios::trunc);
        out << GenerateIgc(10 * 3600);
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", writePath.c_str());
            return 1;
        }
        g_path = writePath;
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (temporary) {
        std::error_code ec;
        std::filesystem::remove(g_path, ec);
    }
    return 0;
}
