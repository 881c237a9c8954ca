#pragma once

#include "support/FuzzInput.h"
#include "support/InputReader.h"
#include "support/MemConfig.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzz {

// A store that answers every read with the next value of the input, or nothing when the
// input says so or is used up; writes go to the in-memory store beneath. Each read takes a
// byte that says whether the value is there (odd) and then the value: a byte-counted block or
// text, one byte for a boolean, four for an int, eight for a double. With a section prefix,
// only the sections that start with it read from the input; the others hold nothing.
class InputConfig : public test::MemConfig {
public:
    explicit InputConfig(std::string_view bytes, std::wstring onlySections = {})
        : MemConfig(L"InputConfig"), m_in(bytes), m_only(std::move(onlySections)) {}

    bool GetBinary(std::wstring_view section, std::wstring_view,
                   std::vector<std::uint8_t>& out) override {
        if (!Present(section)) {
            return false;
        }
        const std::string_view block = Take(Byte());
        out.assign(block.begin(), block.end());
        return true;
    }
    bool GetBool(std::wstring_view section, std::wstring_view, bool def) override {
        return Present(section) ? (Byte() & 1) != 0 : def;
    }
    std::int32_t GetInt(std::wstring_view section, std::wstring_view, std::int32_t def) override {
        if (!Present(section)) {
            return def;
        }
        std::uint32_t v = 0;
        const std::string_view b = Take(4);
        std::memcpy(&v, b.data(), b.size());
        return static_cast<std::int32_t>(v);
    }
    std::wstring GetString(std::wstring_view section, std::wstring_view,
                           std::wstring def) override {
        if (!Present(section)) {
            return def;
        }
        return Widen(Take(Byte()));
    }
    double GetDouble(std::wstring_view section, std::wstring_view, double def) override {
        if (!Present(section)) {
            return def;
        }
        double v = 0.0;
        const std::string_view b = Take(sizeof v);
        std::memcpy(&v, b.data(), b.size());
        return v;
    }

private:
    std::uint8_t Byte() { return m_in.Byte(); }
    std::string_view Take(std::size_t n) { return m_in.Take(n); }
    // One byte of the input decides whether the value is there (odd) or not.
    bool Present(std::wstring_view section) {
        if (!m_only.empty() && !section.starts_with(m_only)) {
            return false;
        }
        return !m_in.Empty() && (Byte() & 1) != 0;
    }

    InputReader m_in;
    std::wstring m_only;
};

} // namespace fuzz
