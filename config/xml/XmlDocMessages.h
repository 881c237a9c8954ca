#pragma once

#include <string_view>

// What the XML document asks of the program above it: showing its save errors as error message
// boxes. An upward interface (core/base/Installed.h): the program installs its message boxes;
// the fall-back writes the text to the standard error.
class XmlDocMessages {
public:
    virtual ~XmlDocMessages() = default;
    virtual void ShowError(std::wstring_view text);
};
