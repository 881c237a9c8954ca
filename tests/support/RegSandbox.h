#pragma once

#include "platform/os/Registry.h"
#include "support/EnvVar.h"
#include "support/TempDir.h"

#include <filesystem>

namespace test {

// A registry of its own for one test: XDG_CONFIG_HOME and XDG_DATA_HOME point into a fresh
// temporary folder for as long as the object lives, so the user's registry (its file
// RootFile(CurrentUser)) is a new, empty one there. Child processes started meanwhile inherit
// the environment and share that registry.
class RegSandbox {
public:
    RegSandbox() = default;
    RegSandbox(const RegSandbox&) = delete;
    RegSandbox& operator=(const RegSandbox&) = delete;

    const TempDir& Dir() const { return m_dir; }
    // The user's registry of the sandbox.
    plat::Registry& UserRegistry() const {
        return plat::Registry::Root(plat::RegRoot::CurrentUser);
    }
    std::filesystem::path UserRegistryFile() const {
        return plat::Registry::RootFile(plat::RegRoot::CurrentUser);
    }

private:
    TempDir m_dir;
    EnvVar m_config{"XDG_CONFIG_HOME", (m_dir / "config").string()};
    EnvVar m_data{"XDG_DATA_HOME", (m_dir / "data").string()};
};

} // namespace test
