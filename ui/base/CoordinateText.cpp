/*
 * Screens typed text by its characters alone, without parsing it, so a text that passes can still
 * be out of range or oddly ordered.
 */
#include "ui/base/CoordinateText.h"

#include "core/codec/TextBasics.h"

bool LooksLikeCoordinate(std::wstring_view text, bool latitude) {
    text = codec::Trim(text, codec::Blanks::CSpaceNoBreak);
    if (text.empty()) {
        return false;
    }
    const wchar_t first = codec::AsciiUpper(text.front());
    if (first == (latitude ? L'N' : L'E') || first == (latitude ? L'S' : L'W')) {
        // After the letter the parser reads only parts that end in their mark: "N47.5" would
        // be 0 degrees.
        text.remove_prefix(1);
        if (text.find(L'\u00B0') == std::wstring_view::npos) {
            return false;
        }
    }
    // Marks alone are not enough: "-" or "N°" passes the character test below but has no digit and
    // is refused.
    bool digit = false;
    for (const wchar_t c : text) {
        if (c >= L'0' && c <= L'9') {
            digit = true;
        } else if (!(c == L'.' || c == L' ' || c == L'\u00B0' || c == L'\'' || c == L'"' ||
                     c == L'-' || c == L'+')) {
            return false;
        }
    }
    return digit;
}
