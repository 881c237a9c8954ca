#pragma once

// The per-fix update: turns the raw block of data a reader delivered into the full aircraft
// state and feeds every store of the flight computer, in one fixed order, once per published
// fix. It is a function of its own rather than a member of the aircraft state: the state sits
// beneath the stores (they read it), so the one that feeds them all sits above both.
//
// The order matters: the fall-backs need the previous history sample before the new one is
// added; the wind layer is written into the state before airspeed and heading are derived
// from it; the flight state is known before the wind estimation, the statistics, the logger
// and the thermals look at it; and the QNH correction is added to the altitude only after
// wind, statistics and flight state have used the uncorrected one. The steps:
//
//   1. step time, altitude change and distance unknown; the step time from the previous
//      history sample p (seconds);
//   2. the flag bits of values the data did not deliver (barometric altitude, airspeed,
//      ground speed, heading, track, vario);
//   3. with a valid fix (status above 2): the altitude from the GPS (p's for a GPS altitude of
//      exactly 0), distance and bearing from p with the ground speed and track they give
//      where the data had none, the wind of the altitude's layer, the terrain elevation, and
//      airspeed and heading from the wind triangle where the instrument sent no airspeed;
//   4. the energy altitude (the altitude plus the height the speed above the polar's stall
//      speed would buy); 5. vario 0 from it where the data had no vario; 6. the altitude
//      change; 7. the glide altitude;
//   8. the flight state: without a valid fix p's flags with 0x0010 and the wind of the layer,
//      else flying and circling detected afresh;
//   9. the wind estimation; 10. the flight statistics; 11. the QNH correction and altitude
//      offset added to the altitude;
//  12. takeoff (p on the ground, this fix flying): in serial mode the logger starts (its log
//      replays the history before the takeoff), then a new flight begins (ResetFlightState),
//      so the takeoff fix is the first sample of the new history; landing stops the logger;
//  13. once the statistics hold a start time: flag 0x0008 and the thermals;
//  14. the sample into the history; 15. the fix to the logger.
//
// The reader thread's substitute for a silent source (fix status 1) passes steps 1 to 8 and 11
// only: it shows the last known state, but no wind, statistics, takeoff or landing, thermals,
// history or log may come of a record that no receiver sent.
//
// Every store is the process-wide object of its name ("HistBuf", "WindContainer",
// "TerrainContainer", "FlightStat", "Thermals", "Loger", and "Task" and "Hardware" for the
// declaration and the instrument the log names); one that does not exist is passed over. The
// settings are the live "Settings" (none: stall speed 20 m/s, no corrections). The stores also
// write their recovery files: on the fixes FlightRecoverySchedule picks (one every few seconds),
// the history holding every sample for its own next write.
//
// Threads: the reader thread runs it on its working state with no lock held; the stores
// guard themselves against the threads that read them.

#include "live/readers/ReaderServices.h"

class CPlaneData;

// One published fix; mode is the reader thread's: 1 serial, 2 simulation, 3 file replay.
void UpdatePlane(CPlaneData& state, int mode);

// Stops the IGC logger "Loger" when there is one (landing, or a change away from the serial
// source).
void StopLogger();

// The flight computer's part of the reader thread's services: the per-fix update, the flight
// state reset (also handed to the file replay for a flight that starts again) and the logger
// stop. The other members stay as they are.
void UseFlightComputer(ReaderServices& services);
