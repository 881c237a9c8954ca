#pragma once

#include "config/xml/XmlDocMessages.h"

// The XML document's save errors in the program: an error message box on the user-interface
// thread; on any other thread the interface's own body (the standard error). Installed once at
// start-up with Installed<XmlDocMessages>::Install.
class ProgramXmlDocMessages : public XmlDocMessages {
public:
    void ShowError(std::wstring_view text) override;
};
