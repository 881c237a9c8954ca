// Sentences per second from received NMEA lines to the aircraft state: each line is set,
// split and named, its checksum tested, its handler run, and at the block end the state is
// copied out and reset, as the serial reader does.
//
//   bench_nmea [--write-nmea-log=FILE] [--nmea-log=FILE] [benchmark flags]
// Without --nmea-log the log is generated: a 2-hour flight at 1 Hz with $GPRMC, $GPGGA,
// $GPGSA, three $GPGSV, $GPVTG, $PGRMZ and $LXWP0 each second. --write-nmea-log writes that
// generated log to FILE (and still runs), so other decoders can read the same sentences.

#include "live/nmea/NMEAString.h"
#include "live/state/PlaneData.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_lines;

std::string Fixed(double value, int decimals) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string Two(int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

std::string WithChecksum(const std::string& body) {
    unsigned sum = 0;
    for (std::size_t i = 1; i < body.size(); ++i) {
        sum ^= static_cast<unsigned char>(body[i]);
    }
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return body + tail;
}

// ddmm.mmmm with the hemisphere letter.
std::string NmeaCoordinate(double degrees, bool latitude) {
    const char hemisphere = latitude ? (degrees < 0 ? 'S' : 'N') : (degrees < 0 ? 'W' : 'E');
    const double a = std::fabs(degrees);
    const int whole = static_cast<int>(a);
    const double minutes = (a - whole) * 60.0;
    std::string text = std::to_string(whole);
    while (static_cast<int>(text.size()) < (latitude ? 2 : 3)) {
        text.insert(text.begin(), '0');
    }
    std::string m = Fixed(minutes, 4);
    if (minutes < 10.0) {
        m.insert(m.begin(), '0');
    }
    return text + m + "," + hemisphere;
}

std::vector<std::string> GenerateLog(int seconds) {
    std::vector<std::string> lines;
    double lat = 47.5;
    double lon = 11.5;
    double alt = 1200.0;
    double track = 45.0;
    for (int i = 0; i < seconds; ++i) {
        const bool circling = (i / 120) % 3 == 1;
        const double speed = circling ? 25.0 : 33.0; // m/s
        const double climb = circling ? 1.8 : -0.9;
        track = std::fmod(track + (circling ? 16.0 : 0.3) + 360.0, 360.0);
        const int t = 10 * 3600 + i;
        const std::string hms = Two((t / 3600) % 24) + Two((t / 60) % 60) + Two(t % 60) + ".00";
        const std::string date = "150723";
        const std::string pos = NmeaCoordinate(lat, true) + "," + NmeaCoordinate(lon, false);
        const double knots = speed / 0.514444;
        lines.push_back(WithChecksum("$GPRMC," + hms + ",A," + pos + "," + Fixed(knots, 2) + "," +
                                     Fixed(track, 2) + "," + date + ",3.1,E"));
        lines.push_back(WithChecksum("$GPGGA," + hms + "," + pos + ",1,09,0.9," + Fixed(alt, 1) +
                                     ",M,47.0,M,,"));
        lines.push_back(WithChecksum("$GPGSA,A,3,03,04,06,13,14,16,19,22,25,,,,1.6,0.9,1.3"));
        lines.push_back(WithChecksum("$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,"
                                     "06,292,00"));
        lines.push_back(WithChecksum("$GPGSV,3,2,11,14,25,170,00,16,57,208,39,18,67,296,40,19,"
                                     "40,246,00"));
        lines.push_back(WithChecksum("$GPGSV,3,3,11,22,42,067,42,24,14,311,43,25,10,070,00"));
        lines.push_back(WithChecksum("$GPVTG," + Fixed(track, 1) + ",T,,M," + Fixed(knots, 1) +
                                     ",N," + Fixed(speed * 3.6, 1) + ",K,A"));
        lines.push_back(WithChecksum("$PGRMZ," + Fixed((alt - 30.0) / 0.3048, 0) + ",f,3"));
        const std::string v = Fixed(climb, 2);
        lines.push_back(WithChecksum("$LXWP0,Y," + Fixed(speed * 3.6 + 4.0, 1) + "," +
                                     Fixed(alt - 30.0, 1) + "," + v + "," + v + "," + v + "," + v +
                                     "," + v + "," + v + ",,270,18.5"));
        const double d = speed / 6371000.0 * 180.0 / std::numbers::pi;
        lat += d * std::cos(track * std::numbers::pi / 180.0);
        lon += d * std::sin(track * std::numbers::pi / 180.0) /
               std::cos(lat * std::numbers::pi / 180.0);
        alt += climb;
    }
    return lines;
}

bool ReadLog(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return !lines.empty();
}

void BM_NmeaToAircraftState(benchmark::State& state) {
    CNMEAString sentence;
    CPlaneData block;
    CPlaneData published;
    std::int64_t fixes = 0;
    for (auto _ : state) {
        for (const std::string& line : g_lines) {
            if (!sentence.SetTextA(line.data(), static_cast<int>(line.size())) ||
                !sentence.IsChecksumValid()) {
                continue;
            }
            if (block.ProcessSentence(sentence) == kSentenceGPRMC) {
                published.CopyFrom(block);
                block.Reset();
                ++fixes;
            }
        }
        benchmark::DoNotOptimize(published.latitude);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(g_lines.size()));
    state.counters["sentences"] = static_cast<double>(g_lines.size());
    state.counters["fixes"] =
        static_cast<double>(fixes / std::max<std::int64_t>(1, state.iterations()));
}
BENCHMARK(BM_NmeaToAircraftState)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    std::string logPath;
    std::string writePath;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--nmea-log=", 0) == 0) {
            logPath = arg.substr(11);
        } else if (arg.rfind("--write-nmea-log=", 0) == 0) {
            writePath = arg.substr(17);
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (!logPath.empty()) {
        if (!ReadLog(logPath, g_lines)) {
            std::fprintf(stderr, "cannot read %s\n", logPath.c_str());
            return 1;
        }
    } else {
        g_lines = GenerateLog(2 * 3600);
    }
    if (!writePath.empty()) {
        std::ofstream out(writePath, std::ios::binary | std::ios::trunc);
        for (const std::string& line : g_lines) {
            out << line << "\r\n";
        }
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", writePath.c_str());
            return 1;
        }
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
