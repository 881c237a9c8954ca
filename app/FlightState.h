#pragma once

// The flight state kept across an abnormal end: the flight optimiser, the history, the
// thermals, the flight statistics, the task and the wind, each in its recovery file. The
// stores are the process-wide objects of those names; a store that does not exist is skipped.
// User-interface thread, while the worker threads do not run.

// Clears airspace deactivations, the FAI area, the flight optimiser, thermals, flight
// statistics, task navigation, wind and the flight history.
void ResetFlightState();
// Reloads each store from its recovery file (each reset first); a file that is missing or
// unreadable leaves its store reset. Returns how many stores were reloaded.
int RecoverFlightState();
// Deletes every recovery file.
void DeleteRecoveryFiles();
