#include "navdata/igc/IgcText.h"

#include <algorithm>

namespace {

char IgcChar(unsigned char byte, std::string_view reserved) {
    const char c = static_cast<char>(byte);
    return byte < 0x20 || byte > 0x7E || reserved.find(c) != std::string_view::npos ? ' ' : c;
}

} // namespace

std::string IgcCleanText(std::string_view text, std::string_view reserved) {
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text) {
        clean.push_back(IgcChar(static_cast<unsigned char>(c), reserved));
    }
    return clean;
}

std::string IgcCleanField(std::span<const std::uint8_t> field, std::string_view reserved) {
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    std::string clean;
    clean.reserve(static_cast<std::size_t>(end - field.begin()));
    for (auto it = field.begin(); it != end; ++it) {
        clean.push_back(IgcChar(*it, reserved));
    }
    return clean;
}

std::string RecorderFieldText(std::span<const std::uint8_t> field) {
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    std::string text;
    text.reserve(static_cast<std::size_t>(end - field.begin()));
    for (auto it = field.begin(); it != end; ++it) {
        text.push_back(*it < 0x20 || *it == 0x7F ? ' ' : static_cast<char>(*it));
    }
    return text;
}
