#include "navdata/waypoints/WpUsers.h"

#include "core/base/Globals.h"
#include "navdata/routes/Rte.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/target/TargetContainer.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/task/TaskPoint.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpContainer.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The waypoints going, sorted, so that each user asks once per pointer it holds.
class Leaving {
public:
    explicit Leaving(std::span<const CWp* const> waypoints)
        : m_sorted(waypoints.begin(), waypoints.end()) {
        std::erase(m_sorted, nullptr);
        std::sort(m_sorted.begin(), m_sorted.end(), std::less<const CWp*>());
    }
    bool Empty() const { return m_sorted.empty(); }
    bool Holds(const CWp* wp) const {
        return wp != nullptr &&
               std::binary_search(m_sorted.begin(), m_sorted.end(), wp, std::less<const CWp*>());
    }
    // A target's source, compared as the base it is stored as (never followed: it may be
    // stale).
    bool HoldsSource(const CTargetPoint* source) const {
        return source != nullptr && std::any_of(m_sorted.begin(), m_sorted.end(),
                                                [source](const CWp* wp) { return wp == source; });
    }

private:
    std::vector<const CWp*> m_sorted;
};

// A task point already carries the name, position and elevation it took from its waypoint:
// only the link goes.
void ReleaseTaskPoint(CTaskPoint& point, const Leaving& leaving) {
    if (leaving.Holds(point.waypoint)) {
        point.waypoint = nullptr;
    }
}

void ReleaseTask(CTask* task, const Leaving& leaving) {
    if (task == nullptr) {
        return;
    }
    ReleaseTaskPoint(task->takeoff, leaving);
    ReleaseTaskPoint(task->landing, leaving);
    for (int i = 0; i < task->GetCount(); ++i) {
        if (CTaskPoint* point = task->GetPoint(i)) {
            ReleaseTaskPoint(*point, leaving);
        }
    }
}

// A route refers to its waypoints: each position on a leaving one becomes a point of the
// route's own with a copy of the waypoint (name, position, elevation, the rest of its record).
void ReleaseRoutes(CRteContainer* routes, const Leaving& leaving) {
    if (routes == nullptr) {
        return;
    }
    bool changed = false;
    for (int r = 0; r < routes->GetCount(); ++r) {
        CRte* route = routes->At(r);
        if (route == nullptr) {
            continue;
        }
        for (int i = 0; i < route->GetCount(); ++i) {
            const CWp* wp = route->GetPoint(i);
            if (route->IsOwnPoint(i) || !leaving.Holds(wp)) {
                continue;
            }
            // NewOwnPoint replaces the reference; the waypoint itself is untouched until the
            // caller frees it.
            if (CWp* own = route->NewOwnPoint(i)) {
                own->CopyFrom(*wp);
            } else {
                route->SetWaypoint(i, nullptr); // no memory: a missing point, never a stale one
            }
            changed = true;
        }
    }
    if (changed) {
        routes->SetModified(true);
    }
}

} // namespace

void ReleaseWaypointUsers(const CWp& wp) {
    const CWp* one[] = {&wp};
    ReleaseWaypointUsers(std::span<const CWp* const>(one));
}

void ReleaseWaypointUsers(std::span<const CWp* const> waypoints) {
    const Leaving leaving(waypoints);
    if (leaving.Empty()) {
        return;
    }
    {
        // The target thread navigates "Task" meanwhile; "EditTask" is the user-interface
        // thread's own, its walk under the same (re-entrant) lock costs nothing.
        CTaskLock lock;
        ReleaseTask(FindGlobal<CTask>(L"Task"), leaving);
        ReleaseTask(FindGlobal<CTask>(L"EditTask"), leaving);
    }
    ReleaseRoutes(FindGlobal<CRteContainer>(L"RteContainer"), leaving);
    // The target records copy the name, texts and position; their source only names where
    // they came from and must not name a freed slot.
    if (CWpContainer* list = FindGlobal<CWpContainer>(L"WpContainer")) {
        if (leaving.HoldsSource(list->Target().source)) {
            list->Target().source = nullptr;
        }
    }
    if (auto* history = FindGlobal<CTargetContainer>(L"TargetContainer")) {
        for (const CWp* wp : waypoints) {
            history->ForgetSource(wp);
        }
    }
}
