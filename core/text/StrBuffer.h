#pragma once

#include "core/base/ZelBase.h"

#include <memory>
#include <string>
#include <string_view>

// An append-only pool of wide strings with a fixed capacity, filled once per load: the
// waypoint container keeps every text of a loaded file in one pool. A string that does not
// fit becomes the shared empty string; the pool never fails and never moves its strings.
class CStrBuffer : public CZelBase {
public:
    CStrBuffer(std::wstring name, int capacity);
    ~CStrBuffer() override;
    CStrBuffer(const CStrBuffer&) = delete;
    CStrBuffer& operator=(const CStrBuffer&) = delete;

    // text: 16-bit characters each holding one byte value, as the file parser gives them;
    // length < 0: up to the terminator. The bytes are converted from the system code page.
    // Returns the terminated copy in the pool, valid as long as the pool, or the shared
    // empty string when length + used >= capacity.
    const wchar_t* AddString(const char16_t* text, int length = -1);
    // A wide text as it is (no code-page conversion: the XML files hold Unicode); the same
    // capacity rule.
    const wchar_t* AddText(std::wstring_view text);

    int GetCapacity() const { return m_capacity; }
    int GetUsed() const { return m_used; }
    // The string that stands for every string that does not fit.
    static const wchar_t* EmptyString();

private:
    std::unique_ptr<wchar_t[]> m_pool;
    int m_capacity = 0;
    int m_used = 0;
    std::string m_narrow; // work area, kept between calls
};
