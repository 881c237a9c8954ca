#include "app/ExitSave.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsStartup.h"
#include "config/store/ZelConfig.h"
#include "config/store/ZelXmlConfig.h"
#include "navdata/waypoints/WpContainer.h"

#include <cstdint>

bool SaveWaypointsAtClose(CWpContainer& waypoints, const std::wstring& path, int& error) {
    error = 0;
    if (path.empty()) {
        // Nothing to save to; an unsaved change cannot be kept.
        return !waypoints.IsModified();
    }
    return waypoints.Save(path, error);
}

namespace {

// The settings into the registry store, where the next start finds them.
void KeepInRegistry(CSettings& settings, CZelConfig& registry) {
    settings.SetConfig(&registry);
    std::uint8_t done = 0;
    // Whatever could be written stays written; the registry writes through as it goes.
    (void)settings.Save(done);
    (void)registry.Save({});
}

// The settings groups out of the registry store.
void DropFromRegistry(CSettings& settings, CZelConfig& registry) {
    settings.SetConfig(&registry);
    settings.ResetGroups();
}

} // namespace

SettingsAtClose SaveSettingsAtClose(CSettings& settings, CZelConfig& registry,
                                    CZelXmlConfig* profile, std::wstring_view profilePath,
                                    bool saveProfile, bool keepSettings) {
    SettingsAtClose outcome = SettingsAtClose::Skipped;
    if (!saveProfile) {
        CSettings::SaveVersionStamp();
    } else if (profile == nullptr || profilePath.empty()) {
        CSettings::SaveVersionStamp();
        keepSettings ? KeepInRegistry(settings, registry) : DropFromRegistry(settings, registry);
        outcome = SettingsAtClose::RegistryOnly;
    } else if (keepSettings) {
        // Stamps the version, writes the profile through its temporary file, and on failure
        // keeps the settings in the registry store.
        const SettingsSaved where = SaveSettingsAtExit(settings, registry, profile, profilePath);
        outcome = where == SettingsSaved::Profile ? SettingsAtClose::Profile
                                                  : SettingsAtClose::ProfileFailed;
    } else {
        CSettings::SaveVersionStamp();
        const bool written =
            profile->Create(CZelXmlConfig::kRootName) != 0 && profile->Save(profilePath) != 0;
        DropFromRegistry(settings, registry);
        outcome = written ? SettingsAtClose::Profile : SettingsAtClose::ProfileFailed;
    }
    settings.SetConfig(&registry);
    return outcome;
}
