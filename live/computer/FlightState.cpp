/*
 * Runs one operation, clearing, restoring or deleting recovery files, over the stores that make up
 * the flight state. Each store is looked up by name and skipped when absent, so the functions also
 * work with part of the stores installed. They keep no state besides the shared recovery schedule,
 * which each of them restarts before touching a store.
 */
#include "live/computer/FlightState.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsRecovery.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/io/RecoverySchedule.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/computer/FlightStat.h"
#include "live/computer/FltOpt.h"
#include "live/computer/HistBuf.h"
#include "live/computer/Thermals.h"
#include "live/computer/WindContainer.h"
#include "navdata/task/Task.h"

namespace {

// The flown task, "Task" (not "EditTask": that one is never flown).
CTask* FlownTask() {
    return FindGlobal<CTask>(L"Task");
}

} // namespace

// The local static is built on first use, and the language makes that safe when two threads arrive
// together, so no start-up order is needed.
CRecoverySchedule& FlightRecoverySchedule() {
    static CRecoverySchedule schedule;
    return schedule;
}

void ResetFlightState() {
    FlightRecoverySchedule().Restart();
    if (auto* airspace = FindGlobal<CAirspaceContainer>(L"AirspaceContainer")) {
        airspace->ClearDeactivations(false);
    }
    if (auto* wind = FindGlobal<CWindContainer>(L"WindContainer")) {
        wind->Reset();
    }
    if (auto* thermals = FindGlobal<CThermals>(L"Thermals")) {
        thermals->Reset();
    }
    if (auto* opt = FindGlobal<CFltOpt>(L"FltOpt")) {
        opt->Reset();
    }
    Installed<FlightStateLinks>::Get().ClearFaiArea();
    if (CTask* task = FlownTask()) {
        task->ResetNavigation();
    }
    // This resets the start time and the first-fix flag but keeps the take-off site and the other
    // times, which the next fixes replace.
    if (auto* stat = FindGlobal<CFlightStat>(L"FlightStat")) {
        stat->Reset();
    }
    if (auto* history = FindGlobal<CHistBuf>(L"HistBuf")) {
        history->Clear(0);
    }
}

void RecoverFlightState() {
    FlightRecoverySchedule().Restart();
    if (auto* wind = FindGlobal<CWindContainer>(L"WindContainer")) {
        // Here and below, a failed load falls back to an empty store for that store alone; the
        // others are still tried.
        if (!wind->LoadRecovery()) {
            wind->Reset();
        }
    }
    if (auto* thermals = FindGlobal<CThermals>(L"Thermals")) {
        if (!thermals->LoadRecovery()) {
            thermals->Reset();
        }
    }
    if (auto* opt = FindGlobal<CFltOpt>(L"FltOpt")) {
        // Nothing is kept for it: it rebuilds the route from the restored history.
        if (!opt->LoadRecoveryStub()) {
            opt->Reset();
        }
    }
    if (CTask* task = FlownTask()) {
        if (!task->LoadRecovery()) {
            task->ResetNavigation();
        }
    }
    if (auto* stat = FindGlobal<CFlightStat>(L"FlightStat")) {
        if (!stat->LoadRecovery()) {
            // Needed because LoadRecovery returns false without touching the state when there is
            // no recovery path.
            stat->Reset();
        }
    }
    if (auto* history = FindGlobal<CHistBuf>(L"HistBuf")) {
        if (!history->LoadRecovery()) {
            // Allocate takes the place of a plain clear here, as the history must also get its
            // capacity from the settings.
            history->Allocate(GetHistSize());
        }
    }
}

void DeleteRecoveryFiles() {
    FlightRecoverySchedule().Restart();
    // The settings object is fetched through its own accessor and may be missing; the stores'
    // files are deleted regardless.
    if (CSettings* settings = GetAppSettings()) {
        (void)DeleteSettingsRecovery(settings);
    }
    if (auto* wind = FindGlobal<CWindContainer>(L"WindContainer")) {
        wind->DeleteRecovery();
    }
    if (auto* thermals = FindGlobal<CThermals>(L"Thermals")) {
        thermals->DeleteRecovery();
    }
    if (auto* opt = FindGlobal<CFltOpt>(L"FltOpt")) {
        opt->DeleteRecovery();
    }
    if (CTask* task = FlownTask()) {
        (void)task->DeleteRecovery();
    }
    if (auto* stat = FindGlobal<CFlightStat>(L"FlightStat")) {
        // Also drops the archive the statistics kept for saving; a later save makes a new one.
        stat->DeleteRecovery();
    }
    if (auto* history = FindGlobal<CHistBuf>(L"HistBuf")) {
        (void)history->DeleteRecovery();
    }
}
