#include "navdata/waypoints/DeviceName.h"

#include "core/text/StrList.h"
#include "navdata/waypoints/WpNameRules.h"
#include "platform/os/CodePage.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kCodePage437[] = "CP437";

// The plain character of each code page 437 byte; 0 drops the byte.
constexpr std::array<char, 256> MakeTransliteration() {
    std::array<char, 256> table{};
    table[' '] = ' ';
    table['_'] = '_';
    for (int c = '0'; c <= '9'; ++c) {
        table[static_cast<std::size_t>(c)] = static_cast<char>(c);
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[static_cast<std::size_t>(c)] = static_cast<char>(c);
        table[static_cast<std::size_t>(c - 'A' + 'a')] = static_cast<char>(c - 'A' + 'a');
    }
    const struct {
        int first;
        int last;
        char plain;
    } ranges[] = {
        {0x80, 0x80, 'C'}, {0x81, 0x81, 'u'}, {0x82, 0x82, 'e'}, {0x83, 0x86, 'a'},
        {0x87, 0x87, 'c'}, {0x88, 0x8A, 'e'}, {0x8B, 0x8D, 'i'}, {0x8E, 0x8F, 'A'},
        {0x90, 0x90, 'E'}, {0x91, 0x91, 'a'}, {0x92, 0x92, 'A'}, {0x93, 0x95, 'o'},
        {0x96, 0x97, 'u'}, {0x98, 0x98, 'y'}, {0x99, 0x99, 'O'}, {0x9A, 0x9A, 'U'},
        {0x9B, 0x9B, 'o'}, {0x9F, 0x9F, 'f'}, {0xA0, 0xA0, 'a'}, {0xA1, 0xA1, 'i'},
        {0xA2, 0xA2, 'o'}, {0xA3, 0xA3, 'u'}, {0xA4, 0xA4, 'n'}, {0xA5, 0xA5, 'N'},
        {0xAD, 0xAD, 'i'}, {0xE0, 0xE0, 'a'}, {0xE1, 0xE1, 's'}, {0xE2, 0xE2, 'G'},
        {0xE3, 0xE3, 'p'}, {0xE4, 0xE4, 'S'}, {0xE5, 0xE5, 's'}, {0xE6, 0xE6, 'm'},
        {0xE7, 0xE7, 't'}, {0xE8, 0xE8, 'P'}, {0xE9, 0xE9, 'T'}, {0xEA, 0xEA, 'O'},
        {0xEB, 0xEB, 'd'}, {0xED, 0xED, 'p'}, {0xEE, 0xEE, 'e'}, {0xEF, 0xEF, 'c'},
    };
    for (const auto& r : ranges) {
        for (int b = r.first; b <= r.last; ++b) {
            table[static_cast<std::size_t>(b)] = r.plain;
        }
    }
    return table;
}

constexpr std::array<char, 256> kTransliteration = MakeTransliteration();

// The text in code page 437, with "_" for each character that has no place there.
std::string ToCodePage437(std::wstring_view text) {
    std::string bytes;
    if (plat::FromWide(text, kCodePage437, bytes)) {
        return bytes;
    }
    // Some character did not convert: one at a time, so that only those become "_".
    bytes.clear();
    std::string one;
    for (const wchar_t ch : text) {
        if (plat::FromWide(std::wstring_view(&ch, 1), kCodePage437, one) && one.size() == 1) {
            bytes += one;
        } else {
            bytes += '_';
        }
    }
    return bytes;
}

bool HoldsOnly(std::wstring_view text, std::wstring_view allowed) {
    return text.find_first_not_of(allowed) == std::wstring_view::npos;
}

} // namespace

std::wstring TransliterateCp437(std::wstring_view text) {
    std::wstring result;
    for (const char byte : ToCodePage437(text)) {
        const char plain = kTransliteration[static_cast<std::uint8_t>(byte)];
        if (plain != 0) {
            result.push_back(static_cast<wchar_t>(plain));
        }
    }
    return result;
}

std::wstring ShortenName(std::wstring_view text, int maxLength) {
    const std::size_t max = maxLength > 0 ? static_cast<std::size_t>(maxLength) : 0;
    std::wstring name(text);
    if (name.size() <= max) {
        return name;
    }
    std::erase(name, L' ');
    if (name.size() <= max) {
        return name;
    }
    const std::size_t head = 2 * max / 3;
    const std::size_t tail = max - head;
    return name.substr(0, head) + name.substr(name.size() - tail);
}

std::wstring DeviceNameCandidate(std::wstring_view text, const CWpNameRules& rules) {
    std::wstring candidate = rules.upperCase ? CStrList::ToUpper(text) : std::wstring(text);
    if (!rules.allowedChars.empty() && !HoldsOnly(candidate, rules.allowedChars)) {
        candidate = TransliterateCp437(candidate);
    }
    return ShortenName(candidate, rules.maxNameLen);
}
