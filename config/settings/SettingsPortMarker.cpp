#include "config/settings/SettingsPortMarker.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "core/base/Installed.h"

void CSettingsPortMarker::Mark(bool opening) {
    CSettings::SetOpeningPortMarker(opening ? Installed<SettingsServices>::Get().ProfileFileName()
                                            : std::wstring());
}
