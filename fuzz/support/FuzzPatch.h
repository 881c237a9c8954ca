#pragma once

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace fuzz {

// A good file with the input written over it, for formats whose files are longer than the
// inputs the fuzzer makes: the first two bytes give the place (low 15 bits, modulo the size)
// and, with the top bit, cut the file after the written bytes; the rest is written there,
// extending the file where it runs past the end.
inline std::string Patched(std::string file, std::string_view input) {
    if (input.size() < 2 || file.empty()) {
        return file;
    }
    const unsigned place = static_cast<unsigned char>(input[0]) |
                           (static_cast<unsigned>(static_cast<unsigned char>(input[1])) << 8);
    const std::size_t at = (place & 0x7FFF) % file.size();
    const std::string_view rest = input.substr(2);
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (at + i < file.size()) {
            file[at + i] = rest[i];
        } else {
            file.push_back(rest[i]);
        }
    }
    if ((place & 0x8000) != 0) {
        file.resize(at + rest.size());
    }
    return file;
}

// The whole file, empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace fuzz
