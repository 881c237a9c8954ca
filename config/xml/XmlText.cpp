#include "config/xml/XmlText.h"

#include "core/codec/TextBasics.h"
#include "core/codec/Unicode.h"
#include "core/text/TextConverter.h"

#include <utility>

namespace xml {

namespace {

struct Range {
    std::uint32_t lo;
    std::uint32_t hi;
};

// NameStartChar of XML 1.0 (fifth edition), "_" and ":" included.
constexpr Range kNameStart[] = {
    {':', ':'},       {'A', 'Z'},       {'_', '_'},       {'a', 'z'},
    {0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},
    {0x37F, 0x1FFF},  {0x200C, 0x200D}, {0x2070, 0x218F}, {0x2C00, 0x2FEF},
    {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF},
};
// What NameChar adds.
constexpr Range kNameMore[] = {
    {'-', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040},
};

template <std::size_t N> bool InRanges(std::uint32_t c, const Range (&ranges)[N]) {
    for (const Range& r : ranges) {
        if (c >= r.lo && c <= r.hi) {
            return true;
        }
    }
    return false;
}

// Calls put(c) for each character XML can hold, a surrogate pair as its one character.
template <class Put> void ForEachXmlChar(std::wstring_view text, Put&& put) {
    for (std::size_t i = 0; i < text.size();) {
        const std::uint32_t c = codec::NextCodePoint(text, i);
        if (IsXmlChar(c)) {
            put(c);
        }
    }
}

std::wstring Escape(std::wstring_view text, bool attribute) {
    std::wstring out;
    out.reserve(text.size());
    ForEachXmlChar(text, [&](std::uint32_t c) {
        switch (c) {
        case '&':
            out += L"&amp;";
            return;
        case '<':
            out += L"&lt;";
            return;
        case '>':
            out += L"&gt;";
            return;
        case '\r':
            out += L"&#13;";
            return;
        case '"':
            if (attribute) {
                out += L"&quot;";
                return;
            }
            break;
        case '\n':
            if (attribute) {
                out += L"&#10;";
                return;
            }
            break;
        case '\t':
            if (attribute) {
                out += L"&#9;";
                return;
            }
            break;
        default:
            break;
        }
        out += static_cast<wchar_t>(c);
    });
    return out;
}

} // namespace

bool IsXmlName(std::wstring_view name) {
    if (name.empty() || !InRanges(codec::CodeOf(name[0]), kNameStart)) {
        return false;
    }
    for (wchar_t wc : name.substr(1)) {
        const std::uint32_t c = codec::CodeOf(wc);
        if (!InRanges(c, kNameStart) && !InRanges(c, kNameMore)) {
            return false;
        }
    }
    return true;
}

std::wstring CleanXmlText(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    ForEachXmlChar(text, [&](std::uint32_t c) { out += static_cast<wchar_t>(c); });
    return out;
}

std::wstring EscapeXmlText(std::wstring_view text) {
    return Escape(text, false);
}

std::wstring EscapeXmlAttribute(std::wstring_view text) {
    return Escape(text, true);
}

std::wstring Base64Encode(const void* bytes, std::size_t count) {
    std::wstring text;
    if (!CTextConverter().Base64Encode(bytes, count, text,
                                       CTextConverter::Base64Alphabet::Standard)) {
        text.clear();
    }
    return text;
}

bool Base64Decode(std::wstring_view text, std::vector<std::uint8_t>& out) {
    std::wstring packed;
    packed.reserve(text.size());
    for (wchar_t c : text) {
        if (!codec::IsBlank(c, codec::Blanks::CSpace)) {
            packed += c;
        }
    }
    return CTextConverter().Base64Decode(packed, out, CTextConverter::Base64Alphabet::Standard);
}

} // namespace xml
