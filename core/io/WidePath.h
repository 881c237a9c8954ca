#pragma once

#include <filesystem>
#include <string_view>

// A file system path from a wide path text (UTF-8 on disk), without the locale-dependent
// conversion of std::filesystem::path, which fails on non-ASCII text under the "C" locale.
std::filesystem::path WidePath(std::wstring_view path);
