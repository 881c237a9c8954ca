/*
 * Reads and writes settings as values in the current user's part of the registry. Each get or
 * write first has SectionKey build the path and gives up on an empty one before the registry is
 * reached. The path is built anew on each call from the key held at that moment, so SetRegistryKey
 * has to come before the first access for values to be found and stored under that key.
 */
#include "gpsrlink/base/DriverProfileConfig.h"

#include "drivers/common/DriverApp.h"
#include "platform/os/Registry.h"

namespace gpsr {

namespace {

plat::Registry& UserRegistry() {
    return plat::Registry::Root(plat::RegRoot::CurrentUser);
}

} // namespace

CDriverProfileConfig::CDriverProfileConfig(const drv::CDriverApp* app) : m_app(app) {}

CDriverProfileConfig::~CDriverProfileConfig() = default;

std::wstring CDriverProfileConfig::SectionKey(std::wstring_view section) const {
    if (!m_app || section.empty()) {
        return {};
    }
    // An empty registry key leaves an empty part, which the registry skips.
    std::wstring key = L"Software\\";
    key += RegistryKey();
    key += L'\\';
    key += m_app->Profile().appName;
    key += L'\\';
    key += section;
    return key;
}

std::wstring CDriverProfileConfig::GetString(std::wstring_view section, std::wstring_view key,
                                             std::wstring_view defaultValue) {
    const std::wstring path = SectionKey(section);
    std::wstring value;
    if (path.empty() || !UserRegistry().GetString(path, key, value)) {
        return std::wstring(defaultValue);
    }
    return value;
}

bool CDriverProfileConfig::WriteString(std::wstring_view section, std::wstring_view key,
                                       std::wstring_view value) {
    const std::wstring path = SectionKey(section);
    return !path.empty() && UserRegistry().SetString(path, key, value);
}

int CDriverProfileConfig::GetInt(std::wstring_view section, std::wstring_view key,
                                 int defaultValue) {
    const std::wstring path = SectionKey(section);
    std::uint32_t value = 0;
    if (path.empty() || !UserRegistry().GetDword(path, key, value)) {
        return defaultValue;
    }
    // WriteInt stores the same 32 bits unsigned, so negative numbers survive the round trip: -1 is
    // stored as 4294967295 and comes back as -1.
    return static_cast<int>(value);
}

bool CDriverProfileConfig::WriteInt(std::wstring_view section, std::wstring_view key, int value) {
    const std::wstring path = SectionKey(section);
    return !path.empty() && UserRegistry().SetDword(path, key, static_cast<std::uint32_t>(value));
}

bool CDriverProfileConfig::GetBinary(std::wstring_view section, std::wstring_view key,
                                     std::vector<std::uint8_t>& bytes) {
    const std::wstring path = SectionKey(section);
    return !path.empty() && UserRegistry().GetBinary(path, key, bytes);
}

bool CDriverProfileConfig::WriteBinary(std::wstring_view section, std::wstring_view key,
                                       const void* bytes, std::size_t size) {
    const std::wstring path = SectionKey(section);
    // A null pointer is accepted only with size 0, for an empty value; with a larger size it is
    // refused here, before the registry is asked to copy from it.
    if (path.empty() || (!bytes && size > 0)) {
        return false;
    }
    return UserRegistry().SetBinary(path, key, bytes, size);
}

} // namespace gpsr
