/*
 * Turns the item keys in the registry into a list of names and library paths; a key with a missing
 * or unsuitable value is skipped, and a failed enumeration gives an empty list.
 */
#include "shell/home/TodayItems.h"

#include "shell/common/TodayRegistration.h"

namespace shell {

std::vector<TodayItemEntry> EnabledTodayItems(plat::Registry& registry) {
    std::vector<TodayItemEntry> items;
    std::vector<std::wstring> names;
    if (!registry.EnumKeys(kTodayItemsKey, names)) {
        return items;
    }
    for (const std::wstring& name : names) {
        const std::wstring key = std::wstring(kTodayItemsKey) + L"\\" + name;
        std::uint32_t type = 0;
        std::uint32_t enabled = 0;
        std::wstring library;
        if (!registry.GetDword(key, kTodayTypeValue, type) || type != kTodayItemType ||
            !registry.GetDword(key, kTodayEnabledValue, enabled) || enabled == 0 ||
            !registry.GetString(key, kTodayDllValue, library)) {
            continue;
        }
        std::filesystem::path path(library);
        if (library.empty() || !path.is_absolute() || !path.has_filename()) {
            continue;
        }
        // The path is normalised, so another spelling of it, such as /a/./b for /a/b, does not
        // count as a change when two lists are compared.
        items.push_back({name, path.lexically_normal()});
    }
    return items;
}

} // namespace shell
