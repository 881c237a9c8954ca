#pragma once

#include "core/codec/BigEndian.h"

#include <cstdint>
#include <string_view>
#include <vector>

// Answers as a CAI302 sends them, built with their checks from the data the test wants the
// recorder to report.
namespace caitest {

inline std::uint8_t Xor(std::string_view command) {
    if (!command.empty() && command.back() == '\r') {
        command.remove_suffix(1);
    }
    std::uint8_t x = 0;
    for (const char c : command) {
        x ^= static_cast<std::uint8_t>(c);
    }
    return x;
}

// Length byte, command XOR, data XOR, data.
inline std::vector<std::uint8_t> ShortAnswer(std::string_view command,
                                             const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> answer{static_cast<std::uint8_t>(data.size() + 3), Xor(command), 0};
    for (const std::uint8_t b : data) {
        answer[2] ^= b;
        answer.push_back(b);
    }
    return answer;
}

// 16-bit length, command XOR, 16-bit sum, data.
inline std::vector<std::uint8_t> BlockAnswer(std::string_view command,
                                             const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> answer(5);
    codec::PutBe(answer.data(), static_cast<std::uint16_t>(data.size() + 5));
    answer[2] = Xor(command);
    std::uint16_t sum = 0;
    for (const std::uint8_t b : data) {
        sum = static_cast<std::uint16_t>(sum + b);
        answer.push_back(b);
    }
    codec::PutBe(answer.data() + 3, sum);
    return answer;
}

inline void PutText(std::vector<std::uint8_t>& bytes, std::size_t at, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes.at(at + i) = static_cast<std::uint8_t>(text[i]);
    }
}

} // namespace caitest
