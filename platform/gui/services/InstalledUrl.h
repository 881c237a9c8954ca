#pragma once

#include "platform/gui/services/UrlService.h"

#include <string_view>

namespace plat {

// The URL service in use; the Qt one when none is installed. User-interface thread only.
UrlService& Urls();
// Installs a service (not owned; null goes back to the Qt one); returns the previous one.
UrlService* SetUrlService(UrlService* service);

// Opens a web address through the service in use when IsWebAddress accepts it; anything
// else is refused before any service sees it. False when nothing was opened.
bool OpenWebAddress(std::wstring_view address);

class ScopedUrlService {
public:
    explicit ScopedUrlService(UrlService& service) : m_previous(SetUrlService(&service)) {}
    ~ScopedUrlService() { SetUrlService(m_previous); }
    ScopedUrlService(const ScopedUrlService&) = delete;
    ScopedUrlService& operator=(const ScopedUrlService&) = delete;

private:
    UrlService* m_previous;
};

} // namespace plat
