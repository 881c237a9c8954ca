#include "config/settings/SettingsStartup.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "config/store/ZelConfig.h"
#include "core/base/Installed.h"
#include "core/text/StrList.h"

#include <cstdint>
#include <string>

namespace {

constexpr std::int32_t kSimulationReader = 2;

// A marker left by this profile: the step it guarded never ended.
bool MarkerNamesProfile(const std::wstring& marker, const std::wstring& profileName) {
    return !profileName.empty() && CStrList::EqualNoCase(marker, profileName);
}

bool IsSerialReader(std::int32_t reader) {
    return reader == 0 || reader == 1;
}

} // namespace

SettingsStartupResult LoadSettingsAtStartup(CSettings& settings, CZelConfig& registry,
                                            CZelConfig* profile) {
    SettingsServices& services = Installed<SettingsServices>::Get();
    const std::wstring profileName = services.ProfileFileName();
    SettingsStartupResult result;

    // 1. A load that never ended.
    if (MarkerNamesProfile(CSettings::ReadLoadingMarker(), profileName)) {
        result.loadCrashed = true;
        // A press of Enter must not wipe the profile: No is the default answer.
        result.resetToDefaults = services.AskYesNo(kAskResetSettingsId, kAskResetSettings,
                                                   SettingsServices::DefaultAnswer::No);
        // Not asked again at the next start, whatever the answer: a load that starts sets it
        // anew.
        CSettings::SetLoadingMarker({});
    }

    // 2. The profile, then the registry.
    CSettings::ReadOleAutFlags();
    if (!result.resetToDefaults) {
        std::uint8_t done = 1;
        if (profile != nullptr) {
            settings.SetConfig(profile);
            settings.Load(done);
        }
        settings.SetConfig(&registry);
        settings.Load(done);
    }

    // 3. Completed, and tied to the store that will save them.
    settings.SetDefaults();
    settings.SetConfig(profile != nullptr ? profile : &registry);

    // 4. The flight state of a run that did not end in order.
    result.recover = CSettings::ReadRecoverFlag() == 1;
    CSettings::WriteRecoverFlag(1);

    // 5. An opening of the serial port that never returned.
    const std::wstring portMarker = CSettings::ReadOpeningPortMarker();
    if (IsSerialReader(settings.system.reader) && MarkerNamesProfile(portMarker, profileName)) {
        result.portCrashed = true;
        result.simulation = services.AskYesNo(kAskSimulationId, kAskSimulation,
                                              SettingsServices::DefaultAnswer::Yes);
        if (result.simulation) {
            settings.system.reader = kSimulationReader;
        }
    }
    if (!portMarker.empty()) {
        CSettings::SetOpeningPortMarker({});
    }

    // 6. The user's names of the serial ports, then the ports there are.
    CSettings::LoadPortTable();
    settings.EnumComPorts();
    return result;
}

SettingsSaved SaveSettingsAtExit(CSettings& settings, CZelConfig& registry, CZelConfig* profile,
                                 std::wstring_view profilePath) {
    CSettings::SaveVersionStamp();
    std::uint8_t done = 0;
    if (profile != nullptr) {
        settings.SetConfig(profile);
        // A profile that misses some of its values does not replace the one on disk.
        if (settings.Save(done) && profile->Save(profilePath) != 0) {
            settings.SetConfig(&registry);
            settings.ResetGroups();
            settings.SetConfig(profile);
            return SettingsSaved::Profile;
        }
    }
    settings.SetConfig(&registry);
    const bool saved = settings.Save(done);
    return registry.Save({}) != 0 && saved ? SettingsSaved::Registry : SettingsSaved::Nowhere;
}
