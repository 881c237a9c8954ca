#include "core/io/WriteBuffer.h"

#include "core/io/WidePath.h"
#include "core/text/WideBytes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <utility>

CWriteBuffer::CWriteBuffer(std::wstring name) : CZelBase(std::move(name)) {}

CWriteBuffer::~CWriteBuffer() {
    // No one to report a failure to: owners that need to know call Close themselves.
    (void)Close();
}

void CWriteBuffer::Fail(int error) {
    // The first failure is the one worth telling.
    if (m_error == 0) {
        m_error = error != 0 ? error : EIO;
    }
}

int CWriteBuffer::TakeError() {
    return std::exchange(m_error, 0);
}

bool CWriteBuffer::Allocate() {
    m_buffer.reset(new (std::nothrow) std::uint8_t[kBufferSize]);
    m_size = kBufferSize;
    if (!m_buffer) {
        m_buffer.reset(new (std::nothrow) std::uint8_t[kFallbackSize]);
        m_size = kFallbackSize;
    }
    if (!m_buffer) {
        m_size = 0;
        return false;
    }
    m_used = 0;
    m_wide.clear();
    m_wideLimit = static_cast<std::size_t>(m_size) / sizeof(wchar_t);
    m_narrowPending = true;
    return true;
}

bool CWriteBuffer::OpenFile(const std::wstring& path, FileMode mode) {
    // A writer still open is the caller's to close first when its result matters.
    (void)Close();
    m_error = 0;
    m_fileMode = true;
    m_mode = mode;
    const std::filesystem::path target = WidePath(path);
    bool opened = false;
    int error = 0;
    switch (mode) {
    case FileMode::Atomic:
        opened = m_atomic.Open(target);
        error = m_atomic.LastError();
        break;
    case FileMode::Truncate:
        opened = m_file.Open(target, plat::File::Mode::Create);
        error = m_file.LastError();
        break;
    case FileMode::Append:
        opened = m_file.Open(target, plat::File::Mode::Append);
        error = m_file.LastError();
        break;
    }
    if (!opened) {
        Fail(error);
        return false;
    }
    if (!Allocate()) {
        ReleaseFile();
        Fail(ENOMEM);
        return false;
    }
    return true;
}

bool CWriteBuffer::OpenMemory() {
    // As in OpenFile.
    (void)Close();
    m_error = 0;
    m_fileMode = false;
    if (!Allocate()) {
        Fail(ENOMEM);
        return false;
    }
    return true;
}

bool CWriteBuffer::IsOpen() const {
    if (!m_buffer) {
        return false;
    }
    if (!m_fileMode) {
        return true;
    }
    return m_mode == FileMode::Atomic ? m_atomic.IsOpen() : m_file.IsOpen();
}

bool CWriteBuffer::WriteOut(const void* data, std::size_t n) {
    if (n == 0) {
        return true;
    }
    bool ok;
    int error;
    if (m_mode == FileMode::Atomic) {
        ok = m_atomic.Write(data, n);
        error = m_atomic.LastError();
    } else {
        ok = m_file.Write(data, n) == static_cast<std::int64_t>(n);
        error = m_file.LastError();
    }
    if (!ok) {
        Fail(error);
    }
    return ok;
}

bool CWriteBuffer::FlushWide() {
    if (m_wide.empty()) {
        return true;
    }
    const std::string bytes = WideToAnsiBytes(m_wide);
    m_wide.clear();
    return WriteOut(bytes.data(), bytes.size());
}

void CWriteBuffer::WriteA(const char* text, int length) {
    if (m_fileMode && !m_narrowPending) {
        (void)Flush(); // a failure sticks: Flush and Close report it
        m_narrowPending = true;
    }
    if (length < 0) {
        length = text ? static_cast<int>(std::min<std::size_t>(std::strlen(text), INT_MAX)) : 0;
    }
    if (!text || length <= 0) {
        return;
    }
    if (!IsOpen()) {
        Fail(EBADF);
        return;
    }
    const auto* src = reinterpret_cast<const std::uint8_t*>(text);
    if (m_fileMode) {
        auto left = static_cast<std::size_t>(length);
        while (left > 0) {
            const std::size_t room = static_cast<std::size_t>(m_size - m_used);
            const std::size_t n = std::min(left, room);
            std::memcpy(m_buffer.get() + m_used, src, n);
            m_used += static_cast<int>(n);
            src += n;
            left -= n;
            if (m_used == m_size) {
                WriteOut(m_buffer.get(), static_cast<std::size_t>(m_used));
                m_used = 0;
            }
        }
        return;
    }
    if (!Grow(length)) {
        Fail(ENOMEM);
        return;
    }
    std::memcpy(m_buffer.get() + m_used, src, static_cast<std::size_t>(length));
    m_used += length;
}

