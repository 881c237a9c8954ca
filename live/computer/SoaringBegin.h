#pragma once

// The moment of the flight from which soaring counts (after a tow or an engine climb), as the
// pilot sets it: an OLE date in UTC, 0 or unknown for none. One value for the process: the
// pilot's dialog writes it, the target thread reads it after every fix to decide whether the
// flight optimisation runs, and the optimisation takes no point from before it.
// Thread-safe.
double GetSoaringBegin();
void SetSoaringBegin(double time);
// Whether a soaring begin time is set (known and above 0).
bool HasSoaringBegin();

// The takeoff it may not precede is the flight statistics' (GetTakeoffTime, FlightStat.h).
