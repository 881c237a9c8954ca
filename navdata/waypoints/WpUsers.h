#pragma once

#include <span>

class CWp;

// Before a waypoint's pool slot is freed, everything that points at it (the points of the
// flown task "Task" and of the edited task "EditTask", the routes of "RteContainer", the
// target record of "WpContainer") gets its own copy of the name and position and forgets the
// pointer, so that a new waypoint taking the slot later is not mistaken for the old one.
// "Task" is changed under its lock (CTaskLock). User-interface thread, worker threads paused
// or running. Globals that do not exist are skipped.
void ReleaseWaypointUsers(const CWp& wp);
// The same for several waypoints at once (one walk over the users).
void ReleaseWaypointUsers(std::span<const CWp* const> waypoints);
