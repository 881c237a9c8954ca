#pragma once

#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "config/symbols/DefaultMapProfileSymbols.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "support/FuzzInput.h"

namespace fuzz {

// Fixed answers, so a run never depends on the machine's locale, folders or registry.
class FuzzServices : public SettingsServices {
public:
    wchar_t MeasurementSystem() override { return L'0'; }
    void DoubleClickLimits(int& w, int& h, int& t) override { w = h = t = 0; }
    LogFontValue ScreenFont() override {
        LogFontValue font;
        font.height = 12;
        font.weight = 400;
        font.faceName = L"Tahoma";
        return font;
    }
    std::filesystem::path DocumentsFolder() override { return TempFolder(); }
    std::filesystem::path ProgramFolder() override { return TempFolder(); }
    std::wstring DeviceOwner() override { return L"Owner"; }
};

// Installs the fixed answers once for the whole run.
inline void InstallServices() {
    static FuzzServices services;
    Installed<SettingsServices>::Install(&services);
}

// The fixed answers and the default map symbol set installed once for the whole run, as the
// program installs them: each CSettings made after it gets its map profiles' symbols from the
// set.
inline void InstallServicesAndSymbols() {
    static DefaultMapProfileSymbols symbols;
    static const bool installed =
        (InstallServices(), Installed<MapProfileSymbols>::Install(&symbols), true);
    (void)installed;
}

// The live settings "Settings" for the whole run, metric, with the recovery files of the
// flight-computer stores in TempFolder().
inline CSettings& LiveSettings() {
    struct Live {
        Live() : settings((InstallServices(), L"Settings")), global(settings) {
            settings.system.recoverFolder = TempFolder().wstring() + L"/";
        }
        CSettings settings;
        ScopedGlobal global;
    };
    static Live live;
    return live.settings;
}

} // namespace fuzz
