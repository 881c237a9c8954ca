#include "app/FlightState.h"

#include "app/FaiArea.h"
#include "core/base/Globals.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/computer/FlightStat.h"
#include "live/computer/FltOpt.h"
#include "live/computer/HistBuf.h"
#include "live/computer/Thermals.h"
#include "live/computer/WindContainer.h"
#include "navdata/task/Task.h"

namespace {

// Calls f with each store of the recovery files that exists, in the order of their reload.
template <class F> void ForEachStore(F&& f) {
    f(FindGlobal<CFltOpt>(L"FltOpt"));
    f(FindGlobal<CHistBuf>(L"HistBuf"));
    f(FindGlobal<CThermals>(L"Thermals"));
    f(FindGlobal<CFlightStat>(L"FlightStat"));
    f(FindGlobal<CTask>(L"Task"));
    f(FindGlobal<CWindContainer>(L"WindContainer"));
}

void ResetStore(CFltOpt& opt) {
    opt.Reset();
}
void ResetStore(CHistBuf& history) {
    history.Clear(0);
}
void ResetStore(CThermals& thermals) {
    thermals.Reset();
}
void ResetStore(CFlightStat& stat) {
    stat.Reset();
}
void ResetStore(CTask& task) {
    task.ResetNavigation();
}
void ResetStore(CWindContainer& wind) {
    wind.Reset();
}

// The optimiser keeps no recovery file of its own: it starts afresh from the reloaded history.
bool LoadStore(CFltOpt& /*opt*/) {
    return false;
}
template <class Store> bool LoadStore(Store& store) {
    return store.LoadRecovery();
}

} // namespace

void ResetFlightState() {
    if (auto* airspace = FindGlobal<CAirspaceContainer>(L"AirspaceContainer")) {
        airspace->ClearDeactivations(false);
    }
    FaiArea().Clear();
    ForEachStore([](auto* store) {
        if (store != nullptr) {
            ResetStore(*store);
        }
    });
}

int RecoverFlightState() {
    int reloaded = 0;
    ForEachStore([&](auto* store) {
        if (store != nullptr) {
            ResetStore(*store);
            reloaded += LoadStore(*store) ? 1 : 0;
        }
    });
    return reloaded;
}

void DeleteRecoveryFiles() {
    ForEachStore([](auto* store) {
        if (store != nullptr) {
            store->DeleteRecovery();
        }
    });
}
