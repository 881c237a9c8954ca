#include "core/codec/TextBasics.h"

#include <algorithm>
#include <cwctype>
#include <locale>
#include <stdexcept>

namespace codec {

namespace {

template <class Ch> std::basic_string<Ch> AsciiUpperOf(std::basic_string_view<Ch> text) {
    std::basic_string<Ch> out(text);
    for (Ch& c : out) {
        c = AsciiUpper(c);
    }
    return out;
}

template <class Ch> bool EqualsAscii(std::basic_string_view<Ch> a, std::basic_string_view<Ch> b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// The locale C.UTF-8, made once and never destroyed: threads may still compare names while
// the statics go away at exit. Null where the system has no such locale.
const std::locale* MakeUnicodeLocale() {
    for (const char* name : {"C.UTF-8", "C.utf8"}) {
        try {
            return new std::locale(name);
        } catch (const std::runtime_error&) {
            // not on this system: the next spelling, then ASCII
        }
    }
    return nullptr;
}

const std::ctype<wchar_t>* UnicodeCase() {
    static const std::locale* const locale = MakeUnicodeLocale();
    static const std::ctype<wchar_t>* const facet =
        locale ? &std::use_facet<std::ctype<wchar_t>>(*locale) : nullptr;
    return facet;
}

} // namespace

std::string AsciiUpper(std::string_view text) {
    return AsciiUpperOf(text);
}

std::wstring AsciiUpper(std::wstring_view text) {
    return AsciiUpperOf(text);
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
    return EqualsAscii(a, b);
}

bool EqualsNoCaseAscii(std::wstring_view a, std::wstring_view b) {
    return EqualsAscii(a, b);
}

std::uint32_t FoldFixed(std::uint32_t c) {
    if (c < 0x80) {
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    }
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) { // Latin-1 capitals
        return c + 32;
    }
    if (c >= 0x100 && c <= 0x17F) { // Latin Extended-A: capital and small letter in pairs
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) {
            return c; // no simple pair
        }
        if (c == 0x178) {
            return 0xFF;
        }
        const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        return (c % 2 == (oddCapitals ? 1u : 0u)) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) { // Greek capitals
        return c + 32;
    }
    if (c >= 0x410 && c <= 0x42F) { // Cyrillic capitals
        return c + 32;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 80;
    }
    return c;
}

std::wstring FoldFixed(std::wstring_view text) {
    std::wstring out(text.size(), L'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[i] = static_cast<wchar_t>(FoldFixed(static_cast<std::uint32_t>(text[i])));
    }
    return out;
}

bool EqualsNoCaseFixed(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldFixed(static_cast<std::uint32_t>(a[i])) !=
            FoldFixed(static_cast<std::uint32_t>(b[i]))) {
            return false;
        }
    }
    return true;
}

wchar_t UnicodeLower(wchar_t c) {
    if (c < 128) {
        return AsciiLower(c);
    }
    const std::ctype<wchar_t>* facet = UnicodeCase();
    return facet ? facet->tolower(c) : c;
}

wchar_t UnicodeUpper(wchar_t c) {
    if (c < 128) {
        return AsciiUpper(c);
    }
    const std::ctype<wchar_t>* facet = UnicodeCase();
    return facet ? facet->toupper(c) : c;
}

std::wstring UnicodeUpper(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        c = UnicodeUpper(c);
    }
    return out;
}

bool EqualsNoCaseUnicode(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && UnicodeLower(a[i]) != UnicodeLower(b[i])) {
            return false;
        }
    }
    return true;
}

int CompareNoCaseUnicode(std::wstring_view a, std::wstring_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const wchar_t ca = UnicodeLower(a[i]);
        const wchar_t cb = UnicodeLower(b[i]);
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::wstring UpperInProcessLocale(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        c = static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c)));
    }
    return out;
}

void AppendHexLower(std::string& out, std::uint64_t value, int digits) {
    if (digits > 16) {
        out.append(static_cast<std::size_t>(digits - 16), '0');
        digits = 16;
    }
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out += HexDigitLower(static_cast<unsigned>(value >> shift));
    }
}

std::wstring BlankControls(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        if (IsControlChar(c)) {
            c = L' ';
        }
    }
    return out;
}

} // namespace codec
