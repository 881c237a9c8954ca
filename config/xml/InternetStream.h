#pragma once

#include "config/xml/UrlStream.h"

#include <string>

// A document fetched from the network, the common part of the HTTP and FTP streams: Open
// fetches the whole document (at most the read limit) through libcurl and Read hands it out.
// Only reading is supported.
//
// The address names the port to use; without one, HTTP uses 80 and FTP 21. A user name and
// password in the address ("ftp://user:secret@host/file") are given to libcurl as options and
// then wiped; the address the stream keeps (GetAddress) and every error text are without them.
// An HTTP answer other than 2xx fails the open (redirects are followed, at most five times,
// to HTTP or HTTPS addresses); FTP transfers are binary, anonymous unless the address names a
// user. A document larger than the read limit fails the open rather than being cut.
class CInternetStream : public CUrlStream {
public:
    enum class Protocol { Http, Ftp };

    ~CInternetStream() override;

    bool Open(const std::wstring& address, bool read) override;
    bool Close() override;
    // Failed when the stream is not open; Ok with nothing read at the end of the document.
    StreamResult Read(void* buffer, std::size_t count, std::size_t& read) override;
    StreamResult Write(const void* buffer, std::size_t count, std::size_t& written) override;

    // The address with any user name and password taken out (and control characters shown
    // as "?"), for showing and keeping.
    static std::wstring AddressForDisplay(std::wstring_view address);

protected:
    CInternetStream(std::wstring name, Protocol protocol);

private:
    Protocol m_protocol;
    bool m_open = false;
    std::string m_body;
    std::size_t m_pos = 0;
};
