#pragma once

#include "support/FuzzInput.h"

#include <string>

// The line checks shared by the targets whose output is text in CR LF lines (IGC files, flight
// lists): a text ends in CR LF, and each line is handed on without its line end.
namespace fuzz {

template <typename Each> void ForEachCrLfLine(const std::string& text, Each&& each) {
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t eol = text.find("\r\n", from);
        FUZZ_CHECK(eol != std::string::npos);
        each(text.substr(from, eol - from));
        from = eol + 2;
    }
}

// An IGC text's lines: none empty, every character printable ASCII; `each` checks the rest.
template <typename Each> void ForEachIgcLine(const std::string& igc, Each&& each) {
    ForEachCrLfLine(igc, [&](const std::string& line) {
        FUZZ_CHECK(!line.empty());
        for (char c : line) {
            FUZZ_CHECK(c >= 0x20 && c <= 0x7E);
        }
        each(line);
    });
}

} // namespace fuzz
