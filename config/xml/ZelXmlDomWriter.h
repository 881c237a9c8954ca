#pragma once

#include "config/xml/ZelXmlDoc.h"
#include "config/xml/ZelXmlWriter.h"

#include <vector>

// Builds the file as a document (indented by text nodes the way CZelXmlDoc's
// BeginChildElement does it) and saves it at Close. Complete, but the program writes its
// files with CZelXmlFastWriter.
class CZelXmlDomWriter : public CZelXmlWriter {
public:
    explicit CZelXmlDomWriter(std::wstring name = L"XmlDomWriter");
    ~CZelXmlDomWriter() override;

    bool Open(const std::wstring& path, std::wstring_view rootName) override;
    // Ends the open elements and saves the document to the path (shown errors as
    // CZelXmlDoc::Save shows them).
    bool Close() override;
    bool BeginElement(std::wstring_view name) override;
    bool EndElement() override;
    bool WriteAttribute(std::wstring_view name, std::wstring_view text) override;
    bool WriteText(std::wstring_view text) override;
    bool WriteBinaryElement(std::wstring_view name, const void* bytes, std::size_t length) override;

    const CZelXmlDoc& GetDocument() const { return m_doc; }

private:
    XmlNode Innermost() const { return m_elements.empty() ? XmlNode() : m_elements.back(); }

    CZelXmlDoc m_doc{L"XmlDomWriter_Doc"};
    std::vector<XmlNode> m_elements; // the open elements, the root first
};
