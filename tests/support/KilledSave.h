#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test {

// Names in folder that hold ".tmp" (the temporary files of atomic replaces), sorted.
std::vector<std::string> TempNames(const std::filesystem::path& folder);

// Kills a process in the middle of a save, as a crash or a pulled battery would: a child
// process calls save over and over (it should write a large file into folder through an
// atomic replace, and return false on failure) and gets SIGKILL as soon as a temporary file
// in folder is being written. Tries up to `attempts` children until one leaves a temporary
// file behind; returns what was left (empty when every kill came between two saves). A child
// that stops by itself or never writes is a test failure.
std::vector<std::string> KillWhileSaving(const std::filesystem::path& folder,
                                         const std::function<bool()>& save, int attempts = 10);

} // namespace test
