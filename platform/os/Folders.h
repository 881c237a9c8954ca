#pragma once

#include <filesystem>

namespace plat {

// The folders the program works in. Each call reads the environment afresh, so a test that
// changes XDG_* or TMPDIR sees the change at once.

// Folder of the running executable (plug-ins, language libraries, help and sounds sit
// beside it); empty when the kernel cannot tell.
std::filesystem::path ProgramFolder();

// The user's documents folder: $XDG_DATA_HOME/mZelmar, by default ~/.local/share/mZelmar.
// Created (mode 0700 for new folders) when missing.
std::filesystem::path DocumentsFolder();

// The user's folder for state kept between runs (recovery files): $XDG_STATE_HOME/mZelmar, by
// default ~/.local/state/mZelmar. Created (mode 0700 for new folders) when missing.
std::filesystem::path StateFolder();

// The temporary folder: $TMPDIR, else /tmp.
std::filesystem::path TempFolder();

// The settings folder of the maker, holding the registry store: $XDG_CONFIG_HOME/Tarvesk, by
// default ~/.config/Tarvesk. Created (mode 0700 for new folders) when missing.
std::filesystem::path ConfigFolder();

} // namespace plat
