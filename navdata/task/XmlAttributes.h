#pragma once

#include <string>
#include <string_view>

// The attributes of one XML element, as the navigation data reads and writes them. The XML
// document layer lives above the navigation data (with the settings); its element readers and
// writers hand an element to a zone or a task point through these two interfaces, and the
// value texts follow the conversions below, so that a value reads back as it was written
// whichever side wrote it.

// The attribute half of an element being written.
class CXmlAttributeWriter {
public:
    virtual ~CXmlAttributeWriter() = default;
    // Adds name="value" to the element; false when it could not be written.
    virtual bool WriteAttribute(std::wstring_view name, std::wstring_view value) = 0;
};

// The attributes of an element that has been read.
class CXmlAttributeReader {
public:
    virtual ~CXmlAttributeReader() = default;
    // The attribute's text (as decoded from the document); false when the element has none of
    // that name.
    virtual bool GetAttribute(std::wstring_view name, std::wstring& value) const = 0;
};

// Booleans are written as -1 and 0.
std::wstring XmlBoolText(bool value);
// Fifteen significant digits, as the platform's conversion of doubles to text gives them
// ("%.15g": 47.5, 1e-05), with '.' whatever the locale; empty for a value that is not finite.
std::wstring XmlDoubleText(double value);
// -1, 1 or any other non-zero number and "true" are true, 0 and "false" false (case and
// surrounding blanks ignored); false, value untouched, for any other text.
bool XmlTextToBool(std::wstring_view text, bool& value);
// A finite decimal number (sign, point and exponent allowed, surrounding blanks ignored);
// false, value untouched, for any other text.
bool XmlTextToDouble(std::wstring_view text, double& value);

// The attribute as a number (XmlTextToDouble), or defaultValue when the element has none or
// its text is no number.
double XmlDoubleAttribute(const CXmlAttributeReader& element, std::wstring_view name,
                          double defaultValue);
// The attribute as a boolean (XmlTextToBool), or false when the element has none or its text
// is no boolean.
bool XmlBoolAttribute(const CXmlAttributeReader& element, std::wstring_view name);
