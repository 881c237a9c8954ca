#pragma once

#include "app/ProgramMessages.h"
#include "app/ZelNMEAThread.h"
#include "core/io/RecoverySchedule.h"
#include "navdata/target/TargetData.h"

#include <atomic>
#include <cstdint>
#include <string>

class CMapViewLink;
class CSettings;

// The target thread "TargetThread" (event "TargetEvent", priority 4). For every published fix it
// copies the aircraft state, takes the map window's view target when asked to, computes the
// go-to target's figures, navigates the flown task "Task", tells the map window
// (WM_USER+113 with the fix status, the take-target request and the hold flag), sends the
// navigation data to the instrument, and then (unless paused) updates the waypoints'
// navigation values, the altitude-band and airspace warnings and the flight optimisation.
//
// The figures are computed into the thread's own record and stored into "TargetData" (object
// name + "TargetData") whole under "CS", so GetTargetData never sees a half-computed record.
// The task is navigated under "TaskCS", which is taken only after "CS" was let go; the view
// target is copied from the map window without holding "CS".
class CZelTargetThread : public CZelNMEAThread {
public:
    static constexpr wchar_t kName[] = L"TargetThread";
    static constexpr wchar_t kEventName[] = L"TargetEvent";
    static constexpr int kPriority = 4;

    // Its messages and the wParam bits of WM_USER+113, from the program's message table.
    static constexpr std::uint32_t kMsgNewData = msg::kNewData;
    static constexpr std::uint32_t kMsgAirspaceWarning = msg::kAirspaceWarning; // wParam: index
    static constexpr std::uint32_t kMsgAltitudeBand = msg::kAltitudeBand;       // wParam: 1 inside
    static constexpr plat::WParam kNewDataHold = msg::kNewDataHold;
    static constexpr plat::WParam kNewDataTakeTarget = msg::kNewDataTakeTarget;
    static constexpr int kNewDataStatusShift = msg::kNewDataStatusShift;

    // Height of the altitude band above "AltWarnMeAlt" (metres).
    static constexpr double kAltitudeBandHeight = 200.0;

    CZelTargetThread(std::wstring name = kName, const std::wstring& eventName = kEventName,
                     std::uint32_t startParam = 0, int priority = kPriority);
    ~CZelTargetThread() override;

    void OnEvent() override;
    // Waypoint navigation values, altitude band, airspace warnings, flight optimisation.
    void Process() override;

    // A copy of "TargetData" under "CS".
    void GetTargetData(CTargetData& out);
    // The map window's view target will be taken at the next fix; hold ends. A request made
    // while the thread copies the view target is not lost: it is taken at the fix after.
    void RequestTarget();
    // The map window keeps its own view target meanwhile.
    void Hold();
    bool IsTargetRequested() const { return m_takeTarget.load(std::memory_order_acquire) != 0; }
    bool IsHeld() const { return m_hold.load(std::memory_order_acquire); }

    // The map window the view target is taken from (under "CS"; null: none). It must outlive
    // its link or be unlinked before it goes.
    void SetViewLink(CMapViewLink* link);

    // The altitude-band test: inside when the warning is on, the altitude known and the
    // predicted altitude (altitude + meTime x averageVario, when meTime is above 0 and the
    // average known) lies strictly between meAlt and meAlt + kAltitudeBandHeight.
    static bool IsInAltitudeBand(bool show, double altitude, double meAlt, int meTime,
                                 double averageVario);
    // The last altitude-band state (one for the process; written by the target thread only).
    static bool GetAltitudeBandState() { return s_inAltitudeBand.load(std::memory_order_acquire); }
    static void ResetAltitudeBandState() {
        s_inAltitudeBand.store(false, std::memory_order_release);
    }

private:
    // Step 2: under "CS", whether the request is pending and a window is there; the copy made
    // without "CS"; the request cleared only when no new one came meanwhile.
    void TakeRequestedTarget();
    void CheckAltitudeBand(const CSettings* settings);

    CTargetData m_targetData;           // "TargetData", under "CS"
    CRecoverySchedule m_taskRecovery;   // when the flown task's recovery file is written
    bool m_taskUnsaved = false;         // the flown task changed since it was last written
    CTargetData m_work;                 // the worker's own: the figures are computed here
    CMapViewLink* m_viewLink = nullptr; // under "CS"
    // Take-target requests: a counter, so that a request made while the view target is being
    // copied survives the clearing of the one that copy served.
    std::atomic<std::uint32_t> m_takeTarget{0};
    std::atomic<bool> m_hold{false};
    static std::atomic<bool> s_inAltitudeBand;
};
