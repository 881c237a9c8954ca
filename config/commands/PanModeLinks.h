#pragma once

// What switching pan mode asks of the map above the configuration: the draw thread renders
// around the panned centre while pan mode is on, and the FAI triangle area of the task editor
// is forgotten. An upward interface (core/base/Installed.h); the map installs its
// implementation, the fall-back does nothing (no draw thread, no area).
class PanModeLinks {
public:
    virtual ~PanModeLinks() = default;

    // After the command tables have switched: the mode and the centre (radians) for the draw
    // thread when it exists, then the FAI area cleared.
    virtual void PanModeChanged(bool on, double centreLat, double centreLon);
};
