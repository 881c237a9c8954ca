#include "core/io/RawBuffer.h"

#include "core/codec/Unicode.h"
#include "core/io/WidePath.h"
#include "platform/os/File.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>

void CRawBuffer::Free() {
    m_data.reset();
    m_size = 0;
}

std::uint8_t* CRawBuffer::Reserve(int n) {
    if (n < 0) {
        return nullptr;
    }
    if (m_data && m_size >= n) {
        return m_data.get();
    }
    // Rounded up to the next full KiB, always above n.
    const long long want = (static_cast<long long>(n) / 1024 + 1) * 1024;
    if (want > INT_MAX) {
        return nullptr;
    }
    Free();
    m_data.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(want)]());
    if (!m_data) {
        return nullptr;
    }
    m_size = static_cast<int>(want);
    return m_data.get();
}

std::uint8_t* CRawBuffer::ReserveChars(int n) {
    if (n < 0 || n > INT_MAX / 3) {
        return nullptr;
    }
    return Reserve(3 * n);
}

std::uint8_t* CRawBuffer::GetData() {
    if (!m_data) {
        return Reserve(0);
    }
    return m_data.get();
}

bool CRawBuffer::LoadFile(const std::wstring& path) {
    Free();
    plat::File file;
    if (!file.Open(WidePath(path), plat::File::Mode::Read)) {
        return false;
    }
    const std::int64_t size = file.Size();
    if (size < 0 || size > INT_MAX - 2) {
        return false;
    }
    const int total = static_cast<int>(size) + 2;
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow)
                                              std::uint8_t[static_cast<std::size_t>(total)]());
    if (!block) {
        return false;
    }
    std::int64_t got = 0;
    while (got < size) {
        const std::int64_t n = file.Read(block.get() + got, static_cast<std::size_t>(size - got));
        if (n <= 0) {
            return false;
        }
        got += n;
    }
    m_data = std::move(block);
    m_size = total;
    return true;
}

bool CRawBuffer::SaveFile(const std::wstring& path, bool narrow) const {
    std::string bytes;
    if (m_data && m_size > 0) {
        if (narrow) {
            const void* zero = std::memchr(m_data.get(), 0, static_cast<std::size_t>(m_size));
            const std::size_t n = zero ? static_cast<std::size_t>(
                                             static_cast<const std::uint8_t*>(zero) - m_data.get())
                                       : static_cast<std::size_t>(m_size);
            bytes.assign(reinterpret_cast<const char*>(m_data.get()), n);
        } else {
            // Wide text as the conversions leave it: wchar_t units up to the first zero, stored
            // as UTF-16LE. A surrogate standing alone is written as the unit it is; only values
            // beyond U+10FFFF become U+FFFD.
            std::wstring text(static_cast<std::size_t>(m_size) / sizeof(wchar_t), L'\0');
            std::memcpy(text.data(), m_data.get(), text.size() * sizeof(wchar_t));
            text.resize(std::min(text.find(L'\0'), text.size()));
            codec::AppendUtf16Le(bytes, text, codec::LoneSurrogates::Keep);
        }
    }
    return plat::WriteFileAtomic(WidePath(path), bytes);
}
