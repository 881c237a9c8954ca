#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace test {

struct ToolOutput {
    std::string text; // standard output and standard error together
    int status = -1;
};

// Runs a tool with its arguments, each passed to the shell as one word.
inline ToolOutput RunTool(std::initializer_list<std::string_view> words) {
    std::string command;
    for (std::string_view word : words) {
        command.append(command.empty() ? "'" : " '").append(word).append("'");
    }
    command.append(" 2>&1");
    ToolOutput out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return out;
    }
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        out.text.append(chunk, n);
    }
    out.status = ::pclose(pipe);
    return out;
}

} // namespace test
