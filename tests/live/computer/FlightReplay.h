#pragma once

// A flight fed fix by fix through the flight computer as the program feeds it: the reader
// thread's per-fix update of a file replay (live/computer/PlaneUpdate) and the target thread's
// step of the flight optimisation, with the stores registered under their global names. The tests
// of the statistics and the optimisation and the replay tool (bench/replay-flight) share it.

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/base/ZelTime.h"
#include "live/computer/FlightStat.h"
#include "live/computer/FlightState.h"
#include "live/computer/FltOpt.h"
#include "live/computer/HistBuf.h"
#include "live/computer/PlaneUpdate.h"
#include "live/computer/Thermals.h"
#include "live/computer/WindContainer.h"
#include "live/readers/FileReader.h"
#include "live/readers/ReaderThread.h"
#include "live/state/PlaneData.h"
#include "navdata/igc/Fixes.h"
#include "navdata/task/Task.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace test {

// The aircraft state of one IGC fix, as the file reader delivers it.
inline void StateFromFix(const CFixRecord& fix, CPlaneData& state) {
    state.Reset();
    CFileReader::FillState(fix, state);
}

// The time of day of an OLE date as hh:mm:ss; "--:--:--" for a date not known.
inline std::string Hms(double date) {
    if (IsUnknown(date) || !(date >= 0.0)) {
        return "--:--:--";
    }
    int h = 0;
    int m = 0;
    int s = 0;
    int ms = 0;
    TimeToHms(date, h, m, s, ms);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
    return text;
}

// The stores of the flight computer and the flown task "Task", registered under their names for
// the life of the object; the history with the given capacity.
struct FlightStores {
    explicit FlightStores(std::int32_t historyCapacity) { history.Allocate(historyCapacity); }

    CHistBuf history;
    CWindContainer wind;
    CThermals thermals;
    CFlightStat stat;
    CFltOpt opt;
    CTask task{L"Task"};

private:
    ScopedGlobal m_globals[6]{ScopedGlobal(history), ScopedGlobal(wind), ScopedGlobal(thermals),
                              ScopedGlobal(stat),    ScopedGlobal(opt),  ScopedGlobal(task)};
};

class FlightReplay : public FlightStores {
public:
    // The history's capacity: the settings' HistSize by default.
    explicit FlightReplay(std::int32_t historyCapacity = GetHistSize())
        : FlightStores(historyCapacity) {
        ResetFlightState();
    }

    // One fix: the reader thread's chain on the working state, then the target thread's
    // optimisation step on the published copy. The stores write their recovery files when the
    // live settings name a recovery folder.
    void Fix(CPlaneData& state) {
        const std::optional<HistSample> p = history.GetLast();
        UpdatePlane(state, CReaderThread::kModeFile);
        if (p && (p->flags & kPlaneFlying) == 0 && (state.flags & kPlaneFlying) != 0) {
            ++takeOffs;
        }
        ++fixes;
        if (stat.HasStarted() && state.fixStatus > kFixBad) {
            const auto start = std::chrono::steady_clock::now();
            opt.Update(false);
            optNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
            ++optCalls;
        }
        if (!std::isnan(firstStart) || !stat.HasStarted()) {
            return;
        }
        firstStart = stat.GetStartTime();
    }

    int fixes = 0;
    int takeOffs = 0;
    int optCalls = 0;
    std::int64_t optNanoseconds = 0;
    double firstStart = std::nan(""); // the start time as first seen
};

} // namespace test
