#include "navdata/waypoints/WpMessages.h"

#include "core/base/Fallbacks.h"
#include "core/codec/Unicode.h"

#include <cstdio>
#include <string>

namespace {

void WriteToStderr(std::wstring_view text) {
    std::string utf8;
    codec::AppendUtf8(utf8, text);
    std::fprintf(stderr, "%s\n", utf8.c_str());
}

} // namespace

void WpMessages::ShowError(std::wstring_view text) {
    ZEL_FALLBACK_REACHED();
    WriteToStderr(text);
}

bool WpMessages::AskYesNo(std::wstring_view text) {
    ZEL_FALLBACK_REACHED();
    WriteToStderr(text);
    return false;
}

int WpMessages::AskYesNoAll(std::wstring_view text) {
    ZEL_FALLBACK_REACHED();
    WriteToStderr(text);
    return kNo;
}
