#include "config/xml/Utf8Converter.h"

#include "core/codec/Unicode.h"

namespace {

// A surrogate pair written as two three-byte sequences at bytes[pos] (ED A0..AF xx, then
// ED B0..BF xx): the character it stands for, pos moved past both.
bool DecodeSplitPair(std::string_view bytes, std::size_t& pos, char32_t& c) {
    if (bytes.size() - pos < 6) {
        return false;
    }
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[pos + k]); };
    const auto cont = [&](std::size_t k) { return b(k) >= 0x80 && b(k) <= 0xBF; };
    if (b(0) != 0xED || b(1) < 0xA0 || b(1) > 0xAF || !cont(2) || b(3) != 0xED || b(4) < 0xB0 ||
        b(4) > 0xBF || !cont(5)) {
        return false;
    }
    const char32_t high = 0xD000 | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    const char32_t low = 0xD000 | ((b(4) & 0x3F) << 6) | (b(5) & 0x3F);
    c = codec::CombineSurrogates(high, low);
    pos += 6;
    return true;
}

} // namespace

CUtf8Converter::CUtf8Converter(std::wstring name) : CZelBase(std::move(name)) {}

bool CUtf8Converter::Utf8ToWide(std::string_view bytes, std::wstring& out, Invalid invalid) const {
    std::wstring text;
    text.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        char32_t c = 0;
        if (codec::DecodeUtf8(bytes, pos, c) || DecodeSplitPair(bytes, pos, c)) {
            text += static_cast<wchar_t>(c);
            continue;
        }
        if (invalid == Invalid::Fail) {
            return false;
        }
        text += static_cast<wchar_t>(codec::kReplacementChar);
        ++pos;
    }
    out = std::move(text);
    return true;
}

bool CUtf8Converter::WideToUtf8(std::wstring_view text, std::string& out) const {
    out.clear();
    out.reserve(text.size());
    bool clean = true;
    for (std::size_t i = 0; i < text.size();) {
        clean = codec::AppendUtf8(out, codec::NextCodePoint(text, i)) && clean;
    }
    return clean;
}
