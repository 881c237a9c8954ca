#pragma once

#include "config/settings/SettingsServices.h"

// The program's answers to what the settings ask of the program above them, as far as the
// program has them yet: the key table is built again from the live settings whenever settings
// take their defaults; the profile chosen at start-up names the crash markers; questions are
// the program's message boxes; the map commands' change masks are applied (ApplySettings). The
// rest keeps the platform's answers. Installed once at start-up with
// Installed<SettingsServices>::Install, before the first CSettings is made.
class ProgramSettingsServices : public SettingsServices {
public:
    // CommandTables().BuildCommandTable() from the live settings "Settings"; nothing is
    // built without them.
    void BuildCommandTable(const CSettings& settings) override;
    // The application's profile file; empty without application or before the choice.
    std::wstring ProfileFileName() override;
    // A message box with Yes and No and the stop icon; true for Yes.
    bool AskYesNo(unsigned int stringId, std::wstring_view defaultText) override;
    // ApplySettings(mask) (config/settings/SettingsChanges.h).
    void ApplySettingsChange(std::uint32_t mask) override;
};
