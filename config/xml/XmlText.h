#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The rules every XML text of the program follows, shared by the document and the writers, so
// that each file written is well-formed whatever the user typed into a name or a description.
namespace xml {

// A character XML 1.0 can hold: tab, LF, CR, U+0020-U+D7FF, U+E000-U+FFFD, U+10000-U+10FFFF.
// Every other control character (and a half of a surrogate pair) is dropped from written text.
constexpr bool IsXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// An element or attribute name as XML 1.0 defines it (prefixes such as "dt:" included).
bool IsXmlName(std::wstring_view name);

// The text with what XML cannot hold dropped; a surrogate pair becomes its one character.
std::wstring CleanXmlText(std::wstring_view text);
// Element content: as CleanXmlText, with "&", "<", ">" and CR as references, so that the text
// reads back unchanged (a parser would turn a bare CR LF into LF).
std::wstring EscapeXmlText(std::wstring_view text);
// An attribute value between double quotes: as EscapeXmlText, with the double quote and also
// LF and tab as references (a parser turns bare ones into blanks).
std::wstring EscapeXmlAttribute(std::wstring_view text);

// Base64 of "bin.base64" elements: the usual alphabet of RFC 4648 ("+", "/", "=" padding).
std::wstring Base64Encode(const void* bytes, std::size_t count);
// Blanks and line breaks between the characters are skipped, as desktop tools wrap long
// values. False for any other character outside the alphabet.
bool Base64Decode(std::wstring_view text, std::vector<std::uint8_t>& out);

} // namespace xml
