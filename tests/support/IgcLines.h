#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The lines of an IGC text as the converters write them, for the tests that read them back.
namespace test {

// The lines of a text whose every line ends with CR LF (a line without it is a failure).
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t eol = text.find("\r\n", from);
        EXPECT_NE(eol, std::string::npos) << "a line without CR LF";
        if (eol == std::string::npos) {
            break;
        }
        lines.push_back(text.substr(from, eol - from));
        from = eol + 2;
    }
    return lines;
}

// The lines of a text as a file is read: LF or CR LF, the last line with or without its end.
inline std::vector<std::string> TextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t eol = text.find('\n', from);
        const std::size_t next = eol == std::string_view::npos ? text.size() : eol + 1;
        if (eol == std::string_view::npos) {
            eol = text.size();
        }
        std::string line(text.substr(from, eol - from));
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        from = next;
    }
    return lines;
}

// The lines that start with `head` ("B", "HFDTE", ...), in order.
inline std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                                  std::string_view head) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        if (!head.empty() && l.starts_with(head)) {
            out.push_back(l);
        }
    }
    return out;
}

inline std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, char c) {
    return LinesStartingWith(lines, std::string_view(&c, 1));
}

} // namespace test
