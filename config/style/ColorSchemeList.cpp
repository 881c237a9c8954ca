#include "config/style/ColorSchemeList.h"

#include <cstddef>

CColorScheme* CColorSchemeList::GetAt(int i) {
    if (i < 0 || i >= GetSize()) {
        return nullptr;
    }
    return m_schemes[static_cast<std::size_t>(i)].get();
}

const CColorScheme* CColorSchemeList::GetAt(int i) const {
    if (i < 0 || i >= GetSize()) {
        return nullptr;
    }
    return m_schemes[static_cast<std::size_t>(i)].get();
}

int CColorSchemeList::Add(std::unique_ptr<CColorScheme> scheme) {
    if (!scheme) {
        return -1;
    }
    m_schemes.push_back(std::move(scheme));
    return GetSize() - 1;
}

int CColorSchemeList::Add(const CColorScheme& scheme) {
    return Add(std::make_unique<CColorScheme>(scheme));
}

bool CColorSchemeList::RemoveAt(int i) {
    if (i < 0 || i >= GetSize()) {
        return false;
    }
    m_schemes.erase(m_schemes.begin() + i);
    return true;
}

int CColorSchemeList::Find(const CColorScheme& scheme) const {
    for (int i = 0; i < GetSize(); ++i) {
        if (m_schemes[static_cast<std::size_t>(i)]->Equals(scheme)) {
            return i;
        }
    }
    return -1;
}

void CColorSchemeList::CopyFrom(const CColorSchemeList& other) {
    if (&other == this) {
        return;
    }
    RemoveAll();
    for (const auto& scheme : other.m_schemes) {
        Add(*scheme);
    }
}
