#pragma once

#include <string>
#include <string_view>

namespace plat {

// Web addresses are opened through one process-wide service: the program hands them to the
// desktop's URL handler (QtUrlService), tests install a scripted stand-in (ScriptedUrlService)
// that records them. InstalledUrl.h holds the service in use and the gate in front of it.
class UrlService {
public:
    virtual ~UrlService() = default;
    // Opens a web address already checked by IsWebAddress. False when nothing was opened.
    virtual bool Open(const std::wstring& address) = 0;
};

// The longest address taken: the handheld's path buffer.
inline constexpr std::size_t kMaxWebAddress = 260;

// True only for an absolute "http:" or "https:" address (any case) with a host, at most
// kMaxWebAddress characters, without blanks or control characters. Everything else (a file
// or script address, a command line, a bare word) is refused, so that a text a user or a data
// file supplies can never start a program.
bool IsWebAddress(std::wstring_view address);

} // namespace plat
