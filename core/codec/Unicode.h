#pragma once

#include "core/codec/LittleEndian.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// UTF-8 and UTF-16 for the program's wide text (std::wstring holds UTF-32 on Linux). The
// decoders are strict where the text comes from outside; what the encoders do with a value that
// is no character is the caller's choice, because the stored formats have always differed in it.
namespace codec {

constexpr char32_t kReplacementChar = 0xFFFD;

constexpr bool IsSurrogate(std::uint32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

constexpr bool IsHighSurrogate(std::uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}

constexpr bool IsLowSurrogate(std::uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The character of a surrogate pair (high and low halves as their IsHighSurrogate and
// IsLowSurrogate say).
constexpr char32_t CombineSurrogates(std::uint32_t high, std::uint32_t low) {
    return static_cast<char32_t>(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
}

// The character at text[i], where a surrogate pair held as two wide characters (text that came
// through UTF-16) counts as its one character; i moves past what was taken. A lone half comes
// back as it is.
std::uint32_t NextCodePoint(std::wstring_view text, std::size_t& i);

// A code point that is no surrogate: what UTF-8 and UTF-16 can carry.
constexpr bool IsScalarValue(std::uint32_t c) {
    return c <= 0x10FFFF && !IsSurrogate(c);
}

// The code of a wide character; wchar_t is signed here, so a negative one lands above U+10FFFF
// and counts as no character.
constexpr std::uint32_t CodeOf(wchar_t c) {
    return static_cast<std::uint32_t>(c);
}

// ---- UTF-8 --------------------------------------------------------------------------------

// Appends c, or `replacement` (a scalar value) when c is none; false when it was replaced.
bool AppendUtf8(std::string& out, std::uint32_t c, char32_t replacement = kReplacementChar);
// The same for every character of the text; false when any was replaced.
bool AppendUtf8(std::string& out, std::wstring_view text, char32_t replacement = kReplacementChar);

// One sequence at s[pos], strictly: no overlong form, no surrogate, nothing above U+10FFFF, no
// sequence cut off by the end. Advances pos past it; false (pos unchanged) when malformed.
bool DecodeUtf8(std::string_view s, std::size_t& pos, char32_t& c);
// The whole text under the same rules; out is left unchanged when any sequence is malformed.
bool Utf8ToWide(std::string_view bytes, std::wstring& out);

// ---- UTF-16 -------------------------------------------------------------------------------

// What the encoder writes for a surrogate code point standing alone in the wide text. Anything
// above U+10FFFF becomes U+FFFD either way.
enum class LoneSurrogates {
    Replace, // U+FFFD: the archive and the configuration store's text fields
    Keep,    // the unit itself: wide text saved as it is, halves of pairs included
};

// The one or two units of c; returns how many.
std::size_t EncodeUtf16(std::uint32_t c, char16_t (&units)[2],
                        LoneSurrogates lone = LoneSurrogates::Replace);

// Adds the text as UTF-16LE to a byte container (std::vector<std::uint8_t>, std::string ...),
// zero characters included.
template <class Bytes>
void AppendUtf16Le(Bytes& out, std::wstring_view text,
                   LoneSurrogates lone = LoneSurrogates::Replace) {
    for (wchar_t wc : text) {
        char16_t units[2];
        const std::size_t n = EncodeUtf16(CodeOf(wc), units, lone);
        for (std::size_t i = 0; i < n; ++i) {
            AppendLe(out, static_cast<std::uint16_t>(units[i]));
        }
    }
}

// UTF-16LE units (bytes.size() / 2 of them) as wide text, ending at the first zero unit. A
// pair becomes one character; half of a pair standing alone becomes U+FFFD.
std::wstring Utf16LeToWide(std::span<const std::uint8_t> bytes);

} // namespace codec
