#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Starts the main program from the Today item: where it is comes from the values the program
// writes about itself at start-up, read from the machine root of the registry.
class ProgramLauncher {
public:
    // Where the program keeps its own path.
    static constexpr const wchar_t* kProgramKey = L"SOFTWARE\\Tarvesk\\mZelmar";
    static constexpr const wchar_t* kFolderValue = L"ProgramFolder";
    static constexpr const wchar_t* kFileValue = L"ProgramFile";
    static constexpr const char* kDefaultFile = "mZelmar";
    // Longer values are treated as missing rather than cut: a cut path could name another file.
    static constexpr std::size_t kMaxFolderBytes = 4096;
    static constexpr std::size_t kMaxFileBytes = 4096;

    // The values as read (UTF-8); nothing for a value that is missing, not a valid text or
    // too long.
    struct Values {
        std::optional<std::string> folder;
        std::optional<std::string> file;
    };

    ProgramLauncher() = default;
    ~ProgramLauncher();
    ProgramLauncher(const ProgramLauncher&) = delete;
    ProgramLauncher& operator=(const ProgramLauncher&) = delete;

    static Values ReadValues();

    // The program to start: the folder value (or `defaultFolder` without one) with a separator
    // and the file value (or kDefaultFile), a file name only. Nothing for a file value with a
    // separator, or when the result is not an absolute path: a relative one would depend on
    // the host's working folder.
    static std::optional<std::filesystem::path> Resolve(const Values& values,
                                                        const std::string& defaultFolder);

    // The folder this library was loaded from: where the installer put the program.
    static std::string LibraryFolder();

    // Starts the file with posix_spawn, no arguments beyond its own name and no shell. False
    // when it is not an absolute path to an executable regular file or the start fails.
    bool Start(const std::filesystem::path& program);

    // Collects started programs that have ended, so none stays a zombie of the host.
    void ReapEnded();
    std::size_t Running() const { return m_children.size(); }

private:
    std::vector<pid_t> m_children;
};
