#include "platform/gui/services/QtUrl.h"

#include "core/codec/TextBasics.h"
#include "platform/gui/dialog/ControlText.h"

#include <QDesktopServices>
#include <algorithm>

namespace plat {

namespace {

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() &&
           codec::EqualsNoCaseAscii(text.substr(0, prefix.size()), prefix);
}

} // namespace

bool IsWebAddress(std::wstring_view address) {
    if (address.empty() || address.size() > kMaxWebAddress) {
        return false;
    }
    // Blanks and control characters have no place in an address; a command line has them.
    const bool clean = std::all_of(address.begin(), address.end(), [](wchar_t c) {
        return c > L' ' && c != 0x7F && !(c >= 0x80 && c < 0xA0);
    });
    if (!clean) {
        return false;
    }
    std::wstring_view rest;
    if (StartsWithNoCase(address, L"http://")) {
        rest = address.substr(7);
    } else if (StartsWithNoCase(address, L"https://")) {
        rest = address.substr(8);
    } else {
        return false;
    }
    // A host must follow: not empty, not a path, not user information alone.
    const std::size_t hostEnd = rest.find_first_of(L"/?#");
    const std::wstring_view authority = rest.substr(0, hostEnd);
    const std::size_t at = authority.rfind(L'@');
    const std::wstring_view host =
        at == std::wstring_view::npos ? authority : authority.substr(at + 1);
    if (host.empty() || host.front() == L':') {
        return false;
    }
    const QUrl url(ToQString(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

QUrl QtUrlService::WebUrl(std::wstring_view address) {
    if (!IsWebAddress(address)) {
        return QUrl();
    }
    return QUrl(ToQString(address), QUrl::StrictMode);
}

bool QtUrlService::Open(const std::wstring& address) {
    const QUrl url = WebUrl(address);
    if (!url.isValid() || url.isEmpty()) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace plat
