#pragma once

#include "config/xml/Utf8Converter.h"
#include "config/xml/ZelXmlReader.h"

#include <cstdint>
#include <memory>

// Tells a file's root element without parsing it: reads the file through a buffer of
// kBufferSize bytes up to the first tag that is neither a declaration, a processing
// instruction nor a comment, and gives that tag's text between "<" and ">", attributes
// included, decoded from UTF-8. A file is a profile when the text is exactly "CONFIG".
class CZelXmlFastReader : public CZelXmlReader {
public:
    static constexpr int kBufferSize = 10240;

    explicit CZelXmlFastReader(std::wstring name = L"XmlFastReader");
    ~CZelXmlFastReader() override;

    // False when the file cannot be opened, ends before such a tag, or when the tag being
    // collected outgrows the buffer, or its text is no UTF-8.
    bool ReadRootTag(const std::wstring& path, std::wstring& text) override;

private:
    CUtf8Converter m_cvt{L"cvt"};
    std::unique_ptr<std::uint8_t[]> m_buffer; // made on first use
};
