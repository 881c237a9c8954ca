#include "app/ProgramLinks.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"

std::wstring ProgramLinks::HelpFileReference() {
    const CSettings* settings = GetAppSettings();
    return settings != nullptr ? settings->helpFile : std::wstring();
}

bool ProgramLinks::SelectCaptionFont(plat::DC& dc) {
    const CSettings* settings = GetAppSettings();
    if (settings == nullptr) {
        return false;
    }
    settings->fonts.statSmall.Select(&dc);
    return true;
}
