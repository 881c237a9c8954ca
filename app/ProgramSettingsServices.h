#pragma once

#include "config/settings/SettingsServices.h"

// The program's answers to what the settings ask of the program above them, as far as the
// program has them yet: the key table is built again from the live settings whenever settings
// take their defaults, and the map commands' change masks are applied (ApplySettings). The
// rest keeps the platform's answers. Installed once at start-up with
// Installed<SettingsServices>::Install, before the first CSettings is made.
class ProgramSettingsServices : public SettingsServices {
public:
    // CommandTables().BuildCommandTable() from the live settings "Settings"; nothing is
    // built without them.
    void BuildCommandTable(const CSettings& settings) override;
    // ApplySettings(mask) (config/settings/SettingsChanges.h).
    void ApplySettingsChange(std::uint32_t mask) override;
};
