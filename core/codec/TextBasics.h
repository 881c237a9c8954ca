#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// The small text helpers every layer needs: blanks and trimming, case without regard to the
// process locale, hexadecimal digits. Each set of blanks and each case rule is one the
// program's readers and stores use; they differ on purpose, so the caller names the one it
// keeps.
namespace codec {

// The character types of the program's text; the templates below take single characters, so
// that a string argument goes to the string overloads.
template <class Ch>
concept Character = std::is_same_v<Ch, char> || std::is_same_v<Ch, wchar_t> ||
    std::is_same_v<Ch, char8_t> || std::is_same_v<Ch, char16_t> || std::is_same_v<Ch, char32_t>;

// ---- blanks -------------------------------------------------------------------------------

enum class Blanks {
    SpaceTab,         // ' ' and tab: fields of a line
    SpaceTabLineEnds, // and CR, LF: values of a line that may still carry its end
    CSpace,           // and VT, FF: what isspace() takes in the "C" locale
    CSpaceNoBreak,    // and U+00A0, the no-break space some locales group digits with
};

template <Character Ch> constexpr bool IsBlank(Ch c, Blanks set) {
    switch (c) {
    case Ch(' '):
    case Ch('\t'):
        return true;
    case Ch('\r'):
    case Ch('\n'):
        return set != Blanks::SpaceTab;
    case Ch('\v'):
    case Ch('\f'):
        return set == Blanks::CSpace || set == Blanks::CSpaceNoBreak;
    default:
        return set == Blanks::CSpaceNoBreak && sizeof(Ch) > 1 &&
               static_cast<std::uint32_t>(c) == 0xA0;
    }
}

// The text without the blanks of the set at either end.
template <Character Ch>
constexpr std::basic_string_view<Ch> Trim(std::basic_string_view<Ch> text, Blanks set) {
    while (!text.empty() && IsBlank(text.front(), set)) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back(), set)) {
        text.remove_suffix(1);
    }
    return text;
}

constexpr std::wstring_view Trim(std::wstring_view text, Blanks set) {
    return Trim<wchar_t>(text, set);
}

// ---- case ---------------------------------------------------------------------------------

// A-Z and a-z only; protocol words, record codes and file headers are ASCII.
template <Character Ch> constexpr Ch AsciiLower(Ch c) {
    return (c >= Ch('A') && c <= Ch('Z')) ? static_cast<Ch>(c - Ch('A') + Ch('a')) : c;
}

template <Character Ch> constexpr Ch AsciiUpper(Ch c) {
    return (c >= Ch('a') && c <= Ch('z')) ? static_cast<Ch>(c - Ch('a') + Ch('A')) : c;
}

std::string AsciiUpper(std::string_view text);
std::wstring AsciiUpper(std::wstring_view text);

bool EqualsNoCaseAscii(std::string_view a, std::string_view b);
bool EqualsNoCaseAscii(std::wstring_view a, std::wstring_view b);

// A fixed fold to lower case that no locale and no library version can change: ASCII, the
// Latin-1 capitals, Latin Extended-A, Greek and Cyrillic. Names that a file keeps apart by
// it (the registry's keys and values) stay apart on every machine.
std::uint32_t FoldFixed(std::uint32_t c);
std::wstring FoldFixed(std::wstring_view text);
bool EqualsNoCaseFixed(std::wstring_view a, std::wstring_view b);

// Unicode's simple case mapping as the C.UTF-8 locale has it, whatever the process locale
// says (Qt sets that from the environment); ASCII only where the system has no C.UTF-8.
wchar_t UnicodeLower(wchar_t c);
wchar_t UnicodeUpper(wchar_t c);
std::wstring UnicodeUpper(std::wstring_view text);
bool EqualsNoCaseUnicode(std::wstring_view a, std::wstring_view b);
// The order of two texts by that mapping (-1, 0, 1), a prefix before the longer text: lists
// sorted by name come out the same in every process locale.
int CompareNoCaseUnicode(std::wstring_view a, std::wstring_view b);

// Upper case under the process locale (towupper), as the settings readers have always taken
// their unit and zone keys.
std::wstring UpperInProcessLocale(std::wstring_view text);

// ---- control characters -------------------------------------------------------------------

// The C0 controls, DEL, the C1 controls and the Unicode line and paragraph separators: what
// may end a line of a record or begin another, and is never part of a name.
template <Character Ch> constexpr bool IsControlChar(Ch c) {
    const auto u = static_cast<std::uint32_t>(c);
    if (u < 0x20 || u == 0x7F) {
        return true;
    }
    return sizeof(Ch) > 1 && ((u >= 0x80 && u <= 0x9F) || u == 0x2028 || u == 0x2029);
}

// The text with every control character replaced by a blank: a text from the settings, a
// device or a task that goes into a line of a record (an IGC log, a declaration) stays one
// field of that line.
std::wstring BlankControls(std::wstring_view text);

// Whether the text holds an ASCII digit. The number parsers read whatever digits they find and
// a typed text without a single one as 0: the fields the pilot types into refuse such a text
// instead.
constexpr bool HasDigit(std::wstring_view text) {
    for (const wchar_t c : text) {
        if (c >= L'0' && c <= L'9') {
            return true;
        }
    }
    return false;
}

// ---- hexadecimal --------------------------------------------------------------------------

// 0-15 for '0'-'9', 'A'-'F', 'a'-'f'; -1 for anything else.
template <Character Ch> constexpr int HexDigitValue(Ch c) {
    if (c >= Ch('0') && c <= Ch('9')) {
        return static_cast<int>(c - Ch('0'));
    }
    if (c >= Ch('A') && c <= Ch('F')) {
        return static_cast<int>(c - Ch('A')) + 10;
    }
    if (c >= Ch('a') && c <= Ch('f')) {
        return static_cast<int>(c - Ch('a')) + 10;
    }
    return -1;
}

// The digit of the low four bits of value.
constexpr char HexDigitLower(unsigned value) {
    return "0123456789abcdef"[value & 0xF];
}

// `digits` lower-case digits of the value, leading zeros included, most significant first.
void AppendHexLower(std::string& out, std::uint64_t value, int digits);

} // namespace codec
