#include "core/text/StrBuffer.h"

#include "core/text/WideBytes.h"

#include <algorithm>
#include <new>

namespace {
constexpr wchar_t kEmpty[] = L"";
} // namespace

CStrBuffer::CStrBuffer(std::wstring name, int capacity) : CZelBase(std::move(name)) {
    const int cap = std::max(0, capacity);
    m_pool.reset(new (std::nothrow) wchar_t[static_cast<std::size_t>(cap) + 2]());
    // Without memory the pool holds nothing and every string becomes the empty one.
    m_capacity = m_pool ? cap : 0;
}

CStrBuffer::~CStrBuffer() = default;

const wchar_t* CStrBuffer::EmptyString() {
    return kEmpty;
}

const wchar_t* CStrBuffer::AddString(const char16_t* text, int length) {
    if (!text) {
        length = 0;
    } else if (length < 0) {
        length = 0;
        while (text[length] != 0 && length < m_capacity) {
            ++length;
        }
    }
    if (!m_pool || static_cast<long long>(length) + m_used >= m_capacity) {
        return kEmpty;
    }
    m_narrow.resize(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        m_narrow[static_cast<std::size_t>(i)] = static_cast<char>(text[i] & 0xFF);
    }
    const std::wstring wide = AnsiBytesToWide(m_narrow);
    // One character per byte in the code pages the program uses; a multibyte code page
    // gives fewer, never more room than was measured.
    const std::size_t n = std::min(wide.size(), static_cast<std::size_t>(length));
    wchar_t* dst = m_pool.get() + m_used;
    std::copy_n(wide.data(), n, dst);
    dst[n] = 0;
    m_used += static_cast<int>(n) + 1;
    return dst;
}

const wchar_t* CStrBuffer::AddText(std::wstring_view text) {
    if (!m_pool || static_cast<long long>(text.size()) + m_used >= m_capacity) {
        return kEmpty;
    }
    wchar_t* dst = m_pool.get() + m_used;
    std::copy(text.begin(), text.end(), dst);
    dst[text.size()] = 0;
    m_used += static_cast<int>(text.size()) + 1;
    return dst;
}
