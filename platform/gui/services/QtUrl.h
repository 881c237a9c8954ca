#pragma once

#include "platform/gui/services/UrlService.h"

#include <QUrl>
#include <string_view>

namespace plat {

// Web addresses as the program opens them: through QDesktopServices, the desktop's URL
// handler, never through a shell. Only what IsWebAddress accepts is passed on.
class QtUrlService : public UrlService {
public:
    bool Open(const std::wstring& address) override;

    // The URL Open would hand on; an empty (invalid) URL when the address is refused.
    static QUrl WebUrl(std::wstring_view address);
};

} // namespace plat
