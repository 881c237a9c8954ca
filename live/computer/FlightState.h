#pragma once

#include "core/base/Fallbacks.h"

class CRecoverySchedule;

// The flight state as a whole: everything the program learns during a flight (wind by
// altitude, thermals, the flown task's progress, statistics, the flight history, the
// optimised distance, temporary airspace deactivations) lives in stores of its own, and these
// three operations act on all of them together: clear them for a new flight, restore them
// from their recovery files after the program ended unexpectedly, and delete every recovery
// file after an orderly stop.
//
// They live here, with the stores, and not beside the settings services: the settings are a
// layer below the live data and cannot reach the stores, while the stores, the reader thread
// and the per-fix update that call these operations are all live data themselves.
//
// Each store is the process-wide object of its name ("AirspaceContainer", "WindContainer",
// "Thermals", "FltOpt", "Task", "FlightStat", "HistBuf"); one that does not exist is passed
// over. The FAI area of the map's task editing belongs to the program above this layer,
// which clears it through FlightStateLinks.
//
// Threads: start-up and stop call these on the user-interface thread with the worker threads
// stopped or paused; the reader thread and the per-fix update call ResetFlightState on the
// reader thread while the other threads run. Every store guards itself (see each store), the
// flown task through its lock "TaskCS", which the task's own calls take; none of these
// operations holds a lock of its own, so no lock is ever taken inside another here.

// What the flight-state reset needs of the program above this layer (core/base/Installed.h).
// The fall-back does nothing: without a map there is no FAI area.
class FlightStateLinks {
public:
    virtual ~FlightStateLinks() = default;
    // Forgets the FAI triangle area ("FaiArea"). Called on the reader thread when a new flight
    // begins: the program hands the work to the thread that owns the area.
    virtual void ClearFaiArea() { ZEL_FALLBACK_REACHED(); }
};

// A new flight: airspace deactivations cleared except those set for always, every wind layer
// cleared, no thermals, the optimisation forgotten, no FAI area, the task's flown state
// cleared, the statistics reset and the history emptied from its first sample. The recovery
// files stay; the stores' next saves overwrite them.
void ResetFlightState();

// After an unexpected end: wind, thermals, the task and the statistics from their recovery
// files and the history from its own (the optimisation keeps none and starts afresh, to be
// rebuilt from the history). A store whose file is missing or unreadable starts fresh as in
// ResetFlightState, the history with the capacity HistSize; the others are restored, so a
// partial recovery is possible. Airspace deactivations and the FAI area stay as they are.
void RecoverFlightState();

// After an orderly stop: the settings' recovery file when there are live settings, then the
// recovery files of wind, thermals, the optimisation, the task, the statistics and the
// history (each store deletes the file it wrote, and the one its name gives in the recovery
// folder of the live settings).
void DeleteRecoveryFiles();

// When the per-fix update has the stores of the flight state write their recovery files: the
// first fix of a flight, and after that the first fix after each interval. The reset, the
// recovery and the deletion above start it again, so the first state after them is written at
// once.
CRecoverySchedule& FlightRecoverySchedule();
