#include "core/text/NameValueList.h"

#include "core/codec/TextBasics.h"

namespace {

constexpr wchar_t kQuote = L'"';
constexpr wchar_t kSeparator = L';';

std::wstring Trim(std::wstring_view s) {
    return std::wstring(codec::Trim(s, codec::Blanks::CSpace));
}

} // namespace

CNameValueList::CNameValueList()
    : m_names(true, CStrList::DupAccept, kQuote, kSeparator, true),
      m_values(true, CStrList::DupAccept, kQuote, kSeparator, true) {}

CNameValueList::CNameValueList(std::wstring_view text) : CNameValueList() {
    SetText(text);
}

CNameValueList::CNameValueList(const wchar_t* text) : CNameValueList() {
    if (text) {
        SetText(text);
    }
}

CNameValueList::CNameValueList(const CNameValueList& other) : CNameValueList() {
    m_names.Copy(other.m_names);
    m_values.Copy(other.m_values);
}

CNameValueList& CNameValueList::operator=(const CNameValueList& other) {
    if (this != &other) {
        m_names.Copy(other.m_names);
        m_values.Copy(other.m_values);
    }
    return *this;
}

void CNameValueList::Clear() {
    m_names.Clear();
    m_values.Clear();
}

void CNameValueList::SetText(std::wstring_view text) {
    Clear();
    CStrList items(true, CStrList::DupAccept, kQuote, kSeparator, true);
    items.SetDelimitedText(text, true, 0);
    for (int i = 0; i < items.GetCount(); ++i) {
        const std::wstring& item = items.GetAt(i);
        const std::size_t eq = item.find(L'=');
        if (eq == std::wstring::npos) {
            m_names.Add(Trim(item));
            m_values.Add(std::wstring());
        } else {
            m_names.Add(Trim(std::wstring_view(item).substr(0, eq)));
            m_values.Add(Trim(std::wstring_view(item).substr(eq + 1)));
        }
    }
}

std::wstring CNameValueList::GetText() const {
    CStrList items(true, CStrList::DupAccept, kQuote, kSeparator, true);
    for (int i = 0; i < GetCount(); ++i) {
        items.Add(m_names.GetAt(i) + L'=' + m_values.GetAt(i));
    }
    return items.GetDelimitedText(true);
}

std::wstring CNameValueList::GetValue(std::wstring_view name,
                                      std::wstring_view defaultValue) const {
    const int i = IndexOfName(name);
    return i < 0 ? std::wstring(defaultValue) : m_values.GetAt(i);
}

void CNameValueList::SetValue(std::wstring_view name, std::wstring_view value) {
    const int i = IndexOfName(name);
    if (i < 0) {
        m_names.Add(std::wstring(name));
        m_values.Add(std::wstring(value));
    } else {
        m_values.SetAt(i, std::wstring(value));
    }
}
