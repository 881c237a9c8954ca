#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzz {

// A fuzz input read front to back; a read past its end gets what is left (a byte of 0 once it
// is used up), so that every input drives the target somewhere.
class InputReader {
public:
    explicit InputReader(std::string_view bytes) : m_rest(bytes) {}

    bool Empty() const { return m_rest.empty(); }
    std::string_view Rest() const { return m_rest; }

    std::uint8_t Byte() {
        if (m_rest.empty()) {
            return 0;
        }
        const auto b = static_cast<std::uint8_t>(m_rest[0]);
        m_rest.remove_prefix(1);
        return b;
    }
    // The next n bytes, or what is left.
    std::string_view Take(std::size_t n) {
        const std::string_view part = m_rest.substr(0, n);
        m_rest.remove_prefix(part.size());
        return part;
    }
    // A block: a 16-bit length (little-endian), then that many bytes or what is left.
    std::vector<std::uint8_t> Block() {
        const std::size_t low = Byte();
        const std::string_view part = Take(low | static_cast<std::size_t>(Byte()) << 8);
        return {part.begin(), part.end()};
    }

private:
    std::string_view m_rest;
};

} // namespace fuzz
