#pragma once

#include "config/xml/InternetStream.h"

// An "HTTP:" address, fetched with GET (see CInternetStream).
class CHttpStream : public CInternetStream {
public:
    explicit CHttpStream(std::wstring name = L"HttpStream")
        : CInternetStream(std::move(name), Protocol::Http) {}
};
