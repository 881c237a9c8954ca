#include "core/io/WidePath.h"

#include "platform/os/CodePage.h"

#include <string>

std::filesystem::path WidePath(std::wstring_view path) {
    std::string utf8;
    plat::FromWide(path, "UTF-8", utf8);
    return std::filesystem::path(utf8);
}
