#include "app/ProgramSettingsServices.h"

#include "config/commands/CommandTables.h"

void ProgramSettingsServices::BuildCommandTable(const CSettings& /*settings*/) {
    CommandTables().BuildCommandTable();
}
