#include "app/ExitSave.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsStartup.h"
#include "config/store/ZelConfig.h"
#include "config/store/ZelRegConfig.h"
#include "config/store/ZelXmlConfig.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/os/Registry.h"

#include <cstdint>
#include <optional>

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
    // The version first, on its own: it is on disk before the profile is replaced.
    CSettings::SaveVersionStamp();
    if (!saveProfile) {
        settings.SetConfig(&registry);
        return SettingsAtClose::Skipped;
    }
    // The registry store writes through on every value, each a replace and sync of its whole
    // file: hundreds of settings kept there would hold the close for many seconds. Gathered,
    // they are written once, after the profile.
    std::optional<plat::Registry::Batch> batch;
    if (auto* store = dynamic_cast<CZelRegConfig*>(&registry)) {
        batch.emplace(store->GetRegistry());
    }
    SettingsAtClose outcome = SettingsAtClose::RegistryOnly;
    if (profile == nullptr || profilePath.empty()) {
        keepSettings ? KeepInRegistry(settings, registry) : DropFromRegistry(settings, registry);
    } else if (keepSettings) {
        // Writes the profile through its temporary file, and on failure keeps the settings in
        // the registry store (its version stamp again changes nothing).
        const SettingsSaved where = SaveSettingsAtExit(settings, registry, profile, profilePath);
        outcome = where == SettingsSaved::Profile ? SettingsAtClose::Profile
                                                  : SettingsAtClose::ProfileFailed;
    } else {
        const bool written =
            profile->Create(CZelXmlConfig::kRootName) != 0 && profile->Save(profilePath) != 0;
        DropFromRegistry(settings, registry);
        outcome = written ? SettingsAtClose::Profile : SettingsAtClose::ProfileFailed;
    }
    settings.SetConfig(&registry);
    if (batch) {
        // A failure is said on stderr by the registry, as any write's.
        (void)batch->Commit();
    }
    return outcome;
}
