#include "navdata/waypoints/WpText.h"

#include "core/text/StrBuffer.h"

#include <algorithm>

CWpText::CWpText() : m_text(CStrBuffer::EmptyString()) {}

bool CWpText::IsSharedEmpty() const {
    return m_text == CStrBuffer::EmptyString();
}

void CWpText::Assign(std::wstring_view text) {
    if (text.empty()) {
        Clear();
        return;
    }
    auto copy = std::make_unique<wchar_t[]>(text.size() + 1);
    std::copy(text.begin(), text.end(), copy.get());
    copy[text.size()] = L'\0';
    m_own = std::move(copy);
    m_text = m_own.get();
}

void CWpText::Share(const wchar_t* text) {
    m_own.reset();
    m_text = text != nullptr ? text : CStrBuffer::EmptyString();
}

void CWpText::Clear() {
    m_own.reset();
    m_text = CStrBuffer::EmptyString();
}
