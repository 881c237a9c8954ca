#pragma once

#include "config/commands/PanModeLinks.h"

// What the program does when the command tables switch pan mode: the application's draw
// thread, when it exists, renders around the panned centre while pan mode is on
// (CZelDrawThread::SetPanMode), and the FAI triangle area is forgotten. Installed once at
// start-up with Installed<PanModeLinks>::Install. User-interface thread.
class ProgramPanModeLinks : public PanModeLinks {
public:
    void PanModeChanged(bool on, double centreLat, double centreLon) override;
};
