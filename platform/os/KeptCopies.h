#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

// Copies of a file kept beside it for the user, newest first: "<file><suffix>", then
// "<file><suffix>.1", "<file><suffix>.2" and so on, at most maxCopies of them, so that
// repeated damage cannot fill the disk and the newest copy always has the same name. Making
// room shifts every kept copy one number on and drops the oldest one only.
class KeptCopies {
public:
    // Enough to compare a few damages, few enough that repeated damage cannot fill the disk.
    static constexpr int kDefaultMaxCopies = 5;

    KeptCopies(std::filesystem::path file, std::string suffix, int maxCopies = kDefaultMaxCopies);

    // The name of copy n: 0 the newest.
    std::filesystem::path Path(int n) const;

    // Moves the file itself aside as the newest copy. 0, or the errno of the failure with
    // nothing overwritten that was to be kept.
    int MoveAside() const;
    // Writes the bytes as the newest copy (atomically and durably); when the newest copy holds
    // exactly these bytes already, it stays as it is. 0, or the errno of the failure.
    int Keep(std::string_view bytes) const;

private:
    // Shifts the copies one number on (the one beyond the bound is dropped); the name of the
    // newest copy is then free. 0 or the errno of the failure.
    int MakeRoom() const;

    std::filesystem::path m_file;
    std::string m_suffix;
    int m_maxCopies;
};

} // namespace plat
