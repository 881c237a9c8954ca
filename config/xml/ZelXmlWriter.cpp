#include "config/xml/ZelXmlWriter.h"

#include "config/xml/XmlText.h"

CZelXmlWriter::CZelXmlWriter(std::wstring name) : CZelBase(std::move(name)) {}

CZelXmlWriter::~CZelXmlWriter() = default;

bool CZelXmlWriter::Open(const std::wstring& path, std::wstring_view) {
    m_path = path;
    m_names.clear();
    m_flags.clear();
    m_closedName.clear();
    m_closedFlag = 0;
    return !path.empty();
}

bool CZelXmlWriter::Close() {
    bool ok = true;
    // One call per open element, whatever each one answers.
    for (std::size_t n = m_names.size(); n > 0; --n) {
        ok = EndElement() && ok;
    }
    return ok;
}

bool CZelXmlWriter::BeginElement(std::wstring_view name) {
    if (!xml::IsXmlName(name)) {
        return false;
    }
    if (!m_flags.empty()) {
        m_flags.back() |= kHasChildren;
    }
    m_names.emplace_back(name);
    m_flags.push_back(0);
    return true;
}

bool CZelXmlWriter::EndElement() {
    if (m_names.empty()) {
        m_closedName.clear();
        m_closedFlag = 1;
        return false;
    }
    m_closedName = std::move(m_names.back());
    m_closedFlag = m_flags.back();
    m_names.pop_back();
    m_flags.pop_back();
    return true;
}

bool CZelXmlWriter::WriteIntAttribute(std::wstring_view name, std::int32_t value) {
    return WriteAttribute(name, m_values.IntToText(value));
}

bool CZelXmlWriter::WriteDoubleAttribute(std::wstring_view name, double value) {
    const std::wstring text = m_values.DoubleToText(value);
    return !text.empty() && WriteAttribute(name, text);
}

bool CZelXmlWriter::WriteBoolAttribute(std::wstring_view name, bool value) {
    return WriteAttribute(name, m_values.BoolToText(value));
}

bool CZelXmlWriter::WriteTextElement(std::wstring_view name, std::wstring_view text) {
    if (!BeginElement(name)) {
        return false;
    }
    const bool written = WriteText(text);
    return EndElement() && written;
}

bool CZelXmlWriter::WriteIntElement(std::wstring_view name, std::int32_t value) {
    return WriteTextElement(name, m_values.IntToText(value));
}

bool CZelXmlWriter::WriteDoubleElement(std::wstring_view name, double value) {
    const std::wstring text = m_values.DoubleToText(value);
    return !text.empty() && WriteTextElement(name, text);
}

bool CZelXmlWriter::WriteBoolElement(std::wstring_view name, bool value) {
    return WriteTextElement(name, m_values.BoolToText(value));
}
