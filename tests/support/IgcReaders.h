#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Other programs that read our IGC files: gpsbabel and igc-parser (npm, version 2) in its
// strict mode through tests/tools/igc-strict.js. A test program that calls IgcStrictJson
// defines ZEL_NODE_MODULES and ZEL_IGC_STRICT_SCRIPT (tests/CMakeLists.txt).

namespace test {

// Output and exit status of a shell command.
inline std::string RunCommand(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    const int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

inline std::string Quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

inline bool HasGpsbabel() {
    return access("/usr/bin/gpsbabel", X_OK) == 0;
}

// The number of points of the file's track as gpsbabel writes it in unicsv (its GNSS altitude
// track); -1 when gpsbabel fails or writes no unicsv header. output gets what it wrote.
inline long GpsbabelTrackPoints(const std::filesystem::path& file, std::string& output) {
    int status = -1;
    output = RunCommand("/usr/bin/gpsbabel -t -i igc -f " + Quoted(file) +
                            " -x track,name=GNSSALTTRK -o unicsv -F - 2>&1",
                        status);
    std::istringstream lines(output);
    std::string line;
    std::getline(lines, line);
    if (status != 0 || line.substr(0, 21) != "No,Latitude,Longitude") {
        return -1;
    }
    long points = 0;
    while (std::getline(lines, line)) {
        ++points;
    }
    return points;
}

// gpsbabel reads the file's track with `points` points.
inline ::testing::AssertionResult GpsbabelReads(const std::filesystem::path& file, long points) {
    std::string csv;
    const long read = GpsbabelTrackPoints(file, csv);
    if (read == points) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "gpsbabel read " << read << " track points, not " << points << ":\n"
           << csv.substr(0, 2000);
}

#ifdef ZEL_NODE_MODULES
inline bool HasIgcParser() {
    int status = -1;
    RunCommand("command -v node >/dev/null", status);
    return status == 0 && std::filesystem::exists(std::filesystem::path(ZEL_NODE_MODULES) /
                                                  "igc-parser" / "package.json");
}

// What igc-parser read, as JSON, or its message; status 0 when it accepted the file.
inline std::string IgcStrictJson(const std::filesystem::path& file, int& status) {
    return RunCommand("node " + Quoted(ZEL_IGC_STRICT_SCRIPT) + " " + Quoted(file) + " " +
                          Quoted(ZEL_NODE_MODULES) + " 2>&1",
                      status);
}

// igc-parser in strict mode accepts the file, with `fixes` fixes where given; `json` (if given)
// gets what it read for further checks.
inline ::testing::AssertionResult IgcStrictAccepts(const std::filesystem::path& file,
                                                   std::optional<long> fixes = std::nullopt,
                                                   std::string* json = nullptr) {
    int status = -1;
    const std::string read = IgcStrictJson(file, status);
    if (json) {
        *json = read;
    }
    if (status != 0) {
        return ::testing::AssertionFailure()
               << "igc-parser refused the file (" << status << "): " << read.substr(0, 2000);
    }
    if (fixes && read.find("\"fixes\":" + std::to_string(*fixes) + ",") == std::string::npos) {
        return ::testing::AssertionFailure()
               << "igc-parser did not read " << *fixes << " fixes: " << read.substr(0, 2000);
    }
    return ::testing::AssertionSuccess();
}
#endif

} // namespace test
