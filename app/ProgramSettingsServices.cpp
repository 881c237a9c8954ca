#include "app/ProgramSettingsServices.h"

#include "config/commands/CommandTables.h"
#include "config/settings/SettingsChanges.h"

void ProgramSettingsServices::BuildCommandTable(const CSettings& /*settings*/) {
    CommandTables().BuildCommandTable();
}

void ProgramSettingsServices::ApplySettingsChange(std::uint32_t mask) {
    ApplySettings(mask);
}
