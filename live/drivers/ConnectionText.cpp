/*
 * Completes a typed port name and joins interface, parameter and port list into the key=value text
 * a driver connection is opened with, refusing values that would break its syntax.
 */
#include "live/drivers/ConnectionText.h"

#include "core/text/StrList.h"

#include <algorithm>

namespace {

bool IsSafeValue(std::wstring_view value) {
    return std::none_of(value.begin(), value.end(), [](wchar_t c) {
        return c == L';' || c == L'=' || c == L'"' || c < 0x20 || c == 0x7F;
    });
}

} // namespace

std::wstring ConnectionInterface(std::wstring_view typed) {
    std::wstring intf(typed);
    // The substr call copes with fewer than three characters, so an empty text comes back empty;
    // "com2" becomes "com2:".
    if (CStrList::ToUpper(intf.substr(0, 3)) == L"COM" && !intf.ends_with(L':')) {
        intf += L':';
    }
    return intf;
}

bool MakeConnectionText(std::wstring_view intf, std::wstring_view param, const CStrList& ports,
                        std::wstring& text) {
    text.clear();
    if (!IsSafeValue(intf) || !IsSafeValue(param)) {
        return false;
    }
    text = L"intf=" + std::wstring(intf) + L";param=" + std::wstring(param);
    // A port name that could not travel as one item of the list is left out.
    std::wstring search;
    for (int i = 0; i < ports.GetCount(); ++i) {
        const std::wstring& port = ports.GetAt(i);
        if (!port.empty() && IsSafeValue(port) && port.find(L',') == std::wstring::npos) {
            search += (search.empty() ? L"" : L",") + port;
        }
    }
    // Ports "COM1:" and "COM3:" give ";autointf=COM1:,COM3:"; when no port qualifies, the key is
    // omitted altogether.
    if (!search.empty()) {
        text += L";autointf=" + search;
    }
    return true;
}