void CWriteBuffer::WriteW(const wchar_t* text, int length) {
    if (m_fileMode && m_narrowPending) {
        (void)Flush(); // a failure sticks: Flush and Close report it
        m_narrowPending = false;
    }
    if (length < 0) {
        length = text ? static_cast<int>(std::min<std::size_t>(std::wcslen(text), INT_MAX)) : 0;
    }
    if (!text || length <= 0) {
        return;
    }
    if (!IsOpen()) {
        Fail(EBADF);
        return;
    }
    if (m_fileMode) {
        // Kept wide and converted once per filled buffer.
        std::wstring_view left(text, static_cast<std::size_t>(length));
        while (!left.empty()) {
            const std::size_t room = m_wideLimit - m_wide.size();
            const std::size_t n = std::min(left.size(), room);
            m_wide.append(left.substr(0, n));
            left.remove_prefix(n);
            if (m_wide.size() >= m_wideLimit) {
                FlushWide();
            }
        }
        return;
    }
    const std::string bytes =
        WideToAnsiBytes(std::wstring_view(text, static_cast<std::size_t>(length)));
    if (bytes.size() > static_cast<std::size_t>(INT_MAX) || !Grow(static_cast<int>(bytes.size()))) {
        Fail(ENOMEM);
        return;
    }
    std::memcpy(m_buffer.get() + m_used, bytes.data(), bytes.size());
    m_used += static_cast<int>(bytes.size());
}

bool CWriteBuffer::Flush() {
    if (!IsOpen()) {
        return false;
    }
    if (m_fileMode) {
        if (m_narrowPending) {
            if (m_used > 0) {
                WriteOut(m_buffer.get(), static_cast<std::size_t>(m_used));
                m_used = 0;
            }
        } else {
            FlushWide();
        }
    }
    return m_error == 0;
}

void CWriteBuffer::ReleaseFile() {
    if (m_mode == FileMode::Atomic) {
        m_atomic.Discard();
    } else {
        m_file.Close();
    }
}

bool CWriteBuffer::Close() {
    if (IsOpen()) {
        (void)Flush(); // a failure sticks and decides the result below
    }
    if (m_fileMode) {
        if (m_mode == FileMode::Atomic) {
            if (m_atomic.IsOpen()) {
                if (m_error == 0) {
                    if (!m_atomic.Commit()) {
                        Fail(m_atomic.LastError());
                    }
                } else {
                    // Something was lost: the old file stays as it was.
                    m_atomic.Discard();
                }
            }
        } else {
            m_file.Close();
        }
    }
    m_buffer.reset();
    m_size = 0;
    m_used = 0;
    m_wide.clear();
    m_wide.shrink_to_fit();
    m_narrowPending = true;
    return m_error == 0;
}

void CWriteBuffer::Abandon() {
    if (m_fileMode) {
        ReleaseFile();
    }
    m_buffer.reset();
    m_size = 0;
    m_used = 0;
    m_wide.clear();
    m_narrowPending = true;
}

void CWriteBuffer::GetBuffer(const std::uint8_t*& data, int& length) const {
    data = m_buffer.get();
    length = m_buffer ? m_used : 0;
}

std::string CWriteBuffer::GetText() const {
    if (!m_buffer) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(m_buffer.get()),
                       static_cast<std::size_t>(m_used));
}

bool CWriteBuffer::Grow(int n) {
    if (n < 0) {
        return false;
    }
    if (static_cast<long long>(m_size) >= static_cast<long long>(m_used) + n) {
        return true;
    }
    const long long step = (static_cast<long long>(n) / 1024 + 1) * 1024;
    const long long newSize = static_cast<long long>(m_size) + (step > 32767 ? step : 32768);
    if (newSize > INT_MAX) {
        return false;
    }
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow)
                                              std::uint8_t[static_cast<std::size_t>(newSize)]);
    if (!block) {
        return false;
    }
    if (m_buffer && m_used > 0) {
        std::memcpy(block.get(), m_buffer.get(), static_cast<std::size_t>(m_used));
    }
    m_buffer = std::move(block);
    m_size = static_cast<int>(newSize);
    return true;
}
