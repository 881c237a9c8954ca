#pragma once

#include <cstring>
#include <fstream>
#include <string>

namespace bench {

// A "Rss..."/"Vm..." line of /proc/self/status in kB; -1 when missing.
inline long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(in, line)) {
        if (line.compare(0, length, key) == 0 && line.size() > length && line[length] == ':') {
            return std::stol(line.substr(length + 1));
        }
    }
    return -1;
}

} // namespace bench
