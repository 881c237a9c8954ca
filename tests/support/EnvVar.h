#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace test {

// Sets (or with no value unsets) an environment variable for one scope and puts back what it
// was. Tests that point XDG_CONFIG_HOME or XDG_DATA_HOME at a temporary folder use it, so no
// test ever touches the real settings of the user who runs it.
class EnvVar {
public:
    EnvVar(const char* name, const std::optional<std::string>& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        Set(value);
    }
    ~EnvVar() { Set(m_old); }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    void Set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(m_name, value->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace test
