#include "core/codec/Unicode.h"

namespace codec {

std::uint32_t NextCodePoint(std::wstring_view text, std::size_t& i) {
    const std::uint32_t c = CodeOf(text[i++]);
    if (IsHighSurrogate(c) && i < text.size() && IsLowSurrogate(CodeOf(text[i]))) {
        return CombineSurrogates(c, CodeOf(text[i++]));
    }
    return c;
}

bool AppendUtf8(std::string& out, std::uint32_t c, char32_t replacement) {
    const bool clean = IsScalarValue(c);
    if (!clean) {
        c = static_cast<std::uint32_t>(replacement);
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return clean;
}

bool AppendUtf8(std::string& out, std::wstring_view text, char32_t replacement) {
    out.reserve(out.size() + text.size());
    bool clean = true;
    for (wchar_t wc : text) {
        clean = AppendUtf8(out, CodeOf(wc), replacement) && clean;
    }
    return clean;
}

bool DecodeUtf8(std::string_view s, std::size_t& pos, char32_t& c) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    const std::size_t i = pos;
    if (i >= n) {
        return false;
    }
    auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return k < n && p[k] >= lo && p[k] <= hi;
    };
    const unsigned b = p[i];
    if (b < 0x80) {
        c = b;
        pos = i + 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        if (!cont(i + 1)) {
            return false;
        }
        c = ((b & 0x1F) << 6) | (p[i + 1] & 0x3F);
        pos = i + 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        // No overlong forms (E0 80..9F) and no surrogates (ED A0..BF).
        const unsigned lo = b == 0xE0 ? 0xA0 : 0x80;
        const unsigned hi = b == 0xED ? 0x9F : 0xBF;
        if (!cont(i + 1, lo, hi) || !cont(i + 2)) {
            return false;
        }
        c = ((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
        pos = i + 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
        // No overlong forms (F0 80..8F) and nothing beyond U+10FFFF (F4 90..).
        const unsigned lo = b == 0xF0 ? 0x90 : 0x80;
        const unsigned hi = b == 0xF4 ? 0x8F : 0xBF;
        if (!cont(i + 1, lo, hi) || !cont(i + 2) || !cont(i + 3)) {
            return false;
        }
        c = ((b & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) |
            (p[i + 3] & 0x3F);
        pos = i + 4;
    } else {
        return false;
    }
    return true;
}

bool Utf8ToWide(std::string_view bytes, std::wstring& out) {
    std::wstring text;
    text.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        char32_t c = 0;
        if (!DecodeUtf8(bytes, pos, c)) {
            return false;
        }
        text += static_cast<wchar_t>(c);
    }
    out = std::move(text);
    return true;
}

std::size_t EncodeUtf16(std::uint32_t c, char16_t (&units)[2], LoneSurrogates lone) {
    if (c > 0x10FFFF || (IsSurrogate(c) && lone == LoneSurrogates::Replace)) {
        c = kReplacementChar;
    }
    if (c >= 0x10000) {
        c -= 0x10000;
        units[0] = static_cast<char16_t>(0xD800 + (c >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        return 2;
    }
    units[0] = static_cast<char16_t>(c);
    return 1;
}

std::wstring Utf16LeToWide(std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size() / 2;
    auto unit = [&](std::size_t i) -> std::uint32_t { return GetLe<std::uint16_t>(&bytes[2 * i]); };
    std::wstring text;
    text.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t u = unit(i);
        if (u == 0) {
            break;
        }
        if (IsHighSurrogate(u) && i + 1 < n) {
            const std::uint32_t lo = unit(i + 1);
            if (IsLowSurrogate(lo)) {
                text += static_cast<wchar_t>(CombineSurrogates(u, lo));
                ++i;
                continue;
            }
        }
        if (IsSurrogate(u)) {
            u = kReplacementChar; // half of a pair
        }
        text += static_cast<wchar_t>(u);
    }
    return text;
}

} // namespace codec
