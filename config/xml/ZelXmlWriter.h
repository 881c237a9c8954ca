#pragma once

#include "config/xml/Utf8Converter.h"
#include "core/base/ZelBase.h"
#include "core/text/TextConverter.h"
#include "navdata/task/XmlAttributes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Writes an XML file element by element: Open with the root, then BeginElement, attributes and
// text, EndElement, and Close, which ends what is still open and stores the file. The base
// keeps the names of the open elements and, for each, whether it has child elements; the two
// kinds write through a document (CZelXmlDomWriter) or straight as indented text
// (CZelXmlFastWriter, the one the program uses).
//
// Element and attribute names must be XML names (a call with another name fails and writes
// nothing); texts and attribute values may hold anything: characters XML cannot hold are
// dropped and the rest is escaped, so every file written is well-formed. Numbers and booleans
// are written with the English (United States) conventions ("." as decimal point, -1 and 0).
// A writer is the attribute writer of its innermost open element, so a zone or task point
// writes its attributes straight into it.
class CZelXmlWriter : public CZelBase, public CXmlAttributeWriter {
public:
    // Bit 0 of an element's flag: it has child elements.
    static constexpr std::uint8_t kHasChildren = 1;

    explicit CZelXmlWriter(std::wstring name);
    ~CZelXmlWriter() override;

    // Starts the file at the path with the root element. False for an empty path.
    virtual bool Open(const std::wstring& path, std::wstring_view rootName);
    // Ends the elements still open (the root included).
    virtual bool Close();
    virtual bool BeginElement(std::wstring_view name);
    // Ends the innermost open element, which becomes the one closed last. With none open,
    // fails and leaves the closed name empty and its flag 1.
    virtual bool EndElement();
    // An attribute of the innermost open element.
    bool WriteAttribute(std::wstring_view name, std::wstring_view text) override = 0;
    virtual bool WriteText(std::wstring_view text) = 0;
    // An element holding the bytes in base64, marked "bin.base64".
    virtual bool WriteBinaryElement(std::wstring_view name, const void* bytes,
                                    std::size_t length) = 0;

    bool WriteIntAttribute(std::wstring_view name, std::int32_t value);
    bool WriteDoubleAttribute(std::wstring_view name, double value);
    bool WriteBoolAttribute(std::wstring_view name, bool value);
    // BeginElement, WriteText, EndElement.
    bool WriteTextElement(std::wstring_view name, std::wstring_view text);
    bool WriteIntElement(std::wstring_view name, std::int32_t value);
    bool WriteDoubleElement(std::wstring_view name, double value);
    bool WriteBoolElement(std::wstring_view name, bool value);

    const std::wstring& GetPath() const { return m_path; }
    std::size_t GetOpenCount() const { return m_names.size(); }
    const std::wstring& GetClosedName() const { return m_closedName; }
    std::uint8_t GetClosedFlag() const { return m_closedFlag; }

protected:
    // The flag of the innermost open element (0 with none).
    std::uint8_t InnermostFlag() const { return m_flags.empty() ? 0 : m_flags.back(); }
    CUtf8Converter& Converter() { return m_cvt; }

private:
    std::wstring m_path;
    CUtf8Converter m_cvt{L"XmlCvt"};
    CTextConverter m_values;
    std::vector<std::wstring> m_names;
    std::vector<std::uint8_t> m_flags;
    std::wstring m_closedName;
    std::uint8_t m_closedFlag = 0;
};
