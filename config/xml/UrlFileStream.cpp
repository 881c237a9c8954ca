#include "config/xml/UrlFileStream.h"

#include "core/io/FileHelpers.h"
#include "core/io/WidePath.h"

#include <cerrno>

CUrlFileStream::CUrlFileStream(std::wstring name) : CUrlStream(std::move(name)) {}

CUrlFileStream::~CUrlFileStream() {
    // Never closed: what was written is not stored.
    Abandon();
}

std::wstring CUrlFileStream::PathOf(const std::wstring& address) {
    if (HasAddressPrefix(address, L"FILE://")) {
        return address.substr(7);
    }
    if (HasAddressPrefix(address, L"FILE:")) {
        return address.substr(5);
    }
    return address;
}

bool CUrlFileStream::Open(const std::wstring& address, bool read) {
    Abandon();
    ClearError();
    m_read = read;
    m_writeFailed = false;
    m_delivered = 0;
    const std::wstring path = PathOf(address);
    SetAddress(path);
    if (path.empty() || HasControlChars(path)) {
        return Fail(EINVAL);
    }
    if (read) {
        if (!FileExists(path)) {
            return Fail(IsDirectory(path) ? EISDIR : ENOENT);
        }
        if (!m_file.Open(WidePath(path), plat::File::Mode::Read)) {
            return Fail(m_file.LastError());
        }
        return true;
    }
    if (!m_write.Open(WidePath(path))) {
        return Fail(m_write.LastError());
    }
    return true;
}

bool CUrlFileStream::Close() {
    if (m_read) {
        m_file.Close();
        return true;
    }
    if (!m_write.IsOpen()) {
        return !m_writeFailed && GetError() == 0;
    }
    if (m_writeFailed || m_write.Failed()) {
        const int error = m_write.Failed() ? m_write.LastError() : GetError();
        m_write.Discard();
        return Fail(error);
    }
    if (!m_write.Commit()) {
        return Fail(m_write.LastError());
    }
    return true;
}

void CUrlFileStream::Abandon() {
    m_file.Close();
    if (m_write.IsOpen()) {
        m_write.Discard();
        m_writeFailed = true; // Close then says nothing was stored
    }
}

StreamResult CUrlFileStream::Read(void* buffer, std::size_t count, std::size_t& read) {
    read = 0;
    if (!m_read || !m_file.IsOpen()) {
        return StreamResult::NoData;
    }
    if (count == 0) {
        return StreamResult::Ok;
    }
    if (!buffer) {
        return StreamResult::Failed;
    }
    // One byte beyond the limit is enough to know it is passed.
    const std::size_t room = GetReadLimit() - m_delivered;
    const std::size_t ask = count <= room ? count : room + 1;
    const std::int64_t got = m_file.Read(buffer, ask);
    if (got < 0) {
        Fail(m_file.LastError());
        return StreamResult::Failed;
    }
    if (static_cast<std::size_t>(got) > room) {
        Fail(EFBIG);
        return StreamResult::Failed;
    }
    read = static_cast<std::size_t>(got);
    m_delivered += read;
    return read > 0 ? StreamResult::Ok : StreamResult::NoData;
}

StreamResult CUrlFileStream::Write(const void* buffer, std::size_t count, std::size_t& written) {
    written = 0;
    if (m_read || !m_write.IsOpen() || m_writeFailed) {
        return StreamResult::NoData;
    }
    if (count == 0) {
        return StreamResult::Ok;
    }
    if (!buffer || !m_write.Write(buffer, count)) {
        m_writeFailed = true;
        Fail(buffer ? m_write.LastError() : EINVAL);
        return StreamResult::NoData;
    }
    written = count;
    return StreamResult::Ok;
}
