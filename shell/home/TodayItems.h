#pragma once

#include "platform/os/Registry.h"

#include <filesystem>
#include <string>
#include <vector>

namespace shell {

struct TodayItemEntry {
    std::wstring name;             // the item's key name
    std::filesystem::path library; // absolute path of its library

    bool operator==(const TodayItemEntry&) const = default;
};

// The enabled library items (kTodayItemsKey, Type kTodayItemType) of the registry, in key-name
// order. An item whose library value is missing or not an absolute path is left out: the home
// screen never searches for one.
std::vector<TodayItemEntry> EnabledTodayItems(plat::Registry& registry);

} // namespace shell
