#include "config/xml/ZelXmlDomReader.h"

CZelXmlDomReader::CZelXmlDomReader(std::wstring name) : CZelXmlReader(std::move(name)) {}

CZelXmlDomReader::~CZelXmlDomReader() = default;

bool CZelXmlDomReader::ReadRootTag(const std::wstring& path, std::wstring& text) {
    text.clear();
    if (!m_own) {
        m_own = std::make_unique<CZelXmlDoc>(L"XmlDomReader_Doc");
    }
    m_own->Close();
    if (!m_own->Load(path)) {
        return false;
    }
    text = m_own->GetRootName();
    return true;
}
