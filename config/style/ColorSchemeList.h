#pragma once

#include "config/style/ColorScheme.h"

#include <memory>
#include <vector>

// The named terrain colour schemes of the settings (group "AltClrSchemes"). The list owns its
// schemes: emptying or destroying it destroys them.
class CColorSchemeList {
public:
    CColorSchemeList() = default;
    CColorSchemeList(const CColorSchemeList&) = delete;
    CColorSchemeList& operator=(const CColorSchemeList&) = delete;

    int GetSize() const { return static_cast<int>(m_schemes.size()); }
    bool IsEmpty() const { return m_schemes.empty(); }
    // The scheme at i, or null outside the list.
    CColorScheme* GetAt(int i);
    const CColorScheme* GetAt(int i) const;
    // Takes the scheme (null is ignored, -1); returns its index.
    int Add(std::unique_ptr<CColorScheme> scheme);
    // Appends a copy; returns its index.
    int Add(const CColorScheme& scheme);
    // Destroys the scheme at i; false outside the list.
    bool RemoveAt(int i);

    // Index of the first scheme that Equals scheme (names are not compared), or -1.
    int Find(const CColorScheme& scheme) const;
    // Destroys every scheme and empties the list.
    void RemoveAll() { m_schemes.clear(); }
    // Replaces the contents by copies of the other list's schemes.
    void CopyFrom(const CColorSchemeList& other);

private:
    std::vector<std::unique_ptr<CColorScheme>> m_schemes;
};
