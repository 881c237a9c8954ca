#pragma once

#include "live/computer/FlightState.h"

#include <QObject>

#include <memory>

// What the flight-state reset needs of the program: the FAI triangle area forgotten. The area
// belongs to the user-interface thread (the map window sets, clears and draws it), while a new
// flight is noticed on the reader thread: from there the clearing is queued to the
// user-interface thread, which runs it at its next turn; on that thread itself (the reset at
// start-up) it is done at once. Installed once at start-up, after the Qt application exists,
// with Installed<FlightStateLinks>::Install.
class ProgramFlightStateLinks : public FlightStateLinks {
public:
    ProgramFlightStateLinks();
    ~ProgramFlightStateLinks() override;
    ProgramFlightStateLinks(const ProgramFlightStateLinks&) = delete;
    ProgramFlightStateLinks& operator=(const ProgramFlightStateLinks&) = delete;

    void ClearFaiArea() override;

private:
    // Lives on the user-interface thread; a queued call that has not run when it goes is
    // dropped with it.
    std::unique_ptr<QObject> m_context;
};
