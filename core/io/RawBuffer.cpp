#include "core/io/RawBuffer.h"

#include "core/io/WidePath.h"
#include "platform/os/File.h"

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
            // Wide text as the conversions leave it: wchar_t units, stored as UTF-16LE.
            const std::size_t count = static_cast<std::size_t>(m_size) / sizeof(wchar_t);
            for (std::size_t i = 0; i < count; ++i) {
                wchar_t wc;
                std::memcpy(&wc, m_data.get() + i * sizeof(wchar_t), sizeof wc);
                if (wc == 0) {
                    break;
                }
                auto put = [&bytes](unsigned unit) {
                    bytes.push_back(static_cast<char>(unit & 0xFF));
                    bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
                };
                const auto c = static_cast<std::uint32_t>(wc);
                if (c >= 0x10000 && c <= 0x10FFFF) {
                    put(0xD800 + ((c - 0x10000) >> 10));
                    put(0xDC00 + ((c - 0x10000) & 0x3FF));
                } else if (c > 0x10FFFF) {
                    put(0xFFFD);
                } else {
                    put(c);
                }
            }
        }
    }
    return plat::WriteFileAtomic(WidePath(path), bytes);
}
