#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace test {

// What libxml2's xmllint says of a file: empty when the file is well-formed XML, else its
// complaints (or why it could not be run).
inline std::string XmllintComplaints(const std::filesystem::path& file) {
    const std::string command = "/usr/bin/xmllint --noout '" + file.string() + "' 2>&1";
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
