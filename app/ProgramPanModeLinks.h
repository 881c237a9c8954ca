#pragma once

#include "config/commands/PanModeLinks.h"

// What the program does when the command tables switch pan mode: the FAI triangle area is
// forgotten. The draw thread, once the map has one, hears of the mode and centre there.
// Installed once at start-up with Installed<PanModeLinks>::Install.
class ProgramPanModeLinks : public PanModeLinks {
public:
    void PanModeChanged(bool on, double centreLat, double centreLon) override;
};
