#pragma once

#include <memory>
#include <string>
#include <string_view>

// One text of a waypoint record: the process-wide shared empty string, a text in the
// container's string block (the file readers keep every text of a file in one block), or a
// heap copy of its own. The record never frees a text of the block; its own copy goes with it.
class CWpText {
public:
    CWpText();
    CWpText(const CWpText&) = delete;
    CWpText& operator=(const CWpText&) = delete;

    const wchar_t* c_str() const { return m_text; }
    std::wstring_view View() const { return m_text; }
    bool IsEmpty() const { return m_text[0] == L'\0'; }
    // True while the text is a heap copy of its own.
    bool IsOwn() const { return m_own != nullptr; }
    // True while the text is the shared empty string.
    bool IsSharedEmpty() const;

    // A heap copy of its own; the shared empty string for an empty text.
    void Assign(std::wstring_view text);
    // Points at a text that outlives the record (the container's string block); null is the
    // shared empty string.
    void Share(const wchar_t* text);
    // Back to the shared empty string.
    void Clear();

private:
    const wchar_t* m_text;
    std::unique_ptr<wchar_t[]> m_own;
};
