#pragma once

#include <filesystem>

namespace drv {

// Makes sure an output file (the IGC file of a download) can be written before the transfer
// starts. A missing file is created empty and removed again unless Keep is called: a download
// that fails leaves nothing under the file's name. An existing file is left as it is until the
// new content replaces it whole.
class DestinationCheck {
public:
    explicit DestinationCheck(const std::filesystem::path& path);
    ~DestinationCheck();
    DestinationCheck(const DestinationCheck&) = delete;
    DestinationCheck& operator=(const DestinationCheck&) = delete;

    bool Ok() const { return m_ok; }
    void Keep() { m_kept = true; }

private:
    std::filesystem::path m_path;
    bool m_ok = false;
    bool m_created = false;
    bool m_kept = false;
};

} // namespace drv
