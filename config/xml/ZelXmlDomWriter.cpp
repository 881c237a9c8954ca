#include "config/xml/ZelXmlDomWriter.h"

CZelXmlDomWriter::CZelXmlDomWriter(std::wstring name) : CZelXmlWriter(std::move(name)) {}

CZelXmlDomWriter::~CZelXmlDomWriter() = default;

bool CZelXmlDomWriter::Open(const std::wstring& path, std::wstring_view rootName) {
    m_elements.clear();
    if (!CZelXmlWriter::Open(path, rootName) || !m_doc.Create(rootName)) {
        return false;
    }
    m_elements.push_back(m_doc.GetRoot());
    return CZelXmlWriter::BeginElement(rootName);
}

bool CZelXmlDomWriter::Close() {
    if (!m_doc.IsOpen()) {
        return false;
    }
    const bool ended = CZelXmlWriter::Close();
    const bool saved = m_doc.Save(GetPath());
    m_doc.Close();
    m_elements.clear();
    return ended && saved;
}

bool CZelXmlDomWriter::BeginElement(std::wstring_view name) {
    XmlNode element;
    if (!Innermost() || !m_doc.BeginChildElement(Innermost(), name, element)) {
        return false;
    }
    m_elements.push_back(element);
    return CZelXmlWriter::BeginElement(name);
}

bool CZelXmlDomWriter::EndElement() {
    if (m_elements.empty() || GetOpenCount() == 0) {
        return CZelXmlWriter::EndElement();
    }
    const bool hadChildren = (InnermostFlag() & kHasChildren) != 0;
    const XmlNode element = m_elements.back();
    m_elements.pop_back();
    CZelXmlWriter::EndElement();
    return m_doc.EndChildElement(element, hadChildren);
}

bool CZelXmlDomWriter::WriteAttribute(std::wstring_view name, std::wstring_view text) {
    return m_doc.SetAttribute(Innermost(), name, text);
}

bool CZelXmlDomWriter::WriteText(std::wstring_view text) {
    XmlNode node;
    return m_doc.CreateChild(Innermost(), XmlNodeType::Text, {}, node) &&
           m_doc.SetNodeValue(node, text, false);
}

bool CZelXmlDomWriter::WriteBinaryElement(std::wstring_view name, const void* bytes,
                                          std::size_t length) {
    if ((!bytes && length > 0) || !BeginElement(name)) {
        return false;
    }
    const bool ok = m_doc.SetBinaryValue(Innermost(), bytes, length);
    return EndElement() && ok;
}
