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

void ResetFlightState() {
    if (auto* airspace = FindGlobal<CAirspaceContainer>(L"AirspaceContainer")) {
        airspace->ClearDeactivations(false);
    }
    FaiArea().Clear();
    if (auto* opt = FindGlobal<CFltOpt>(L"FltOpt")) {
        opt->Reset();
    }
    if (auto* thermals = FindGlobal<CThermals>(L"Thermals")) {
        thermals->Reset();
    }
    if (auto* stat = FindGlobal<CFlightStat>(L"FlightStat")) {
        stat->Reset();
    }
    if (auto* task = FindGlobal<CTask>(L"Task")) {
        task->ResetNavigation();
    }
    if (auto* wind = FindGlobal<CWindContainer>(L"WindContainer")) {
        wind->Reset();
    }
    if (auto* hist = FindGlobal<CHistBuf>(L"HistBuf")) {
        hist->Clear(0);
    }
}

int RecoverFlightState() {
    int reloaded = 0;
    if (auto* opt = FindGlobal<CFltOpt>(L"FltOpt")) {
        // The optimiser keeps no state of its own across runs: it starts afresh from the
        // reloaded history.
        opt->Reset();
    }
    if (auto* hist = FindGlobal<CHistBuf>(L"HistBuf")) {
        hist->Clear(0);
        reloaded += hist->LoadRecovery() ? 1 : 0;
    }
    if (auto* thermals = FindGlobal<CThermals>(L"Thermals")) {
        thermals->Reset();
        reloaded += thermals->LoadRecovery() ? 1 : 0;
    }
    if (auto* stat = FindGlobal<CFlightStat>(L"FlightStat")) {
        stat->Reset();
        reloaded += stat->LoadRecovery() ? 1 : 0;
    }
    if (auto* task = FindGlobal<CTask>(L"Task")) {
        task->ResetNavigation();
        reloaded += task->LoadRecovery() ? 1 : 0;
    }
    if (auto* wind = FindGlobal<CWindContainer>(L"WindContainer")) {
        wind->Reset();
        reloaded += wind->LoadRecovery() ? 1 : 0;
    }
    return reloaded;
}

void DeleteRecoveryFiles() {
    if (auto* opt = FindGlobal<CFltOpt>(L"FltOpt")) {
        opt->DeleteRecovery();
    }
    if (auto* hist = FindGlobal<CHistBuf>(L"HistBuf")) {
        hist->DeleteRecovery();
    }
    if (auto* thermals = FindGlobal<CThermals>(L"Thermals")) {
        thermals->DeleteRecovery();
    }
    if (auto* stat = FindGlobal<CFlightStat>(L"FlightStat")) {
        stat->DeleteRecovery();
    }
    if (auto* task = FindGlobal<CTask>(L"Task")) {
        task->DeleteRecovery();
    }
    if (auto* wind = FindGlobal<CWindContainer>(L"WindContainer")) {
        wind->DeleteRecovery();
    }
}
