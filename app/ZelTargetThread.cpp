#include "app/ZelTargetThread.h"

#include "live/computer/SoaringBegin.h"

#include "app/map/MapViewLink.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/types/Unknown.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/airspace/AirspaceWarningSound.h"
#include "live/computer/FltOpt.h"
#include "live/computer/HistBuf.h"
#include "live/computer/LiveTargetEnvironment.h"
#include "live/devices/ZelHardware.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/waypoints/WpContainer.h"

#include <algorithm>
#include <mutex>

std::atomic<bool> CZelTargetThread::s_inAltitudeBand{false};

CZelTargetThread::CZelTargetThread(std::wstring name, const std::wstring& eventName,
                                   std::uint32_t startParam, int priority)
    : CZelNMEAThread(name, eventName, startParam, priority), m_targetData(name + L"TargetData"),
      m_work(name + L"TargetWork") {}

CZelTargetThread::~CZelTargetThread() {
    Stop();
}

void CZelTargetThread::TakeRequestedTarget() {
    const std::uint32_t request = m_takeTarget.load(std::memory_order_acquire);
    if (request == 0) {
        return;
    }
    CMapViewLink* link = nullptr;
    {
        std::lock_guard lock(Lock());
        if (GetNotifyWnd() == plat::kNoWindow) {
            return; // stays pending until a window is there
        }
        link = m_viewLink;
    }
    if (link == nullptr) {
        return;
    }
    // The window's view target is copied under the window's own guard, without "CS": no two of
    // the locks are ever held together.
    CTargetData taken;
    if (!link->CopyViewTarget(taken)) {
        return;
    }
    m_work.CopyFrom(taken);
    // Only the request this copy served is cleared; one made meanwhile stays for the next fix.
    std::uint32_t expected = request;
    m_takeTarget.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
}

void CZelTargetThread::OnEvent() {
    // Steps 1 and 2: "PD" and "PlaneData".
    CopyFromSource();
    WorkScope work(*this);
    if (!work) {
        CountEvent();
        return;
    }
    CPlaneData& plane = WorkingData(); // equal to "PlaneData", and the worker's own
    TakeRequestedTarget();

    // Step 3: the figures, computed privately and stored whole under "CS".
    const TargetFix fix = TargetFixOf(plane);
    m_work.Compute(fix, /*windByAltitude=*/true, /*full=*/true);
    m_work.ComputeEte(fix);
    {
        std::lock_guard lock(Lock());
        m_targetData.CopyFrom(m_work);
    }

    // Step 4: the task, under "TaskCS" (taken after "CS" was let go). Its recovery file is
    // written on a schedule, and after "TaskCS" was let go: the write syncs the disk, and the
    // map takes "TaskCS" on the user-interface thread.
    if (CTask* task = FindGlobal<CTask>(L"Task")) {
        {
            CTaskLock taskLock;
            if (task->Navigate(TaskFixOf(plane), /*save=*/false)) {
                m_taskUnsaved = true;
            }
        }
        // A step not written yet (the last before the finish, say) is written with a later
        // fix once the interval has passed, even when that fix changes nothing.
        if (m_taskUnsaved && m_taskRecovery.Due()) {
            m_taskUnsaved = !task->SaveRecovery();
        }
    }

    // Step 5: the fix notice.
    const int status = std::clamp(static_cast<int>(plane.fixStatus), 0, 255);
    plat::WParam wParam = static_cast<plat::WParam>(status) << kNewDataStatusShift;
    if (IsTargetRequested()) {
        wParam |= kNewDataTakeTarget;
    }
    if (IsHeld()) {
        wParam |= kNewDataHold;
    }
    PostToNotifyWnd(kMsgNewData, wParam);

    // Step 6: the instrument.
    if (CZelHardware* hardware = FindGlobal<CZelHardware>(L"Hardware")) {
        hardware->SendNavData(plane, m_work);
    }

    // Step 7.
    Process();
    CountEvent();
}

void CZelTargetThread::Process() {
    const CPlaneData& plane = WorkingData();
    const CSettings* settings = FindGlobal<CSettings>(L"Settings");

    if (CWpContainer* waypoints = FindGlobal<CWpContainer>(L"WpContainer")) {
        waypoints->UpdateNavValuesSliced(TargetFixOf(plane));
    }

    CheckAltitudeBand(settings);

    if (CAirspaceContainer* airspace = FindGlobal<CAirspaceContainer>(L"AirspaceContainer")) {
        const int index = airspace->CheckWarnings(plane);
        if (index >= 0) {
            PostToNotifyWnd(kMsgAirspaceWarning, static_cast<plat::WParam>(index));
        }
    }

    if (HasSoaringBegin() && plane.fixStatus > 2) {
        if (CFltOpt* optimiser = FindGlobal<CFltOpt>(L"FltOpt")) {
            optimiser->Update(/*save=*/false);
        }
    }
}

bool CZelTargetThread::IsInAltitudeBand(bool show, double altitude, double meAlt, int meTime,
                                        double averageVario) {
    if (!show || IsUnknown(altitude)) {
        return false;
    }
    double predicted = altitude;
    if (meTime > 0 && !IsUnknown(averageVario)) {
        predicted += meTime * averageVario;
    }
    return predicted > meAlt && predicted < meAlt + kAltitudeBandHeight;
}

void CZelTargetThread::CheckAltitudeBand(const CSettings* settings) {
    bool inside = false;
    if (settings != nullptr && settings->warnings.altitudeShowWarnings) {
        const CHistBuf* history = FindGlobal<CHistBuf>(L"HistBuf");
        const double vario = history != nullptr ? history->GetAverageVario() : UnknownValue;
        inside = IsInAltitudeBand(true, WorkingData().baroAltitude, settings->warnings.altWarnMeAlt,
                                  settings->warnings.altWarnMeTime, vario);
    }
    if (inside == s_inAltitudeBand.load(std::memory_order_acquire)) {
        return;
    }
    s_inAltitudeBand.store(inside, std::memory_order_release);
    if (inside && settings != nullptr) {
        // The warning sound ("SoundAsWarning", once); the program's sound service also tells
        // the instrument.
        Installed<AirspaceWarningSound>::Get().Play(*settings);
    }
    PostToNotifyWnd(kMsgAltitudeBand, inside ? 1 : 0);
}

void CZelTargetThread::GetTargetData(CTargetData& out) {
    std::lock_guard lock(Lock());
    out.CopyFrom(m_targetData);
}

void CZelTargetThread::RequestTarget() {
    m_takeTarget.fetch_add(1, std::memory_order_acq_rel);
    m_hold.store(false, std::memory_order_release);
}

void CZelTargetThread::Hold() {
    m_hold.store(true, std::memory_order_release);
}

void CZelTargetThread::SetViewLink(CMapViewLink* link) {
    std::lock_guard lock(Lock());
    m_viewLink = link;
}
