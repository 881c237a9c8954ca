#pragma once

#include "core/text/StrList.h"

#include <string>
#include <string_view>

// Name=value pairs and their key=value text, the form in which the program and the driver
// plug-ins exchange requests and answers, and in which the settings keep option texts.
//
// Text form: items name=value separated by ';' or by any control character (so CR LF lines
// work); an item may be wrapped in double quotes, a double quote inside written twice.
// Reading splits an item at its first '=' and trims white space from name and value (an
// item without '=' is a name with the empty value). Writing quotes an item only when it
// holds a double quote, a ';' or a control character; spaces and '=' never cause quoting.
// Both sides of the driver interface build and parse these texts with this class.
class CNameValueList {
public:
    CNameValueList();
    explicit CNameValueList(std::wstring_view text);
    explicit CNameValueList(const wchar_t* text);
    CNameValueList(const CNameValueList& other);
    CNameValueList& operator=(const CNameValueList& other);

    // Replaces all pairs by those of a key=value text (pairs stay in text order; duplicate
    // names stay separate pairs).
    void SetText(std::wstring_view text);
    std::wstring GetText() const;

    void Clear();
    int GetCount() const { return m_names.GetCount(); }
    std::wstring GetNameAt(int index) const { return m_names.GetSafe(index); }
    std::wstring GetValueAt(int index) const { return m_values.GetSafe(index); }
    // The first pair whose name equals name without regard to case, -1.
    int IndexOfName(std::wstring_view name) const { return m_names.IndexOf(name); }
    // The value of the first pair with that name, the default when there is none.
    std::wstring GetValue(std::wstring_view name, std::wstring_view defaultValue = {}) const;
    // Replaces the value of the first pair with that name, or appends the pair.
    void SetValue(std::wstring_view name, std::wstring_view value);

private:
    CStrList m_names;
    CStrList m_values;
};
