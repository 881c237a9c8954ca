#pragma once

#include "live/computer/FlightState.h"

// What the flight-state reset needs of the program: the FAI triangle area forgotten. The area
// belongs to the user-interface thread (the map window sets, clears and draws it), while a new
// flight is noticed on the reader thread: from there the clearing is asked for and done before
// the user-interface thread next looks at the area; on that thread itself (the reset at
// start-up) it is done at once. Installed once at start-up with
// Installed<FlightStateLinks>::Install.
class ProgramFlightStateLinks : public FlightStateLinks {
public:
    void ClearFaiArea() override;
};
