#pragma once

#include <string>

class CPlaneData;

// The texts the map window, the navigation boxes and the dialogs show about the position
// source and the aircraft: which values the data carry, satellites, the fix status, the
// position block and the altitude block. User words come from the string table (LoadStr) with
// their English defaults; the other fragments are fixed. Each function reads only the state
// it is given (and the live settings where said), so a caller formats its own copy.

// The kind of position source: the reader thread's mode (CReaderThread::GetMode).
enum PositionSource : int {
    kSourceSerial = 1, // mode 0 is the serial reader as well
    kSourceSimulation = 2,
    kSourceFile = 3,
};

// The letters of the values that came from the data, in this order: G ground speed, T track,
// V airspeed, H heading, A barometric altitude, W vario. Empty when none.
std::wstring FormatDataFlags(const CPlaneData& state);
// "Sat=%d" (45469) with the satellite count; empty when the count is unknown.
std::wstring FormatSatellites(const CPlaneData& state);
// "<source>: <status>": the source GPS (serial), FILE (file replay) or SIM (anything else);
// the status Last fix, Bad, Ok, 2D, 3D, Diff2D, Diff3D or PPS by the fix status 1 to 8, any
// other Unknown.
std::wstring FormatGpsStatus(const CPlaneData& state, int source);
// The status in a word for a narrow box. Serial: NODATA (status 1), BAD (2), OK, 2D, 3D, D2D,
// D3D or PPS (3 to 8) followed by "/<satellites>" when the count is known, SIM (0); empty for
// any other status. File replay: NOFILE while no data comes (status 1), else FILE.
// Simulation: SIM.
std::wstring FormatGpsStatusShort(const CPlaneData& state, int source);
// Three lines, CR LF between them: latitude " - " longitude in the display format; the
// state's date and time with the UTC offset in use (live settings), "---" when the time is
// unknown; "Team code: " (45531) with the position's team code.
std::wstring FormatPositionText(const CPlaneData& state);
// Three lines, CR LF between them (none after the last): the altitude, the flight level
// (the standard-pressure altitude with the live settings' QNH correction) and the height
// above the terrain, each in metres and in feet: "Altitude: 1000m  3281ft"; dashes in place
// of an unknown value.
std::wstring FormatAltitudeLines(const CPlaneData& state);
