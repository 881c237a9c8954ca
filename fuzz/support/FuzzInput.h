#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// What the fuzz targets share: the input as text, files made of it, and the check that turns
// a wrong result into a finding.

namespace fuzz {

// The bytes of one libFuzzer input.
inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Each byte as one character 0-255, as text read through a single-byte code page arrives.
std::wstring Widen(std::string_view bytes);

// Every four bytes as one character of any 32-bit value (beyond Unicode included), for the
// parsers that take wide text from anywhere.
std::wstring WideUnits(std::string_view bytes);

// A folder of this process under $TMPDIR, removed when the process ends.
const std::filesystem::path& TempFolder();

// Writes the bytes to a file of that name in TempFolder() and returns its path.
std::filesystem::path WriteTempFile(std::string_view name, std::string_view bytes);

// Reports a broken promise of the parser under test and aborts, so that libFuzzer keeps the
// input as a finding.
[[noreturn]] void Fail(const char* what, const char* file, int line);

} // namespace fuzz

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            ::fuzz::Fail(#condition, __FILE__, __LINE__);                                          \
        }                                                                                          \
    } while (false)
