#pragma once

#include <functional>
#include <string_view>

// What the XML layer asks of the program above it. The program installs its services once at
// start-up; tests install their own to see the messages.
struct XmlServices {
    // Shows an error message box with the text. Empty: the text goes to the standard error.
    std::function<void(std::wstring_view text)> showError;
};

void SetXmlServices(XmlServices services);
const XmlServices& GetXmlServices();
// Shows the text through the installed service (or its fall-back).
void ShowXmlError(std::wstring_view text);
