#include "navdata/task/XmlAttributes.h"

#include "core/codec/TextBasics.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// The text as ASCII bytes; false when it holds any other character (no number does).
bool ToAscii(std::wstring_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c <= 0 || c > 0x7F) {
            return false;
        }
        out.push_back(static_cast<char>(c));
    }
    return true;
}

} // namespace

std::wstring XmlBoolText(bool value) {
    return value ? L"-1" : L"0";
}

std::wstring XmlDoubleText(double value) {
    if (!std::isfinite(value)) {
        return {};
    }
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::wstring(buffer, result.ptr);
}

bool XmlTextToBool(std::wstring_view text, bool& value) {
    const std::wstring_view t = codec::Trim(text, codec::Blanks::SpaceTabLineEnds);
    if (codec::EqualsNoCaseAscii(t, L"true")) {
        value = true;
        return true;
    }
    if (codec::EqualsNoCaseAscii(t, L"false")) {
        value = false;
        return true;
    }
    double number = 0.0;
    if (!XmlTextToDouble(t, number)) {
        return false;
    }
    value = number != 0.0;
    return true;
}

bool XmlTextToDouble(std::wstring_view text, double& value) {
    std::string ascii;
    if (!ToAscii(codec::Trim(text, codec::Blanks::SpaceTabLineEnds), ascii) || ascii.empty()) {
        return false;
    }
    // from_chars takes no '+'; a leading one is allowed in XML numbers.
    const char* begin = ascii.data();
    const char* end = begin + ascii.size();
    if (*begin == '+') {
        ++begin;
        if (begin == end || *begin == '-') {
            return false;
        }
    }
    double number = 0.0;
    const auto result = std::from_chars(begin, end, number, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(number)) {
        return false;
    }
    value = number;
    return true;
}

double XmlDoubleAttribute(const CXmlAttributeReader& element, std::wstring_view name,
                          double defaultValue) {
    std::wstring text;
    double value = defaultValue;
    if (element.GetAttribute(name, text)) {
        XmlTextToDouble(text, value);
    }
    return value;
}

bool XmlBoolAttribute(const CXmlAttributeReader& element, std::wstring_view name) {
    std::wstring text;
    bool value = false;
    if (element.GetAttribute(name, text)) {
        XmlTextToBool(text, value);
    }
    return value;
}
