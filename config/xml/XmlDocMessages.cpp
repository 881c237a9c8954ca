#include "config/xml/XmlDocMessages.h"

#include "core/base/Fallbacks.h"
#include "core/codec/Unicode.h"

#include <cstdio>
#include <string>

void XmlDocMessages::ShowError(std::wstring_view text) {
    ZEL_FALLBACK_REACHED();
    std::string utf8;
    codec::AppendUtf8(utf8, text);
    std::fprintf(stderr, "%s\n", utf8.c_str());
}
