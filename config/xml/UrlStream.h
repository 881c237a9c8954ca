#pragma once

#include "core/base/ZelBase.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The byte streams the XML document loads from and saves to, one kind per address: "HTTP:"
// and "FTP:" addresses are fetched from the network (read only), anything else is a file path,
// with or without a leading "FILE:" or "FILE://". OpenUrlStream (config/xml/OpenUrlStream.h)
// picks the kind; the caller reads or writes, then calls Close, whose result tells whether a
// written file was stored.
//
// What comes from outside is bounded: a stream delivers at most its read limit (64 MiB unless
// set otherwise, far more than any waypoint, airspace or profile document), and addresses
// with control characters or of unreasonable length are refused. A user name and password in
// an address go to the network client only: GetAddress and the error texts never show them.

// Read and Write results, in the shape of the stream interface the document was built on.
enum class StreamResult {
    Ok,             // bytes moved (or none asked for)
    NoData,         // nothing moved: the end of a file, a write that failed, the wrong direction
    Failed,         // the stream is not open, or the read limit was passed
    NotImplemented, // the stream cannot do this (network streams do not write)
};

class CUrlStream : public CZelBase {
public:
    // A waypoint, airspace or profile document is a few MiB at most.
    static constexpr std::size_t kMaxDocumentBytes = std::size_t{64} << 20;
    // Longer addresses fail rather than being cut.
    static constexpr std::size_t kMaxAddressChars = 2048;

    explicit CUrlStream(std::wstring name) : CZelBase(std::move(name)) {}
    ~CUrlStream() override = default;

    // Opens the address for reading (read true) or writing. False when it cannot be opened;
    // GetError and GetErrorText then say why.
    virtual bool Open(const std::wstring& address, bool read) = 0;
    // Ends the stream's handles. A file opened for writing is stored here (and only when every
    // write succeeded; otherwise the previous file stays as it was): false when it was not.
    virtual bool Close() { return true; }
    // Drops what was written: the previous file stays as it was.
    virtual void Abandon() {}

    // Up to count bytes into buffer; read gets how many.
    virtual StreamResult Read(void* buffer, std::size_t count, std::size_t& read) = 0;
    virtual StreamResult Write(const void* buffer, std::size_t count, std::size_t& written) = 0;

    // Reading stops with StreamResult::Failed beyond this many bytes.
    void SetReadLimit(std::size_t bytes) { m_readLimit = bytes; }
    std::size_t GetReadLimit() const { return m_readLimit; }

    // The address as opened, without any user name and password.
    const std::wstring& GetAddress() const { return m_address; }
    // Why the last operation failed: an errno value (ENOENT for a missing file or an HTTP 404,
    // EFBIG beyond the read limit, EINVAL for an address that is refused ...), 0 when none.
    int GetError() const { return m_error; }
    // The same as a text for messages, such as "HTTP 404" or the network client's reason.
    const std::wstring& GetErrorText() const { return m_errorText; }

protected:
    void SetAddress(std::wstring address) { m_address = std::move(address); }
    // Records a failure and returns false.
    bool Fail(int error, std::wstring text = {});
    void ClearError();

private:
    std::wstring m_address;
    std::wstring m_errorText;
    std::size_t m_readLimit = kMaxDocumentBytes;
    int m_error = 0;
};

// True when the address holds a control character (below U+0020, U+007F-U+009F) or one that
// is no character at all: such an address is refused whatever its kind.
bool HasControlChars(std::wstring_view address);
// True when the address starts with the prefix, compared without regard to case.
bool HasAddressPrefix(std::wstring_view address, std::wstring_view prefix);
