#pragma once

#include "navdata/igc/Loger.h"

#include <string>
#include <vector>

class CHistBuf;
class CPlaneData;
struct HistSample;

// How the live layer feeds the IGC logger, which lives below it and knows neither the aircraft
// state nor the flight history: both become the logger's fixes here. The per-fix update
// starts the logger at takeoff with
//   LogerTakeoff t{LogerFixOf(state)}; auto samples = LogerReplaySamples(history, state.time);
//   t.history = samples; t.declaration = LogerDeclaration(); (the device from the instruments)
// and feeds it LogerFixOf(state) on every fix.

// The aircraft state's flag word, time, position, barometric altitude (QNH correction
// included, as the state holds it) and GPS altitude.
LogerFix LogerFixOf(const CPlaneData& state);
// A history sample's flag word, time, position and altitude; it has no GPS altitude.
LogerFix LogerFixOf(const HistSample& sample);
// The samples the takeoff's replay can need, oldest first: from the last sample not later than
// the replay's reach before `time` to the newest, copied under one look at the history (the
// whole history when the time is unknown). Empty for an empty history.
std::vector<LogerFix> LogerReplaySamples(const CHistBuf& history, double time);
// The declaration of the flown task "Task" for the log: its IGC declaration text with the
// log's prefixes and no declaration record (the log's own H records name pilot and glider),
// its C header made at localTime (an OLE date; now when unknown). Empty without "Task" or
// when it has fewer than two points.
std::wstring LogerDeclaration(double localTime = UnknownValue);
