#pragma once

#include "platform/os/CodePage.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace test {

// A folder of driver plug-ins for one test: copies of the scripted test plug-in under names
// of the test's choosing, each answering from its own script and logging its calls beside it.
// The folder is private (0700), as the module loader wants it.
class DriverFolder {
public:
    DriverFolder() { ::chmod(m_dir.path().c_str(), 0700); }

    // Copies a build of the scripted plug-in under `name` (mode 0755 unless told otherwise)
    // with a script of key=value lines; the path as the host's wide text.
    std::wstring Add(const std::string& name, const std::string& script,
                     const char* build = ZEL_SCRIPT_LINK, mode_t mode = 0755) {
        const std::filesystem::path target = m_dir / name;
        std::filesystem::copy_file(build, target,
                                   std::filesystem::copy_options::overwrite_existing);
        ::chmod(target.c_str(), mode);
        SetScript(name, script);
        return Wide(target);
    }

    void SetScript(const std::string& name, const std::string& script) {
        std::ofstream(Stem(name) + ".script", std::ios::trunc) << script;
    }

    // The calls the copy `name` has logged, one a line.
    std::string Log(const std::string& name) const {
        std::ifstream in(Stem(name) + ".log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool HasLog(const std::string& name) const {
        return std::filesystem::exists(Stem(name) + ".log");
    }

    const std::filesystem::path& Path() const { return m_dir.path(); }
    std::wstring WidePath() const { return Wide(m_dir.path()); }

    static std::wstring Wide(const std::filesystem::path& path) {
        std::wstring out;
        plat::ToWide(path.native(), "UTF-8", out);
        return out;
    }

private:
    std::string Stem(const std::string& name) const {
        std::string stem = (m_dir.path() / name).string();
        if (stem.ends_with(".so")) {
            stem.resize(stem.size() - 3);
        }
        return stem;
    }

    TempDir m_dir;
};

// Occurrences of `what` in a text.
inline int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace test
