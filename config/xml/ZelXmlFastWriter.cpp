#include "config/xml/ZelXmlFastWriter.h"

#include "config/xml/XmlText.h"

#include <algorithm>

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr std::string_view kLineEnd = "\r\n";

} // namespace

CZelXmlFastWriter::CZelXmlFastWriter(std::wstring name) : CZelXmlWriter(std::move(name)) {}

CZelXmlFastWriter::~CZelXmlFastWriter() {
    // Not closed: the file is not complete, and the previous one stays.
    if (m_open) {
        m_buffer.Abandon();
    }
}

bool CZelXmlFastWriter::Open(const std::wstring& path, std::wstring_view rootName) {
    if (m_open) {
        m_buffer.Abandon();
        m_open = false;
    }
    if (!CZelXmlWriter::Open(path, rootName) ||
        !m_buffer.OpenFile(path, CWriteBuffer::FileMode::Atomic)) {
        return false;
    }
    return Start(rootName);
}

bool CZelXmlFastWriter::OpenMemory(std::wstring_view rootName) {
    if (m_open) {
        m_buffer.Abandon();
        m_open = false;
    }
    if (!CZelXmlWriter::Open(L"memory", rootName) || !m_buffer.OpenMemory()) {
        return false;
    }
    return Start(rootName);
}

bool CZelXmlFastWriter::Start(std::wstring_view rootName) {
    m_open = true;
    m_bytes = 0;
    m_text.clear();
    m_attributes.clear();
    m_startTagOpen = false;
    Put(kDeclaration);
    if (!BeginElement(rootName)) {
        m_buffer.Abandon();
        m_open = false;
        return false;
    }
    return true;
}

bool CZelXmlFastWriter::Close() {
    if (!m_open) {
        return false;
    }
    bool ok = CZelXmlWriter::Close();
    if (m_bytes > 0) {
        Put(kLineEnd);
    }
    if (!m_buffer.IsFileMode()) {
        m_text = m_buffer.GetText();
    }
    ok = m_buffer.Close() && ok;
    m_open = false;
    return ok;
}

void CZelXmlFastWriter::Put(std::string_view utf8) {
    m_buffer.WriteA(utf8.data(), static_cast<int>(utf8.size()));
    m_bytes += utf8.size();
}

void CZelXmlFastWriter::PutWide(std::wstring_view text) {
    Converter().WideToUtf8(text, m_utf8);
    Put(m_utf8);
}

void CZelXmlFastWriter::EndStartTag() {
    if (m_startTagOpen) {
        Put(">");
        m_startTagOpen = false;
        m_attributes.clear();
    }
}

bool CZelXmlFastWriter::BeginElement(std::wstring_view name) {
    if (!m_open || !xml::IsXmlName(name)) {
        return false;
    }
    EndStartTag();
    Put(kLineEnd);
    // One tab per element already open: the root stands at the left margin.
    Put(std::string(GetOpenCount(), '\t'));
    Put("<");
    PutWide(name);
    m_startTagOpen = true;
    return CZelXmlWriter::BeginElement(name);
}

bool CZelXmlFastWriter::EndElement() {
    if (!m_open || GetOpenCount() == 0) {
        return CZelXmlWriter::EndElement();
    }
    const bool hadChildren = (InnermostFlag() & kHasChildren) != 0;
    EndStartTag();
    if (hadChildren) {
        Put(kLineEnd);
        Put(std::string(GetOpenCount() - 1, '\t'));
    }
    CZelXmlWriter::EndElement();
    Put("</");
    PutWide(GetClosedName());
    Put(">");
    return true;
}

bool CZelXmlFastWriter::WriteAttribute(std::wstring_view name, std::wstring_view text) {
    if (!m_open || !m_startTagOpen || !xml::IsXmlName(name) ||
        std::find(m_attributes.begin(), m_attributes.end(), name) != m_attributes.end()) {
        return false;
    }
    m_attributes.emplace_back(name);
    Put(" ");
    PutWide(name);
    Put("=\"");
    PutWide(xml::EscapeXmlAttribute(text));
    Put("\"");
    return true;
}

bool CZelXmlFastWriter::WriteText(std::wstring_view text) {
    if (!m_open || !m_startTagOpen) {
        return false;
    }
    EndStartTag();
    PutWide(xml::EscapeXmlText(text));
    return true;
}

bool CZelXmlFastWriter::WriteBinaryElement(std::wstring_view name, const void* bytes,
                                           std::size_t length) {
    if ((!bytes && length > 0) || !BeginElement(name)) {
        return false;
    }
    const bool ok = WriteAttribute(L"xmlns:dt", L"urn:schemas-microsoft-com:datatypes") &&
                    WriteAttribute(L"dt:dt", L"bin.base64") &&
                    WriteText(xml::Base64Encode(bytes, length));
    return EndElement() && ok;
}
