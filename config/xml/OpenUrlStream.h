#pragma once

#include "config/xml/UrlStream.h"

#include <memory>
#include <string>

// The stream for the address: HTTP for "HTTP:", FTP for "FTP:", else a file. Null when it
// cannot be opened; error, when given, gets the reason (GetError) and errorText its text.
std::unique_ptr<CUrlStream> OpenUrlStream(const std::wstring& address, bool read,
                                          std::size_t readLimit = CUrlStream::kMaxDocumentBytes,
                                          int* error = nullptr, std::wstring* errorText = nullptr);
