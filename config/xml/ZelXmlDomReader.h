#pragma once

#include "config/xml/ZelXmlReader.h"

#include <memory>

// Tells a file's root element by loading the whole document into a document of its own.
class CZelXmlDomReader : public CZelXmlReader {
public:
    explicit CZelXmlDomReader(std::wstring name = L"XmlDomReader");
    ~CZelXmlDomReader() override;

    // The root element's name; false (text empty) when the file does not load.
    bool ReadRootTag(const std::wstring& path, std::wstring& text) override;

private:
    std::unique_ptr<CZelXmlDoc> m_own; // made on first use
};
