// Stands in for the main program where a test taps the Today item: it only notes that it was
// started, and how. It appends one line "<argc> <argv[0]>" to the file named by
// $ZEL_RECORD_START_FILE, or to "<its own path>.started" without one, and ends.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    std::string marker;
    if (const char* file = std::getenv("ZEL_RECORD_START_FILE"); file != nullptr && *file != 0) {
        marker = file;
    } else {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) {
            return 1;
        }
        marker.assign(self, static_cast<std::size_t>(n));
        marker += ".started";
    }
    // Written under a temporary name and renamed, so a watcher never reads half a line.
    const std::string temporary = marker + ".tmp." + std::to_string(getpid());
    std::string previous;
    if (FILE* in = std::fopen(marker.c_str(), "rb")) {
        char buffer[512];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
            previous.append(buffer, got);
        }
        std::fclose(in);
    }
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr) {
        return 1;
    }
    const std::string line = previous + std::to_string(argc) + " " +
                             (argc > 0 && argv[0] != nullptr ? argv[0] : "") + "\n";
    const bool written = std::fwrite(line.data(), 1, line.size(), out) == line.size();
    if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), marker.c_str()) != 0) {
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
