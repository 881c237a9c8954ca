#include "platform/gui/services/InstalledUrl.h"

#include "platform/gui/services/QtUrl.h"

#include <string>

namespace plat {

namespace {
UrlService* g_installed = nullptr;
} // namespace

UrlService& Urls() {
    if (g_installed != nullptr) {
        return *g_installed;
    }
    static QtUrlService qtService;
    return qtService;
}

UrlService* SetUrlService(UrlService* service) {
    UrlService* previous = g_installed;
    g_installed = service;
    return previous;
}

bool OpenWebAddress(std::wstring_view address) {
    if (!IsWebAddress(address)) {
        return false;
    }
    return Urls().Open(std::wstring(address));
}

} // namespace plat
