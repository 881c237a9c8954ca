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
    if (!ports.IsEmpty()) {
        text += L";autointf=";
        for (int i = 0; i < ports.GetCount(); ++i) {
            text += (i > 0 ? L"," : L"") + ports.GetAt(i);
        }
    }
    return true;
}
