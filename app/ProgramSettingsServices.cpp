#include "app/ProgramSettingsServices.h"

#include "app/ZelmarApp.h"
#include "config/commands/CommandTables.h"
#include "config/settings/SettingsChanges.h"
#include "core/text/LoadStr.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/InstalledMessageBoxes.h"

#include <string>

void ProgramSettingsServices::BuildCommandTable(const CSettings& /*settings*/) {
    CommandTables().BuildCommandTable();
}

std::wstring ProgramSettingsServices::ProfileFileName() {
    const CZelmarApp* app = GetApp();
    return app != nullptr ? app->GetProfileFile() : std::wstring();
}

bool ProgramSettingsServices::AskYesNo(unsigned int stringId, std::wstring_view defaultText) {
    const std::wstring fallback(defaultText);
    return plat::ShowMessageBox(LoadStr(stringId, fallback.c_str()), L"mZelmar",
                                plat::MB_YESNO | plat::MB_ICONSTOP) == plat::IDYES;
}

void ProgramSettingsServices::ApplySettingsChange(std::uint32_t mask) {
    ApplySettings(mask);
}
