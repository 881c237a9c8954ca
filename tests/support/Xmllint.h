#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace test {

// True when libxml2's xmllint can be run (scripts/setup installs it with libxml2-utils).
inline bool XmllintOnPath() {
    return std::system("command -v xmllint >/dev/null 2>&1") == 0;
}

// What libxml2's xmllint says of a file: empty when the file is well-formed XML, else its
// complaints (or why it could not be run).
inline std::string XmllintComplaints(const std::filesystem::path& file) {
    const std::string command = "xmllint --noout '" + file.string() + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) {
        return "xmllint could not be started";
    }
    std::string output;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        output.append(buffer, n);
    }
    const int status = ::pclose(pipe.release());
    if (status != 0 && output.empty()) {
        output = "xmllint failed with status " + std::to_string(status);
    }
    return output;
}

} // namespace test
