#include "config/xml/OpenUrlStream.h"

#include "config/xml/FtpStream.h"
#include "config/xml/HttpStream.h"
#include "config/xml/UrlFileStream.h"

std::unique_ptr<CUrlStream> OpenUrlStream(const std::wstring& address, bool read,
                                          std::size_t readLimit, int* error,
                                          std::wstring* errorText) {
    std::unique_ptr<CUrlStream> stream;
    if (HasAddressPrefix(address, L"HTTP:")) {
        stream = std::make_unique<CHttpStream>();
    } else if (HasAddressPrefix(address, L"FTP:")) {
        stream = std::make_unique<CFtpStream>();
    } else {
        stream = std::make_unique<CUrlFileStream>();
    }
    stream->SetReadLimit(readLimit);
    const bool opened = stream->Open(address, read);
    if (error) {
        *error = stream->GetError();
    }
    if (errorText) {
        *errorText = stream->GetErrorText();
    }
    if (!opened) {
        stream.reset();
    }
    return stream;
}
