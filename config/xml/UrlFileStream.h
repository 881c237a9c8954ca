#pragma once

#include "config/xml/UrlStream.h"
#include "platform/os/File.h"

// A local file as a stream: the address is a path, with or without a leading "FILE://" or
// "FILE:" (either case). Reading takes existing regular files only (a pipe or device could
// block or never end). Writing goes to a temporary file beside the target, which Close renames
// over it only when every write succeeded, so a save that fails half way, or a crash during
// it, leaves the previous file as it was.
class CUrlFileStream : public CUrlStream {
public:
    explicit CUrlFileStream(std::wstring name = L"UrlFileStream");
    ~CUrlFileStream() override;

    bool Open(const std::wstring& address, bool read) override;
    bool Close() override;
    void Abandon() override;
    // NoData when opened for writing or at the end of the file.
    StreamResult Read(void* buffer, std::size_t count, std::size_t& read) override;
    // NoData when opened for reading or when the write failed (the file is then not stored).
    StreamResult Write(const void* buffer, std::size_t count, std::size_t& written) override;

    // The path an address names: without its "FILE://" or "FILE:" prefix.
    static std::wstring PathOf(const std::wstring& address);

private:
    plat::File m_file;        // reading
    plat::AtomicFile m_write; // writing
    bool m_read = true;
    bool m_writeFailed = false;
    std::size_t m_delivered = 0;
};
