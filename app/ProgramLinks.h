#pragma once

#include "core/gui/AppLinks.h"

#include <string>

// The program's answers to the core's links (AppLinks), as far as the live settings give them:
// the help file reference and the caption font of the info pages. The live settings are those
// the process-wide object "Settings" (GetAppSettings). The main frame adds the frame, the map
// window, the reader and the edited task once they exist. Installed once at start-up with
// Installed<AppLinks>::Install.
class ProgramLinks : public AppLinks {
public:
    // The live settings' helpFile; empty without live settings.
    std::wstring HelpFileReference() override;
    // The live settings' StatSmall font with its colour; false without live settings.
    bool SelectCaptionFont(plat::DC& dc) override;
};
