#pragma once

#include "config/settings/Settings.h"
#include "config/settings/SettingsHooks.h"
#include "core/base/Globals.h"
#include "support/FuzzInput.h"

namespace fuzz {

// The live settings "Settings" for the whole run, metric, with the recovery files of the
// flight-computer stores in TempFolder().
inline CSettings& LiveSettings() {
    struct Live {
        Live() : settings((Install(), L"Settings")), global(settings) {
            settings.system.recoverFolder = TempFolder().wstring() + L"/";
        }
        static void Install() {
            SettingsServices services;
            services.measurementSystem = [] { return L'0'; };
            SetSettingsServices(std::move(services));
        }
        CSettings settings;
        ScopedGlobal global;
    };
    static Live live;
    return live.settings;
}

} // namespace fuzz
