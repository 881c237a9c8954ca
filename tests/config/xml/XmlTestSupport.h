#pragma once

#include "config/xml/UrlStream.h"

#include <filesystem>
#include <string>

namespace test {

// A path as the wide text the XML layer takes (the test folders are ASCII).
inline std::wstring WidePathText(const std::filesystem::path& p) {
    const std::string s = p.string();
    return std::wstring(s.begin(), s.end());
}

// Everything the stream gives, read in pieces of the given size until it stops.
inline std::string ReadAll(CUrlStream& stream, std::size_t piece = 4096) {
    std::string out;
    std::string buffer(piece, '\0');
    for (;;) {
        std::size_t got = 0;
        const StreamResult r = stream.Read(buffer.data(), buffer.size(), got);
        if (r != StreamResult::Ok || got == 0) {
            return out;
        }
        out.append(buffer, 0, got);
    }
}

} // namespace test
