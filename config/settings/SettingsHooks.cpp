#include "config/settings/SettingsHooks.h"

#include "platform/os/Folders.h"
#include "platform/os/Registry.h"

#include <langinfo.h>
#include <locale.h>

namespace {

// The measurement system of the user's locale (LC_MEASUREMENT): glibc answers 1 for metric
// and 2 for US units.
wchar_t LocaleMeasurementSystem() {
    locale_t locale = newlocale(LC_MEASUREMENT_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        return 0;
    }
    const char* value = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, locale);
    wchar_t answer = 0;
    if (value != nullptr) {
        answer = value[0] == 2 ? L'1' : L'0';
    }
    freelocale(locale);
    return answer;
}

// The owner's name as the platform keeps it: HKEY_CURRENT_USER "ControlPanel\Owner", value
// "Owner", taken up to its first NUL and at most as long as the platform's 2000-byte buffer.
std::wstring RegistryDeviceOwner() {
    std::wstring owner;
    if (!plat::Registry::Root(plat::RegRoot::CurrentUser)
             .GetString(L"ControlPanel\\Owner", L"Owner", owner)) {
        return {};
    }
    const std::size_t nul = owner.find(L'\0');
    if (nul != std::wstring::npos) {
        owner.resize(nul);
    }
    constexpr std::size_t kMaxChars = 999;
    if (owner.size() > kMaxChars) {
        owner.resize(kMaxChars);
    }
    return owner;
}

SettingsServices& Services() {
    static SettingsServices services = PlatformSettingsServices();
    return services;
}

} // namespace

SettingsServices PlatformSettingsServices() {
    SettingsServices services;
    services.measurementSystem = LocaleMeasurementSystem;
    services.documentsFolder = [] { return plat::DocumentsFolder(); };
    services.programFolder = [] { return plat::ProgramFolder(); };
    services.deviceOwner = RegistryDeviceOwner;
    return services;
}

void SetSettingsServices(SettingsServices services) {
    Services() = std::move(services);
}

const SettingsServices& GetSettingsServices() {
    return Services();
}
