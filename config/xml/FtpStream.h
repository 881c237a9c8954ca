#pragma once

#include "config/xml/InternetStream.h"

// An "FTP:" address, read as a binary file transfer (see CInternetStream).
class CFtpStream : public CInternetStream {
public:
    explicit CFtpStream(std::wstring name = L"FtpStream")
        : CInternetStream(std::move(name), Protocol::Ftp) {}
};
